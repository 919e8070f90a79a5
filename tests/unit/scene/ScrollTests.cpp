/*
 * Drives scroll views, layout groups and a snapping pager through a scene on a 600 x 1200 canvas
 * and checks where their content ends up. Each fixture builds its view and content in member
 * initialisers, joins them in SetUp and runs one frame, so layout has happened before a test reads
 * positions. Tests then feed pointer or wheel events through whole frames and read the content's
 * anchored position: y grows as a list scrolls on, x falls as the pager does. Settle runs idle
 * frames, because gliding and springing back need simulated time.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "host/scene/Image.h"
#include "host/scene/LayoutGroup.h"
#include "host/scene/ScrollRect.h"

namespace host {
namespace {

using test::Place;

// A vertical list: an 800-unit view at y 200..1000 over a content 2000 tall, anchored at the view's top.
class ScrollTest : public ::testing::Test {
protected:
    // Declared first, because the members below are initialised from this scene in declaration
    // order.
    test::SceneDriver d;
    Element& view = Place(d.scene.Root(), "Scroll", {0, 200, 600, 800});
    ScrollRect& scroll = view.AddComponent<ScrollRect>();
    Element& content = view.AddChild("Content");

    void SetUp() override {
        view.AddComponent<Image>();
        // The anchors lie on the view's top edge and the pivot on the content's own top, so an
        // anchored y of 0 shows the start of the list and 2000 - 800 = 1200 shows its end.
        content.Rect().anchorMin = {0, 1};
        content.Rect().anchorMax = {1, 1};
        content.Rect().pivot = {0.5f, 1};
        content.Rect().sizeDelta = {0, 2000};
        scroll.content = &content;
        d.Frame();
    }
    float Y() const { return content.Rect().anchoredPosition.y; }
    // 600 frames of 1/60 s are ten simulated seconds of idle input.
    void Settle(int frames = 600) {
        for (int i = 0; i < frames; ++i) d.Frame();
    }
};

TEST_F(ScrollTest, NormalizedPositionIsOneAtTheTopAndZeroAtTheBottom) {
    EXPECT_FLOAT_EQ(scroll.VerticalNormalizedPosition(), 1.0f);
    // A normalized position n maps to y as (1 - n) * 1200, so 0 gives 1200 and 0.25 gives 900.
    scroll.SetVerticalNormalizedPosition(0.0f);
    EXPECT_FLOAT_EQ(Y(), 1200.0f);
    scroll.SetVerticalNormalizedPosition(0.25f);
    EXPECT_FLOAT_EQ(Y(), 900.0f);
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 0.25f, 1e-5f);
    // Content no longer than the view is at its bottom: a list that waits for "scrolled to the end" goes on.
    for (float height : {500.0f, 800.0f}) {
        content.Rect().sizeDelta.y = height;
        content.Rect().anchoredPosition = {};
        EXPECT_FLOAT_EQ(scroll.VerticalNormalizedPosition(), 0.0f) << height;
    }
}

TEST_F(ScrollTest, DragMovesTheContentWithTheFingerAndInertiaCarriesItOn) {
    // 300 up in 10 frames: 1800 units per second when let go.
    d.Frame({input::PointerDown{d.Px({300, 400})}});
    for (int i = 1; i <= 10; ++i) d.Frame({input::PointerMove{d.Px({300, 400.0f + 30.0f * static_cast<float>(i)})}});
    const float atRelease = Y();
    EXPECT_NEAR(atRelease, 300.0f, 0.01f);  // no movement lost to the drag threshold
    EXPECT_GT(scroll.Velocity().y, 500.0f);
    d.Frame({input::PointerUp{d.Px({300, 700})}});
    EXPECT_GT(Y(), atRelease);  // still gliding
    Settle();
    // The velocity has to reach exactly 0, not merely a small value, so that a glide really ends.
    EXPECT_EQ(scroll.Velocity().y, 0.0f);
    const float rest = Y();
    EXPECT_GT(rest, atRelease + 100.0f);
    EXPECT_LE(rest, 1200.0f);
    // Resting strictly between the ends shows that the glide slowed down by itself and was not
    // stopped by the end of the list.
    EXPECT_GT(scroll.VerticalNormalizedPosition(), 0.0f);
    EXPECT_LT(scroll.VerticalNormalizedPosition(), 1.0f);

    // Without inertia it stops where the finger left it.
    scroll.inertia = false;
    const float before = Y();
    d.Drag({300, 400}, {300, 500}, 10);
    Settle(10);
    EXPECT_NEAR(Y(), before + 100.0f, 1.0f);
}

TEST_F(ScrollTest, PulledPastAnEndItStretchesLessThanTheFingerAndSpringsBack) {
    // Down from the top by 300: resisted.
    d.Frame({input::PointerDown{d.Px({300, 400})}});
    for (int i = 1; i <= 10; ++i) d.Frame({input::PointerMove{d.Px({300, 400.0f - 30.0f * static_cast<float>(i)})}});
    // The finger asks for y -300 from a start at 0; the stretched content has to lie somewhere
    // between the two.
    EXPECT_LT(Y(), 0.0f);
    EXPECT_GT(Y(), -300.0f);
    d.Frame({input::PointerUp{d.Px({300, 100})}});
    Settle();
    EXPECT_NEAR(Y(), 0.0f, 1e-3f);
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 1.0f, 1e-5f);

    // A hard flick towards the end overshoots and comes back to exactly the bottom.
    d.Drag({300, 300}, {300, 900}, 3);
    Settle();
    EXPECT_NEAR(Y(), 1200.0f, 1e-3f);
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 0.0f, 1e-5f);

    // Clamped: never past the end, even while dragging.
    scroll.movementType = MovementType::Clamped;
    d.Frame({input::PointerDown{d.Px({300, 300})}});
    d.Frame({input::PointerMove{d.Px({300, 900})}});
    // The content already rests at 1200, and another 600 of finger travel must leave it there.
    // This is checked before the release, since a spring back could hide an overshoot.
    EXPECT_NEAR(Y(), 1200.0f, 1e-3f);
    d.Frame({input::PointerUp{d.Px({300, 900})}});
}

TEST_F(ScrollTest, TheWheelScrollsWithinTheEnds) {
    d.Frame({input::Wheel{d.Px({300, 500}), {0, -2}}});
    EXPECT_FLOAT_EQ(Y(), 2 * scroll.scrollSensitivity);
    // From two steps down, ten steps up would lead to -8 times the sensitivity; the wheel stops at
    // 0 within the same frame, without a stretch.
    d.Frame({input::Wheel{d.Px({300, 500}), {0, 10}}});
    EXPECT_FLOAT_EQ(Y(), 0.0f);
    // Outside the view the wheel does nothing.
    d.Frame({input::Wheel{d.Px({300, 1100}), {0, -2}}});
    EXPECT_FLOAT_EQ(Y(), 0.0f);
}

TEST_F(ScrollTest, ContentOutsideTheViewCannotBeTouched) {
    Element& row = Place(content, "Row", {0, 0, 600, 100});  // just below the view
    // Hung from the content's top left instead: the row's bottom edge lies 900 below the top at
    // 1000, so it covers y 100..200 with its centre at 150, under the view's lower edge at 200.
    row.Rect().anchorMin = row.Rect().anchorMax = {0, 1};
    row.Rect().anchoredPosition = {0, -900};
    row.AddComponent<Image>();
    const float rowY = row.WorldRect().Center().y;
    ASSERT_LT(rowY, 200.0f);  // below the view, still on the canvas
    EXPECT_EQ(d.scene.HitTest({300, rowY}), nullptr);
    // 500 up puts the row at y 600..700. No frame runs in between, so WorldRect and HitTest have
    // to work from the current rects.
    content.Rect().anchoredPosition.y = 500;  // scrolled into the view
    EXPECT_EQ(d.scene.HitTest(row.WorldRect().Center()), &row);
}

TEST(LayoutGroupTest, AListAndAGridSizeTheirContent) {
    test::SceneDriver d;
    Element& list = d.scene.Root().AddChild("List");
    list.Rect().anchorMin = {0, 1};
    list.Rect().anchorMax = {1, 1};
    list.Rect().pivot = {0.5f, 1};
    list.Rect().sizeDelta = {0, 0};
    auto& vertical = list.AddComponent<VerticalLayoutGroup>();
    vertical.spacing = 10;
    vertical.padding.top = 5;
    for (int i = 0; i < 30; ++i) list.AddChild("Row").Rect().sizeDelta = {50, 100};
    list.Child(3).SetActive(false);  // hidden rows take no room
    d.Frame();
    // 29 visible rows and the 28 gaps between them, plus the top padding, make 3185.
    EXPECT_FLOAT_EQ(list.WorldRect().height, 5 + 29 * 100 + 28 * 10);
    const Rect second = list.Child(1).WorldRect();
    EXPECT_FLOAT_EQ(list.WorldRect().Top() - second.Top(), 5 + 110);
    // The rows ask for a width of 50 but get the full width of the list.
    EXPECT_FLOAT_EQ(second.width, 600);

    Element& grid = d.scene.Root().AddChild("Grid");
    grid.Rect() = list.Rect();
    auto& cells = grid.AddComponent<GridLayoutGroup>();
    cells.cellSize = {180, 180};
    cells.spacing = {10, 10};
    for (int i = 0; i < 10; ++i) grid.AddChild("Cell");
    d.Frame();
    // Three columns take 3 * 180 + 2 * 10 = 560 of the 600; a fourth would need 750. Ten cells
    // therefore make four rows.
    EXPECT_EQ(cells.ColumnCount(), 3);
    EXPECT_FLOAT_EQ(grid.WorldRect().height, 4 * 180 + 3 * 10);
    const Rect fifth = grid.Child(4).WorldRect();  // row 1, column 1
    EXPECT_FLOAT_EQ(fifth.x, 190);
    EXPECT_FLOAT_EQ(grid.WorldRect().Top() - fifth.Top(), 190);
    // Rows removed this frame leave the layout at once.
    grid.Child(9).Destroy();
    d.Frame();
    EXPECT_FLOAT_EQ(grid.WorldRect().height, 3 * 180 + 2 * 10);
}

// A story selector: three 600-wide pages side by side.
class SnapTest : public ::testing::Test {
protected:
    test::SceneDriver d;
    Element& view = Place(d.scene.Root(), "Selector", {0, 400, 600, 400});
    ScrollSnapRect& snap = view.AddComponent<ScrollSnapRect>();
    Element& content = view.AddChild("Content");
    std::vector<int> pageEvents;

    void SetUp() override {
        view.AddComponent<Image>();
        // The content hangs from the view's left edge, so page p is in view at an anchored x of
        // -600 * p.
        content.Rect().anchorMin = {0, 0};
        content.Rect().anchorMax = {0, 1};
        content.Rect().pivot = {0, 0.5f};
        content.Rect().sizeDelta = {0, 0};
        content.AddComponent<HorizontalLayoutGroup>();
        for (int i = 0; i < 3; ++i) content.AddChild("Page").Rect().sizeDelta = {600, 400};
        snap.content = &content;
        snap.onPageChanged.AddListener([this](int p) { pageEvents.push_back(p); });
        d.Frame();
    }
    void Settle() {
        for (int i = 0; i < 240; ++i) d.Frame();
    }
    float X() const { return content.Rect().anchoredPosition.x; }
};

TEST_F(SnapTest, ASlowDragSettlesOnTheNearestPageAndAFlickTurnsOne) {
    ASSERT_EQ(snap.PageCount(), 3);
    EXPECT_EQ(snap.CurrentPage(), 0);
    // The steps share one view, so each starts on the page where the one before ended. Speed can
    // outweigh distance: -80 in 3 frames is 1600 units per second and turns a page although half a
    // page is 300, while -200 in 60 frames falls back.
    struct Step {
        const char* what;
        float dx;
        int frames;
        int page;
    } steps[] = {
        {"slow, more than half a page", -350, 60, 1},
        {"slow, less than half a page", -200, 60, 1},
        {"quick short flick", -80, 3, 2},
        {"flick past the last page", -80, 3, 2},
        {"slow back over two pages", 1000, 60, 0},
        {"quick flick right at the first page", 80, 3, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // The drag of 1000 takes x from -1200 to -200, which is nearest to page 0. Its pointer
        // ends at 1500, beyond the 600 wide screen, and the movement still counts.
        d.Drag({500, 600}, {500 + s.dx, 600}, s.frames);
        Settle();
        EXPECT_EQ(snap.CurrentPage(), s.page);
        EXPECT_NEAR(X(), -600.0f * static_cast<float>(s.page), 0.01f);
    }
    // Six drags give three events: a drag that settles on the page it started from reports
    // nothing.
    EXPECT_EQ(pageEvents, (std::vector<int>{1, 2, 0}));
}

TEST_F(SnapTest, SetPageIsClampedAndCanJump) {
    // Index 7 is clamped to the last page, 2, and with false the move is immediate: x is right
    // before another frame has run. PreviousPage is given frames to arrive.
    snap.SetPage(7, false);
    EXPECT_EQ(snap.CurrentPage(), 2);
    EXPECT_FLOAT_EQ(X(), -1200.0f);
    snap.PreviousPage();
    Settle();
    EXPECT_EQ(snap.CurrentPage(), 1);
    EXPECT_NEAR(X(), -600.0f, 0.01f);
}

}  // namespace
}  // namespace host
