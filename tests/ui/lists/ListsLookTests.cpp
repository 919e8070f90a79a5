#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ListsHarness.h"
#include "host/render/FontLibrary.h"
#include "host/render/RenderTarget.h"
#include "host/render/SceneRenderer.h"
#include "host/render/TtfTextMeasurer.h"

namespace orbilan::test {
namespace {

using namespace std::chrono_literals;

constexpr int WIDTH = 540;
constexpr int HEIGHT = 960;

// The list screens drawn offscreen; shots in the build folder ("screenshots/") for people to look at.
class ListsLook : public ::testing::TestWithParam<std::string> {
protected:
    ListsLook() : app({}, WIDTH, HEIGHT), renderer(target, fonts) {
        renderer.Attach(app.GetScene());
        std::filesystem::create_directories(dir);
    }
    ~ListsLook() override { app.GetScene().SetTextMeasurer(nullptr); }

    void Shoot(const std::string& name) {
        app.Frames(3);
        renderer.Render(app.GetScene());
        std::string error;
        ASSERT_TRUE(target.SavePng((dir / (name + ".png")).string(), &error)) << error;
    }

    ListsHarness app;
    host::FontLibrary fonts;
    host::SurfaceTarget target{WIDTH, HEIGHT};
    host::SceneRenderer renderer;
    std::filesystem::path dir = std::filesystem::path(ORBILAN_SCREENSHOT_DIR);
};

TEST_F(ListsLook, NewFollowersWithNewAndStoredRows) {
    app.SignedInWithoutService();
    InstagramController& s = app.Session();
    s.newFollowers = People(100, 3);
    s.newFollowers[1]->FullName = "";
    s.oldNewFollowersDD = StoredPeople(500, 30, std::chrono::system_clock::now() - 48h);
    app.Open("NewFollowersUI");
    app.Frames(10);
    Shoot("NewFollowersUI");
    app.Leave();
    s.newFollowers.clear();
    s.oldBlockUsersDD.clear();
    app.Open("BlockedYouUI");
    Shoot("BlockedYouUI-empty");
}

}  // namespace
}  // namespace orbilan::test
