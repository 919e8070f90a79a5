#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneFixture.h"
#include "host/scene/Button.h"
#include "host/scene/CanvasGroup.h"
#include "host/scene/ClickEvents.h"
#include "host/scene/Image.h"
#include "host/scene/InputField.h"
#include "host/scene/Text.h"

namespace host {
namespace {

using test::Place;

struct ClickCounter {
    int clicks = 0;
    void Attach(Button& b) { b.onClick.AddListener([this] { ++clicks; }); }
    void Attach(ClickEvents& c) { c.onPointerClick.AddListener([this] { ++clicks; }); }
};

// Two overlapping buttons under a group: "Back" (drawn first) and "Front" over its right half.
class HitTest : public ::testing::Test {
protected:
    test::SceneDriver d;
    Element& main = Place(d.scene.Root(), "Main", {0, 0, 600, 1200});
    CanvasGroup& group = main.AddComponent<CanvasGroup>();
    Element& back = Place(main, "Back", {0, 0, 400, 100});
    Element& front = Place(main, "Front", {200, 0, 400, 100});
    ClickCounter backClicks, frontClicks;

    void SetUp() override {
        back.AddComponent<Image>();
        backClicks.Attach(back.AddComponent<Button>());
        front.AddComponent<Image>();
        frontClicks.Attach(front.AddComponent<ClickEvents>());
    }
};

TEST_F(HitTest, TheTopmostElementTakesTheTap) {
    struct Case {
        Vector2 at;
        Element* hit;
    } cases[] = {{{100, 50}, &back}, {{300, 50}, &front}, {{500, 50}, &front}, {{300, 500}, nullptr}};
    for (const auto& c : cases) EXPECT_EQ(d.scene.HitTest(c.at), c.hit) << c.at.x << "," << c.at.y;

    d.Tap({300, 50});
    d.Tap({100, 50});
    d.Tap({300, 500});
    EXPECT_EQ(frontClicks.clicks, 1);
    EXPECT_EQ(backClicks.clicks, 1);

    // Hidden or destroyed elements are not there for touches.
    front.SetActive(false);
    EXPECT_EQ(d.scene.HitTest({300, 50}), &back);
    back.Destroy();
    EXPECT_EQ(d.scene.HitTest({100, 50}), nullptr);
}

TEST_F(HitTest, ANonInteractableGroupSwallowsTouchesForEverythingBelowIt) {
    // An overlay outside the group stays usable.
    Element& overlay = Place(d.scene.Root(), "Overlay", {0, 1000, 600, 200});
    overlay.AddComponent<Image>();
    ClickCounter overlayClicks;
    overlayClicks.Attach(overlay.AddComponent<Button>());

    group.interactable = false;
    d.Tap({100, 50});
    d.Tap({300, 50});
    d.Tap({300, 1100});
    EXPECT_EQ(backClicks.clicks + frontClicks.clicks, 0);
    EXPECT_EQ(overlayClicks.clicks, 1);
    // The touch is swallowed, not passed to what lies behind the group.
    EXPECT_TRUE(d.scene.HitTestDetailed({300, 50}).blocked);

    group.interactable = true;
    d.Tap({300, 50});
    EXPECT_EQ(frontClicks.clicks, 1);
}

TEST_F(HitTest, AClickNeedsTheReleaseOnTheSameElementWithoutADrag) {
    // Released over another element: nothing.
    d.Frame({input::PointerDown{d.Px({100, 50})}});
    d.Frame({input::PointerUp{d.Px({300, 50})}});
    // Moved past the drag threshold and back: no longer a tap.
    d.Frame({input::PointerDown{d.Px({100, 50})}});
    d.Frame({input::PointerMove{d.Px({100, 80})}});
    d.Frame({input::PointerMove{d.Px({100, 50})}});
    d.Frame({input::PointerUp{d.Px({100, 50})}});
    EXPECT_EQ(backClicks.clicks + frontClicks.clicks, 0);
    // A small wobble below the threshold is still a tap.
    d.Frame({input::PointerDown{d.Px({100, 50})}});
    d.Frame({input::PointerMove{d.Px({104, 53})}});
    d.Frame({input::PointerUp{d.Px({104, 53})}});
    EXPECT_EQ(backClicks.clicks, 1);
    // The group switched off while the finger was down cancels the tap.
    d.Frame({input::PointerDown{d.Px({100, 50})}});
    group.interactable = false;
    d.Frame({input::PointerUp{d.Px({100, 50})}});
    EXPECT_EQ(backClicks.clicks, 1);
}

TEST(InputTest, DragThresholdScalesWithDensity) {
    struct Case {
        float dpi;
        float pixels;
    } cases[] = {{160, 10}, {320, 20}, {480, 30}, {120, 8}};
    for (const auto& c : cases) EXPECT_EQ(Scene(1080, 1920, c.dpi).DragThresholdPixels(), c.pixels) << c.dpi;
}

TEST(InputTest, TheFirstTouchAndTheBackKeyAreReportedPerFrame) {
    // 1200 x 2400 pixels: two pixels per canvas unit.
    Scene scene(1200, 2400);
    auto frame = [&](std::vector<InputEvent> events) { scene.DispatchInput(events); };
    frame({input::PointerDown{{100, 2300}}});
    EXPECT_EQ(scene.FirstTouch().phase, TouchPhase::Began);
    // Touch pixels are measured from the bottom, as the pull gesture expects: 100 up from the bottom edge.
    EXPECT_EQ(scene.FirstTouch().pixels, (Vector2{100, 100}));
    EXPECT_EQ(scene.FirstTouch().canvas, (Vector2{50, 50}));
    frame({});
    EXPECT_EQ(scene.FirstTouch().phase, TouchPhase::Stationary);
    frame({input::PointerMove{{100, 2000}}});
    EXPECT_EQ(scene.FirstTouch().phase, TouchPhase::Moved);
    EXPECT_EQ(scene.FirstTouch().pixels.y, 400);
    frame({input::PointerUp{{100, 2000}}, input::Back{}});
    EXPECT_EQ(scene.FirstTouch().phase, TouchPhase::Ended);
    EXPECT_TRUE(scene.BackPressed());
    frame({});
    EXPECT_EQ(scene.FirstTouch().phase, TouchPhase::None);
    EXPECT_FALSE(scene.BackPressed());
}

// A login form: a user field and a password field, each with a text child that shows it.
class InputFieldTest : public ::testing::Test {
protected:
    test::SceneDriver d;
    InputField& user = MakeField("User", 1000);
    InputField& password = MakeField("Password", 800);
    std::vector<std::string> changes, ends;

    InputField& MakeField(const char* name, float y) {
        Element& e = Place(d.scene.Root(), name, {0, y, 600, 80});
        e.AddComponent<Image>();
        auto& field = e.AddComponent<InputField>();
        Element& label = e.AddChild("Text");
        label.Rect().Stretch();
        field.textComponent = &label.AddComponent<Text>();
        Element& hint = e.AddChild("Placeholder");
        field.placeholder = &hint.AddComponent<Text>();
        return field;
    }
    void SetUp() override {
        password.contentType = ContentType::Password;
        password.onValueChanged.AddListener([this](const std::string& t) { changes.push_back(t); });
        password.onEndEdit.AddListener([this](const std::string& t) { ends.push_back(t); });
    }
};

TEST_F(InputFieldTest, TypedTextGoesToTheTappedFieldMaskedWhenSecret) {
    d.Tap({300, 840});
    EXPECT_TRUE(password.IsFocused());
    d.Frame({input::TextInput{"pä"}, input::TextInput{"ss"}});
    EXPECT_EQ(password.GetText(), "päss");
    EXPECT_EQ(password.textComponent->text, "****");  // one mask per character, not per byte
    EXPECT_FALSE(password.placeholder->GetElement().ActiveSelf());
    EXPECT_EQ(user.GetText(), "");

    // Backspace removes a whole character, even a two-byte one.
    d.Frame({input::Key{input::KeyCode::Backspace}, input::Key{input::KeyCode::Backspace},
             input::Key{input::KeyCode::Backspace}});
    EXPECT_EQ(password.GetText(), "p");
    EXPECT_EQ(changes, (std::vector<std::string>{"pä", "päss", "päs", "pä", "p"}));

    // Showing the password at run time changes only what is shown.
    password.SetContentType(ContentType::Standard);
    EXPECT_EQ(password.textComponent->text, "p");
    password.SetContentType(ContentType::Password);
    EXPECT_EQ(password.textComponent->text, "*");

    // Tapping the other field ends editing here, once, and typing goes there.
    d.Tap({300, 1040});
    d.Frame({input::TextInput{"me"}});
    EXPECT_EQ(ends, (std::vector<std::string>{"p"}));
    EXPECT_EQ(user.GetText(), "me");
    EXPECT_EQ(user.textComponent->text, "me");
}

TEST_F(InputFieldTest, EnterEndsEditingAndControlCharactersAndLimitsAreRefused) {
    password.characterLimit = 3;
    password.Activate();
    d.Frame({input::TextInput{"a\tb\x01" "cdef"}, input::Key{input::KeyCode::Enter}});
    EXPECT_EQ(password.GetText(), "abc");
    EXPECT_FALSE(password.IsFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"abc"}));
    // Without focus typed text goes nowhere.
    d.Frame({input::TextInput{"zz"}});
    EXPECT_EQ(password.GetText(), "abc");
    // Setting the same text again is no change.
    password.SetText("abc");
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(InputFieldTest, AFocusedFieldThatIsDestroyedLetsGoOfTheKeyboard) {
    password.Activate();
    password.GetElement().Destroy();
    d.Frame({input::TextInput{"x"}});
    EXPECT_EQ(d.scene.FocusedInput(), nullptr);
    d.Frame({input::TextInput{"y"}});  // must not reach freed memory
}

}  // namespace
}  // namespace host
