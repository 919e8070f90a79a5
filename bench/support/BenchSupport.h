#pragma once

#include <malloc.h>

#include <chrono>
#include <cstdint>

#include "host/render/FontLibrary.h"
#include "host/render/RenderTarget.h"
#include "host/render/SceneRenderer.h"
#include "service/models/User.h"
#include "ui/support/AppHarness.h"

namespace orbilan::bench {

// The app's screens headless, drawn offscreen at a phone's size, signed in as `me` without a service, the
// dashboard as the body. Benchmarks of one screen push it on top.
struct DrawnApp {
    static constexpr int WIDTH = 600;
    static constexpr int HEIGHT = 1067;
    static constexpr int64_t ME = 4242;

    test::AppHarness harness;
    host::FontLibrary fonts;
    host::SurfaceTarget target{WIDTH, HEIGHT};
    host::SceneRenderer renderer{target, fonts};

    static test::HarnessOptions Options() {
        test::HarnessOptions options;
        options.withSession = true;
        options.start = false;
        options.screenWidth = WIDTH;
        options.screenHeight = HEIGHT;
        return options;
    }
    DrawnApp() : harness(Options()) {
        renderer.Attach(harness.GetScene());
        User me;
        me.Id = ME;
        harness.Session().myUser = me;
        harness.Canvas().LoadBodyUI("AnalysisUI");
        harness.Frame();
    }
    // The renderer goes first; the scene must not keep its text measurer.
    ~DrawnApp() { harness.GetScene().SetTextMeasurer(nullptr); }
    DrawnApp(const DrawnApp&) = delete;
    DrawnApp& operator=(const DrawnApp&) = delete;

    void Draw() {
        harness.Frame();
        renderer.Render(harness.GetScene());
    }
};

inline double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}
inline size_t HeapInUse() {
    return mallinfo2().uordblks;
}

}  // namespace orbilan::bench
