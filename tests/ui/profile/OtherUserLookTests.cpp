/*
 * Draws the other-user screen offscreen in each language and checks that the texts of its history
 * section fit. Histories are stored first, then each profile is opened, awaited, measured, saved
 * as a picture and closed again. The renderer is attached to the scene before any text is measured
 * and its measurer is taken out at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SimProfiles.h"
#include "StoredHistories.h"
#include "host/render/FontLibrary.h"
#include "host/render/RenderTarget.h"
#include "host/render/SceneRenderer.h"
#include "host/scene/Text.h"
#include "ui/profile/OtherUserController.h"
#include "ui/support/TextChecks.h"

namespace orbilan::test {
namespace {

// Used for both the app's canvas and the drawing surface, so the picture shows the whole screen at
// its own size.
constexpr int WIDTH = 540;
constexpr int HEIGHT = 960;

// "OtherUserUI" with the history section, drawn offscreen with the real fonts in a few languages; shots in
// the build folder ("screenshots/") for people to look at.
class OtherUserLook : public SimProfileTest, public ::testing::WithParamInterface<std::string> {
protected:
    std::unique_ptr<ProfileHarness> MakeHarness() override {
        return std::make_unique<ProfileHarness>(simulator.Origin(), WIDTH, HEIGHT, GetParam());
    }
    void Shoot(const std::string& name) {
        app->Frames(3);
        renderer.Render(app->GetScene());
        std::string error;
        ASSERT_TRUE(target.SavePng((dir / (name + ".png")).string(), &error)) << error;
    }
    // Reports each bad text without stopping, so one run names them all and the picture is still
    // saved to look at.
    void ExpectTheHistoryFits(const std::string& situation) {
        std::vector<host::Text*> texts;
        app->Require("NextBody/OtherUserUI/Content/History").GetComponentsInChildren(texts, false);
        for (host::Text* t : texts) {
            const std::string fault = t->GetText().empty() ? std::string() : test::TextLayoutFault(*t);
            if (fault.empty()) continue;
            ADD_FAILURE() << situation << ": " << t->GetElement().PathFrom(&app->Canvas().GetElement())
                          << ": " << t->GetText() << " (" << fault << ")";
        }
    }

    // The order counts: the renderer is built from the target and the fonts, so both must be
    // declared before it.
    host::FontLibrary fonts;
    host::SurfaceTarget target{WIDTH, HEIGHT};
    host::SceneRenderer renderer{target, fonts};
    std::filesystem::path dir = std::filesystem::path(ORBILAN_SCREENSHOT_DIR);
};

TEST_P(OtherUserLook, TheHistorySectionOverThePosts) {
    std::filesystem::create_directories(dir);
    renderer.Attach(app->GetScene());
    StoreHistoriesOfTheProfiles(app->Session(), (app->TempDir() / "data").string());
    for (const char* username : {"fan.two", "mutual.one", "stranger.four"}) {
        SCOPED_TRACE(username);
        OtherUserController* screen = OtherUserController::Open(app->Canvas(), username);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(Until([&] { return screen->GetUser() && app->PopUpName().empty(); }));
        // A private account shows no posts, so waiting for the grid would never end well there.
        if (!screen->GetUser()->IsPrivate) {
            ASSERT_TRUE(Until([&] { return screen->Grid().Count() > 0; }));
        }
        app->Run(1.0);
        const std::string name = "OtherUserUI-history-" + std::string(username) + "-" + GetParam();
        ExpectTheHistoryFits(name);
        Shoot(name);
        app->Back();
        app->Settle();
    }
    // The scene belongs to the inherited harness, while the fonts and the renderer are members of
    // this class and are destroyed before the base's.
    app->GetScene().SetTextMeasurer(nullptr);
}

// The language is also the test's name suffix, where GoogleTest takes only letters, digits and
// underscores; a code with a hyphen would need changing in the lambda.
INSTANTIATE_TEST_SUITE_P(Languages, OtherUserLook, ::testing::Values("en", "de", "fr"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace orbilan::test
