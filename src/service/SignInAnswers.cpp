#include "service/SignInAnswers.h"

#include <charconv>

#include "service/json/JsonDocument.h"

namespace orbilan::answers {

namespace {

using simdjson::dom::element;
using simdjson::dom::object;

// The answer's root object, or nothing for a body that is no JSON object.
template <class Read>
auto WithRoot(std::string_view body, Read read) -> decltype(read(std::declval<object>())) {
    try {
        json::JsonDocument document(body);
        return read(document.Root());
    } catch (const json::JsonException&) {
        return {};
    }
}

std::optional<std::string> Text(object from, std::string_view key) {
    element value;
    if (from[key].get(value) != simdjson::SUCCESS || !value.is_string()) return std::nullopt;
    return std::string(value.get_string().value_unsafe());
}

bool Flag(object from, std::string_view key) {
    element value;
    return from[key].get(value) == simdjson::SUCCESS && value.is_bool() && value.get_bool().value_unsafe();
}

std::optional<object> Member(object from, std::string_view key) {
    element value;
    if (from[key].get(value) != simdjson::SUCCESS || !value.is_object()) return std::nullopt;
    return value.get_object().value_unsafe();
}

// The last run of digits: "+34 *** *** *12" ends in "12".
std::string TrailingDigits(std::string_view text) {
    size_t end = text.find_last_of("0123456789");
    if (end == std::string_view::npos) return {};
    size_t begin = end;
    while (begin > 0 && text[begin - 1] >= '0' && text[begin - 1] <= '9') --begin;
    return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace

std::optional<TwoFactorInfo> ReadTwoFactorRequired(std::string_view body) {
    return WithRoot(body, [](object root) -> std::optional<TwoFactorInfo> {
        if (!Flag(root, "two_factor_required")) return std::nullopt;
        std::optional<object> info = Member(root, "two_factor_info");
        if (!info) return std::nullopt;
        TwoFactorInfo result;
        result.identifier = Text(*info, "two_factor_identifier").value_or("");
        if (result.identifier.empty()) return std::nullopt;
        result.username = Text(*info, "username").value_or("");
        result.sms = Flag(*info, "sms_two_factor_on");
        result.app = Flag(*info, "totp_two_factor_on");
        result.phoneEnding = TrailingDigits(Text(*info, "obfuscated_phone_number").value_or(""));
        return result;
    });
}

std::optional<std::string> ReadCheckpointPath(std::string_view body) {
    return WithRoot(body, [](object root) -> std::optional<std::string> {
        std::optional<std::string> path = Text(root, "checkpoint_url");
        if (!path && Text(root, "message") != "checkpoint_required") return std::nullopt;
        return path.value_or("");
    });
}

ConfirmationInfo ReadChallengeOffer(std::string_view body) {
    return WithRoot(body, [](object root) -> ConfirmationInfo {
        ConfirmationInfo offer;
        std::optional<object> fields = Member(root, "fields");
        if (!fields) return offer;
        offer.email = Text(*fields, "email");
        offer.phone = Text(*fields, "phone_number");
        if (offer.email && offer.email->empty()) offer.email.reset();
        if (offer.phone && offer.phone->empty()) offer.phone.reset();
        return offer;
    });
}

std::optional<std::string> ReadChallengeContact(std::string_view body) {
    return WithRoot(body, [](object root) -> std::optional<std::string> {
        std::optional<object> fields = Member(root, "fields");
        return fields ? Text(*fields, "contact_point") : std::nullopt;
    });
}

std::string ReadErrorType(std::string_view body) {
    return WithRoot(body, [](object root) -> std::string { return Text(root, "error_type").value_or(""); });
}

std::optional<SessionViewer> ReadSessionViewer(std::string_view body) {
    // An answer that is no JSON says nothing about the session: that is a failure, not a signed-out visitor.
    json::JsonDocument document(body);
    auto read = [](object root) -> std::optional<SessionViewer> {
        std::optional<object> data = Member(root, "data");
        std::optional<object> user = data ? Member(*data, "user") : std::nullopt;
        if (!user) return std::nullopt;
        SessionViewer viewer;
        viewer.username = Text(*user, "username").value_or("");
        const std::string id = Text(*user, "id").value_or("");
        std::from_chars(id.data(), id.data() + id.size(), viewer.id);
        if (viewer.username.empty() || viewer.id == 0) return std::nullopt;
        return viewer;
    };
    return read(document.Root());
}

}  // namespace orbilan::answers
