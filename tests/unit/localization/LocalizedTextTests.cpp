/*
 * Runs a scene frame by frame and checks how LocalizedText fills the Text beside it from a
 * LocalizationManager higher up in the tree. The component waits until that manager is ready, sets
 * the text once and disables itself, so a later language change reaches only captions built
 * afterwards. Captions are added by hand or through TemplateLoader, and nothing is filled in until
 * Update is called on the scene.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "TempResources.h"
#include "host/platform/Log.h"
#include "host/platform/Prefs.h"
#include "host/scene/Element.h"
#include "host/scene/Scene.h"
#include "host/scene/Text.h"
#include "host/templates/TemplateLoader.h"
#include "ui/localization/LocalizationManager.h"
#include "ui/localization/LocalizationRegistry.h"
#include "ui/localization/LocalizedText.h"

namespace orbilan {
namespace {

class LocalizedTextTest : public ::testing::Test {
protected:
    // The manager member is built before this body runs, but the tables are still written in time,
    // because it loads only in the first scene update.
    LocalizedTextTest() {
        log.AddSink(capture);
        resources.WriteTable("en", R"({"items": [{"key": "A_UI.TITLE", "value": "Settings"}]})");
        resources.WriteTable("de", R"({"items": [{"key": "A_UI.TITLE", "value": "Einstellungen"}]})");
    }

    // A screen element as a template makes it: a Text with the template's own caption and the key beside it.
    host::Text& AddLocalizedText(host::Element& parent, const std::string& key) {
        host::Element& element = parent.AddChild("Caption");
        auto& text = element.AddComponent<host::Text>();
        text.SetText("template caption");
        // Setting the key after attaching the component is early enough, since the lookup waits
        // for a frame.
        element.AddComponent<LocalizedText>().key = key;
        return text;
    }

    // Only for texts made by AddLocalizedText: the component is dereferenced without a check for
    // null.
    static LocalizedText& LocalizerOf(host::Text& text) { return *text.GetElement().GetComponent<LocalizedText>(); }

    testing::TempResources resources;
    host::Log log;
    std::shared_ptr<host::CaptureSink> capture = std::make_shared<host::CaptureSink>();
    host::Prefs prefs{(resources.Root() / "prefs.json").string(), log};
    host::Scene scene{1080, 1920};
    // A reference to a component on the scene's root, so scene, prefs and log have to be declared
    // before it.
    LocalizationManager& manager =
        scene.Root().AddComponent<LocalizationManager>(prefs, "English", resources.RootText(), log);
};

TEST_F(LocalizedTextTest, TextMadeBeforeTheTableFillsInTheFirstFrameThenStopsLookingUp) {
    host::Element& screen = scene.Root().AddChild("SettingsUI");
    host::Text& text = AddLocalizedText(screen, "A_UI.TITLE");
    ASSERT_FALSE(manager.GetIsReady());
    EXPECT_EQ(text.GetText(), "template caption");

    // One update does both steps: the manager loads its table and the caption below it is filled
    // in the same frame.
    scene.Update(1.0 / 60);
    EXPECT_TRUE(manager.GetIsReady());
    EXPECT_EQ(text.GetText(), "Settings");
    EXPECT_FALSE(LocalizerOf(text).Enabled());

    // A language change reaches only screens built after it.
    manager.ChangeLanguage("de");
    scene.Update(1.0 / 60);
    EXPECT_EQ(text.GetText(), "Settings");
    host::Text& rebuilt = AddLocalizedText(screen, "A_UI.TITLE");
    scene.Update(1.0 / 60);
    EXPECT_EQ(rebuilt.GetText(), "Einstellungen");
}

TEST_F(LocalizedTextTest, UnknownKeyShowsAnEmptyTextAndIsReportedOnce) {
    host::Text& text = AddLocalizedText(scene.Root(), "A_UI.MISSING");
    // Three frames but one report: the component stops after a failed lookup as well, instead of
    // logging on each frame.
    for (int frame = 0; frame < 3; ++frame) scene.Update(1.0 / 60);
    EXPECT_EQ(text.GetText(), "");
    EXPECT_EQ(capture->Count(">>> Cannot find KEY VALUE: A_UI.MISSING"), 1u);
}

TEST_F(LocalizedTextTest, WaitsWhileNoManagerIsAboveIt) {
    // A tree outside the manager's subtree: nothing to fill from, and nothing breaks.
    host::Scene other{1080, 1920};
    host::Text& text = AddLocalizedText(other.Root(), "A_UI.TITLE");
    // Makes the manager ready first, so the caption stays unfilled because of its place in the
    // tree and not because the table is late.
    scene.Update(1.0 / 60);
    for (int frame = 0; frame < 3; ++frame) other.Update(1.0 / 60);
    EXPECT_EQ(text.GetText(), "template caption");
    // Still enabled, that is, still waiting.
    EXPECT_TRUE(LocalizerOf(text).Enabled());
}

TEST_F(LocalizedTextTest, TemplatesNameTheComponentAndItsKey) {
    // ofstream does not create directories, so the folder has to exist before the template is
    // written.
    std::filesystem::create_directories(resources.Root() / "UIPrefabs" / "NextBodies");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when the loader reads it.
    std::ofstream(resources.Root() / "UIPrefabs" / "NextBodies" / "SettingsUI.json") << R"({
      "name": "SettingsUI",
      "children": [{"name": "Title", "components": [
        {"type": "Text", "text": "template caption"},
        {"type": "LocalizedText", "fields": {"key": "A_UI.TITLE"}}]}]})";
    host::ControllerRegistry registry;
    // Has to come before Instantiate, which needs the registry to turn the type name
    // "LocalizedText" into a component.
    RegisterLocalizationTypes(registry);
    host::TemplateLoader loader(resources.Root(), registry);
    host::Element& screen = loader.Instantiate("UIPrefabs/NextBodies/SettingsUI", scene.Root(), "SettingsUI");
    scene.Update(1.0 / 60);
    EXPECT_EQ(screen.Find("Title")->GetComponent<host::Text>()->GetText(), "Settings");
}

}  // namespace
}  // namespace orbilan
