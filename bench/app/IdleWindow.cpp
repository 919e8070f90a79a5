// The app in a real window on the simulated service, used the way a person would, in one real frame loop:
//   login:  CPU time and frames presented over a few seconds on the sign-in screen with nothing happening;
//   then clicks (real SDL mouse events) through sign-in and waits for the analysis run to end;
//   idle:   CPU time and frames presented over N seconds on the dashboard with nothing happening;
//   scroll: frames presented per second while the mouse wheel turns over a long text (the terms).
// usage: orbilan-idle-window [IDLE_SECONDS] [SCROLL_SECONDS]     (default 30 and 3; needs a display: Xvfb will do)
#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "host/scene/Element.h"
#include "host/scene/Scene.h"
#include "main/DemoRunner.h"
#include "main/OrbilanApp.h"
#include "sim/Simulator.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/LoadingFixedController.h"

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);  // every thread of the process, the renderer's included
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

struct Sample {
    double wall = 0;
    double cpu = 0;
    uint64_t presented = 0;
    uint64_t frames = 0;
    uint64_t sleeps = 0;
};

Sample Between(const Sample& a, const Sample& b) {
    return Sample{b.wall - a.wall, b.cpu - a.cpu, b.presented - a.presented, b.frames - a.frames, b.sleeps - a.sleeps};
}

void Report(const char* what, const Sample& s) {
    std::printf("%-7s %.1f s, CPU %.3f s = %.2f %% of one core, %llu frames presented (%.1f/s), %llu stepped (%.1f/s), "
                "%llu sleeps\n",
                what, s.wall, s.cpu, 100.0 * s.cpu / s.wall, static_cast<unsigned long long>(s.presented),
                static_cast<double>(s.presented) / s.wall, static_cast<unsigned long long>(s.frames),
                static_cast<double>(s.frames) / s.wall, static_cast<unsigned long long>(s.sleeps));
}

// Drives the app from another thread while the main thread runs the real loop: everything that touches the app
// runs on the main thread through posts (which also wake a sleeping loop), input goes through SDL's queue.
class Driver {
public:
    explicit Driver(orbilan::OrbilanApp& app) : app_(app) {}

    template <class T>
    T OnMain(std::function<T()> fn) {
        auto done = std::make_shared<std::promise<T>>();
        std::future<T> result = done->get_future();
        app_.GetEngine().Async().MainQueue().Post([fn = std::move(fn), done] { done->set_value(fn()); });
        return result.get();
    }
    Sample Take() {
        return OnMain<Sample>([this] {
            return Sample{WallSeconds(), CpuSeconds(), app_.FramesPresented(), app_.GetEngine().FrameCount(),
                          app_.GetEngine().IdleWaits()};
        });
    }
    bool WaitFor(const std::function<bool()>& done, double seconds) {
        const double end = WallSeconds() + seconds;
        while (WallSeconds() < end) {
            if (OnMain<bool>(done)) return true;
            SleepFor(0.1);
        }
        return false;
    }
    // A left click at the element's centre, as the window system would deliver it.
    bool Click(const std::function<host::Element*()>& find) {
        auto at = OnMain<std::pair<int, int>>([&] {
            host::Element* e = find();
            if (!e || !e->ActiveInHierarchy()) return std::pair{-1, -1};
            const host::Rect r = e->WorldRect();
            const float scale = app_.GetScene().CanvasScale();
            return std::pair{static_cast<int>((r.x + r.width / 2) / scale),
                             static_cast<int>((app_.GetScene().CanvasHeight() - (r.y + r.height / 2)) / scale)};
        });
        if (at.first < 0) return false;
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = at.first;
            e.button.y = at.second;
            SDL_PushEvent(&e);
            SleepFor(0.1);
        }
        return true;
    }
    // A wheel turned in small steps, faster than any display refreshes, down then up within the text's reach
    // (about 270 canvas units; a step of 0.05 moves 1.5).
    void TurnWheel(double seconds) {
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        move.motion.x = app_.GetScene().ScreenWidth() / 2;
        move.motion.y = app_.GetScene().ScreenHeight() / 2;
        SDL_PushEvent(&move);
        const double end = WallSeconds() + seconds;
        for (int i = 0; WallSeconds() < end; ++i) {
            SDL_Event wheel{};
            wheel.type = SDL_MOUSEWHEEL;
            wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
            wheel.wheel.preciseY = (i / 150) % 2 == 0 ? -0.05f : 0.05f;
            SDL_PushEvent(&wheel);
            SleepFor(0.004);
        }
    }

private:
    orbilan::OrbilanApp& app_;
};

std::string NameOf(host::Element* e) { return e ? e->Name() : std::string(); }

}  // namespace

int main(int argc, char** argv) {
    const double idleSeconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    const double scrollSeconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "orbilan-idle-window: needs a display (try: xvfb-run -s '-screen 0 720x1280x24' ...)\n");
        return 2;
    }
    sim::Scenario scenario = sim::Scenario::FromFile(std::string(ORBILAN_RESOURCE_DIR) + "/scenarios/demo.json");
    const orbilan::DemoCredentials credentials{scenario.me.username, scenario.password};
    sim::Simulator simulator(std::move(scenario));
    simulator.Start();
    const auto dataDir = std::filesystem::temp_directory_path() / ("orbilan-idle-" + std::to_string(getpid()));
    std::filesystem::remove_all(dataDir);

    int code = 0;
    {
        orbilan::AppOptions options;
        options.quiet = true;
        options.dataDir = dataDir.string();
        options.serviceOrigin = simulator.Origin();
        options.systemLanguage = "en";
        orbilan::OrbilanApp app(options);
        orbilan::PrefillDemoCredentials(app, credentials);
        std::printf("window: video driver %s, frame cap %.0f fps\n",
                    SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?", app.GetEngine().TargetFps());

        Driver driver(app);
        std::thread side([&] {
            auto body = [&] { return NameOf(app.Canvas().GetCurrentBodyUI()); };
            auto top = [&] { return NameOf(app.Canvas().GetCurrentNextBodyUI()); };
            auto fail = [&](const char* what) {
                std::fprintf(stderr, "orbilan-idle-window: %s\n", what);
                code = 1;
            };
            if (!driver.WaitFor([&] { return body() == "LoginUI"; }, 20)) return fail("no sign-in screen");
            SleepFor(2.0);  // its animations settle
            const Sample login0 = driver.Take();
            SleepFor(5.0);
            Report("login:", Between(login0, driver.Take()));

            driver.Click([&] { return app.Canvas().GetCurrentBodyUI()->Find("Actions/LoginButton"); });
            if (!driver.WaitFor([&] { return top() == "LoginInstagramUI"; }, 20)) return fail("no sign-in form");
            SleepFor(1.5);
            driver.Click([&] { return app.Canvas().GetCurrentNextBodyUI()->Find("Content/Form/LoginButton"); });
            if (!driver.WaitFor([&] { return body() == "AnalysisUI" && app.Canvas().LoadingFixed().GetStep() >= 6; },
                                120)) {
                return fail("no dashboard after a run");
            }
            SleepFor(3.0);  // the run's last screens settle (the counts arrive, the header slides away)
            const Sample idle0 = driver.Take();
            SleepFor(idleSeconds);
            Report("idle:", Between(idle0, driver.Take()));

            driver.OnMain<bool>([&] {
                app.Canvas().PushNextBodyUI("TermsConditionsUI");
                return true;
            });
            SleepFor(1.5);
            const Sample scroll0 = driver.Take();
            driver.TurnWheel(scrollSeconds);
            Report("scroll:", Between(scroll0, driver.Take()));
        });
        std::thread quit([&] {
            side.join();
            app.GetEngine().Async().MainQueue().Post([&app] { app.GetEngine().Quit(); });
        });
        app.Run();
        quit.join();
    }
    std::filesystem::remove_all(dataDir);
    return code;
}
