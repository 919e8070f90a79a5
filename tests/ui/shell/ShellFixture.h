#pragma once

#include <string>

#include "ui/support/AppHarness.h"

namespace orbilan::test {

// The whole shell headless, wired as the app wires it, "LoginUI" loaded as at start. The shell's own templates
// come from the app's resources; the screens other parts of the app own are small stand-ins, so these tests
// stay about the shell whatever those screens grow into.
class ShellHarness : public AppHarness {
public:
    using Calls = SessionCalls;

    explicit ShellHarness(int screenWidth = 600, int screenHeight = 1200, const std::string& language = "en")
        : AppHarness(Options(screenWidth, screenHeight, language)) {}

    // A finger pulled straight down by `canvasUnits`, in `steps` frames, then lifted.
    void Pull(float canvasUnits, int steps = 10, host::Vector2 from = {300, 700}) {
        Down(from);
        Frame();
        for (int i = 1; i <= steps; ++i) {
            Move({from.x, from.y - canvasUnits * static_cast<float>(i) / static_cast<float>(steps)});
            Frame();
        }
        Up({from.x, from.y - canvasUnits});
        Frame();
    }

private:
    static HarnessOptions Options(int screenWidth, int screenHeight, const std::string& language) {
        HarnessOptions options;
        options.screenWidth = screenWidth;
        options.screenHeight = screenHeight;
        options.language = language;
        options.resources = [](const std::filesystem::path& dir) {
            const std::filesystem::path fixtures = ORBILAN_SHELL_FIXTURES;
            TestResources r(dir / "resources");
            r.LinkFolder("UIPrefabs/Parts").Link("UIPrefabs/Shell/Canvas").Link("UIPrefabs/Bodies/LoginUI");
            for (const char* name : {"LoginInstagramUI", "SettingsUI", "TermsConditionsUI", "PrivacyPolicyUI"})
                r.Link(std::string("UIPrefabs/NextBodies/") + name);
            for (const char* name : {"ErrorUI", "LoadingScreenUI", "ToastUI", "AboutViewersUI"})
                r.Link(std::string("UIPrefabs/PopUps/") + name);
            r.LinkAs(fixtures / "AnalysisUI.json", "UIPrefabs/Bodies/AnalysisUI");
            for (const char* name : {"MyStoriesUI", "StoriesUI"})
                r.LinkAs(fixtures / "StandInBody.json", std::string("UIPrefabs/Bodies/") + name);
            for (const char* name : {"UserUI", "SearchUI", "OtherUserUI", "NewFollowersUI"})
                r.LinkAs(fixtures / "StandInNextBody.json", std::string("UIPrefabs/NextBodies/") + name);
            return r.Root();
        };
        return options;
    }
};

}  // namespace orbilan::test
