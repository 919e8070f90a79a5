#include "ui/items/UserItemGridController.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../session/SessionTestSupport.h"
#include "host/async/Awaiters.h"
#include "host/async/Start.h"
#include "host/engine/Engine.h"
#include "host/platform/Texture2D.h"
#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/Text.h"

namespace orbilan {
namespace {

using testing_support::Account;

host::Task<std::optional<User>> ProfileAfterASecond(std::string userName) {
    co_await host::WaitForSeconds(1.0);
    if (userName.starts_with("fails.")) throw std::runtime_error("connection reset");
    User user;
    user.FullName = "Fetched " + userName;
    co_return user;
}

// Pictures arrive after the frames the test lets pass; each request is kept so a late one can be delivered.
struct PendingPictures {
    struct Request {
        std::string url;
        UserRowContext::ShowPicture show;
        std::weak_ptr<const void> alive;
    };
    std::vector<Request> requests;

    void DeliverAll() {
        auto sprite = std::make_shared<host::Sprite>();
        for (auto& r : std::exchange(requests, {})) {
            if (!r.alive.expired()) r.show(sprite);
        }
    }
};

class UserRowTest : public ::testing::Test {
protected:
    UserRowTest() {
        // Fields first, as a template binds them, then the first bind wakes the row.
        host::Element& element = rowElement;
        row = &element.AddComponent<UserItemGridController>();
        row->button = &element.AddChild("Button");
        row->userNameText = &element.AddChild("UserName").AddComponent<host::Text>();
        row->fullNameText = &element.AddChild("FullName").AddComponent<host::Text>();
        row->countText = &element.AddChild("Count").AddComponent<host::Text>();
        row->profileImage = &element.AddChild("Picture").AddComponent<host::Image>();
        row->profileImage->sprite = templatePicture;
        row->isNewImage = &element.AddChild("IsNew");
        row->isNewImage->SetActive(false);

        context.fullNames = &names;
        context.followers = &followers;
        context.followings = &followings;
        context.loadPicture = [this](const std::string& url, UserRowContext::ShowPicture show,
                                     std::weak_ptr<const void> alive) {
            pictures.requests.push_back({url, std::move(show), std::move(alive)});
        };
        context.openUser = [this](const std::string& userName) { opened.push_back(userName); };
        row->context = &context;
    }

    UserItemData Entry(int64_t id, const std::string& userName, bool isNew, std::string fullName) {
        UserItemData data;
        data.follower = Account(id);
        data.follower->Username = userName;
        data.follower->FullName = std::move(fullName);
        data.follower->ProfilePicUrl = "http://pictures/" + userName;
        data.isNew = isNew;
        return data;
    }

    void Frames(double seconds) {
        for (double t = 0; t < seconds; t += 0.25) engine.Step(0.25);
    }
    bool Tappable() const { return row->button->ActiveSelf(); }

    host::Engine engine{std::make_shared<host::VirtualClock>()};
    host::Element rowElement{"Row"};
    std::shared_ptr<host::Sprite> templatePicture = std::make_shared<host::Sprite>();
    FullNames names{ProfileAfterASecond};
    FollowerList followers;
    FollowerList followings;
    PendingPictures pictures;
    std::vector<std::string> opened;
    UserRowContext context;
    UserItemGridController* row = nullptr;
    std::shared_ptr<const int> entriesAlive = std::make_shared<const int>(0);
};

TEST_F(UserRowTest, ATapDoesNothingUntilThePictureHasLoadedThenOpensTheUsersProfile) {
    UserItemData data = Entry(1, "ana", true, "Ana Lopez");
    row->Bind(data, entriesAlive);
    EXPECT_FALSE(Tappable());
    EXPECT_TRUE(row->isNewImage->ActiveSelf());
    EXPECT_EQ(row->fullNameText->GetText(), "Ana Lopez");
    row->ClickUser();
    EXPECT_TRUE(opened.empty());

    ASSERT_EQ(pictures.requests.size(), 1u);
    pictures.DeliverAll();
    EXPECT_TRUE(Tappable());
    EXPECT_NE(row->profileImage->sprite, templatePicture);
    row->ClickUser();
    EXPECT_EQ(opened, std::vector<std::string>{"ana"});
}

TEST_F(UserRowTest, AReusedRowShowsOnlyItsNewEntryAndALatePictureStaysOut) {
    UserItemData first = Entry(1, "ana", true, "Ana Lopez");
    first.count = "12";
    UserItemData second = Entry(2, "bo", false, "Bo");
    row->Bind(first, entriesAlive);
    pictures.DeliverAll();
    ASSERT_EQ(row->countText->GetText(), "12");

    row->Bind(second, entriesAlive);
    EXPECT_FALSE(row->isNewImage->ActiveSelf());
    EXPECT_EQ(row->countText->GetText(), "");
    EXPECT_EQ(row->userNameText->GetText(), "bo");
    EXPECT_EQ(row->profileImage->sprite, templatePicture);
    EXPECT_FALSE(Tappable());

    // The first entry comes back into view: complete already, tappable at once.
    PendingPictures::Request late = pictures.requests.back();
    row->Bind(first, entriesAlive);
    late.show(std::make_shared<host::Sprite>());
    EXPECT_EQ(row->profileImage->sprite, templatePicture) << "bo's picture never lands in ana's row";
    EXPECT_TRUE(Tappable());
    EXPECT_EQ(row->countText->GetText(), "12");
}

TEST_F(UserRowTest, TheFullNameFallbackFetchesOnceAndAFailedFetchLeavesTheRowUntappable) {
    UserItemData nameless = Entry(3, "cy", false, "");
    UserItemData sameAccount = Entry(3, "cy", false, "");
    row->Bind(nameless, entriesAlive);
    EXPECT_EQ(row->fullNameText->GetText(), "");
    Frames(1.5);
    EXPECT_EQ(row->fullNameText->GetText(), "Fetched cy");
    pictures.DeliverAll();
    EXPECT_TRUE(Tappable());

    row->Bind(sameAccount, entriesAlive);
    EXPECT_EQ(row->fullNameText->GetText(), "Fetched cy") << "known without a second fetch";
    EXPECT_EQ(names.FetchCount(), 1);

    UserItemData flaky = Entry(4, "fails.dee", false, "");
    row->Bind(flaky, entriesAlive);
    Frames(1.5);
    pictures.DeliverAll();
    EXPECT_EQ(flaky.stage, UserItemData::Stage::Failed);
    EXPECT_FALSE(Tappable());
    EXPECT_TRUE(pictures.requests.empty()) << "the set-up ended before the picture";
    row->Bind(flaky, entriesAlive);
    Frames(1.5);
    EXPECT_EQ(names.FetchCount(), 2) << "a failed row is not set up again";
    EXPECT_FALSE(Tappable());
}

}  // namespace
}  // namespace orbilan
