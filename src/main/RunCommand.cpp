#include "main/RunCommand.h"

#include "main/CommandOptions.h"

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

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
                              "       (the password: ORBILAN_PASSWORD, or the first line of standard input)\n";
// Sign-in and a run against a slow service with its retries take minutes at worst.
constexpr auto SIGN_IN_LIMIT = std::chrono::minutes(5);
constexpr auto RUN_LIMIT = std::chrono::minutes(30);

struct Options {
    std::string user;
    std::optional<std::string> origin;
    std::optional<std::string> dataDir;
    std::optional<std::string> language;
};

std::optional<Options> Parse(std::span<const std::string> args, std::ostream& err, const host::EnvLookup& env) {
    Options options;
    if (auto origin = env("ORBILAN_SERVICE_ORIGIN"); origin && !origin->empty()) options.origin = *origin;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--password" || arg.starts_with("--password=")) {
            // Anything on a command line can be read by every user of the machine (ps, /proc).
            err << "orbilan run: the password is never taken from the command line; use ORBILAN_PASSWORD or "
                   "standard input\n";
            return std::nullopt;
        }
        if (arg != "--user" && arg != "--origin" && arg != "--data-dir" && arg != "--language") {
            err << "orbilan run: unknown option " << arg << "\n" << USAGE;
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            err << "orbilan run: " << arg << " needs a value\n";
            return std::nullopt;
        }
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
    std::optional<std::string> problem = options.origin ? OriginProblem(*options.origin) : std::nullopt;
    if (!problem && options.language) problem = LanguageProblem(*options.language);
    if (problem) {
        err << "orbilan run: " << *problem << "\n";
        return std::nullopt;
    }
    return options;
}

// The first line of standard input, without echo when a person types it.
std::string ReadPassword(std::istream& in, std::ostream& err) {
    const bool typed = &in == &std::cin && ::isatty(STDIN_FILENO);
    termios saved{};
    if (typed && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
        err << "Password: " << std::flush;
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string password;
    std::getline(in, password);
    if (typed) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        err << "\n";
    }
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
}

// Frames in real time until `done`, or false when the limit passes: the real service answers in real time.
bool StepUntil(OrbilanApp& app, const std::function<bool()>& done, std::chrono::steady_clock::duration limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (app.StepUntil(done, 1.0 / 60.0, 30)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

std::string NameOf(const host::Element* e) { return e ? e->Name() : std::string(); }

bool TapPath(OrbilanApp& app, host::Element* root, const std::string& path) {
    host::Element* e = root ? root->Find(path) : nullptr;
    return e && app.Tap(*e);
}

std::string ErrorPopUpText(OrbilanApp& app) {
    host::Element* popUp = app.Canvas().GetCurrentPopUp();
    auto* text = popUp ? popUp->GetComponentInChildren<host::Text>() : nullptr;
    return text ? text->GetText() : std::string();
}

}  // namespace

int RunAnalysisCommand(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err,
                       bool verbose, const host::EnvLookup& env) {
    std::optional<Options> options = Parse(args, err, env);
    if (!options) return 2;
    std::string password;
    if (auto fromEnv = env("ORBILAN_PASSWORD"); fromEnv && !fromEnv->empty()) {
        password = *fromEnv;
    } else {
        password = ReadPassword(in, err);
    }
    if (password.empty()) {
        err << "orbilan run: no password (set ORBILAN_PASSWORD or give it on standard input)\n";
        return 2;
    }

    AppOptions app;
    app.headless = true;
    app.dataDir = options->dataDir;
    app.serviceOrigin = options->origin;
    app.systemLanguage = options->language.value_or("en");
    app.verbose = verbose;
    try {
        OrbilanApp orbilan(app);
        // The form is filled once, as a person would fill it; from then on the password lives in its field only.
        auto secret = std::make_shared<std::string>(std::move(password));
        orbilan.GetEngine().AddStage(host::FrameStage::Update, [&orbilan, secret, user = options->user](double) {
            host::Element* top = orbilan.Canvas().GetCurrentNextBodyUI();
            auto* form = top ? top->GetComponent<LoginInstagramController>() : nullptr;
            if (!form || secret->empty() || !form->usernameInput || !form->passwordInput) return;
            form->usernameInput->SetText(user);
            form->passwordInput->SetText(*secret);
            secret->assign(secret->size(), '\0');
            secret->clear();
        });
        auto body = [&] { return NameOf(orbilan.Canvas().GetCurrentBodyUI()); };
        auto top = [&] { return NameOf(orbilan.Canvas().GetCurrentNextBodyUI()); };
        auto popUp = [&] { return NameOf(orbilan.Canvas().GetCurrentPopUp()); };

        if (!StepUntil(orbilan, [&] { return body() == "LoginUI"; }, SIGN_IN_LIMIT) ||
            !TapPath(orbilan, orbilan.Canvas().GetCurrentBodyUI(), "Actions/LoginButton") ||
            !StepUntil(orbilan, [&] { return top() == "LoginInstagramUI"; }, SIGN_IN_LIMIT)) {
            err << "orbilan run: the sign-in form did not open\n";
            return 1;
        }
        for (int i = 0; i < 30; ++i) orbilan.Step();  // the form slides in
        if (!TapPath(orbilan, orbilan.Canvas().GetCurrentNextBodyUI(), "Content/Form/LoginButton")) {
            err << "orbilan run: the sign-in form has no button\n";
            return 1;
        }
        auto* form = orbilan.Canvas().GetCurrentNextBodyUI()->GetComponent<LoginInstagramController>();
        // Signed in: the dashboard. Refused: the form stays with its message. Unreachable: the error pop-up.
        auto refused = [&] {
            return top() == "LoginInstagramUI" && popUp().empty() && form && form->errorText &&
                   !form->errorText->GetText().empty();
        };
        if (!StepUntil(orbilan, [&] { return body() == "AnalysisUI" || refused() || popUp() == "ErrorUI"; },
                       SIGN_IN_LIMIT)) {
            err << "orbilan run: sign-in did not finish in time\n";
            return 1;
        }
        if (body() != "AnalysisUI") {
            err << "orbilan run: sign-in failed: "
                << (popUp() == "ErrorUI" ? ErrorPopUpText(orbilan) : form->errorText->GetText()) << "\n";
            return 1;
        }
        out << "run: signed in as " << options->user << "; the analysis runs\n" << std::flush;

        auto& indicator = orbilan.Canvas().LoadingFixed();
        if (!StepUntil(orbilan, [&] { return indicator.GetStep() >= 6 || popUp() == "ErrorUI"; }, RUN_LIMIT)) {
            err << "orbilan run: the analysis did not finish in time\n";
            return 1;
        }
        if (indicator.GetStep() < 6) {
            err << "orbilan run: the analysis failed: " << ErrorPopUpText(orbilan) << "\n";
            return 1;
        }
        // The dashboard shows the run's counts at its next poll, a second of its time later.
        auto* dashboard = orbilan.Canvas().GetCurrentBodyUI()->GetComponent<AnalysisController>();
        for (int i = 0; i < 150; ++i) orbilan.Step();
        if (dashboard) {
            for (const std::string& line : dashboard->DescribeCounts()) out << line << "\n";
        }
        // What leaving the new-followers, lost-followers and blocked-you screens stores.
        InstagramController& session = orbilan.Session();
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
        err << "orbilan run: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace orbilan
