#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orbilan {

// The service asks for a two-factor code before it lets this sign-in in.
struct TwoFactorInfo {
    std::string identifier;  // names this attempt; the code is sent with it
    std::string username;    // the account's name as the service spells it
    bool sms = false;        // codes come by text message
    bool app = false;        // codes come from an authentication app
    std::string phoneEnding;  // the last digits of the obfuscated number texts go to; empty when unknown
    // Only a text message can be sent again; an app makes its own codes.
    bool CanResend() const { return sms; }
};

// Where a confirmation ("checkpoint required") can send a code.
enum class ConfirmationChannel { Email, Sms };

// The service wants this sign-in confirmed. Without an offer the user confirms it in the service's app.
struct ConfirmationInfo {
    std::string path;                  // the challenge's address below the origin
    std::optional<std::string> email;  // obfuscated, when a code can be sent there
    std::optional<std::string> phone;
    std::optional<ConfirmationChannel> codeSentBy;  // set once a code was asked for
    std::string sentTo;                             // where the service says it sent it
    bool OffersCode() const { return email.has_value() || phone.has_value(); }
};

// The account a kept session belongs to, as the service answers for it.
struct SessionViewer {
    std::int64_t id = 0;
    std::string username;
};

}  // namespace orbilan
