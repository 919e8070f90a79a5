/*
 * Loads JSON templates from a temporary folder and checks the live elements, components and
 * controller bindings made from them. The fixture writes a demo screen and a list row, and the
 * loader resolves names against a registry that maps strings to DemoController's members. Tests
 * instantiate a template, then drive the scene frame by frame with synthetic input and read what
 * the controller recorded. Others check a list that creates its rows from a template, and that
 * each kind of mistake throws a message naming its cause and leaves the scene as it was.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/scene/Animator.h"
#include "host/scene/Image.h"
#include "host/scene/InputField.h"
#include "host/scene/RecyclingListView.h"
#include "host/scene/Scene.h"
#include "host/scene/ScrollRect.h"
#include "host/scene/Text.h"
#include "host/templates/TemplateLoader.h"
#include "support/TempFolder.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Has one field of each kind bound here (component, element, list of components, template, number,
// vector) and methods with no argument, a string or an int. The methods log their name and
// argument in calls, so order and values can be compared in one go.
class DemoController : public Behaviour {
public:
    Text* title = nullptr;
    Element* body = nullptr;
    std::vector<Image*> tabs;
    TemplateRef rowTemplate;
    int selectedId = 0;
    Vector2 spacing;
    bool boundBeforeAwake = false;
    std::vector<std::string> calls;

    // Samples the fields at the moment Awake runs. If the loader bound them only afterwards, the
    // pointers would still be null and tabs empty, and the flag would stay false.
    void Awake() override { boundBeforeAwake = title && body && tabs.size() == 2 && rowTemplate; }
    void ClickBack() { calls.push_back("ClickBack"); }
    void Open(const std::string& name) { calls.push_back("Open " + name); }
    void SelectTab(int id) { calls.push_back("SelectTab " + std::to_string(id)); }
    // Its event has no "arg" in the template; the text comes from the input field when its value
    // changes.
    void Filter(const std::string& text) { calls.push_back("Filter " + text); }
    void AnimEndOpen() { calls.push_back("AnimEndOpen"); }
};

// Maps the strings used in templates to members. The member's type decides what the JSON value
// means: the same kind of path gives a Text component for title, the element itself for body, and
// a template to load for rowTemplate.
ControllerRegistry MakeRegistry() {
    ControllerRegistry registry;
    registry.Register<DemoController>("DemoController")
        .Field("title", &DemoController::title)
        .Field("body", &DemoController::body)
        .Field("tabs", &DemoController::tabs)
        .Field("rowTemplate", &DemoController::rowTemplate)
        .Field("selectedId", &DemoController::selectedId)
        .Field("spacing", &DemoController::spacing)
        .Method("ClickBack", &DemoController::ClickBack)
        .Method("Open", &DemoController::Open)
        .Method("SelectTab", &DemoController::SelectTab)
        .Method("Filter", &DemoController::Filter)
        .Method("AnimEndOpen", &DemoController::AnimEndOpen);
    return registry;
}

// A screen that uses most binding features at once. Header starts 600 to the right and slides in
// over 0.2 s, Body starts inactive, and the tabs carry ClickEvents where Header carries a Button,
// so both click sources are covered. Its own name gives way to the one passed to Instantiate.
const char* DEMO = R"({
  "name": "Ignored",
  "rect": {"stretch": true, "offsetMax": [0, -110]},
  "components": [
    {"type": "Animator", "parameters": {"Open": true},
     "states": [{"name": "SlideIn", "clip": {"duration": 0.2,
                 "tracks": [{"path": "Header", "property": "anchoredPosition.x", "keys": [[0, 600], [0.2, 0]]}],
                 "events": [{"time": 0.2, "function": "AnimEndOpen"}]}}]},
    {"type": "DemoController",
     "fields": {"title": "Header/Title", "body": "Body", "tabs": ["Tab0", "Tab1"],
                "rowTemplate": "UIPrefabs/ItemsGrid/Row", "selectedId": 1, "spacing": [10, 20]},
     "events": [
       {"on": "click", "element": "Header", "method": "ClickBack"},
       {"on": "click", "element": "Tab0", "method": "SelectTab", "arg": 0},
       {"on": "click", "element": "Tab1", "method": "Open", "arg": "AboutViewersUI"},
       {"on": "valueChanged", "element": "Search", "method": "Filter"},
       {"on": "animation"}]}
  ],
  "children": [
    {"name": "Header", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 100]},
     "components": [{"type": "Image", "color": "#336699"}, {"type": "Button"}],
     "children": [{"name": "Title", "rect": {"stretch": true},
                   "components": [{"type": "Text", "text": "Héllo", "fontSize": 30, "alignment": "MiddleCenter"}]}]},
    {"name": "Tab0", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [300, 100]},
     "components": [{"type": "Image"}, {"type": "ClickEvents"}]},
    {"name": "Tab1", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                              "anchoredPosition": [300, 0], "sizeDelta": [300, 100]},
     "components": [{"type": "Image", "alpha": 0.5}, {"type": "ClickEvents"}]},
    {"name": "Search", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                                "anchoredPosition": [0, 100], "sizeDelta": [0, 80]},
     "components": [{"type": "Image"}, {"type": "InputField", "textComponent": "Text"}],
     "children": [{"name": "Text", "rect": {"stretch": true}, "components": [{"type": "Text"}]}]},
    {"name": "Body", "active": false, "rect": {"stretch": true},
     "components": [{"type": "ScrollRect", "content": "Content"}],
     "children": [{"name": "Content", "components": [{"type": "VerticalLayoutGroup", "spacing": 4}]}]}
  ]
})";

// The height of 50 matters: the list test derives its row spacing and live range from it.
const char* ROW = R"({"name": "Row", "rect": {"sizeDelta": [0, 50]},
                      "components": [{"type": "Image", "circleMask": true}],
                      "children": [{"name": "Name", "components": [{"type": "Text"}]}]})";

class TemplateTest : public ::testing::Test {
protected:
    orbilan::test::TempFolder folder{"orbilan-templates"};
    // A reference into folder, so folder has to be declared first and outlive it.
    const fs::path& dir = folder.Path();
    ControllerRegistry registry = MakeRegistry();
    std::unique_ptr<TemplateLoader> loader;
    // Declared last and therefore destroyed first, while the loader, registry and folder still
    // exist.
    Scene scene{600, 1200};

    void SetUp() override {
        Write("UIPrefabs/Bodies/DemoUI", DEMO);
        Write("UIPrefabs/ItemsGrid/Row", ROW);
        loader = std::make_unique<TemplateLoader>(dir, registry);
    }
    // Creates the folders on the way and writes the file. The stream is a temporary that closes at
    // the end of the statement, so the text is on disk before a loader reads it.
    void Write(const std::string& path, const std::string& text) {
        const fs::path file = dir / (path + ".json");
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // One frame: input first, then update, layout and end of frame, so handlers run before that
    // frame's time step. The default step is 0.1 s.
    void Frame(std::vector<InputEvent> events = {}, double dt = 0.1) {
        scene.DispatchInput(events);
        scene.Update(dt);
        scene.Layout();
        scene.EndFrame();
    }
    // Presses and releases at the element's centre, in two separate frames. World y grows upward
    // and input y downward, hence the flip: Tab0, centred at (150, 50) on the 1200-high canvas, is
    // tapped at (150, 1150). The two frames also advance time by 0.2 s.
    void Tap(Element& e) {
        const Vector2 c = e.WorldRect().Center();
        const Vector2 px{c.x, scene.CanvasHeight() - c.y};
        Frame({input::PointerDown{px}});
        Frame({input::PointerUp{px}});
    }
};

TEST_F(TemplateTest, InstantiatesByPathNamedUnderItsParentWithFieldsBoundBeforeAwake) {
    Element& body = scene.Root().AddChild("Body");
    body.Rect().Stretch();
    Element& screen = loader->Instantiate("UIPrefabs/Bodies/DemoUI", body, "DemoUI");
    EXPECT_EQ(screen.Name(), "DemoUI");
    EXPECT_EQ(screen.Parent(), &body);
    // The rect comes from the template's root: stretched over the parent, less 110 at the top.
    EXPECT_EQ(screen.WorldRect().height, 1200 - 110);

    auto* controller = screen.GetComponent<DemoController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->boundBeforeAwake);
    // The field is a Text*, so the path "Header/Title" has to yield the component on that element,
    // not the element.
    EXPECT_EQ(controller->title, screen.Find("Header/Title")->GetComponent<Text>());
    EXPECT_EQ(controller->title->text, "Héllo");
    EXPECT_EQ(controller->title->alignment, TextAnchor::MiddleCenter);
    // Tab1's alpha of 0.5 identifies it as the second entry, so the list keeps the order written
    // in the template.
    EXPECT_EQ(controller->tabs[1]->color.a, 0.5f);
    EXPECT_EQ(controller->selectedId, 1);
    EXPECT_EQ(controller->spacing, (Vector2{10, 20}));
    EXPECT_FALSE(screen.Find("Body")->ActiveSelf());
    // Find reaches into Body although it is inactive, and the scroll area's content path is
    // resolved relative to the element that holds the component.
    EXPECT_EQ(screen.Find("Body")->GetComponent<ScrollRect>()->content, screen.Find("Body/Content"));

    // Item templates are parsed once and instantiated as often as needed.
    EXPECT_EQ(controller->rowTemplate, loader->Load("UIPrefabs/ItemsGrid/Row"));
    // The rows are added below an inactive element, which must not stop them from being built.
    Element& content = *controller->body->Find("Content");
    for (int i = 0; i < 3; ++i) loader->Instantiate(*controller->rowTemplate, content, "Row" + std::to_string(i));
    EXPECT_EQ(content.ChildCount(), 3u);
    EXPECT_TRUE(content.Child(2).GetComponent<Image>()->circleMask);
    EXPECT_NE(content.Find("Row1/Name"), nullptr);
}

TEST_F(TemplateTest, EventsCallTheControllersMethodsWithTheirArguments) {
    Element& screen = loader->Instantiate("UIPrefabs/Bodies/DemoUI", scene.Root(), "DemoUI");
    auto& controller = *screen.GetComponent<DemoController>();
    // Three frames make 0.3 s, enough for the 0.2 s slide. The header has to arrive before it is
    // tapped: at the start its centre is at x = 600 + 300 = 900, outside the 600-wide canvas.
    Frame();
    Frame();  // the slide-in clip (0.2 s) ends: its event fires once
    Frame();
    Tap(*screen.Find("Header"));
    Tap(*screen.Find("Tab0"));
    Tap(*screen.Find("Tab1"));
    // Typed text goes to the focused field, so the tap on Search has to come before the text
    // input.
    Tap(*screen.Find("Search"));
    Frame({input::TextInput{"ab"}});
    // The list is compared whole, so a clip event fired twice or a handler called out of turn
    // fails here as well.
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"AnimEndOpen", "ClickBack", "SelectTab 0",
                                                          "Open AboutViewersUI", "Filter ab"}));
}

TEST_F(TemplateTest, AClickOutlivingItsControllerCallsNothing) {
    Element& screen = loader->Instantiate("UIPrefabs/Bodies/DemoUI", scene.Root(), "DemoUI");
    // Move the header out of the screen, then close the screen: the header's click must not reach it.
    Element& header = *screen.Find("Header");
    // The header now survives the screen, and its click binding still refers to a controller that
    // belonged to the screen.
    header.SetParent(scene.Root());
    screen.Destroy();
    // Lets a full frame end between the destruction and the tap.
    Frame();
    Tap(header);  // would use the freed controller
    // There is nothing left to inspect; the test passes when the tap returns without a crash.
    SUCCEED();
}

TEST_F(TemplateTest, AListViewMakesItsRowsFromAnItemTemplateByPath) {
    // The row is named by path in the list component itself, so no controller is involved. Side
    // padding is 8 and the padding along the scroll axis is 0, which keeps the sums below simple.
    Write("UIPrefabs/NextBodies/ListUI", R"({"name": "ListUI", "rect": {"stretch": true},
        "children": [{"name": "Scroll", "rect": {"stretch": true},
                      "components": [{"type": "RecyclingListView", "content": "Content", "spacing": 4,
                                      "padding": [8, 8, 0, 0], "margin": 0,
                                      "itemTemplate": "UIPrefabs/ItemsGrid/Row"}],
                      "children": [{"name": "Content"}]}]})");
    Element& screen = loader->Instantiate("UIPrefabs/NextBodies/ListUI", scene.Root(), "ListUI");
    auto& list = *screen.Find("Scroll")->GetComponent<RecyclingListView>();
    EXPECT_EQ(list.content, screen.Find("Scroll/Content"));
    // Set before SetCount so that rows get their text as they are made. The index is the row's
    // place in the data.
    list.bindRow = [](Element& row, size_t i) { row.Find("Name")->GetComponent<Text>()->text = std::to_string(i); };
    list.SetCount(100000);
    Frame();
    // Rows as long as the template says (50), 54 apart: 1200 units of view hold 23 of them.
    EXPECT_EQ(list.LiveRange(), (std::pair<size_t, size_t>{0, 23}));
    const Element& row = *list.LiveRow(22);
    EXPECT_EQ(row.Name(), "Row");
    EXPECT_TRUE(row.GetComponent<Image>()->circleMask);
    EXPECT_EQ(row.Find("Name")->GetComponent<Text>()->text, "22");
    // All 100000 rows count, not only the live ones: each takes 50 plus a gap of 4, less the gap
    // after the last, giving 5399996.
    EXPECT_FLOAT_EQ(list.ContentLength(), 100000 * 54 - 4);

    // A wrong item template has to fail while the list is instantiated, not later when the first
    // row is needed. The message must name the list's template, the property and the missing path.
    Write("UIPrefabs/NextBodies/BrokenListUI", R"({"name": "X", "components": [
        {"type": "RecyclingListView", "itemTemplate": "UIPrefabs/ItemsGrid/Nope"}]})");
    try {
        loader->Instantiate("UIPrefabs/NextBodies/BrokenListUI", scene.Root(), "Broken");
        ADD_FAILURE() << "no error";
    } catch (const TemplateError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("template \"UIPrefabs/NextBodies/BrokenListUI\""), std::string::npos) << message;
        EXPECT_NE(message.find("itemTemplate"), std::string::npos) << message;
        EXPECT_NE(message.find("UIPrefabs/ItemsGrid/Nope"), std::string::npos) << message;
    }
}

// One broken template and the part of the message that identifies its mistake.
struct ErrorCase {
    const char* name;
    std::string json;
    std::string expected;  // part of the message
};

TEST_F(TemplateTest, WhatIsMissingFailsLoudlyNamingTheTemplateAndTheNode) {
    // An object left open after a comma; each case appends its "components" and the closing brace.
    // Child has an Image but no Button or ClickEvents, which the click case relies on.
    const std::string head = R"({"name": "X", "children": [{"name": "Child", "components": [{"type": "Image"}]}], )";
    const ErrorCase cases[] = {
        {"unknown component", head + R"("components": [{"type": "Sparkle"}]})", "unknown component type \"Sparkle\""},
        {"unknown field", head + R"("components": [{"type": "DemoController", "fields": {"titel": "Child"}}]})",
         "no field \"titel\" on DemoController"},
        {"missing path", head + R"("components": [{"type": "DemoController", "fields": {"body": "Child/Gone"}}]})",
         "field \"body\": no element at path \"Child/Gone\""},
        {"wrong component at path",
         head + R"("components": [{"type": "DemoController", "fields": {"title": "Child"}}]})",
         "no component of the field's type"},
        {"missing method",
         head + R"("components": [{"type": "DemoController", "events": [{"on": "click", "element": "Child", "method": "Fly"}]}]})",
         "no method \"Fly\" on DemoController"},
        {"click without a button",
         head + R"("components": [{"type": "DemoController", "events": [{"on": "click", "element": "Child", "method": "ClickBack"}]}]})",
         "has no Button or ClickEvents"},
        {"animation event without a method",
         head + R"("components": [{"type": "Animator", "states": [{"name": "S", "clip": {"duration": 1, "events": [{"time": 1, "function": "Gone"}]}}]},
                                  {"type": "DemoController", "events": [{"on": "animation"}]}]})",
         "calls \"Gone\", no method of DemoController"},
        {"property typo", R"({"name": "X", "children": [{"name": "Child", "components": [{"type": "Text", "fontSise": 3}]}]})",
         "node \"Child\": Text: unknown property \"fontSise\""},
        {"missing template field",
         head + R"("components": [{"type": "DemoController", "fields": {"rowTemplate": "UIPrefabs/ItemsGrid/Nope"}}]})",
         "template \"UIPrefabs/ItemsGrid/Nope\": file not found"},
        {"path out of the resources", head + R"("components": [{"type": "DemoController", "fields": {"rowTemplate": "../../etc/passwd"}}]})",
         "not a path inside the resources folder"},
        {"path out of the instance", head + R"("components": [{"type": "DemoController", "fields": {"body": ".."}}]})",
         "no element at path \"..\""},
        {"not JSON", "{\"name\": ", "not valid JSON"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own path, because the loader hands back the same template when a path
        // is loaded again.
        const std::string path = "UIPrefabs/PopUps/Broken" + std::to_string(n++);
        Write(path, c.json);
        try {
            loader->Instantiate(path, scene.Root(), "Broken");
            // Reached only if nothing was thrown. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "no error";
        } catch (const TemplateError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
            // Each message says which template failed (or, for a missing item template, which one is missing).
            EXPECT_NE(message.find("template \"UIPrefabs/"), std::string::npos) << message;
        }
        // A failed instance leaves nothing behind.
        EXPECT_EQ(scene.Root().ChildCount(), 0u);
    }
    // A missing file at the top level reports the same exception type as a mistake inside a
    // template.
    EXPECT_THROW(loader->Instantiate("UIPrefabs/Bodies/Missing", scene.Root(), "Missing"), TemplateError);
}

}  // namespace
}  // namespace host
