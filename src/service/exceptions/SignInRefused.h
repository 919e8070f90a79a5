#pragma once

#include <stdexcept>
#include <string>

namespace orbilan {

// The service answered the sign-in with a status other than 200. A plain error, not an InstagramException:
// its message is the status in decimal ("400" is an account the service refuses), and `status` says the
// same without parsing the text.
class SignInRefused : public std::runtime_error {
public:
    explicit SignInRefused(int statusCode) : std::runtime_error(std::to_string(statusCode)), status(statusCode) {}
    int status;
};

}  // namespace orbilan
