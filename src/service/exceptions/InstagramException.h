#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace orbilan {

// The service client's error; a plain std::runtime_error is used where the service's answer is not at fault
// in a way the client recognises (a refused sign-in, for one).
class InstagramException : public std::runtime_error {
public:
    InstagramException() : std::runtime_error("") {}
    explicit InstagramException(const std::string& message) : std::runtime_error(message) {}
    InstagramException(const std::string& message, std::exception_ptr inner)
        : std::runtime_error(message), inner_(std::move(inner)) {}

    const std::exception_ptr& Inner() const noexcept { return inner_; }

private:
    std::exception_ptr inner_;
};

}  // namespace orbilan
