/*
 * Waits for the session's post download to end, ranks the posts once and fills two tabs from the
 * result. The ranking waits in mediasMost and mediasLeast; Show moves a list into shown_, which
 * the grid rows read, the first time its tab needs it. Tabs can be switched during the wait: tabId
 * records the choice and StartRoutineSteps fills that tab afterwards.
 */
#include "ui/profile/PostsLikedMostLeastController.h"

#include "host/async/Awaiters.h"
#include "host/scene/Animator.h"
#include "host/scene/Element.h"
#include "host/scene/RecyclingListView.h"
#include "host/templates/TemplateLoader.h"
#include "session/InstagramController.h"
#include "ui/profile/ImagePostController.h"
#include "ui/profile/PostRanking.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/ScreenServices.h"

namespace orbilan {
namespace {

constexpr const char* LOADING_POPUP = "LoadingScreenUI";

}  // namespace

void PostsLikedMostLeastController::Register(host::ControllerRegistry& registry) {
    RegisterNextBody<PostsLikedMostLeastController>(registry, "PostsLikedMostLeastController")
        .Field("barAnimator", &PostsLikedMostLeastController::barAnimator)
        .Field("grids", &PostsLikedMostLeastController::grids)
        .Field("body", &PostsLikedMostLeastController::body)
        .Method("ClickTab", &PostsLikedMostLeastController::ClickTab);
}

void PostsLikedMostLeastController::Start() {
    // The rows are bound before any count is set, and the second bound keeps `tab` inside the two
    // lists of shown_ even if the template has more grids.
    for (size_t tab = 0; tab < grids.size() && tab < shown_.size(); ++tab) {
        grids[tab]->bindRow = [this, tab](host::Element& row, size_t index) {
            auto* item = row.GetComponent<UserItemGridPostController>();
            if (item && index < shown_[tab].size()) item->SetData(shown_[tab][index]);
        };
    }
    StartRoutine(StartRoutineSteps());
}

host::Routine PostsLikedMostLeastController::StartRoutineSteps() {
    InstagramController& session = IScreenServices::Of(*this).Session();
    tabId = 0;
    ShowTabPage(0);
    // Both branches let one frame pass before the ranking; only the waiting one opens the loading
    // pop-up.
    if (session.mediasState == MediasState::END) {
        host::NextFrame frame;
        co_await frame;
    } else {
        CanvasController::Of(*this).OpenPopUp(LOADING_POPUP);
        // The session's state is polled once a second, so the ranking can start up to about a
        // second after the download ends.
        while (session.mediasState != MediasState::END) {
            host::WaitForSeconds second(1.0);
            co_await second;
        }
        CloseLoadingPopUp();
        host::NextFrame frame;
        co_await frame;
    }
    // What the last complete download brought is ranked below, with the error over it.
    if (session.mediasFailed) session.ShowCannotDownloadPictures();
    mediasMost.clear();
    mediasLeast.clear();
    if (session.medias.empty()) {
        // An account without posts gets the empty-list template, and ranked_ stays false.
        if (body) IScreenServices::Of(*this).Templates().Instantiate("UIPrefabs/ItemsGrid/EmptyList", *body, "EmptyList");
        co_return;
    }
    PostRanking ranking = PostRanking::Rank(session.medias, COUNT_MAX);
    mediasMost = std::move(ranking.mediasMost);
    mediasLeast = std::move(ranking.mediasLeast);
    ranked_ = true;
    ShowMost();
    // A tab chosen while the posts were still on their way fills now.
    if (tabId != 0) ShowLeast();
}

void PostsLikedMostLeastController::ClickTab(int id) {
    // Choosing the current tab again does nothing.
    if (id == tabId) return;
    if (barAnimator) barAnimator->SetInteger(TAB_PARAMETER, id);
    ShowTabPage(id);
    tabId = id;
    if (id != 0) {
        // Before the ranking both lists are empty, so this call has no effect yet and the grid
        // stays as it is.
        ShowLeast();
    } else {
        ShowMost();
    }
}

void PostsLikedMostLeastController::ShowMost() { Show(0, mediasMost); }

void PostsLikedMostLeastController::ShowLeast() { Show(1, mediasLeast); }

void PostsLikedMostLeastController::Show(int tab, std::vector<Media>& pending) {
    // Empty before the ranking and again after the first showing, so returning to a tab keeps its
    // rows instead of clearing them.
    if (pending.empty()) return;
    shown_[tab] = std::move(pending);
    // A moved-from vector has no guaranteed content; clearing it makes the emptiness test above
    // reliable.
    pending.clear();
    // shown_ must be filled before the count is set, because bindRow reads the posts from it.
    if (static_cast<size_t>(tab) < grids.size()) grids[tab]->SetCount(shown_[tab].size());
}

void PostsLikedMostLeastController::ShowTabPage(int id) {
    for (size_t tab = 0; tab < grids.size(); ++tab) {
        // Each grid's parent element is the page that is switched, so the grid goes on and off
        // with it.
        if (host::Element* page = grids[tab]->GetElement().Parent()) page->SetActive(static_cast<int>(tab) == id);
    }
}

void PostsLikedMostLeastController::CloseLoadingPopUp() {
    CanvasController& canvas = CanvasController::Of(*this);
    host::Element* popUp = canvas.GetCurrentPopUp();
    // The name is compared so that another pop-up, now current in its place, is left open.
    if (popUp && popUp->Name() == LOADING_POPUP) canvas.ClosePopUp();
}

}  // namespace orbilan
