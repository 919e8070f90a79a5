#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "../../unit/platform/TestSupport.h"
#include "PixelProbe.h"
#include "host/engine/Engine.h"
#include "host/platform/Clock.h"
#include "host/render/SceneHost.h"
#include "host/scene/Button.h"
#include "host/scene/Image.h"
#include "host/scene/Scene.h"
#include "host/scene/Text.h"

extern char** environ;

// X11, D-Bus and their dynamically loaded helpers keep a few allocations for the life of the process, and some
// come from libraries unloaded before the leak check can name them. Leak checking stays on for render_tests,
// which runs all of the renderer's own code offscreen.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace host {
namespace {

// Gives the suite a display: the one it runs under, or an Xvfb of its own started here and ended after.
class DisplayEnvironment {
public:
    static bool Ensure(std::string& why) {
        if (std::getenv("DISPLAY")) return true;
        std::string xvfb;
        for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
            if (access((std::string(dir) + "/Xvfb").c_str(), X_OK) == 0) xvfb = std::string(dir) + "/Xvfb";
        }
        if (xvfb.empty()) {
            why = "Xvfb is not installed";
            return false;
        }
        for (int n = 90 + static_cast<int>(getpid() % 50); n < 200; ++n) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) continue;
            const std::string display = ":" + std::to_string(n);
            const char* argv[] = {xvfb.c_str(), display.c_str(), "-screen", "0", "720x1280x24", "-nolisten", "tcp",
                                  nullptr};
            if (posix_spawn(&pid_, xvfb.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) continue;
            // Waiting for the server to come up is real time, but it is Xvfb's start, not the app's delays.
            for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            if (!std::filesystem::exists(socket)) {
                Stop();
                continue;
            }
            setenv("DISPLAY", display.c_str(), 1);
            return true;
        }
        why = "no free display for Xvfb";
        return false;
    }
    static void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    static inline pid_t pid_ = 0;
};

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { available_ = DisplayEnvironment::Ensure(why_); }
    static void TearDownTestSuite() { DisplayEnvironment::Stop(); }
    static inline bool available_ = false;
    static inline std::string why_;
};

TEST_F(WindowTest, TheEngineDrawsIntoARealWindowAndTakesItsClicks) {
    if (!available_) GTEST_SKIP() << why_;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    VideoSession video;
    // The software renderer: the same pixels on every machine, and no GPU driver's leaks under the sanitizers.
    WindowTarget window("Orbilan", 360, 640, RendererKind::Software);
    FontLibrary fonts;
    Engine engine(std::make_shared<VirtualClock>(), std::make_shared<Log>(), Engine::Options{1});
    Scene scene(window.PixelWidth(), window.PixelHeight());
    SceneHost host(engine, scene, window, fonts, SceneHost::Polling::Sdl);
    host.Renderer().clearColor = Rgba8{255, 255, 255, 255};

    Element& button = scene.Root().AddChild("Button");
    button.Rect().sizeDelta = {300, 120};  // centred on the canvas
    button.AddComponent<Image>().color = Color{0.2f, 0.4f, 0.9f, 1};
    int clicks = 0;
    button.AddComponent<Button>().onClick.AddListener([&] { ++clicks; });
    Element& label = button.AddChild("Label");
    label.Rect().Stretch();
    Text& text = label.AddComponent<Text>();
    text.text = "Giriş yap";
    text.fontSize = 40;
    text.color = Color::White();
    text.alignment = TextAnchor::MiddleCenter;

    engine.Step(1.0 / 60.0);
    const int cx = window.PixelWidth() / 2;
    const int cy = window.PixelHeight() / 2;
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(window.Window());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = cx;
        e.button.y = cy;
        SDL_PushEvent(&e);
        engine.Step(1.0 / 60.0);
    }
    engine.Step(1.0 / 60.0);
    EXPECT_EQ(clicks, 1);

    host::testing::TempDir shots;  // our own folder: the shared one may hold another user's files
    const std::string path = shots.File("window_screenshot.png");
    ASSERT_TRUE(window.SavePng(path));
    std::cout << "screenshot: " << path << (window.IsSoftware() ? " (software renderer)\n" : "\n");
    Picture shot = *window.ReadPixels();
    const float ppu = window.PixelWidth() / Scene::CANVAS_WIDTH;
    EXPECT_TRUE(testing::Near(testing::PixelAt(shot, cx - static_cast<int>(140 * ppu), cy), (Rgba8{51, 102, 230, 255}), 6));
    EXPECT_TRUE(testing::Near(testing::PixelAt(shot, 5, 5), (Rgba8{255, 255, 255, 255})));
    EXPECT_GT(testing::CountDiffering(shot, cx - 60, cy - 20, cx + 60, cy + 20, Rgba8{51, 102, 230, 255}), 50);
}

}  // namespace
}  // namespace host
