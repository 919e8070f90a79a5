/*
 * Builds screens out of nested JSON templates and checks the element tree, the bound controller
 * and the error text that result. The fixture writes a header part and a stacked base into a
 * temporary folder, then gives the loader a controller registry, a theme and a sprite loader; a
 * test adds its own screen on top and instantiates it under the scene's root. Parameters travel
 * from screen to base to header, and "@" names are looked up in the theme. Tests of wrong input go
 * through ErrorOf, which turns the thrown TemplateError into text to search. The theme's own
 * parsing is tested last, without the fixture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/scene/Animator.h"
#include "host/scene/Image.h"
#include "host/scene/Scene.h"
#include "host/scene/SlideTransition.h"
#include "host/scene/Text.h"
#include "host/templates/TemplateLoader.h"
#include "host/templates/Theme.h"
#include "support/TempFolder.h"

namespace host {
namespace {

// Stands in for a screen's controller: the loader fills the two pointers from the "fields" paths,
// and each method appends its name to calls, so a test can compare both which methods ran and how
// often.
class ScreenController : public Behaviour {
public:
    Text* title = nullptr;
    Element* button = nullptr;
    std::vector<std::string> calls;
    void ClickBack() { calls.push_back("ClickBack"); }
    void Tapped() { calls.push_back("Tapped"); }
};

// A header with a settable title and mark colour; a stacked-screen base that holds it, slides, and has a slot.
const char* HEADER = R"({"name": "Header", "params": {"title": "", "mark": "@accent", "picture": null},
  "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 110]},
  "components": [{"type": "Image", "color": "@surface"}],
  "children": [
    {"name": "Back", "rect": {"sizeDelta": [72, 72]}, "components": [{"type": "Image", "color": "$mark"}, {"type": "Button"}]},
    {"name": "Title", "components": [{"type": "Text", "text": "$title", "fontSize": "@title"}]},
    {"name": "Picture", "components": [{"type": "Image", "sprite": "$picture"}]}]})";

// The "$title" given to Parts/Header is this template's own parameter, so a value passes through
// here on its way down. Content is listed before the header and leaves the top 110 units free,
// which is the header's height.
const char* BASE = R"({"name": "Stacked", "params": {"title": ""}, "rect": {"stretch": true},
  "components": [{"type": "Image", "color": "@background"}, {"type": "SlideTransition"}],
  "children": [
    {"name": "Content", "slot": "content", "rect": {"stretch": true, "offsetMax": [0, -110]}},
    {"template": "Parts/Header", "with": {"title": "$title"}}]})";

// An instance of the base that brings its own component and slot content. Field and event paths
// are written against the composed tree: "Header/Title" lies in a template two levels down, and
// "Content/Go" exists only once the slot is filled.
const char* SCREEN = R"({"template": "Parts/Stacked", "name": "DemoUI", "with": {"title": "Demo"},
  "components": [{"type": "ScreenController", "fields": {"title": "Header/Title", "button": "Content/Go"},
                  "events": [{"on": "click", "element": "Header/Back", "method": "ClickBack"},
                             {"on": "click", "element": "Content/Go", "method": "Tapped"},
                             {"on": "animation"}]}],
  "slots": {"content": [{"name": "Go", "rect": {"sizeDelta": [200, 80]},
                         "components": [{"type": "Image"}, {"type": "Button"}],
                         "children": [{"name": "Label", "components": [{"type": "Text", "text": "@@demo"}]}]}]}})";

class CompositionTest : public ::testing::Test {
protected:
    // Holds the template files the loader reads. It is declared before the loader and so is
    // destroyed after it.
    orbilan::test::TempFolder dir{"orbilan-composition"};
    ControllerRegistry registry;
    std::unique_ptr<TemplateLoader> loader;
    Scene scene{600, 1200};

    void SetUp() override {
        // The three Anim methods are all registered with Tapped, so in calls a transition's
        // callback looks the same as a click on Go. Tests that count callbacks must therefore not
        // tap Go as well.
        registry.Register<ScreenController>("ScreenController")
            .Field("title", &ScreenController::title)
            .Field("button", &ScreenController::button)
            .Method("ClickBack", &ScreenController::ClickBack)
            .Method("Tapped", &ScreenController::Tapped)
            .Method("AnimEndOpen", &ScreenController::Tapped)
            .Method("AnimStartClose", &ScreenController::Tapped)
            .Method("AnimEndClose", &ScreenController::Tapped);
        Write("Parts/Header", HEADER);
        Write("Parts/Stacked", BASE);
        loader = std::make_unique<TemplateLoader>(dir.Path(), registry);
        loader->SetTheme(std::make_shared<Theme>(Theme::FromJson(
            nlohmann::json::parse(R"({"colors": {"accent": "#1A0892", "surface": "#FFFFFF", "background": "#F2F3F7",
                                                 "muted": "#6B6F80"},
                                      "fontSizes": {"title": 30}})"),
            "test theme")));
        // Returns a null sprite for any name, so the templates here need no image files.
        loader->SetSpriteLoader([](const std::string&) { return std::shared_ptr<Sprite>(); });
    }
    void Write(const std::string& path, const std::string& text) { dir.Write(path + ".json", text); }
    // Gives the message of a failed instantiation. On success it returns "no error", which
    // contains none of the parts the tests search for, so an unexpected success fails them too.
    // Only TemplateError is caught; another exception type would escape and fail the test.
    std::string ErrorOf(const std::string& path) {
        try {
            loader->Instantiate(path, scene.Root(), "X");
        } catch (const TemplateError& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(CompositionTest, AScreenIsItsBaseWithParametersSetAndItsSlotFilled) {
    Write("Screens/DemoUI", SCREEN);
    Element& screen = loader->Instantiate("Screens/DemoUI", scene.Root(), "DemoUI");

    // The base's nodes, in the base's order (content under the header), with the screen's part in the slot.
    ASSERT_EQ(screen.ChildCount(), 2u);
    EXPECT_EQ(screen.Child(0).Name(), "Content");
    EXPECT_EQ(screen.Child(1).Name(), "Header");
    EXPECT_NE(screen.Find("Content/Go"), nullptr);
    // The slot's node keeps the base's rect when it is filled: 1200 less the 110 at the top gives
    // 1090.
    EXPECT_EQ(screen.Find("Content")->WorldRect().height, 1200 - 110);

    // Parameters reach through two instances; the theme fills colours and sizes; "@@" is a literal "@".
    auto& controller = *screen.GetComponent<ScreenController>();
    // "Demo" is set by the screen on Stacked, which hands it to Header as "$title", where the Text
    // finally takes it.
    EXPECT_EQ(controller.title->text, "Demo");
    EXPECT_EQ(controller.title->fontSize, 30);
    EXPECT_EQ(controller.button, screen.Find("Content/Go"));
    EXPECT_EQ(screen.Find("Content/Go/Label")->GetComponent<Text>()->text, "@demo");
    // The mark parameter is not passed by anyone, so Header's default "@accent" applies. This
    // shows that a default may itself be a theme name and is resolved to that colour.
    Color accent;
    Color::FromHex("#1A0892", accent);
    EXPECT_EQ(screen.Find("Header/Back")->GetComponent<Image>()->color, accent);
    EXPECT_EQ(screen.GetComponent<Image>()->color, loader->GetTheme()->GetColor("background"));
    // A parameter left null leaves its property at the component's default.
    EXPECT_EQ(screen.Find("Header/Picture")->GetComponent<Image>()->sprite, nullptr);
}

TEST_F(CompositionTest, TheSlideTransitionSlidesInAndOutAndCallsTheController) {
    Write("Screens/DemoUI", SCREEN);
    Element& screen = loader->Instantiate("Screens/DemoUI", scene.Root(), "DemoUI");
    auto& controller = *screen.GetComponent<ScreenController>();
    // No template here lists an Animator; the base asks only for a SlideTransition, so the
    // Animator has to come with it.
    auto* animator = screen.GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_TRUE(animator->HasParameter(SlideTransition::OPEN_PARAMETER));

    // One whole frame in the order update, layout, end of frame. Positions are read only after it
    // has run.
    auto frame = [&](double dt) {
        scene.Update(dt);
        scene.Layout();
        scene.EndFrame();
    };
    frame(0.0);
    frame(0.1);
    // After 0.1 s the screen must be strictly between its start and its end. The bound 600 is the
    // canvas width, so the slide covers exactly one screen.
    EXPECT_GT(screen.Rect().anchoredPosition.x, 0.0f);
    EXPECT_LT(screen.Rect().anchoredPosition.x, 600.0f);
    // Brings the total to 0.4 s, which is past the end of the opening slide; the position then has
    // to be exactly 0, not merely near it.
    for (int i = 0; i < 3; ++i) frame(0.1);
    EXPECT_EQ(screen.Rect().anchoredPosition.x, 0.0f);
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"Tapped"}));  // AnimEndOpen, once

    // Clearing the parameter is all a caller does to close; the transition reacts to it in the
    // following frames.
    animator->SetBool(SlideTransition::OPEN_PARAMETER, false);
    for (int i = 0; i < 4; ++i) frame(0.1);
    EXPECT_EQ(screen.Rect().anchoredPosition.x, 600.0f);
    // The one call from opening plus two from closing. Only the count is compared, since all three
    // are recorded as "Tapped".
    EXPECT_EQ(controller.calls.size(), 3u);  // AnimStartClose, AnimEndClose
}

TEST_F(CompositionTest, InstancesAreComposedOnceAndShareNothingAtRunTime) {
    Write("Screens/DemoUI", SCREEN);
    // Compares the two returned references, not their contents: loading a path again has to give
    // the very same template.
    EXPECT_EQ(loader->Load("Screens/DemoUI"), loader->Load("Screens/DemoUI"));
    Element& a = loader->Instantiate("Screens/DemoUI", scene.Root(), "A");
    Element& b = loader->Instantiate("Screens/DemoUI", scene.Root(), "B");
    // Changes the text on one instance only. If instances shared their components or wrote back to
    // the loaded template, b would show "changed" as well.
    a.Find("Header/Title")->GetComponent<Text>()->SetText("changed");
    EXPECT_EQ(b.Find("Header/Title")->GetComponent<Text>()->text, "Demo");
}

TEST_F(CompositionTest, MistakesFailNamingTheTemplateAndTheNodeThroughTheInstances) {
    struct Case {
        const char* name;
        std::string json;
        std::vector<std::string> expected;  // parts of the message
    };
    // Each row is a template with one mistake and the parts its message must contain. The first
    // row expects the name Broken0, which comes from its position, so a new row must not be put
    // before it.
    const Case cases[] = {
        {"unknown parameter", R"({"template": "Parts/Stacked", "with": {"titel": "x"}})",
         {"template \"Screens/Broken0\"", "has no parameter \"titel\""}},
        {"undeclared parameter used", R"({"name": "X", "components": [{"type": "Text", "text": "$title"}]})",
         {"no parameter \"title\""}},
        {"unknown slot", R"({"template": "Parts/Stacked", "slots": {"body": []}})",
         {"has no slot \"body\""}},
        {"unknown theme value", R"({"name": "X", "components": [{"type": "Image", "color": "@acent"}]})",
         {"no theme value \"acent\""}},
        {"missing instanced template", R"({"name": "X", "children": [{"template": "Parts/Nope"}]})",
         {"node \"<Parts/Nope>\"", "template \"Parts/Nope\": file not found"}},
        {"unknown key on an instance", R"({"template": "Parts/Stacked", "fields": {}})",
         {"unknown key \"fields\" on an instance"}},
        {"with without template", R"({"name": "X", "with": {"title": "x"}})", {"belongs to a node with \"template\""}},
        // Errors found while binding name the node and the template it was written in.
        {"misspelled type in the slot",
         R"({"template": "Parts/Stacked", "slots": {"content": [{"name": "Go", "components": [{"type": "Buton"}]}]}})",
         {"template \"Screens/Broken", "node \"Content/Go\"", "unknown component type \"Buton\""}},
        {"path missing inside the instance",
         R"({"template": "Parts/Stacked", "components": [{"type": "ScreenController", "fields": {"title": "Header/Titel"}}]})",
         {"node \"(root)\" (from \"Parts/Stacked\")", "no element at path \"Header/Titel\""}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "Screens/Broken" + std::to_string(n++);
        Write(path, c.json);
        const std::string message = ErrorOf(path);
        for (const auto& part : c.expected) EXPECT_NE(message.find(part), std::string::npos) << message;
        // Checked after every row: a failure must remove what was already built. The rows share
        // one scene, so a leftover element would also show up in the rows after it.
        EXPECT_EQ(scene.Root().ChildCount(), 0u);
    }
}

TEST_F(CompositionTest, AnErrorInsideAnInstancedTemplateNamesEveryTemplateOnTheWay) {
    // The mistake sits two instances below the screen. Expected is one message that holds the
    // whole chain, with "<Parts/BadHeader>" standing for the unnamed instance node under Top.
    Write("Parts/BadHeader", R"({"name": "Header", "components": [{"type": "Text", "fontSize": "@huge"}]})");
    Write("Parts/BadBase", R"({"name": "Base", "children": [{"name": "Top", "children": [{"template": "Parts/BadHeader"}]}]})");
    Write("Screens/UsesBad", R"({"template": "Parts/BadBase"})");
    const std::string message = ErrorOf("Screens/UsesBad");
    for (const char* part : {"template \"Screens/UsesBad\"", "template \"Parts/BadBase\": node \"Top/<Parts/BadHeader>\"",
                             "template \"Parts/BadHeader\"", "no theme value \"huge\""})
        EXPECT_NE(message.find(part), std::string::npos) << message;
}

TEST_F(CompositionTest, ATemplateThatInstancesItselfIsRefused) {
    // A and B instance each other, so composing either would never end. The message has to list
    // the cycle from the template asked for back to itself.
    Write("Parts/A", R"({"name": "A", "children": [{"template": "Parts/B"}]})");
    Write("Parts/B", R"({"name": "B", "children": [{"template": "Parts/A"}]})");
    const std::string message = ErrorOf("Parts/A");
    EXPECT_NE(message.find("instances itself (Parts/A -> Parts/B -> Parts/A)"), std::string::npos) << message;
}

TEST(ThemeTest, ReadsNamedValuesAndRefusesWrongOnes) {
    const Theme theme = Theme::FromJson(
        nlohmann::json::parse(R"({"colors": {"accent": "#1A0892"}, "radii": {"card": 24}})"), "t");
    // The six-digit colour has no alpha, so it reads as opaque: 1A0892 with FF in the lowest byte.
    EXPECT_EQ(theme.GetColor("accent").ToRgba8(), 0x1A0892FFu);
    // Numbers are looked up by name alone, without their section. That is why the last bad theme
    // below is refused: "a" would be both a colour and a radius.
    EXPECT_EQ(theme.GetNumber("card"), 24.0f);
    // A name that exists with the other type counts as absent, just like an unknown one.
    EXPECT_THROW(theme.GetColor("card"), std::out_of_range);
    EXPECT_THROW(theme.GetNumber("nope"), std::out_of_range);
    // In order: an unknown section, a colour that is not hex, a number written as a string, and
    // one name used in two sections.
    for (const char* bad : {R"({"colours": {}})", R"({"colors": {"a": "blue"}})", R"({"radii": {"a": "4"}})",
                            R"({"colors": {"a": "#000000"}, "radii": {"a": 4}})"})
        EXPECT_THROW(Theme::FromJson(nlohmann::json::parse(bad), "t"), std::runtime_error) << bad;
}

}  // namespace
}  // namespace host
