// The sign-in's later steps: two-factor codes, confirmations and kept sessions.

#include <stdexcept>

#include "service/Instagram.h"
#include "service/SignInAnswers.h"
#include "service/exceptions/FailureCause.h"
#include "service/exceptions/SignInRefused.h"
#include "service/exceptions/TwoFactorExpired.h"

namespace orbilan {

namespace {

// How the service says that the attempt a code was sent for is gone.
bool NamesExpiredAttempt(std::string_view errorType) {
    return errorType.find("identifier") != std::string_view::npos ||
           errorType.find("nonce") != std::string_view::npos || errorType.find("expired") != std::string_view::npos;
}

ServiceFailure StepFailed(const ResponseResult& response, const std::string& step) {
    return ServiceFailure(FailureOfStatus(response.Code),
                          step + " was answered with HTTP " + std::to_string(response.Code));
}

ServiceFailure CodeRefused(const ResponseResult& response) {
    return ServiceFailure(Failure{FailureCause::TwoFactorCodeWrong, response.Code, {}}, "The code was refused");
}

}  // namespace

host::Task<void> Instagram::RefuseSignIn(const ResponseResult& response) {
    const std::string status = std::to_string(response.Code);
    // Neither answer goes to the log whole: the attempt's identifier and the challenge's address belong to this
    // sign-in as a token does.
    if (std::optional<TwoFactorInfo> info = answers::ReadTwoFactorRequired(response.ResponseBody)) {
        _log.Error(status + " two_factor_required");
        twoFactor = std::move(info);
        throw ServiceFailure(Failure{FailureCause::TwoFactorNeeded, response.Code, {}},
                             "The sign-in needs a two-factor code");
    }
    if (std::optional<std::string> path = answers::ReadCheckpointPath(response.ResponseBody)) {
        _log.Error(status + " checkpoint_required");
        ConfirmationInfo info;
        try {
            ResponseResult form = co_await SendGet("confirmation form", _endpoints.GetChallengeLink(*path, true));
            if (form.Code == 200) info = answers::ReadChallengeOffer(form.ResponseBody);
        } catch (const std::exception& e) {
            // A challenge that cannot be read offers no code; confirming in the app still works.
            _log.Info(std::string("The confirmation's form could not be read: ") + e.what());
        }
        info.path = *path;
        confirmation = std::move(info);
        throw ServiceFailure(Failure{FailureCause::ConfirmationNeeded, response.Code, {}},
                             "The service wants the sign-in confirmed");
    }
    _log.Error(status + " " + response.ResponseBody);
    throw SignInRefused(response.Code);
}

host::Task<void> Instagram::LoginTwoFactor(std::string code) {
    if (!twoFactor) throw std::logic_error("No two-factor step is pending");
    const std::string name = twoFactor->username.empty() ? _username : twoFactor->username;
    const std::string form = "username=" + FormUrlEncode(name) + "&verificationCode=" + FormUrlEncode(code) +
                             "&identifier=" + FormUrlEncode(twoFactor->identifier);
    HttpHeaders headers = SignInHeaders();
    Request post = [this, form, headers] { return _httpClient->PostAsync(_endpoints.TwoFactorLoginUrl, form, headers); };
    ResponseResult response = co_await Send("two-factor code", std::move(post));
    if (response.Code == 200) {
        twoFactor.reset();
        co_await AcceptSignIn(response);
        co_return;
    }
    if (response.Code == 400 && NamesExpiredAttempt(answers::ReadErrorType(response.ResponseBody))) {
        _log.Info("The two-factor attempt has expired");
        twoFactor.reset();
        throw TwoFactorExpired();
    }
    if (response.Code == 400) {
        _log.Info("The two-factor code was refused");
        throw CodeRefused(response);
    }
    throw StepFailed(response, "The two-factor code");
}

host::Task<void> Instagram::ResendTwoFactorCode() {
    if (!twoFactor || !twoFactor->CanResend()) throw std::logic_error("No code can be sent again");
    const std::string name = twoFactor->username.empty() ? _username : twoFactor->username;
    const std::string form = "username=" + FormUrlEncode(name) + "&identifier=" + FormUrlEncode(twoFactor->identifier);
    HttpHeaders headers = SignInHeaders();
    Request post = [this, form, headers] { return _httpClient->PostAsync(_endpoints.TwoFactorResendUrl, form, headers); };
    ResponseResult response = co_await Send("two-factor code again", std::move(post));
    if (response.Code == 400 && NamesExpiredAttempt(answers::ReadErrorType(response.ResponseBody))) {
        twoFactor.reset();
        throw TwoFactorExpired();
    }
    if (response.Code != 200) throw StepFailed(response, "Sending the code again");
    if (std::optional<TwoFactorInfo> renewed = answers::ReadTwoFactorRequired(response.ResponseBody)) {
        twoFactor = std::move(renewed);
    }
}

host::Task<void> Instagram::RequestConfirmationCode(ConfirmationChannel channel) {
    if (!confirmation || !confirmation->OffersCode()) throw std::logic_error("No confirmation code is offered");
    // The challenge's numbering: 0 sends a text message, 1 an e-mail.
    const std::string form = channel == ConfirmationChannel::Sms ? "choice=0" : "choice=1";
    HttpHeaders headers = SignInHeaders();
    Request post = [this, url = _endpoints.GetChallengeLink(confirmation->path, false), form, headers] {
        return _httpClient->PostAsync(url, form, headers);
    };
    ResponseResult response = co_await Send("confirmation code request", std::move(post));
    if (response.Code != 200) throw StepFailed(response, "Asking for the confirmation code");
    confirmation->codeSentBy = channel;
    const std::optional<std::string>& offered = channel == ConfirmationChannel::Sms ? confirmation->phone
                                                                                      : confirmation->email;
    confirmation->sentTo = answers::ReadChallengeContact(response.ResponseBody).value_or(offered.value_or(""));
}

host::Task<void> Instagram::ConfirmSignIn(std::string code) {
    if (!confirmation || !confirmation->codeSentBy) throw std::logic_error("No confirmation code was sent");
    HttpHeaders headers = SignInHeaders();
    Request post = [this, url = _endpoints.GetChallengeLink(confirmation->path, false),
                    form = "security_code=" + FormUrlEncode(code), headers] {
        return _httpClient->PostAsync(url, form, headers);
    };
    ResponseResult response = co_await Send("confirmation code", std::move(post));
    if (response.Code == 400) {
        _log.Info("The confirmation code was refused");
        throw CodeRefused(response);
    }
    if (response.Code != 200) throw StepFailed(response, "The confirmation code");
    confirmation.reset();
    co_await FinishConfirmedSignIn();
}

host::Task<void> Instagram::FinishConfirmedSignIn() {
    // A confirmed challenge answers with where to go next, not with the account: the session tells.
    ResponseResult answer = co_await SendGet("user name", _endpoints.GetUsernameLink());
    if (answer.Code != 200) throw StepFailed(answer, "The account's name");
    std::optional<SessionViewer> viewer = answers::ReadSessionViewer(answer.ResponseBody);
    if (!viewer) throw ServiceFailure(FailureCause::AnswerNotUnderstood, "The confirmed sign-in has no account");
    userId = viewer->id;
    IsLoggedIn = true;
    username = viewer->username;
}

host::Task<bool> Instagram::ResumeSession(std::vector<std::string> cookies) {
    IsLoggedIn = false;
    _httpClient->ImportCookies(cookies);
    co_await FetchToken();
    ResponseResult answer = co_await SendGet("kept session", _endpoints.GetUsernameLink());
    if (answer.Code == 401 || answer.Code == 403) {
        _log.Info("The kept session has ended (" + std::to_string(answer.Code) + ")");
        co_return false;
    }
    if (answer.Code != 200) throw StepFailed(answer, "The kept session's check");
    std::optional<SessionViewer> viewer = answers::ReadSessionViewer(answer.ResponseBody);
    if (!viewer) {
        _log.Info("The kept session has ended (signed out)");
        co_return false;
    }
    userId = viewer->id;
    IsLoggedIn = true;
    username = viewer->username;
    co_return true;
}

std::vector<std::string> Instagram::SessionCookies() const { return _httpClient->ExportCookies(); }

}  // namespace orbilan
