/*
 * Renders screens of the shell into an offscreen surface and checks them by sampling colours. A
 * test brings the app into a state, calls Shoot to draw it, write a PNG and keep the pixels, then
 * asks At for the colour at a point of an element and compares it through Near. At reads the kept
 * picture but takes the element's rectangle from the live scene, so the scene must not move
 * between the two calls.
 */
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "host/render/FontLibrary.h"
#include "host/render/RenderTarget.h"
#include "host/render/SceneRenderer.h"
#include "ui/screens/LoginInstagramController.h"
#include "ShellFixture.h"

namespace orbilan::test {
namespace {

// Draws the shell's screens offscreen and saves them (build folder, "screenshots/") for people to look at;
// the checks read back the pixels under the elements that carry the screen's look.
class ShellScreenshots : public ::testing::Test {
protected:
    static constexpr int WIDTH = 540;
    static constexpr int HEIGHT = 960;

    ShellScreenshots() : renderer(target, fonts) {
        renderer.Attach(app.GetScene());
        std::filesystem::create_directories(dir);
    }
    // Clears the measurer while the renderer and fonts still exist. Members are destroyed in
    // reverse order, so the scene inside app goes last.
    ~ShellScreenshots() override { app.GetScene().SetTextMeasurer(nullptr); }

    void Shoot(const std::string& name) {
        app.Frames(3);
        renderer.Render(app.GetScene());
        std::string error;
        // ASSERT_TRUE returns from the enclosing function, which therefore has to be void; it ends
        // Shoot and not the calling test.
        ASSERT_TRUE(target.SavePng((dir / (name + ".png")).string(), &error)) << error;
        picture = *target.ReadPixels();
    }
    // The colour at a point of an element (fractions of its rectangle from the bottom left), in the last shot.
    host::Color At(const std::string& path, float fx = 0.5f, float fy = 0.5f) {
        const host::Rect r = app.Require(path).WorldRect();
        // The canvas is taken as 600 units wide, so at 540 pixels one unit is 0.9 pixel and x =
        // 300 lands on column 270.
        const float ppu = static_cast<float>(WIDTH) / 600.0f;
        const int x = static_cast<int>((r.x + r.width * fx) * ppu);
        // Canvas y grows upwards while picture rows grow downwards, so the row is measured from
        // the canvas top: a point 200 units below it lands on row 180.
        const int y = static_cast<int>((app.GetScene().CanvasHeight() - (r.y + r.height * fy)) * ppu);
        const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
    // The limit of 0.03 lets a channel differ by 7 of 255 steps (0.027) but not by 8 (0.031).
    // Alpha is not compared.
    static bool Near(host::Color a, host::Color b) {
        return std::abs(a.r - b.r) < 0.03f && std::abs(a.g - b.g) < 0.03f && std::abs(a.b - b.b) < 0.03f;
    }

    ShellHarness app{WIDTH, HEIGHT};
    host::FontLibrary fonts;
    // Must come before the renderer, as fonts does, because the renderer's constructor takes both.
    host::SurfaceTarget target{WIDTH, HEIGHT};
    host::SceneRenderer renderer;
    host::Picture picture;
    std::filesystem::path dir = std::filesystem::path(ORBILAN_SCREENSHOT_DIR);
};

TEST_F(ShellScreenshots, SignInScreensCarryTheAccent) {
    Shoot("LoginUI");
    const host::Color accent = LoginInstagramController::EYE_SHOWN;
    EXPECT_TRUE(Near(At("Main/Body/LoginUI/Hero"), accent));
    // The counter-check: without it, a picture filled with the accent would pass.
    EXPECT_FALSE(Near(At("Main/Body/LoginUI/Features"), accent));

    app.Tap("Main/Body/LoginUI/Actions/LoginButton");
    app.Settle();
    Shoot("LoginInstagramUI");
    // Unmasking turns the eye to EYE_SHOWN, the colour sampled at the end of the test.
    app.Tap("NextBody/LoginInstagramUI/Content/Form/Password/Eye");
    app.Canvas().ShowLogError(app.Localization().GetLocalizedValue("LOGININSTAGRAM_UI.INCORRECT_PASSWORD"));
    Shoot("LoginInstagramUI-error");
    EXPECT_TRUE(Near(At("NextBody/LoginInstagramUI/Content/Form/Password/Eye", 0.12f), accent));
}

TEST_F(ShellScreenshots, DashboardSettingsAndPopUps) {
    app.Canvas().LoadBodyUI("AnalysisUI");
    app.Canvas().ShowFooter(true);
    app.Canvas().LoadingFixed().InitSteps();
    app.Canvas().LoadingFixed().SetActive(true);
    app.Canvas().LoadingFixed().Show(true);
    app.Run(4.0);
    Shoot("AnalysisUI-placeholder");
    // Tab0 belongs to the dashboard, so its icon is the selected one.
    EXPECT_TRUE(Near(At("Main/Footer/Tab0/Icon", 0.12f), LoginInstagramController::EYE_SHOWN));

    app.Tap("Main/Body/AnalysisUI/TitleBar/Settings");
    app.Settle();
    Shoot("SettingsUI");
    app.Canvas().OpenPopUp("ErrorUI");
    app.Canvas().SetErrorPopUpText(app.Localization().GetLocalizedValue("ERROR_UI.ERROR_CONNECTION"));
    Shoot("ErrorUI");
    app.Canvas().OpenPopUp("LoadingScreenUI");
    Shoot("LoadingScreenUI");
    // Closed before the push, so that the last shot shows the new screen without a pop-up.
    app.Canvas().ClosePopUp();
    app.Canvas().PushNextBodyUI("NewFollowersUI");
    app.Settle();
    Shoot("NewFollowersUI-placeholder");
}

}  // namespace
}  // namespace orbilan::test
