#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneFixture.h"
#include "host/scene/Animator.h"
#include "host/scene/Dropdown.h"
#include "host/scene/Image.h"
#include "host/scene/Text.h"

namespace host {
namespace {

using test::Place;

// Builds a state 0.3 seconds long. The second key sits at the clip's duration, so the slide
// reaches toX exactly when the clip ends. Event times are seconds on that same scale.
AnimatorState Slide(const char* name, float fromX, float toX, std::vector<AnimationEvent> events) {
    AnimatorState s;
    s.name = name;
    s.clip.name = name;
    s.clip.duration = 0.3f;
    s.clip.tracks.push_back({"", AnimatedProperty::AnchoredPositionX, {{0.0f, fromX}, {0.3f, toX}}});
    s.clip.events = std::move(events);
    return s;
}

// A stacked screen: slides in, and out when "Open" goes false.
class AnimatorTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order: screen needs d, and animator needs screen.
    test::SceneDriver d;
    Element& screen = Place(d.scene.Root(), "Screen", {0, 0, 600, 1200});
    Animator& animator = screen.AddComponent<Animator>();
    std::vector<std::string> calls;

    void SetUp() override {
        // Open starts true, so the IfNot transition to SlideOut stays closed until a test sets it
        // to false.
        animator.DeclareBool("Open", true);
        animator.states.push_back(Slide("SlideIn", 600, 0, {{0.3f, "AnimEndOpen", {}, {}}}));
        animator.states.push_back(
            Slide("SlideOut", 0, 600, {{0.0f, "AnimStartClose", {}, {}}, {0.3f, "AnimEndClose", {}, {}}}));
        animator.transitions.push_back({"SlideIn", "SlideOut", {{"Open", AnimatorCondition::Mode::IfNot, 0}}});
        animator.onAnimationEvent.AddListener([this](const AnimationEvent& e) { calls.push_back(e.function); });
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) d.Frame({}, 0.1);
    }
};

TEST_F(AnimatorTest, EventsFireOnceAtTheStartAndTheEndOfAClip) {
    // This frame already counts as 0.1 s of play. One more makes 0.2 s, where x is 600 - 600 * 2/3
    // = 200.
    d.Frame({}, 0.1);
    EXPECT_EQ(animator.CurrentState(), "SlideIn");
    EXPECT_TRUE(calls.empty());
    Frames(1);
    EXPECT_TRUE(calls.empty());
    EXPECT_NEAR(screen.Rect().anchoredPosition.x, 200.0f, 0.01f);  // two thirds of the way at 0.2 s
    Frames(1);  // 0.3 s reached
    EXPECT_EQ(calls, (std::vector<std::string>{"AnimEndOpen"}));
    EXPECT_FLOAT_EQ(screen.Rect().anchoredPosition.x, 0.0f);
    // A further second of frames would fire AnimEndOpen again if the clip looped or its events
    // were repeated.
    Frames(10);
    EXPECT_EQ(calls.size(), 1u);

    animator.SetBool("Open", false);
    // The event at time 0 must arrive in the same frame that takes the transition, although that
    // frame also moves time on by 0.1.
    d.Frame({}, 0.1);
    EXPECT_EQ(calls, (std::vector<std::string>{"AnimEndOpen", "AnimStartClose"}));
    Frames(10);
    EXPECT_EQ(calls, (std::vector<std::string>{"AnimEndOpen", "AnimStartClose", "AnimEndClose"}));
    EXPECT_FLOAT_EQ(screen.Rect().anchoredPosition.x, 600.0f);
}

TEST_F(AnimatorTest, AFrameLongerThanTheClipStillFiresItsEventsAndAHandlerMayCloseTheScreen) {
    animator.onAnimationEvent.AddListener([this](const AnimationEvent& e) {
        if (e.function == "AnimEndClose") screen.Destroy();
    });
    d.Frame({}, 0.1);
    animator.SetBool("Open", false);
    d.Frame({}, 0.1);  // SlideIn left before its end: its end event never comes
    // One step of 5 s jumps far past 0.3, so events have to be matched by the span of time
    // crossed. The handler destroys the element whose animator is calling it, and the element is
    // gone once the frame is over.
    d.Frame({}, 5.0);
    EXPECT_EQ(calls, (std::vector<std::string>{"AnimStartClose", "AnimEndClose"}));
    EXPECT_EQ(d.scene.Root().FindChild("Screen"), nullptr);
}

TEST(TextTest, FitsTellsWhetherTheWrappedTextHoldsInItsRectangle) {
    // The fallback measurer: 10 units per character and 24 per line at size 20.
    test::SceneDriver d;
    Element& e = Place(d.scene.Root(), "Label", {0, 0, 100, 50});
    auto& text = e.AddComponent<Text>();
    text.fontSize = 20;
    using Lines = std::vector<std::string>;
    struct Case {
        const char* text;
        bool wrap;
        float padding;
        bool fits;
        Lines lines;
        float size;  // drawn at
    } cases[] = {
        {"hello world", true, 0, true, {"hello", "world"}, 20},  // two lines of 5, 48 high
        {"hello world again", true, 0, false, {"hello", "world", "again"}, 20},  // 72 high
        {"hello world", false, 0, false, {"hello world"}, 20},  // 110 wide on one line
        {"héllo", false, 0, true, {"héllo"}, 20},                // characters, not bytes
        // After a hyphen, never inside a word; the hyphen stays with the first part.
        {"Rate-Verhältnis", true, 0, true, {"Rate-", "Verhältnis"}, 20},
        {"a -5 b-", true, 0, true, {"a -5 b-"}, 20},  // no break at a leading or trailing hyphen
        // A word wider than the line shrinks the text until it fits: 12 characters at 8.25 = 99.
        {"Engagementra", true, 0, true, {"Engagementra"}, 16.5f},
        // Padding narrows the width: 5 characters in 100 - 2 x 30 = 40 at the floor of 14 (7 each = 35).
        {"Nouve", true, 30, true, {"Nouve"}, 16},
        // Below the floor (0.7 x 20 = 14, 7 per character) only the last resort is left: cut between letters.
        {"abcdefghijklmnopq", true, 0, true, {"abcdefghijklmn", "opq"}, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        text.text = c.text;
        text.wrap = c.wrap;
        text.padding = c.padding;
        EXPECT_EQ(text.Fits(), c.fits);
        EXPECT_EQ(text.Measure().lines, c.lines);
        EXPECT_FLOAT_EQ(text.FittedFontSize(), c.size);
    }
}

// A name in a narrow tile ends in "…" where it would run on, cut between characters, never inside one.
TEST(TextTest, AnEllipsisCutsALineWiderThanItsRectangle) {
    // The fallback measurer: 10 units per character at size 20, in a rectangle 100 wide.
    test::SceneDriver d;
    Element& e = Place(d.scene.Root(), "Name", {0, 0, 100, 30});
    auto& text = e.AddComponent<Text>();
    text.fontSize = 20;
    text.wrap = false;
    text.ellipsis = true;
    const std::pair<const char*, const char*> cases[] = {
        {"short", "short"},
        {"exactly10c", "exactly10c"},
        {"anna.lindqvist.travels", "anna.lind\u2026"},
        {"éééééééééééé", "ééééééééé\u2026"},  // two bytes each: cut at a character's end
        {"ab         cdefghijkl", "ab\u2026"},  // no spaces left before the mark
    };
    for (const auto& [full, shown] : cases) {
        SCOPED_TRACE(full);
        text.text = full;
        EXPECT_EQ(text.ShownText(), shown);
        text.text = shown;
        EXPECT_TRUE(text.Fits()) << "what is drawn stays inside";
    }
    text.ellipsis = false;
    text.text = "anna.lindqvist.travels";
    EXPECT_EQ(text.ShownText(), "anna.lindqvist.travels") << "without it the line runs on";
}

TEST(DropdownTest, PickingAnOptionSetsTheValueOnceAndClosesTheList) {
    test::SceneDriver d;
    Element& e = Place(d.scene.Root(), "Language", {0, 800, 600, 60});
    e.AddComponent<Image>();
    auto& dropdown = e.AddComponent<Dropdown>();
    Element& caption = e.AddChild("Label");
    dropdown.captionText = &caption.AddComponent<Text>();
    dropdown.SetOptions({"English", "Dansk", "Deutsch"});
    // Recording starts after the options are set, so values holds only what the later steps
    // report.
    std::vector<int> values;
    dropdown.onValueChanged.AddListener([&](int v) { values.push_back(v); });
    EXPECT_EQ(dropdown.captionText->text, "English");

    d.Tap({300, 830});
    ASSERT_TRUE(dropdown.IsExpanded());
    // Item names count from zero, so "Item 2" is the third option. The centre is copied before the
    // tap, because picking takes the list out of the scene.
    const Vector2 third = dropdown.List()->FindChild("Item 2")->WorldRect().Center();
    d.Tap(third);
    EXPECT_FALSE(dropdown.IsExpanded());
    EXPECT_EQ(values, (std::vector<int>{2}));
    EXPECT_EQ(dropdown.captionText->text, "Deutsch");
    EXPECT_EQ(d.scene.Root().FindChild("Dropdown List"), nullptr);

    // A tap beside the open list closes it without a change.
    d.Tap({300, 830});
    d.Tap({300, 100});
    EXPECT_FALSE(dropdown.IsExpanded());
    EXPECT_EQ(values.size(), 1u);
    // Three options make 2 the highest index, so 9 becomes 2.
    dropdown.SetValue(9);  // clamped
    EXPECT_EQ(dropdown.Value(), 2);
}

}  // namespace
}  // namespace host
