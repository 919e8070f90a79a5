#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace host {

// A list of handlers invoked in the order they were added. Handlers may add or remove handlers while the event
// runs; the change applies from the next Invoke.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    int AddListener(Handler handler) {
        const int id = nextId_++;
        handlers_.push_back({id, std::move(handler)});
        return id;
    }
    void RemoveListener(int id) {
        std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveAllListeners() { handlers_.clear(); }
    bool HasListeners() const { return !handlers_.empty(); }
    size_t ListenerCount() const { return handlers_.size(); }

    void Invoke(Args... args) const {
        // A copy, because a handler may change the list (a click that closes the screen it sits on).
        const auto snapshot = handlers_;
        for (const auto& entry : snapshot) entry.fn(args...);
    }

private:
    struct Entry {
        int id;
        Handler fn;
    };
    std::vector<Entry> handlers_;
    int nextId_ = 1;
};

}  // namespace host
