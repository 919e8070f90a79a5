#pragma once

#include <exception>
#include <string>

namespace host {

// The message of a caught failure: its what(), or `unknown` for something that is no std::exception.
inline std::string ErrorMessage(const std::exception_ptr& error, const std::string& unknown = "unknown error") {
    if (!error) return unknown;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return unknown;
    }
}

}  // namespace host
