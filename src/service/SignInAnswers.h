#pragma once

// Readers of the answers of the sign-in's later steps: the two-factor request, the confirmation ("checkpoint")
// and its challenge forms, and the check of a kept session. None throws for an answer that is no JSON object:
// each yields nothing then, so the caller treats the answer as one it does not know.

#include <optional>
#include <string>
#include <string_view>

#include "service/models/SignInSteps.h"

namespace orbilan::answers {

// "two_factor_required": true with its "two_factor_info".
std::optional<TwoFactorInfo> ReadTwoFactorRequired(std::string_view body);
// The "checkpoint_url" of a "checkpoint_required" answer.
std::optional<std::string> ReadCheckpointPath(std::string_view body);
// The challenge form's "fields": where a code can be sent. The path is left empty.
ConfirmationInfo ReadChallengeOffer(std::string_view body);
// "fields" → "contact_point" of a challenge form that says where it sent the code.
std::optional<std::string> ReadChallengeContact(std::string_view body);
// The member "error_type" of a refusal, or empty.
std::string ReadErrorType(std::string_view body);
// "data" → "user" of the user-name query: the signed-in account, or nothing when the service answers as to a
// signed-out visitor ("user": null or missing). Unlike the others it throws json::JsonException for a body that
// is no JSON object: such an answer says nothing about the session.
std::optional<SessionViewer> ReadSessionViewer(std::string_view body);

}  // namespace orbilan::answers
