/*
 * Drives the running app through its account screens by taps, single steps and the back action,
 * and prints what each screen held. A visit starts on the dashboard and has to end there, because
 * the next one looks up its entry in the current body, while an opened screen lies above it as the
 * next body. A tap only starts a change, so it is followed by a wait for the expected screen name
 * before that screen is read. A failed list visit makes the result false but does not stop the
 * visits after it.
 */
#include "main/AccountListsDemo.h"

#include <cstdio>
#include <string>

#include "host/scene/Element.h"
#include "host/scene/InputField.h"
#include "host/scene/RecyclingListView.h"
#include "host/scene/Text.h"
#include "main/OrbilanApp.h"
#include "session/InstagramController.h"
#include "ui/dashboard/AnalysisController.h"
#include "ui/dashboard/ListItemButton.h"
#include "ui/lists/AccountListController.h"
#include "ui/rate/RateAppController.h"
#include "ui/search/SearchController.h"
#include "ui/shell/CanvasController.h"

namespace orbilan {
namespace {

using A = AnalysisController;

struct Entry {
    const char* screen;
    bool engagement;  // the entry is on the engagement tab (1), else on the analysis tab (0)
    // Looked up among the items of one tab only, so the number means something just together with
    // `engagement`.
    int index;
};

// The dashboard entries of the seven lists, in the order the demo visits them.
constexpr Entry ENTRIES[] = {
    {"NewFollowersUI", true, A::NEW_FOLLOWERS},          {"LostFollowersUI", false, A::LOST_FOLLOWERS},
    {"BlockedYouUI", false, A::BLOCKED_YOU},             {"NotFollowingBackUI", false, A::NOT_FOLLOWING_BACK},
    {"NotFollowingYouBackUI", false, A::NOT_FOLLOWING_YOU_BACK}, {"ProfileViewersUI", false, A::PROFILE_VIEWERS},
    {"SecretAdmirersUI", true, A::SECRET_ADMIRERS},
};

// Holds references only, so the app and the tools must outlive it; the functions below make one
// for the length of a single call.
class AccountListsDemo {
public:
    AccountListsDemo(OrbilanApp& app, const DemoTools& tools) : app_(app), tools_(tools) {}

    bool Run() {
        bool ok = true;
        // Visit stands to the left of && so that it runs even when ok is already false. The other
        // way round, the first failure would skip the remaining lists.
        for (const Entry& entry : ENTRIES) ok = Visit(entry, "") && ok;
        return Search() && ok;
    }

    bool RunChanged(const std::string& suffix) {
        bool ok = true;
        for (const Entry& entry : ENTRIES) {
            // The tab is tested first because the index alone does not name an entry: the same
            // number may stand for another item on the engagement tab.
            if (!entry.engagement && (entry.index == A::LOST_FOLLOWERS || entry.index == A::BLOCKED_YOU))
                ok = Visit(entry, suffix) && ok;
        }
        return ok;
    }

private:
    CanvasController& Canvas() { return app_.Canvas(); }
    // Null when there is no body or the body is not the dashboard; callers treat both the same.
    AnalysisController* Dashboard() {
        host::Element* body = Canvas().GetCurrentBodyUI();
        return body ? body->GetComponent<AnalysisController>() : nullptr;
    }

    // Taps the screen's entry on the dashboard, on its tab.
    bool OpenFromDashboard(const Entry& entry) {
        AnalysisController* dashboard = Dashboard();
        if (!dashboard) return false;
        dashboard->ClickTab(entry.engagement ? 1 : 0);
        // Gives the tab twenty steps to come up before its item is looked up and tapped.
        for (int i = 0; i < 20; ++i) app_.Step();
        ListItemButton* item =
            entry.engagement ? dashboard->GetEngagementItem(entry.index) : dashboard->GetAnalysisItem(entry.index);
        if (!item) {
            std::fprintf(stderr, "demo: the dashboard has no entry for %s\n", Caption(entry).c_str());
            return false;
        }
        app_.Tap(item->GetElement());
        // The visit counts as opened only when the top screen has the name the entry promises; any
        // other screen leaves the wait unmet.
        return tools_.wait("the list screen", [&] { return TopName() == entry.screen; });
    }

    // The entry's caption as the dashboard shows it.
    std::string Caption(const Entry& entry) {
        AnalysisController* dashboard = Dashboard();
        ListItemButton* item = !dashboard         ? nullptr
                               : entry.engagement ? dashboard->GetEngagementItem(entry.index)
                                                  : dashboard->GetAnalysisItem(entry.index);
        host::Element* caption = item ? item->GetElement().Find("Caption") : nullptr;
        auto* text = caption ? caption->GetComponent<host::Text>() : nullptr;
        return text && !text->GetText().empty() ? text->GetText() : std::string("a list");
    }

    // Empty when no screen lies above the dashboard. No entry has an empty screen name, so the
    // waits simply go on.
    std::string TopName() {
        host::Element* top = Canvas().GetCurrentNextBodyUI();
        return top ? top->Name() : std::string();
    }

    bool Visit(const Entry& entry, const std::string& suffix) {
        // Nothing to go back from is assumed here: a failed opening returns without the back
        // action.
        if (!OpenFromDashboard(entry)) return false;
        // Read once its tab has been shown: a hidden tab's captions are filled in only then.
        const std::string caption = Caption(entry);
        auto* screen = Canvas().GetCurrentNextBodyUI()->GetComponent<AccountListController>();
        for (int i = 0; i < 30; ++i) app_.Step();
        // Without a controller, a scroll view or a full list there is nothing to scroll. The
        // screen is then reported as "none" but is still shot and left like the others.
        if (screen && screen->ScrollRect() && screen->IsFullList()) {
            // Normalized position 0 is the bottom of the list. The ten steps after it let the view
            // react, so Count() is read after the scroll and can be compared with the total in the
            // snapshot.
            screen->ScrollRect()->SetVerticalNormalizedPosition(0.0f);
            for (int i = 0; i < 10; ++i) app_.Step();
            std::printf("demo: %s: %zu accounts, %zu shown after one scroll to the bottom\n", caption.c_str(),
                        screen->Snapshot().batches.Size(), screen->ScrollRect()->Count());
        } else {
            std::printf("demo: %s: none\n", caption.c_str());
        }
        tools_.shot(entry.screen + suffix);
        return tools_.back();
    }

    bool Search() {
        AnalysisController* dashboard = Dashboard();
        host::Element* magnifier = dashboard ? dashboard->GetElement().Find("TitleBar/Search") : nullptr;
        if (!magnifier) return false;
        app_.Tap(*magnifier);
        if (!tools_.wait("the search screen", [&] { return TopName() == "SearchUI"; })) return false;
        auto* screen = Canvas().GetCurrentNextBodyUI()->GetComponent<SearchController>();
        auto* field = Canvas().GetCurrentNextBodyUI()->Find("Content/Search")->GetComponent<host::InputField>();
        const FollowerList& followers = app_.Session().followers;
        // With no followers the search is for "a". Otherwise it is the start of the first
        // follower's name, at most five characters: "marianne" gives "maria", typed as "m", "ma",
        // "mar", "mari", "maria".
        const std::string name = followers.empty() ? "a" : followers.front()->Username.value_or("a").substr(0, 5);
        // Typed one letter a frame, as fast typing does: every search but the last is cancelled.
        for (size_t i = 1; i <= name.size(); ++i) {
            field->SetText(name.substr(0, i));
            app_.Step();
        }
        // The outcome is kept rather than returned at once, so that a search that never ends is
        // still shot and its screen still gets the back action.
        const bool found = tools_.wait("the search", [&] { return !screen->SearchInFlight(); });
        for (int i = 0; i < 60; ++i) app_.Step();
        std::printf("demo: a search for \"%s\" finds %zu accounts\n", name.c_str(), screen->Results().size());
        tools_.shot("SearchUI");
        app_.Back();
        return found && tools_.wait("the search screen to close", [&] { return Canvas().NextBodiesCount() == 0; });
    }

    OrbilanApp& app_;
    const DemoTools& tools_;
};

}  // namespace

bool RunAccountListsDemo(OrbilanApp& app, const DemoTools& tools) { return AccountListsDemo(app, tools).Run(); }

bool RunChangedListsDemo(OrbilanApp& app, const DemoTools& tools, const std::string& suffix) {
    return AccountListsDemo(app, tools).RunChanged(suffix);
}

void CloseRatePrompt(OrbilanApp& app, const DemoTools& tools) {
    host::Element* popUp = app.Canvas().GetCurrentPopUp();
    // Any other pop-up is left open and untouched.
    if (!popUp || popUp->Name() != RateAppController::POPUP_NAME) return;
    std::printf("demo: the rate prompt opened; closed with the back key\n");
    // Shot before the back key, since afterwards the prompt is on its way out; the three steps
    // below let it close.
    tools.shot(RateAppController::POPUP_NAME);
    app.Back();
    for (int i = 0; i < 3; ++i) app.Step();
}

}  // namespace orbilan
