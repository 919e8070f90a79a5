/*
 * Renders the dashboard into an off-screen 600 by 1200 surface and checks its badges by colour.
 * The session's fields are filled before the dashboard loads, one more frame runs, and only then
 * is the scene drawn and read back. Sample points start as canvas coordinates of the badge
 * elements and become pixels through the renderer's scale.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DashboardHarness.h"
#include "DashboardTestData.h"
#include "host/render/FontLibrary.h"
#include "host/render/RenderTarget.h"
#include "host/render/SceneRenderer.h"

namespace orbilan::test {
namespace {

using A = AnalysisController;

// Canvas y grows upwards while picture rows grow downwards, hence the flip: at one pixel per unit
// on a canvas 1200 high, the point (100, 1100) reads column 100, row 100. The index isn't
// range-checked, so the point must lie on the picture.
host::Rgba8 PixelAt(const host::Picture& p, host::Vector2 canvasPoint, float pixelsPerUnit, float canvasHeight) {
    const int x = static_cast<int>(canvasPoint.x * pixelsPerUnit);
    const int y = static_cast<int>((canvasHeight - canvasPoint.y) * pixelsPerUnit);
    const uint8_t* px = &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4];
    return host::Rgba8{px[0], px[1], px[2], px[3]};
}

// Alpha is left out of the comparison. With the default tolerance a red of 32 still matches 26,
// and 33 doesn't.
bool Near(host::Rgba8 a, host::Rgba8 b, int tolerance = 6) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Drawn, a badge with its point is the accent colour and one without it vanishes into its white card. The
// picture is kept next to the test for a look.
TEST(DashboardLookTest, APointIsAnAccentBadgeAndNoPointLeavesTheCardWhite) {
    DashboardHarness app;
    host::FontLibrary fonts;
    host::SurfaceTarget target(600, 1200);
    host::SceneRenderer renderer(target, fonts);
    renderer.Attach(app.GetScene());

    app.RunCompleted();
    User me;
    me.Username = "ana.lima";
    me.FullName = "Ana Lima";
    app.Session().myUser = me;
    app.Session().stories = CurrentStories(2);
    app.Session().newBlockedUsers = Accounts(2);
    // Only the stored list is filled. After a completed run the entry goes by lostFollowers, which
    // stays empty, so this badge is the one expected to vanish.
    app.Session().oldLostFollowersDD = StoredAccounts(14);
    app.Session().newProfileViewers = 5;
    app.Session().newStoryViewers = 23;
    app.Session().followersIdontFollow = Accounts(1200);
    app.Session().followingsWhoDontFollowMe = Accounts(37);
    app.Session().newFollowers = Accounts(12);
    AnalysisController& d = app.LoadDashboard();
    app.Frame();
    renderer.Render(app.GetScene());
    ASSERT_TRUE(target.SavePng("dashboard.png"));

    const auto picture = target.ReadPixels();
    ASSERT_TRUE(picture);
    const float ppu = renderer.PixelsPerUnit();
    const float height = app.GetScene().CanvasHeight();
    auto badgeCentre = [&](int index) {
        return d.GetAnalysisItem(index)->GetElement().Find(ListItemButton::POINT_IMAGE)->WorldRect().Center();
    };
    const host::Rgba8 accent{26, 8, 146, 255};
    const host::Rgba8 white{255, 255, 255, 255};
    // Off the count's glyphs: the badge's left edge area.
    auto besideText = [&](int index) {
        host::Vector2 c = badgeCentre(index);
        c.x -= 28.0f;
        return c;
    };
    EXPECT_TRUE(Near(PixelAt(*picture, besideText(A::BLOCKED_YOU), ppu, height), accent));
    EXPECT_TRUE(Near(PixelAt(*picture, besideText(A::LOST_FOLLOWERS), ppu, height), white));

    d.ClickTab(1);
    app.Frame();
    renderer.Render(app.GetScene());
    EXPECT_TRUE(target.SavePng("dashboard-engagement.png"));
}

}  // namespace
}  // namespace orbilan::test
