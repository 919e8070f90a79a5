/*
 * Runs one whole analysis without a window and reports it on the given streams. It signs in
 * through the app's own screens, filling fields and tapping buttons, and tells how far things are
 * by which screen or pop-up is showing. Nothing in the app advances unless frames are stepped, so
 * every wait goes through StepUntil(). The order matters: sign in, wait for the analysis, print
 * the counts, store the histories, then wait for the engagement lists. The exit code is 2 for bad
 * arguments or a missing password at the start, 1 for a later failure and 0 for success.
 */
#include "main/RunCommand.h"

#include "main/CommandOptions.h"

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "host/async/Start.h"
#include "host/scene/Element.h"
#include "host/scene/Text.h"
#include "host/scene/InputField.h"
#include "main/OrbilanApp.h"
#include "session/InstagramController.h"
#include "session/export/EngagementExport.h"
#include "ui/dashboard/AnalysisController.h"
#include "ui/screens/LoginInstagramController.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/LoadingFixedController.h"

namespace orbilan {
namespace {

constexpr const char* USAGE = "usage: orbilan run --user NAME [--origin URL] [--data-dir DIR] [--language CODE]\n"
                              "       (the password: ORBILAN_PASSWORD, or the first line of standard input; asked for\n"
                              "       only when the account's kept session has ended. A sign-in code: ORBILAN_CODE,\n"
                              "       or the next line of standard input)\n";
// Codes typed on a terminal that the service may refuse before the run gives up.
constexpr int CODE_TRIES = 3;
// Sign-in and a run against a slow service with its retries take minutes at worst.
constexpr auto SIGN_IN_LIMIT = std::chrono::minutes(5);
// Applies to the analysis and again to the engagement lists, so the two together may take up to 60
// minutes.
constexpr auto RUN_LIMIT = std::chrono::minutes(30);

// An absent origin or data folder leaves the app's own default in place; an absent language
// becomes "en".
struct Options {
    std::string user;
    std::optional<std::string> origin;
    std::optional<std::string> dataDir;
    std::optional<std::string> language;
};

// Returns nothing after writing the reason to `err`, so the caller only has to pick the exit code.
std::optional<Options> Parse(std::span<const std::string> args, std::ostream& err, const host::EnvLookup& env) {
    Options options;
    // Read before the arguments, so that --origin overrides the environment. An empty variable
    // counts as unset.
    if (auto origin = env("ORBILAN_SERVICE_ORIGIN"); origin && !origin->empty()) options.origin = *origin;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Tested ahead of the unknown options, so that both spellings get this explanation instead
        // of the usage text.
        if (arg == "--password" || arg.starts_with("--password=")) {
            // Anything on a command line can be read by every user of the machine (ps, /proc).
            err << "orbilan run: the password is never taken from the command line; use ORBILAN_PASSWORD or "
                   "standard input\n";
            return std::nullopt;
        }
        // Names must match exactly and the value is a separate argument, so "--user=ann" ends here
        // as unknown.
        if (arg != "--user" && arg != "--origin" && arg != "--data-dir" && arg != "--language") {
            err << "orbilan run: unknown option " << arg << "\n" << USAGE;
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            err << "orbilan run: " << arg << " needs a value\n";
            return std::nullopt;
        }
        // Steps over the value: for "--user ann --language de", i goes from 0 to 1 here and the
        // loop moves it on to 2. When an option is repeated, the last value wins.
        const std::string& v = args[++i];
        if (arg == "--user") options.user = v;
        if (arg == "--origin") options.origin = v;
        if (arg == "--data-dir") options.dataDir = v;
        if (arg == "--language") options.language = v;
    }
    if (options.user.empty()) {
        err << "orbilan run: --user is needed\n" << USAGE;
        return std::nullopt;
    }
    // Checks the origin from the environment as well as one from the command line. Only the first
    // problem found is reported.
    std::optional<std::string> problem = options.origin ? OriginProblem(*options.origin) : std::nullopt;
    if (!problem && options.language) problem = LanguageProblem(*options.language);
    if (problem) {
        err << "orbilan run: " << *problem << "\n";
        return std::nullopt;
    }
    return options;
}

// Both tests are needed: another stream may be passed in while the process still has a terminal,
// and std::cin may be a pipe. In either case nobody is typing, so no prompt is shown.
bool Typed(std::istream& in) { return &in == &std::cin && ::isatty(STDIN_FILENO); }

// The next line of standard input, without echo when a person types it.
std::string ReadPassword(std::istream& in, std::ostream& err) {
    const bool typed = Typed(in);
    termios saved{};
    if (typed && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
        err << "Password: " << std::flush;
        termios quiet = saved;
        // Only the echo is switched off; the terminal still delivers a whole line with its usual
        // editing.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string password;
    std::getline(in, password);
    if (typed) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The Enter that ended the password was not echoed, so the line break is written here.
        err << "\n";
    }
    // getline removes the "\n" but leaves the "\r" of a Windows line ending, which would otherwise
    // become part of the password.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
}

// A sign-in code: the next line of standard input, asked for with what the form says.
std::string ReadCode(std::istream& in, std::ostream& err, const std::string& prompt) {
    if (Typed(in)) err << prompt << ": " << std::flush;
    std::string code;
    // End of input gives an empty code, the same as a blank line; the caller treats both as no
    // code.
    if (!std::getline(in, code)) return {};
    if (!code.empty() && code.back() == '\r') code.pop_back();
    return code;
}

// Frames in real time until `done`, or false when the limit passes: the real service answers in real time.
bool StepUntil(OrbilanApp& app, const std::function<bool()>& done, std::chrono::steady_clock::duration limit) {
    // A steady clock keeps the limit right when the system time is changed.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // Each round runs at most 30 frames of 1/60 s, half a second of frame time, then pauses
        // briefly. The limit is checked only between rounds.
        if (app.StepUntil(done, 1.0 / 60.0, 30)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look, in case the condition came true just as the limit passed.
    return done();
}

std::string NameOf(const host::Element* e) { return e ? e->Name() : std::string(); }

// False when the root is null, the path leads nowhere or the tap is refused, so callers need no
// checks of their own.
bool TapPath(OrbilanApp& app, host::Element* root, const std::string& path) {
    host::Element* e = root ? root->Find(path) : nullptr;
    return e && app.Tap(*e);
}

// Takes the first text found in the pop-up's tree; empty when there is no pop-up or no text.
std::string ErrorPopUpText(OrbilanApp& app) {
    host::Element* popUp = app.Canvas().GetCurrentPopUp();
    auto* text = popUp ? popUp->GetComponentInChildren<host::Text>() : nullptr;
    return text ? text->GetText() : std::string();
}

}  // namespace

// Signs in with a kept session if there is one for the user, else through the form. Both ways meet
// at the check for the dashboard, after which the results are awaited, printed and stored.
int RunAnalysisCommand(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err,
                       bool verbose, const host::EnvLookup& env) {
    std::optional<Options> options = Parse(args, err, env);
    if (!options) return 2;
    // The password is read only when it is needed: a kept session signs in without one.
    std::optional<std::string> password;
    auto takePassword = [&]() -> std::string {
        // The answer is remembered because several places ask for it: a second read would take the
        // next line of input, which may be the sign-in code.
        if (!password) {
            auto fromEnv = env("ORBILAN_PASSWORD");
            password = fromEnv && !fromEnv->empty() ? *fromEnv : ReadPassword(in, err);
        }
        return *password;
    };
    const std::optional<std::string> codeFromEnv = [&]() -> std::optional<std::string> {
        auto code = env("ORBILAN_CODE");
        if (code && !code->empty()) return code;
        return std::nullopt;
    }();

    AppOptions app;
    app.headless = true;
    app.dataDir = options->dataDir;
    app.serviceOrigin = options->origin;
    // A fixed default instead of the device's language, so the texts do not depend on the machine.
    app.systemLanguage = options->language.value_or("en");
    app.verbose = verbose;
    try {
        OrbilanApp orbilan(app);
        const bool kept = orbilan.Session().Kept().Find(options->user).has_value();
        if (!kept && takePassword().empty()) {
            err << "orbilan run: no password (set ORBILAN_PASSWORD or give it on standard input)\n";
            return 2;
        }
        // The form is filled once, as a person would fill it; from then on the password lives in its field only.
        auto secret = std::make_shared<std::string>(kept ? std::string() : takePassword());
        // Runs in every frame's update and does nothing until the form is on top with both fields
        // present. An empty secret means idle, so it stays quiet with a kept session until the
        // secret is filled further down. The secret is shared because this stage and the code
        // below both use it.
        orbilan.GetEngine().AddStage(host::FrameStage::Update, [&orbilan, secret, user = options->user](double) {
            host::Element* top = orbilan.Canvas().GetCurrentNextBodyUI();
            auto* form = top ? top->GetComponent<LoginInstagramController>() : nullptr;
            if (!form || secret->empty() || !form->usernameInput || !form->passwordInput) return;
            form->usernameInput->SetText(user);
            form->passwordInput->SetText(*secret);
            secret->assign(secret->size(), '\0');
            // Being empty is also what keeps the stage from overwriting the fields in later
            // frames.
            secret->clear();
        });
        // These helpers look at the canvas anew on each call, since screens change between frames;
        // an empty name means nothing is there.
        auto body = [&] { return NameOf(orbilan.Canvas().GetCurrentBodyUI()); };
        auto top = [&] { return NameOf(orbilan.Canvas().GetCurrentNextBodyUI()); };
        auto popUp = [&] { return NameOf(orbilan.Canvas().GetCurrentPopUp()); };
        auto formOnTop = [&]() -> LoginInstagramController* {
            host::Element* screen = orbilan.Canvas().GetCurrentNextBodyUI();
            // A form covered by a pop-up does not count, so the waits below go on until it can be
            // used or an error shows.
            return screen && popUp().empty() ? screen->GetComponent<LoginInstagramController>() : nullptr;
        };

        if (!StepUntil(orbilan, [&] { return body() == "LoginUI"; }, SIGN_IN_LIMIT)) {
            err << "orbilan run: the sign-in screen did not open\n";
            return 1;
        }
        bool submitted = false;
        if (kept) {
            // The empty handler drops the task's result and any exception; the wait below reads
            // the outcome from the screens instead.
            host::Start(orbilan.Session().ResumeKeptSession(options->user), [](std::exception_ptr) {});
            if (!StepUntil(orbilan, [&] { return body() == "AnalysisUI" || formOnTop() || popUp() == "ErrorUI"; },
                           SIGN_IN_LIMIT)) {
                err << "orbilan run: sign-in did not finish in time\n";
                return 1;
            }
            // The kept session has ended: the form asks for the password again.
            if (formOnTop()) {
                if (takePassword().empty()) {
                    err << "orbilan run: the kept session of " << options->user
                        << " has ended and no password was given (set ORBILAN_PASSWORD or give it on standard "
                           "input)\n";
                    return 1;
                }
                *secret = takePassword();
            }
        } else {
            // Straight to the form: the sign-in screen's button would take the kept session of another account.
            orbilan.Canvas().PushNextBodyUI("LoginInstagramUI");
            if (!StepUntil(orbilan, [&] { return top() == "LoginInstagramUI"; }, SIGN_IN_LIMIT)) {
                err << "orbilan run: the sign-in form did not open\n";
                return 1;
            }
        }
        // Skipped when the kept session led to the dashboard or to an error. `submitted` then
        // stays false, and the loop below is passed over.
        if (body() != "AnalysisUI" && popUp() != "ErrorUI") {
            for (int i = 0; i < 30; ++i) orbilan.Step();  // the form slides in and takes the password
            if (!TapPath(orbilan, orbilan.Canvas().GetCurrentNextBodyUI(), "Content/Form/LoginButton")) {
                err << "orbilan run: the sign-in form has no button\n";
                return 1;
            }
            submitted = true;
        }
        int codesTried = 0;
        // `submitted` does not change inside, so the loop is left only by a break or a return.
        // Each round handles one state of the form, then waits for the next.
        while (submitted) {
            // Signed in: the dashboard. Unreachable: the error pop-up. Otherwise the form says what it needs.
            if (!StepUntil(orbilan, [&] { return body() == "AnalysisUI" || popUp() == "ErrorUI" || formOnTop(); },
                           SIGN_IN_LIMIT)) {
                err << "orbilan run: sign-in did not finish in time\n";
                return 1;
            }
            if (body() == "AnalysisUI" || popUp() == "ErrorUI") break;
            LoginInstagramController* form = formOnTop();
            if (!form) break;
            const std::string error = form->errorText ? form->errorText->GetText() : std::string();
            if (form->CurrentMode() == LoginInstagramController::Mode::ConfirmationOffer) {
                // The service offers to send a code: a text message where it can, else an e-mail.
                const bool sms = form->sendSmsButton && form->sendSmsButton->ActiveSelf();
                // After the tap the loop starts over and waits for the form to ask for the code.
                if (!TapPath(orbilan, orbilan.Canvas().GetCurrentNextBodyUI(),
                             sms ? "Content/Steps/SendSms" : "Content/Steps/SendEmail")) {
                    err << "orbilan run: sign-in failed: " << (form->promptText ? form->promptText->GetText() : "")
                        << "\n";
                    return 1;
                }
                continue;
            }
            // Neither an offer nor a code request: the form is back at its start, and its error
            // text says why.
            if (form->CurrentMode() != LoginInstagramController::Mode::Code) {
                err << "orbilan run: sign-in failed: " << error << "\n";
                return 1;
            }
            const std::string prompt = form->promptText ? form->promptText->GetText() : std::string("Code");
            // A code request after a code was sent means that one was refused, so the form's error
            // is shown before asking again.
            if (codesTried > 0) err << "orbilan run: " << error << "\n";
            // A code from the environment would be the same on every try, so one refusal is final.
            if (codesTried > 0 && codeFromEnv) {
                err << "orbilan run: sign-in failed: the code in ORBILAN_CODE was refused\n";
                return 1;
            }
            // Three codes may be sent: the count is 0, 1 and 2 when they are asked for, and a
            // fourth request finds it at 3 and stops.
            if (codesTried >= CODE_TRIES) {
                err << "orbilan run: sign-in failed: the code was refused " << codesTried << " times\n";
                return 1;
            }
            const std::string code = codeFromEnv ? *codeFromEnv : ReadCode(in, err, prompt);
            if (code.empty()) {
                err << "orbilan run: the sign-in needs a code (" << prompt
                    << "): set ORBILAN_CODE or type it on standard input\n";
                return 1;
            }
            ++codesTried;
            form->codeInput->SetText(code);
            if (!TapPath(orbilan, orbilan.Canvas().GetCurrentNextBodyUI(), "Content/Form/LoginButton")) {
                err << "orbilan run: the sign-in form has no button\n";
                return 1;
            }
        }
        // Reached with an error pop-up from either way of signing in; its text becomes the
        // message.
        if (body() != "AnalysisUI") {
            err << "orbilan run: sign-in failed: " << ErrorPopUpText(orbilan) << "\n";
            return 1;
        }
        out << "run: signed in as " << options->user << "; the analysis runs\n" << std::flush;

        auto& indicator = orbilan.Canvas().LoadingFixed();
        // Step 6 or higher is taken as the end of the analysis; an error pop-up ends the wait
        // early.
        if (!StepUntil(orbilan, [&] { return indicator.GetStep() >= 6 || popUp() == "ErrorUI"; }, RUN_LIMIT)) {
            err << "orbilan run: the analysis did not finish in time\n";
            return 1;
        }
        // The step decides, not the pop-up: an error that shows once step 6 is reached does not
        // fail the run.
        if (indicator.GetStep() < 6) {
            err << "orbilan run: the analysis failed: " << ErrorPopUpText(orbilan) << "\n";
            return 1;
        }
        // The dashboard shows the run's counts at its next poll, a second of its time later.
        auto* dashboard = orbilan.Canvas().GetCurrentBodyUI()->GetComponent<AnalysisController>();
        // 150 frames of 1/60 s are 2.5 seconds of the dashboard's time, enough for a one-second
        // poll to fall in between.
        for (int i = 0; i < 150; ++i) orbilan.Step();
        if (dashboard) {
            for (const std::string& line : dashboard->DescribeCounts()) out << line << "\n";
        }
        // What leaving the new-followers, lost-followers and blocked-you screens stores.
        InstagramController& session = orbilan.Session();
        // The sizes are taken before the saves, so the summary holds whatever the saves do to the
        // lists.
        const size_t added = session.newFollowers.size();
        const size_t lost = session.lostFollowers.size();
        const size_t blocked = session.newBlockedUsers.size();
        session.SaveNewFollowers();
        session.SaveLostFollowers();
        session.SaveBlockedUsers();
        out << "run: stored " << added << " new, " << lost << " lost and " << blocked
            << " blocked accounts into their histories in " << orbilan.DataFolder() << "\n";
        // The engagement step follows the run and stores its history itself.
        if (!StepUntil(orbilan, [&] { return session.engagement.run > 0; }, RUN_LIMIT)) {
            err << "orbilan run: the engagement lists did not finish in time\n";
            return 1;
        }
        for (EngagementScreen screen : {EngagementScreen::WhoLikedYou, EngagementScreen::DeletedLikesComments,
                                        EngagementScreen::LikedNotFollowed, EngagementScreen::RemovedTags}) {
            out << EngagementLine(screen, session.engagement) << "\n";
        }
        return 0;
    } catch (const std::exception& e) {
        // Whatever is thrown from the app's construction onwards ends as one line and exit code 1.
        err << "orbilan run: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace orbilan
