#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/async/Cancellation.h"
#include "host/async/Routine.h"
#include "host/scene/Behaviour.h"
#include "session/records/StoryItemDD.h"

namespace host {
class ControllerRegistry;
class Element;
class RecyclingListView;
}  // namespace host

namespace orbilan {

class ListItemButton;

// "MyStoriesUI", footer tab 1: the strip of every stored story with its viewer count, four sort buttons, the
// four entries that open the viewer screens and the circle that explains them. Each opening runs the my-stories
// analysis once (RunMyStoriesAnalysis) under the loading pop-up; the histories are saved when the screen goes.
class MyStoriesController : public host::Behaviour {
public:
    enum Entry { HIDDEN_VIEWERS = 0, MOST_VIEWERS = 1, LEAST_VIEWERS = 2, VIEWERS_NOT_FOLLOWED = 3 };

    static void Register(host::ControllerRegistry& registry);

    // Set on the template: the strip (a horizontal recycling list; its content holds the tiles) and the entries.
    host::RecyclingListView* scrollRect = nullptr;
    host::Element* gridImageContentTransform = nullptr;
    std::vector<ListItemButton*> listStoriesItems;

    void Start() override;
    void OnDestroy() override;

    // Entries 0 and 3: the marked viewers with the dot, or all of them without it.
    void ShowData();
    // The strip, rebuilt from an empty one in the history's order, scrolled to its start.
    void LoadStoriesViewers();

    void ClickMostRecentButton();
    void ClickMostPopularButton();
    void ClickOldestButton();
    void ClickLastViewedButton();
    void ClickCircleImage();
    void ClickHiddenStoryButton();
    void ClickUsersMostStoryButton();
    void ClickUsersLeastStoryButton();
    void ClickViewersStoryButton();

    // What a viewer screen writes back when it closes: the entry's number (empty for 0), its dot hidden.
    void UpdateEntry(Entry entry, int32_t value);

    // The analysis of this opening has ended (tests and the demo wait for it).
    bool AnalysisDone() const { return analysisDone_; }
    // "Caption: count" of the two entries that count viewers, once counted.
    std::vector<std::string> DescribeEntries() const;
    // The stories the strip shows, in its order.
    const StoryItemDDList& Strip() const { return strip_; }

private:
    host::Routine ThrowInstagramQueries();
    template <typename Order>
    void SortStrip(Order order);

    // What the strip shows: taken from the history at each rebuild, so a history that changes meanwhile never
    // moves a tile under the user's finger.
    StoryItemDDList strip_;
    host::CancellationSource analysis_;
    bool analysisDone_ = false;
};

}  // namespace orbilan
