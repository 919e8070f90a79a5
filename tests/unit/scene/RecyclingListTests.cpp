#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "host/engine/Engine.h"
#include "host/scene/ClickEvents.h"
#include "host/scene/Image.h"
#include "host/scene/LayoutGroup.h"
#include "host/scene/RecyclingListView.h"
#include "host/scene/RevealInBatches.h"
#include "host/scene/ScrollRect.h"
#include "host/scene/Text.h"

namespace host {
namespace {

using test::Place;

// One entry of a list as a screen keeps it: what its row shows comes from here and nowhere else.
struct Entry {
    std::string name;
    bool isNew = false;
};

std::vector<Entry> MakeEntries(size_t count) {
    std::vector<Entry> entries(count);
    for (size_t i = 0; i < count; ++i) entries[i] = {"Row " + std::to_string(i), i % 3 == 0};
    return entries;
}

// A row as templates make it: a name and a new marker that starts hidden.
std::unique_ptr<Element> MakeRow(int& made) {
    ++made;
    auto row = std::make_unique<Element>("Row");
    row->Rect().sizeDelta = {0, 50};
    row->AddComponent<Image>();
    Element& name = row->AddChild("Name");
    name.Rect().Stretch();
    name.AddComponent<Text>();
    Element& marker = row->AddChild("New");
    marker.AddComponent<Image>();
    marker.SetActive(false);
    return row;
}

std::string NameOf(const Element& row) { return row.Find("Name")->GetComponent<Text>()->text; }
bool MarkedOf(const Element& row) { return row.Find("New")->ActiveSelf(); }

// An 800-unit view at y 200..1000 on a 600 x 1200 canvas.
struct ListFixture {
    test::SceneDriver d;
    Element& view = Place(d.scene.Root(), "List", {0, 200, 600, 800});
    RecyclingListView& list = view.AddComponent<RecyclingListView>();
    std::vector<Entry> entries;
    int made = 0;
    std::vector<size_t> unbound;

    explicit ListFixture(size_t count, float spacing = 4.0f) : entries(MakeEntries(count)) {
        view.AddComponent<Image>();
        list.spacing = spacing;
        list.padding = Padding{10, 10, 8, 8};
        list.makeRow = [this] { return MakeRow(made); };
        list.bindRow = [this](Element& row, size_t i) {
            row.Find("Name")->GetComponent<Text>()->text = entries[i].name;
            row.Find("New")->SetActive(entries[i].isNew);
        };
        list.unbindRow = [this](Element&, size_t i) { unbound.push_back(i); };
        list.SetCount(entries.size());
        d.Frame();
    }

    // Every live row shows its own entry and sits where a layout group would have put it.
    void ExpectLiveRowsTrue() const {
        const Rect box = list.content->WorldRect();
        list.ForEachLiveRow([&](const Element& row, size_t i) {
            EXPECT_EQ(NameOf(row), entries[i].name);
            EXPECT_EQ(MarkedOf(row), entries[i].isNew) << i;
            const Rect r = row.WorldRect();
            EXPECT_NEAR(box.Top() - r.Top(), list.RowOffset(i), 0.01f) << i;
            EXPECT_NEAR(r.height, list.RowLengthAt(i), 0.01f) << i;
            EXPECT_NEAR(r.Left(), box.Left() + 10, 0.01f);
            EXPECT_NEAR(r.width, box.width - 20, 0.01f);
        });
    }
    // Rows that overlap the view, with none missing.
    void ExpectViewCovered() const {
        const Rect v = list.ViewportRect();
        const auto [first, end] = list.LiveRange();
        for (size_t i = 0; i < list.Count(); i += std::max<size_t>(1, list.Count() / 500)) {
            const Rect r{0, list.content->WorldRect().Top() - list.RowOffset(i) - list.RowLengthAt(i), 1,
                         list.RowLengthAt(i)};
            if (r.Top() > v.Bottom() && r.Bottom() < v.Top()) {
                EXPECT_TRUE(i >= first && i < end) << i;
            }
        }
    }
};

TEST(RecyclingListTest, TenThousandRowsKeepFewElementsAndEachIndexShowsItsOwnEntry) {
    ListFixture f(10000);
    // 800 units of view, 100 of margin each side, rows 54 apart: about 19 rows, never more than a few over.
    const size_t bound = static_cast<size_t>((800 + 2 * 100) / 54) + 3;
    EXPECT_FLOAT_EQ(f.list.ContentLength(), 8 + 10000 * 50 + 9999 * 4 + 8);
    EXPECT_LE(f.list.LiveCount(), bound);
    f.ExpectLiveRowsTrue();

    // Down to the bottom in steps of about a third of the view, then back up by drags with inertia.
    size_t mostElements = 0;
    for (float p = 1.0f; p >= 0.0f; p -= 0.00005f) {
        f.list.SetVerticalNormalizedPosition(p);
        f.d.Frame();
        mostElements = std::max(mostElements, f.list.ElementCount());
        ASSERT_LE(f.list.LiveCount(), bound);
    }
    f.list.SetVerticalNormalizedPosition(0.0f);
    f.d.Frame();
    EXPECT_TRUE(f.list.IsAtEnd());
    EXPECT_EQ(f.list.LiveRange().second, 10000u);
    f.ExpectLiveRowsTrue();
    f.ExpectViewCovered();
    for (int i = 0; i < 40; ++i) {
        f.d.Drag({300, 900}, {300, 300}, 6);
        mostElements = std::max(mostElements, f.list.ElementCount());
        ASSERT_LE(f.list.LiveCount(), bound);
        f.ExpectViewCovered();
    }
    f.ExpectLiveRowsTrue();
    EXPECT_LE(mostElements, bound + 4);
    EXPECT_LE(f.made, static_cast<int>(bound + 4));
    EXPECT_FALSE(f.unbound.empty());

    // A table of positions: brought into view after all that reuse, each shows its own entry.
    for (size_t index : {0u, 1u, 2u, 37u, 4999u, 5000u, 9997u, 9999u}) {
        SCOPED_TRACE(index);
        f.list.ScrollToRow(index);
        f.d.Frame();
        const Element* row = f.list.LiveRow(index);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(NameOf(*row), "Row " + std::to_string(index));
        EXPECT_EQ(MarkedOf(*row), index % 3 == 0);
        f.ExpectLiveRowsTrue();
        f.ExpectViewCovered();
    }
}

TEST(RecyclingListTest, CountChangesAndDataChangesReachTheLiveRows) {
    ListFixture f(100);
    // Shrinking lets the rows past the end go; growing binds new ones; both keep the rows in view.
    f.list.ScrollToRow(90);
    f.d.Frame();
    f.unbound.clear();
    f.list.SetCount(50);
    f.d.Frame();
    EXPECT_EQ(f.list.LiveRange().second, 50u);
    EXPECT_FALSE(f.unbound.empty());
    EXPECT_TRUE(std::all_of(f.unbound.begin(), f.unbound.end(), [](size_t i) { return i >= 50; }));
    EXPECT_TRUE(f.list.IsAtEnd());
    f.ExpectLiveRowsTrue();
    f.list.SetCount(0);
    f.d.Frame();
    EXPECT_EQ(f.list.LiveCount(), 0u);
    EXPECT_FLOAT_EQ(f.list.ContentLength(), 16.0f);

    f.list.SetCount(100);
    f.list.ScrollToRow(0);
    f.d.Frame();
    f.entries[1] = {"Renamed", true};
    f.list.RefreshRows();
    EXPECT_EQ(NameOf(*f.list.LiveRow(1)), "Renamed");
    f.ExpectLiveRowsTrue();

    // A screen that empties the content the old way takes the rows with it; the list makes new ones.
    f.list.content->DestroyChildren();
    f.d.Frame();
    f.d.Frame();
    EXPECT_GT(f.list.LiveCount(), 0u);
    f.ExpectLiveRowsTrue();
}

TEST(RecyclingListTest, ATouchOnAGlidingListStopsItAndTapsNoRow) {
    ListFixture f(1000);
    // Each row element reports the entry it shows when tapped.
    std::map<const Element*, size_t> shows;
    std::vector<size_t> tapped;
    auto bind = f.list.bindRow;
    f.list.bindRow = [&](Element& row, size_t i) {
        bind(row, i);
        shows[&row] = i;
        if (!row.GetComponent<ClickEvents>()) {
            row.AddComponent<ClickEvents>().onPointerClick.AddListener([&, r = &row] { tapped.push_back(shows[r]); });
        }
    };
    f.list.SetCount(0);
    f.list.SetCount(1000);
    f.d.Frame();

    f.d.Drag({300, 300}, {300, 900}, 4);  // a flick: the rows glide on
    ASSERT_TRUE(f.list.IsGliding());
    f.d.Tap({300, 600});
    EXPECT_TRUE(tapped.empty());
    EXPECT_FALSE(f.list.IsGliding());
    const float stopped = f.list.content->Rect().anchoredPosition.y;
    for (int i = 0; i < 30; ++i) f.d.Frame();
    EXPECT_EQ(f.list.content->Rect().anchoredPosition.y, stopped);

    // At rest a tap is a tap, on the entry under the finger.
    f.d.Tap({300, 600});
    ASSERT_EQ(tapped.size(), 1u);
    const Element* row = f.list.LiveRow(tapped[0]);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->WorldRect().Contains({300, 600}));
}

// The same rows in a plain ScrollRect whose content a VerticalLayoutGroup stacks.
struct PlainList {
    test::SceneDriver d;
    Element& view = Place(d.scene.Root(), "List", {0, 200, 600, 800});
    ScrollRect& scroll = view.AddComponent<ScrollRect>();
    Element& content = view.AddChild("Content");

    PlainList(const std::vector<float>& lengths, float spacing, Padding padding) {
        view.AddComponent<Image>();
        content.Rect().anchorMin = {0, 1};
        content.Rect().anchorMax = {1, 1};
        content.Rect().pivot = {0.5f, 1};
        content.Rect().sizeDelta = {};
        auto& column = content.AddComponent<VerticalLayoutGroup>();
        column.spacing = spacing;
        column.padding = padding;
        for (float length : lengths) {
            Element& row = content.AddChild("Row");
            row.Rect().sizeDelta = {0, length};
            row.AddComponent<Image>();
        }
        scroll.content = &content;
        d.Frame();
    }
};

TEST(RecyclingListTest, ScrollsExactlyLikeAScrollRectOverTheSameRows) {
    struct Case {
        const char* name;
        size_t count;
        bool perRow;
    };
    const Case cases[] = {{"fixed length", 400, false}, {"length per row", 400, true}, {"shorter than the view", 9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> lengths(c.count);
        for (size_t i = 0; i < c.count; ++i) lengths[i] = c.perRow ? 40.0f + static_cast<float>(i % 7) * 13.0f : 50.0f;
        const Padding padding{10, 10, 8, 8};
        PlainList plain(lengths, 4.0f, padding);
        ListFixture f(0);
        f.entries = MakeEntries(c.count);
        if (c.perRow) f.list.rowLengthOf = [&lengths](size_t i) { return lengths[i]; };
        f.list.SetCount(c.count);
        f.d.Frame();
        ASSERT_FLOAT_EQ(f.list.content->WorldRect().height, plain.content.WorldRect().height);

        // Flicks, pulls past both ends, slow drags and the wheel, each frame compared.
        struct Gesture {
            Vector2 from, to;
            int steps;
        };
        const Gesture gestures[] = {{{300, 300}, {300, 900}, 4},  {{300, 300}, {300, 950}, 3}, {{300, 300}, {300, 990}, 2},
                                    {{300, 300}, {300, 990}, 2},  {{300, 300}, {300, 990}, 2}, {{300, 300}, {300, 990}, 2},
                                    {{300, 900}, {300, 250}, 30}, {{300, 900}, {300, 210}, 2}, {{300, 500}, {300, 600}, 20}};
        auto compare = [&](int frame) {
            ASSERT_NEAR(f.list.VerticalNormalizedPosition(), plain.scroll.VerticalNormalizedPosition(), 1e-4f) << frame;
            ASSERT_EQ(f.list.IsAtEnd(), plain.scroll.VerticalNormalizedPosition() <= 0.0f) << frame;
            ASSERT_EQ(f.list.IsDragging(), plain.scroll.IsDragging()) << frame;
        };
        int frame = 0;
        for (const Gesture& g : gestures) {
            f.d.Drag(g.from, g.to, g.steps);
            plain.d.Drag(g.from, g.to, g.steps);
            compare(frame++);
            for (int i = 0; i < 90; ++i) {
                f.d.Frame();
                plain.d.Frame();
                compare(frame++);
            }
        }
        for (float dy : {-3.0f, -50.0f, 20.0f}) {
            f.d.Frame({input::Wheel{{300, 600}, {0, dy}}});
            plain.d.Frame({input::Wheel{{300, 600}, {0, dy}}});
            compare(frame++);
        }
        // And the live rows stand exactly where the layout group put the same rows.
        f.list.ForEachLiveRow([&](const Element& row, size_t i) {
            EXPECT_EQ(row.WorldRect(), plain.content.Child(i).WorldRect()) << i;
        });
        f.ExpectLiveRowsTrue();
    }
}

TEST(RecyclingListTest, AHorizontalListRunsLeftToRight) {
    test::SceneDriver d;
    Element& view = Place(d.scene.Root(), "Strip", {0, 400, 600, 200});
    auto& list = view.AddComponent<RecyclingListView>();
    list.horizontal = true;
    list.vertical = false;
    list.rowLength = 120;
    list.spacing = 10;
    list.margin = 0;
    int made = 0;
    list.makeRow = [&made] { return MakeRow(made); };
    list.bindRow = [](Element& row, size_t i) { row.Find("Name")->GetComponent<Text>()->text = std::to_string(i); };
    list.SetCount(1000);
    d.Frame();
    EXPECT_EQ(list.LiveRange(), (std::pair<size_t, size_t>{0, 5}));  // 600 / 130 rounded up
    EXPECT_FALSE(list.IsAtEnd());
    d.Drag({500, 500}, {100, 500}, 10);
    for (int i = 0; i < 200; ++i) d.Frame();
    list.SetHorizontalNormalizedPosition(1.0f);
    d.Frame();
    EXPECT_TRUE(list.IsAtEnd());
    EXPECT_EQ(list.LiveRange().second, 1000u);
    EXPECT_LE(list.LiveCount(), 6u);
    list.ForEachLiveRow([&](const Element& row, size_t i) {
        EXPECT_EQ(NameOf(row), std::to_string(i));
        EXPECT_NEAR(row.WorldRect().Left() - list.content->WorldRect().Left(), 130.0f * static_cast<float>(i), 0.5f);
        EXPECT_FLOAT_EQ(row.WorldRect().height, 200.0f);
    });
    EXPECT_LE(made, 12);
}

// The batches of the list screens: marks are read and cleared for revealed entries only.
class RevealTest : public ::testing::Test {
protected:
    Engine engine{std::make_shared<VirtualClock>()};
    struct Owner : RoutineOwner {} owner;

    // The routine's frames and the scene's frames, in step.
    void Frames(ListFixture& f, int n) {
        for (int i = 0; i < n; ++i) {
            engine.Step(1.0 / 60.0);
            f.d.Frame();
        }
    }
};

TEST_F(RevealTest, BatchesRevealEntriesAsTheListReachesItsEndAndClearOnlyTheirMarks) {
    struct Case {
        const char* name;
        size_t total;
        std::vector<size_t> counts;  // the list's count after the start and after each scroll to the end
    };
    const Case cases[] = {{"30 new then 10 stored", 40, {22, 40, 40}}, {"exactly one batch", 22, {22, 22}},
                          {"empty", 0, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f(0);
        f.entries = MakeEntries(c.total);
        std::vector<bool> marks(c.total, true);  // the account records' flags
        std::vector<std::pair<size_t, size_t>> batches;
        auto reveal = [&](size_t begin, size_t end) {
            batches.emplace_back(begin, end);
            for (size_t i = begin; i < end; ++i) {
                f.entries[i].isNew = marks[i];  // the row shows the mark as it was
                marks[i] = false;
            }
        };
        owner.StartRoutine(RevealInBatches(f.list, c.total, 22, reveal));
        for (size_t step = 0; step < c.counts.size(); ++step) {
            Frames(f, 3);
            EXPECT_EQ(f.list.Count(), c.counts[step]) << step;
            for (size_t i = 0; i < c.total; ++i) EXPECT_EQ(marks[i], i >= f.list.Count()) << i;
            f.ExpectLiveRowsTrue();
            f.list.SetVerticalNormalizedPosition(0.0f);
        }
        EXPECT_EQ(batches.size(), (c.total + 21) / 22);
        // Revealed rows keep the mark they were revealed with, however often they are reused.
        f.list.ScrollToRow(0);
        f.d.Frame();
        if (c.total > 0) {
            EXPECT_TRUE(MarkedOf(*f.list.LiveRow(0)));
        }
        owner.StopAllRoutines();
    }
}

}  // namespace
}  // namespace host
