/*
 * Drags across a pager and a vertical list nested one inside the other, in both nestings, and
 * checks which of the two took the gesture. Each screen struct builds its scene in its constructor
 * and offers `d`, `pager` and `ListPosition()`, the members Check relies on. Check plays one
 * gesture on such a screen, then compares the pager's page and the list's offset with the table
 * row.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SceneFixture.h"
#include "host/scene/Image.h"
#include "host/scene/LayoutGroup.h"
#include "host/scene/RecyclingListView.h"
#include "host/scene/ScrollRect.h"

namespace host {
namespace {

using test::Place;

// A pager of three pages, each as wide as the pager, laid side by side.
ScrollSnapRect& MakePager(Element& view) {
    view.AddComponent<Image>();
    auto& pager = view.AddComponent<ScrollSnapRect>();
    Element& pages = view.AddChild("Pages");
    // Pinned to the left edge at full height with a left pivot, so the strip of pages extends
    // rightwards from the first page.
    pages.Rect().anchorMin = {0, 0};
    pages.Rect().anchorMax = {0, 1};
    pages.Rect().pivot = {0, 0.5f};
    pages.Rect().sizeDelta = {};
    pages.AddComponent<HorizontalLayoutGroup>();
    for (int i = 0; i < 3; ++i) {
        Element& page = pages.AddChild("Page" + std::to_string(i));
        // The width is read from the view's sizeDelta, so a caller must size the view before
        // calling MakePager.
        page.Rect().sizeDelta = {view.Rect().sizeDelta.x, 0};
        page.AddComponent<Image>();
    }
    pager.content = &pages;
    return pager;
}

struct Gesture {
    const char* name;
    Vector2 from;
    Vector2 to;
    int expectedPage;
    bool listMoves;
};

// Runs each gesture from a fresh screen and checks who took it.
template <class Screen>
void Check(const Gesture& g) {
    SCOPED_TRACE(g.name);
    // A new screen for each gesture keeps the page and scroll offset of one case out of the next.
    Screen s;
    s.d.Drag(g.from, g.to, 6);
    // Leaves time for the page snap and any glide to finish before positions are read.
    for (int i = 0; i < 120; ++i) s.d.Frame();
    EXPECT_EQ(s.pager->CurrentPage(), g.expectedPage);
    // The slanted swipes rise by at most 60 units and the vertical drags by at least 200, so 100
    // tells them apart.
    EXPECT_EQ(std::abs(s.ListPosition()) > 100.0f, g.listMoves) << s.ListPosition();
}

// A pager of story tiles inside a vertical list, at its top (y 900..1100 of a 1200 canvas).
struct PagerInList {
    test::SceneDriver d;
    ScrollRect* list = nullptr;
    ScrollSnapRect* pager = nullptr;
    Element* content = nullptr;

    PagerInList() {
        Element& view = Place(d.scene.Root(), "List", {0, 0, 600, 1200});
        view.AddComponent<Image>();
        list = &view.AddComponent<ScrollRect>();
        content = &view.AddChild("Content");
        // Anchor and pivot both sit at the top, so anchoredPosition.y measures how far the list
        // has scrolled.
        content->Rect().anchorMin = {0, 1};
        content->Rect().anchorMax = {1, 1};
        content->Rect().pivot = {0.5f, 1};
        // 4000 units in a 1200 view leave 2800 to scroll, more than the longest drag here.
        content->Rect().sizeDelta = {0, 4000};
        list->content = content;
        Element& strip = content->AddChild("Selector");
        strip.Rect().anchorMin = strip.Rect().anchorMax = {0, 1};
        strip.Rect().pivot = {0, 1};
        strip.Rect().anchoredPosition = {0, -100};
        strip.Rect().sizeDelta = {600, 200};
        pager = &MakePager(strip);
        d.Frame();
        d.Frame();
    }
    float ListPosition() const { return content->Rect().anchoredPosition.y; }
};

// A vertical list of 1000 rows on the first page of a full-screen pager.
struct ListInPager {
    test::SceneDriver d;
    ScrollSnapRect* pager = nullptr;
    RecyclingListView* list = nullptr;

    ListInPager() {
        Element& view = Place(d.scene.Root(), "Pager", {0, 0, 600, 1200});
        pager = &MakePager(view);
        // The path must match the names MakePager gives its elements.
        Element& page = *view.Find("Pages/Page0");
        Element& listView = page.AddChild("List");
        listView.Rect().Stretch();
        listView.AddComponent<Image>();
        list = &listView.AddComponent<RecyclingListView>();
        list->rowLength = 60;
        list->makeRow = [] {
            auto row = std::make_unique<Element>("Row");
            row->AddComponent<Image>();
            return row;
        };
        list->SetCount(1000);
        d.Frame();
        d.Frame();
    }
    float ListPosition() const { return list->content->Rect().anchoredPosition.y; }
};

TEST(NestedScrollTest, AHorizontalSwipeOverTheListTurnsThePageAndAVerticalDragOverThePagerScrollsTheList) {
    // The larger direction decides: 350 left with 60 up turns the page, 230 up with 60 right
    // scrolls the list.
    const Gesture pagerInList[] = {
        {"swipe left over the selector", {500, 1000}, {150, 1000}, 1, false},
        {"swipe left, a little slanted", {500, 1000}, {150, 1060}, 1, false},
        {"drag up over the selector", {300, 950}, {300, 1150}, 0, true},
        {"drag up, a little slanted", {300, 920}, {360, 1150}, 0, true},
        {"drag up below the selector", {300, 300}, {300, 700}, 0, true},
    };
    for (const Gesture& g : pagerInList) Check<PagerInList>(g);

    // Here the list is the inner one, so a sideways swipe has to reach the pager around it.
    const Gesture listInPager[] = {
        {"drag up over the list", {300, 300}, {300, 800}, 0, true},
        {"swipe left over the list", {500, 600}, {100, 600}, 1, false},
        {"swipe left, a little slanted", {500, 600}, {100, 650}, 1, false},
    };
    for (const Gesture& g : listInPager) Check<ListInPager>(g);
}

}  // namespace
}  // namespace host
