#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/async/Start.h"
#include "host/scene/Element.h"
#include "host/scene/RecyclingListView.h"
#include "host/scene/Text.h"
#include "ui/dashboard/AnalysisController.h"
#include "ui/dashboard/ListItemButton.h"
#include "ui/items/UserItemGridController.h"
#include "ui/lists/AccountListController.h"
#include "ui/shell/LoadingFixedController.h"
#include "ui/support/AppHarness.h"

namespace orbilan::test {

inline FollowerPtr Person(int64_t id, std::string fullName = {}) {
    auto account = std::make_shared<Follower>();
    account->Id = id;
    account->Username = "user" + std::to_string(id);
    account->FullName = fullName.empty() ? "Person " + std::to_string(id) : std::move(fullName);
    return account;
}

inline FollowerList People(int64_t first, int count) {
    FollowerList list;
    for (int64_t id = first; id < first + count; ++id) list.push_back(Person(id));
    return list;
}

inline FollowerDDList StoredPeople(int64_t first, int count, std::chrono::system_clock::time_point at) {
    FollowerDDList list;
    for (auto& account : People(first, count)) list.push_back(FollowerDD{std::move(account), at});
    return list;
}

// The app's screens with a session whose lists the tests fill (or that signs in to the simulator), the
// dashboard as the body, and the list screens opened on top of it.
class ListsHarness : public AppHarness {
public:
    static constexpr int64_t ME = 4242;

    explicit ListsHarness(const std::string& serviceOrigin = {}, int width = 600, int height = 1200,
                          const std::string& language = "en")
        : AppHarness(Options(serviceOrigin, width, height, language)) {}

    // A signed-in account without a service: the screens read the lists the test sets.
    void SignedInWithoutService() {
        User me;
        me.Id = ME;
        me.Username = "me";
        Session().myUser = me;
        Canvas().LoadBodyUI("AnalysisUI");
        Frame();
    }
    // Signs in to the simulator and waits for the run that sign-in starts.
    bool SignIn(const std::string& user, const std::string& password) {
        bool done = false;
        StartSignIn(user, password, done);
        if (!RunUntil([&] { return done; })) return false;
        return RunUntil([&] { return !Canvas().loadingFixed->IsShown() || !PopUpName().empty(); }) &&
               PopUpName().empty();
    }

    // Starts an analysis run, as a pull on the dashboard does; `done` turns true when it has ended.
    void StartRun(bool& done) {
        done = false;
        host::Start(
            [](InstagramController& s, bool* flag) -> host::Task<void> {
                co_await s.FollowersAnalysis();
                *flag = true;
            }(Session(), &done),
            nullptr);
    }

    // Frames until `done` holds: the simulator answers in real time, so this waits in real time (bounded).
    bool RunUntil(const std::function<bool()>& done, double seconds = 20.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frame(0.05);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    AnalysisController& Dashboard() {
        host::Element* body = Canvas().GetCurrentBodyUI();
        auto* dashboard = body ? body->GetComponent<AnalysisController>() : nullptr;
        if (!dashboard) throw std::runtime_error("the body is no dashboard");
        return *dashboard;
    }

    AccountListController& Open(const std::string& screen) {
        Canvas().PushNextBodyUI(screen);
        Settle();
        return Screen();
    }
    AccountListController& Screen() {
        host::Element* top = Canvas().GetCurrentNextBodyUI();
        auto* screen = top ? top->GetComponent<AccountListController>() : nullptr;
        if (!screen) throw std::runtime_error("the top screen is no account list");
        return *screen;
    }
    // The top screen's recycling list.
    host::RecyclingListView& List() {
        host::Element* top = Canvas().GetCurrentNextBodyUI();
        auto* list = top ? top->GetComponentInChildren<host::RecyclingListView>() : nullptr;
        if (!list) throw std::runtime_error("the top screen has no list");
        return *list;
    }
    // Scrolls to the bottom and lets the batch routine see it.
    void ScrollToBottom() {
        List().SetVerticalNormalizedPosition(0.0f);
        Frames(3);
    }
    // Leaves the screen with its back action and lets the closing slide end.
    void Leave() {
        Back();
        Settle();
    }

    // The live row showing entry `index` (scrolling it into view).
    UserItemGridController& Row(size_t index) {
        List().ScrollToRow(index);
        Frames(2);
        host::Element* row = List().LiveRow(index);
        if (!row) throw std::runtime_error("row " + std::to_string(index) + " is not live");
        return *row->GetComponent<UserItemGridController>();
    }

private:
    static HarnessOptions Options(const std::string& serviceOrigin, int width, int height, const std::string& language) {
        HarnessOptions options;
        options.language = language;
        options.withSession = true;
        options.serviceOrigin = serviceOrigin;
        options.start = false;
        options.poolThreads = 2;
        options.screenWidth = width;
        options.screenHeight = height;
        return options;
    }
};

}  // namespace orbilan::test
