/*
 * Checks that a layout group places its rows again when something that matters has changed, and
 * skips the work otherwise. ListScreen supplies a settled list; a test changes it, runs frames and
 * compares the rows with positions worked out separately from their heights. The steady cases also
 * count ApplyLayout calls, because right positions alone would not reveal needless work, and a low
 * count alone would not reveal stale rows. The last test covers how elements keep track of groups
 * and behaviours below them as subtrees are attached, moved and destroyed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "host/scene/Behaviour.h"
#include "host/scene/LayoutGroup.h"

namespace host {
namespace {

using test::Place;

constexpr float SPACING = 10.0f;
constexpr float PAD_TOP = 5.0f;
constexpr float PAD_SIDE = 8.0f;

// Counts real placements, so a test can tell a re-layout from a skipped one.
class CountingColumn : public VerticalLayoutGroup {
public:
    int layouts = 0;
    // Still delegates to the real layout, so the position checks stay meaningful while calls are
    // counted.
    void ApplyLayout() override {
        ++layouts;
        VerticalLayoutGroup::ApplyLayout();
    }
};

// A column of rows 40, 50, (hidden 60), 70, 80 high inside a panel, laid out and left alone for a frame.
struct ListScreen {
    test::SceneDriver d;
    Element& panel = Place(d.scene.Root(), "Panel", {0, 0, 600, 1200});
    Element& list = panel.AddChild("List");
    CountingColumn& column = list.AddComponent<CountingColumn>();
    Element& other = d.scene.Root().AddChild("Other");

    ListScreen() {
        // The list spans the panel's width and hangs from its top edge. With the pivot at the top,
        // a change of height moves only the bottom edge.
        list.Rect().anchorMin = {0, 1};
        list.Rect().anchorMax = {1, 1};
        list.Rect().pivot = {0.5f, 1};
        list.Rect().sizeDelta = {0, 0};
        column.spacing = SPACING;
        column.padding = Padding{PAD_SIDE, PAD_SIDE, PAD_TOP, 0};
        // The visible rows start 5, 55, 115 and 195 below the list's top, and the list becomes 275
        // high. The hidden row takes up neither height nor spacing.
        for (float height : {40.0f, 50.0f, 60.0f, 70.0f, 80.0f}) Row(list, height);
        list.Child(2).SetActive(false);
        // Gives the row that is moved to another list a parent with a layout group of its own.
        other.AddComponent<VerticalLayoutGroup>();
        d.Frame();
        d.Frame();
    }
    static Element& Row(Element& parent, float height) {
        Element& row = parent.AddChild("Row" + std::to_string(static_cast<int>(height)));
        // The width of 50 differs from the column's 600 - 2 * 8 = 584, so the width check passes
        // only if the group has set it.
        row.Rect().sizeDelta = {50, height};
        return row;
    }
};

// Where every row must be after a full layout of the list as it now is, worked out from the rows' heights.
void ExpectFreshLayout(const Element& list, const VerticalLayoutGroup& column) {
    const Rect box = list.WorldRect();
    // Distance from the list's top edge down to the next row's top edge.
    float top = column.padding.top;
    int placed = 0;
    for (const auto& child : list.Children()) {
        // Rows that are hidden or about to be destroyed must leave no gap, so they add nothing to
        // top.
        if (!child->ActiveSelf() || child->DestroyPending()) continue;
        SCOPED_TRACE(child->Name());
        const Rect r = child->WorldRect();
        const float height = child->Rect().sizeDelta.y;
        EXPECT_FLOAT_EQ(box.Top() - r.Top(), top);
        EXPECT_FLOAT_EQ(r.height, height);
        EXPECT_FLOAT_EQ(r.x, box.x + column.padding.left);
        EXPECT_FLOAT_EQ(r.width, box.width - column.padding.left - column.padding.right);
        top += height + column.spacing;
        ++placed;
    }
    // Every placed row added spacing below itself, but the last one has no neighbour, so that
    // spacing comes off again. An empty list is just its top and bottom padding.
    EXPECT_FLOAT_EQ(box.height, (placed > 0 ? top - column.spacing : top) + column.padding.bottom);
}

TEST(LayoutCacheTest, AChangeToALaidOutListShowsInTheNextFrame) {
    struct Case {
        const char* what;
        std::function<void(ListScreen&)> change;
    } cases[] = {
        {"a row added at the end", [](ListScreen& s) { ListScreen::Row(s.list, 90); }},
        {"a row put first",
         [](ListScreen& s) {
             auto row = std::make_unique<Element>("New");
             row->Rect().sizeDelta = {10, 90};
             // Index 0 puts the new row before the others, which pushes each visible one down by
             // 90 + 10.
             s.list.AdoptChild(std::move(row), 0);
         }},
        {"a row made taller by a screen", [](ListScreen& s) { s.list.Child(1).Rect().sizeDelta.y = 95; }},
        {"a hidden row shown", [](ListScreen& s) { s.list.Child(2).SetActive(true); }},
        {"a row hidden", [](ListScreen& s) { s.list.Child(3).SetActive(false); }},
        {"the first row moved last", [](ListScreen& s) { s.list.Child(0).SetAsLastSibling(); }},
        {"a row destroyed", [](ListScreen& s) { s.list.Child(1).Destroy(); }},
        {"a row moved to another list", [](ListScreen& s) { s.list.Child(0).SetParent(s.other); }},
        {"a row nudged sideways", [](ListScreen& s) { s.list.Child(3).Rect().anchoredPosition.x = 300; }},
        {"the spacing changed", [](ListScreen& s) { s.column.spacing = 25; }},
        {"the padding changed", [](ListScreen& s) { s.column.padding.top = 30; }},
        {"the list's height set by hand", [](ListScreen& s) { s.list.Rect().sizeDelta.y = 10; }},
        {"the panel made narrower", [](ListScreen& s) { s.panel.Rect().sizeDelta.x = 400; }},
    };
    // A new screen per case keeps the changes apart, and a single frame leaves no room for a late
    // update. Where the change touches something the group itself controls, such as a row's x or
    // the list's height, the layout has to put its own value back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ListScreen s;
        c.change(s);
        s.d.Frame();
        ExpectFreshLayout(s.list, s.column);
    }
}

TEST(LayoutCacheTest, ASteadyOrScrolledListIsNotPlacedAgain) {
    ListScreen s;
    const int settled = s.column.layouts;
    EXPECT_GE(settled, 1);
    struct Case {
        const char* what;
        std::function<void(ListScreen&)> change;
        int layouts;
    } cases[] = {
        {"nothing", [](ListScreen&) {}, 0},
        {"the list scrolled", [](ListScreen& s) { s.list.Rect().anchoredPosition.y += 300; }, 0},
        {"the panel moved", [](ListScreen& s) { s.panel.Rect().anchoredPosition.x = 50; }, 0},
        {"the same spacing set again", [](ListScreen& s) { s.column.spacing = SPACING; }, 0},
        {"an active row activated", [](ListScreen& s) { s.list.Child(0).SetActive(true); }, 0},
        {"a grandchild added", [](ListScreen& s) { s.list.Child(0).AddChild("Label"); }, 0},
        {"a row resized", [](ListScreen& s) { s.list.Child(0).Rect().sizeDelta.y = 41; }, 1},
        {"a hidden row resized", [](ListScreen& s) { s.list.Child(2).Rect().sizeDelta.y = 61; }, 0},
    };
    // All cases share one screen, so their changes add up and the count is read afresh each time.
    // Moving the list or the panel keeps the rows' places relative to the list, hence no layout.
    // The resized row allows exactly one over two frames: the group's own writes must not trigger
    // another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = s.column.layouts;
        c.change(s);
        s.d.Frame();
        s.d.Frame();
        EXPECT_EQ(s.column.layouts - before, c.layouts);
        // Positions must hold after a skipped layout too, as when the rows simply travel with a
        // scrolled list.
        ExpectFreshLayout(s.list, s.column);
    }
}

TEST(LayoutCacheTest, AnInnerListThatGrowsPushesTheOuterRowsDownInTheSameFrame) {
    ListScreen s;
    Element& card = s.list.Child(0);
    // The card's height now comes from its own group: the single row of 20 replaces the 40 it was
    // created with.
    card.AddComponent<VerticalLayoutGroup>();
    ListScreen::Row(card, 20);
    s.d.Frame();
    ExpectFreshLayout(s.list, s.column);
    EXPECT_FLOAT_EQ(card.WorldRect().height, 20);

    ListScreen::Row(card, 30);  // the card grows to 50; the rows below it move
    // With only one frame, the outer list must already see the card's new height when it places
    // the rows below, which move down by 30.
    s.d.Frame();
    EXPECT_FLOAT_EQ(card.WorldRect().height, 50);
    ExpectFreshLayout(s.list, s.column);
}

class UpdateCounter : public Behaviour {
public:
    explicit UpdateCounter(int& updates) : updates_(updates) {}
    void Update(double) override { ++updates_; }

private:
    // The test owns the counter, so it can be read whatever happens to the behaviour.
    int& updates_;
};

// The frame's stages skip subtrees that hold no behaviour or group, so the scene must keep track of them
// however they arrive or move.
TEST(SubtreeCountTest, GroupsAndBehavioursAttachedOrMovedLaterStillRunAndAreForgottenWhenGone) {
    test::SceneDriver d;
    EXPECT_FALSE(d.scene.Root().HasLayoutGroupInSubtree());
    EXPECT_FALSE(d.scene.Root().HasBehaviourInSubtree());
    int updates = 0;
    // Built outside the scene, as a template is, with the list two levels down.
    auto screen = std::make_unique<Element>("Screen");
    Element& body = screen->AddChild("Body");
    Element& list = body.AddChild("List");
    list.Rect().anchorMin = {0, 1};
    list.Rect().anchorMax = {1, 1};
    auto& column = list.AddComponent<VerticalLayoutGroup>();
    ListScreen::Row(list, 40);
    ListScreen::Row(list, 50).AddComponent<UpdateCounter>(updates);
    // Adopting hands over the pointer and leaves the elements where they are in memory, so body,
    // list and column remain valid. The root must now account for a group and a behaviour that
    // were added before it knew this subtree.
    Element& attached = d.scene.Root().AdoptChild(std::move(screen));
    d.Frame();
    ExpectFreshLayout(list, column);
    EXPECT_EQ(updates, 1);

    // Moved within the scene, the list still follows its rows; its old holder has nothing left to lay out.
    Element& holder = d.scene.Root().AddChild("Holder");
    // The move has to take the group and the behaviour off the old ancestors and add them to the
    // new ones. The next frame shows both: the list is laid out, and updates rises by exactly one.
    body.SetParent(holder);
    EXPECT_FALSE(attached.HasLayoutGroupInSubtree());
    EXPECT_FALSE(attached.HasBehaviourInSubtree());
    ListScreen::Row(list, 60);
    d.Frame();
    ExpectFreshLayout(list, column);
    EXPECT_EQ(updates, 2);

    holder.Destroy();
    attached.Destroy();
    // Destruction takes effect at the end of a frame, so the root is checked only after this one.
    d.Frame();
    EXPECT_FALSE(d.scene.Root().HasLayoutGroupInSubtree());
    EXPECT_FALSE(d.scene.Root().HasBehaviourInSubtree());
}

}  // namespace
}  // namespace host
