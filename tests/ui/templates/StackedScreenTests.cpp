// A stacked screen made the way docs/screens.md shows: the base by reference, the screen's own content in its
// slot, one controller. The whole kit runs: composition, theme, the slide transition and the shell's stack.
#include <gtest/gtest.h>

#include <string>

#include "host/scene/CanvasGroup.h"
#include "host/scene/Text.h"
#include "ui/shell/NextBodyBehaviour.h"
#include "ui/support/AppHarness.h"

namespace orbilan::test {
namespace {

// Stands in for an app screen's controller. The name given in Register has to equal the "type" in
// DEMO_UI, and the template reaches countText and ClickCount only through the names registered
// here.
class DemoController : public NextBodyBehaviour {
public:
    static void Register(host::ControllerRegistry& registry) {
        // ClickBackImage, which the template binds to the header's back arrow, is not added here,
        // so it has to come with what RegisterNextBody registers.
        RegisterNextBody<DemoController>(registry, "DemoController")
            .Field("countText", &DemoController::countText)
            .Method("ClickCount", &DemoController::ClickCount);
    }
    host::Text* countText = nullptr;
    int count = 0;
    void ClickCount() { countText->SetText(std::to_string(++count)); }
};

// Element paths start at the screen's root: "Content/Count" and "Content/More" are the two slot
// children. Count's anchors span its parent's width, so a sizeDelta of [-48, 60] makes it 48
// narrower than the parent and 60 high.
const char* DEMO_UI = R"({
 "template": "UIPrefabs/Parts/StackedScreen",
 "name": "DemoUI",
 "with": {"title": "SETTINGS_UI.TITLE"},
 "components": [
  {"type": "DemoController", "fields": {"countText": "Content/Count"},
   "events": [{"on": "click", "element": "Header/Back", "method": "ClickBackImage"},
              {"on": "click", "element": "Content/More", "method": "ClickCount"}]}
 ],
 "slots": {"content": [
  {"name": "Count", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "anchoredPosition": [0, -40], "sizeDelta": [-48, 60]},
   "components": [{"type": "Text", "text": "0", "fontSize": "@body", "color": "@text", "alignment": "MiddleCenter"}]},
  {"template": "UIPrefabs/Parts/CardButton", "name": "More", "rect": {"anchoredPosition": [0, -140]},
   "with": {"label": "SETTINGS_UI.TERMS"}}
 ]}
})";

class StackedScreen : public ::testing::Test {
protected:
    static HarnessOptions Options() {
        HarnessOptions options;
        // The resource folder holds just what these tests open, plus the demo screen, which is
        // written and not linked because the app does not ship it.
        options.resources = [](const std::filesystem::path& dir) {
            TestResources r(dir / "resources");
            r.LinkFolder("UIPrefabs/Parts").Link("UIPrefabs/Shell/Canvas").Link("UIPrefabs/Bodies/LoginUI");
            r.Write("UIPrefabs/NextBodies/DemoUI", DEMO_UI);
            return r.Root();
        };
        return options;
    }
    // The type must be known before the first push builds DemoUI. The app member already exists
    // when SetUp runs, so its registry can be filled here.
    void SetUp() override { DemoController::Register(app.Registry()); }
    bool MainInteractable() { return app.Canvas().IsMainInteractable(); }

    AppHarness app{Options()};
};

TEST_F(StackedScreen, SlidesInOverTheBodyWorksAndSlidesOutOnBack) {
    app.Canvas().PushNextBodyUI("DemoUI");
    app.Frame();
    EXPECT_FALSE(MainInteractable());  // the body ignores taps while the screen slides in
    // Still above zero after one frame and exactly zero once settled: the screen comes in from the
    // right.
    const float midway = app.Require("NextBody/DemoUI").Rect().anchoredPosition.x;
    EXPECT_GT(midway, 0.0f);
    app.Settle();
    EXPECT_TRUE(MainInteractable());
    EXPECT_EQ(app.Require("NextBody/DemoUI").Rect().anchoredPosition.x, 0.0f);

    // The header's title is the screen's parameter, in the current language; the part's label too.
    EXPECT_EQ(app.TextAt("NextBody/DemoUI/Header/Title"), app.Localization().GetLocalizedValue("SETTINGS_UI.TITLE"));
    EXPECT_EQ(app.TextAt("NextBody/DemoUI/Content/More/Label"), app.Localization().GetLocalizedValue("SETTINGS_UI.TERMS"));

    app.Tap("NextBody/DemoUI/Content/More");
    app.Tap("NextBody/DemoUI/Content/More");
    EXPECT_EQ(app.TextAt("NextBody/DemoUI/Content/Count"), "2");

    // Back only starts the slide. The screen leaves the stack when the animation ends, so the name
    // is checked before and after Settle.
    app.Back();
    EXPECT_FALSE(MainInteractable());
    EXPECT_EQ(app.TopName(), "DemoUI");  // still sliding out
    app.Settle();
    EXPECT_EQ(app.TopName(), "");
    EXPECT_TRUE(MainInteractable());
    EXPECT_TRUE(app.Captured().Contains("AnimEndClose DemoUI"));
}

TEST_F(StackedScreen, TheBackArrowOfTheHeaderClosesOnlyTheTopScreen) {
    app.Canvas().PushNextBodyUI("DemoUI");
    app.Settle();
    app.Canvas().PushNextBodyUI("DemoUI");
    app.Settle();
    ASSERT_EQ(app.Canvas().NextBodiesCount(), 2);
    // Both screens are called DemoUI, so a path from the root could not tell them apart. The arrow
    // is looked up inside the current top screen.
    app.Tap(*app.Canvas().GetCurrentNextBodyUI()->Find("Header/Back"));
    app.Settle();
    EXPECT_EQ(app.Canvas().NextBodiesCount(), 1);
    EXPECT_TRUE(MainInteractable());
}

}  // namespace
}  // namespace orbilan::test
