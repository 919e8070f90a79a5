#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orbilan::json {

// A service answer that could not be read or converted into a record. The message is the converter's fixed
// text; Where() names the records and keys the value was met under, outermost first
// ("User.edge_followed_by > EdgeFollowClass.count"), so a log line can say which member was wrong.
class JsonException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // Called on the way out of each record the failing value was inside.
    void AddContext(std::string_view record, std::string_view key) {
        path_.insert(path_.begin(), std::string(record) + "." + std::string(key));
    }
    const std::vector<std::string>& Path() const { return path_; }
    std::string Where() const {
        std::string out;
        for (const auto& step : path_) out += (out.empty() ? "" : " > ") + step;
        return out;
    }
    // The message with where it happened: "Cannot unmarshal type long (at Follower.id)".
    std::string Describe() const { return path_.empty() ? what() : std::string(what()) + " (at " + Where() + ")"; }

private:
    std::vector<std::string> path_;
};

}  // namespace orbilan::json
