/*
 * Checks the arithmetic that turns anchors, pivot, position and size into rectangles, and how
 * these combine through parents on a canvas 600 units wide whose y axis points up. The plain
 * transform tests need no scene; the world and pixel tests create one, because the canvas height
 * follows from the screen's proportions. The element tests at the end use a tree outside any scene
 * to check lookup by path, sibling order and changes of parent.
 */
#include <gtest/gtest.h>

#include "host/scene/Element.h"
#include "host/scene/Scene.h"

namespace host {
namespace {

// Wide enough for float rounding near 1000 and for expected values written to three decimals, such
// as 1066.667.
constexpr float EPS = 1e-3f;

void ExpectRect(const Rect& r, Rect expected) {
    EXPECT_NEAR(r.x, expected.x, EPS);
    EXPECT_NEAR(r.y, expected.y, EPS);
    EXPECT_NEAR(r.width, expected.width, EPS);
    EXPECT_NEAR(r.height, expected.height, EPS);
}

struct RectCase {
    const char* name;
    RectTransform transform;
    Rect parent;
    Rect expected;
};

// Position comes before size, and all five arguments are the same type, so a swapped pair would
// still compile.
RectTransform Make(Vector2 aMin, Vector2 aMax, Vector2 pivot, Vector2 pos, Vector2 size) {
    RectTransform t;
    t.anchorMin = aMin;
    t.anchorMax = aMax;
    t.pivot = pivot;
    t.anchoredPosition = pos;
    t.sizeDelta = size;
    return t;
}

TEST(RectTransformTest, RectInParentFollowsAnchorsPivotAndSize) {
    const Rect content{0, 0, 600, 290};
    // For the tile, the anchor is at (300, 290) and the pivot at (155, 145); taking off half of
    // 280 by 250 gives (15, 20). For the stretched case, sizeDelta is added to the anchored area:
    // 600 - 20 = 580 and 290 - 40 = 250, with the centre moved 5 to the right.
    const RectCase cases[] = {
        // A tray tile anchored at the top centre, its centre 145 below the top: 20 units of spacing above it.
        {"top-centre tile", Make({0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {-145, -145}, {280, 250}), content,
         {15, 20, 280, 250}},
        {"stretched with insets", Make({0, 0}, {1, 1}, {0.5f, 0.5f}, {5, 0}, {-20, -40}), content, {15, 20, 580, 250}},
        {"pivot at top left", Make({0, 1}, {0, 1}, {0, 1}, {10, -10}, {100, 50}), content, {10, 230, 100, 50}},
        {"horizontal stretch, top", Make({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 60}), content, {0, 230, 600, 60}},
        {"parent offset", Make({0, 0}, {0, 0}, {0, 0}, {1, 2}, {3, 4}), Rect{100, 200, 50, 50}, {101, 202, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRect(c.transform.RectIn(c.parent), c.expected);
    }
}

TEST(RectTransformTest, OffsetsAreDerivedAndSettingOneKeepsTheOtherCorner) {
    // The dashboard body covers its parent; a top offset of (0, -110) uncovers the header above it.
    RectTransform body;
    body.Stretch();
    // The offset is measured from the parent's top right corner with y pointing up, so -110 lowers
    // the top edge from 1000 to 890.
    body.SetOffsetMax({0, -110});
    const Rect parent{0, 0, 600, 1000};
    ExpectRect(body.RectIn(parent), {0, 0, 600, 890});
    EXPECT_EQ(body.OffsetMax(), (Vector2{0, -110}));
    EXPECT_EQ(body.OffsetMin(), (Vector2{0, 0}));

    // Changing the bottom corner leaves the top where it was, for any pivot.
    for (Vector2 pivot : {Vector2{0.5f, 0.5f}, Vector2{0, 1}, Vector2{1, 0}}) {
        // Size and anchored position both depend on the offsets, and the pivot decides how far the
        // position shifts, hence the different pivots. The result is 600 - 30 - 10 = 560 wide and
        // 1000 - 40 - 110 = 850 high.
        RectTransform t = Make({0, 0}, {1, 1}, pivot, {0, 0}, {0, 0});
        t.SetOffsetMax({-10, -110});
        t.SetOffsetMin({30, 40});
        ExpectRect(t.RectIn(parent), {30, 40, 560, 850});
        EXPECT_NEAR(t.OffsetMax().y, -110, EPS);
        EXPECT_NEAR(t.OffsetMin().x, 30, EPS);
    }
}

TEST(RectTransformTest, WorldRectComposesThroughParentsOnTheCanvas) {
    Scene scene(1080, 1920);
    // The canvas keeps its width of 600, so the height is 1920 * 600 / 1080.
    EXPECT_NEAR(scene.CanvasHeight(), 1066.667f, EPS);
    Element& main = scene.Root().AddChild("Main");
    main.Rect().Stretch();
    Element& body = main.AddChild("Body");
    body.Rect().Stretch();
    body.Rect().SetOffsetMax({0, -110});
    Element& header = body.AddChild("HeaderLoading");
    // Sits just above its parent's top edge, where the pull uncovers it.
    header.Rect() = Make({0, 1}, {1, 1}, {0.5f, 0}, {0, 0}, {0, 110});
    // The body ends at 956.667. The header is positioned relative to the body, starts at that edge
    // and reaches the canvas's top, 110 higher.
    ExpectRect(body.WorldRect(), {0, 0, 600, 1066.667f - 110});
    ExpectRect(header.WorldRect(), {0, 1066.667f - 110, 600, 110});
    // Painters draw from the top: the header then starts at the canvas's top edge.
    ExpectRect(header.WorldRect().ToTopDown(scene.CanvasHeight()), {0, 0, 600, 110});
}

TEST(RectTransformTest, CanvasHeightFollowsTheScreenAndPixelsConvert) {
    struct Case {
        int w, h;
        float canvasHeight;
    } cases[] = {{1080, 1920, 1066.667f}, {1536, 2048, 800.0f}, {600, 600, 600.0f}};
    for (const auto& c : cases) {
        Scene scene(c.w, c.h);
        EXPECT_NEAR(scene.CanvasHeight(), c.canvasHeight, EPS);
        // The window's top-left corner is the canvas's top-left; its bottom-right the canvas's (600, 0).
        const Vector2 topLeft = scene.PixelsToCanvas({0, 0});
        // Pixels count downwards from the top and canvas units upwards from the bottom, so the
        // conversion flips y as well as scaling.
        const Vector2 bottomRight = scene.PixelsToCanvas({static_cast<float>(c.w), static_cast<float>(c.h)});
        EXPECT_NEAR(topLeft.y, c.canvasHeight, EPS);
        EXPECT_NEAR(bottomRight.x, 600.0f, EPS);
        EXPECT_NEAR(bottomRight.y, 0.0f, EPS);
    }
}

TEST(ElementTest, FindsChildrenByNameAndPathOrNull) {
    Element root("Root");
    Element& header = root.AddChild("HeaderLoading");
    Element& percent = header.AddChild("PercentText");
    root.AddChild("Body").AddChild("Grid");
    EXPECT_EQ(root.Find("HeaderLoading/PercentText"), &percent);
    EXPECT_EQ(root.FindChild("HeaderLoading"), &header);
    EXPECT_EQ(root.Find(""), &root);
    // Each ".." climbs to the parent: two steps lead from PercentText to the root, and the path
    // goes down again from there.
    EXPECT_EQ(percent.Find("../../Body/Grid"), root.Find("Body/Grid"));
    EXPECT_EQ(root.Find("HeaderLoading/Missing"), nullptr);
    EXPECT_EQ(root.Find("Missing/PercentText"), nullptr);
    EXPECT_EQ(root.FindChild("PercentText"), nullptr);  // not a direct child
    header.SetActive(false);
    EXPECT_EQ(root.Find("HeaderLoading/PercentText"), &percent);  // inactive elements are found too
    // The starting element's own name is left out, so the result can be given back to root.Find.
    EXPECT_EQ(percent.PathFrom(&root), "HeaderLoading/PercentText");
}

TEST(ElementTest, SiblingOrderIsDrawOrderAndReparentingMovesOwnership) {
    Element root("Root");
    Element& a = root.AddChild("A");
    Element& b = root.AddChild("B");
    Element& c = root.AddChild("C");
    // The order A, B, C becomes B, C, A.
    a.SetAsLastSibling();
    EXPECT_EQ(&root.Child(0), &b);
    EXPECT_EQ(&root.Child(2), &a);
    // C leaves the root's children, so two remain, while the reference c still names the same
    // element under its new parent.
    c.SetParent(b);
    EXPECT_EQ(c.Parent(), &b);
    EXPECT_EQ(root.ChildCount(), 2u);
    EXPECT_THROW(b.SetParent(c), std::logic_error);  // would own itself
}

}  // namespace
}  // namespace host
