#include "ui/items/UserItemGridController.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../session/SessionTestSupport.h"
#include "host/async/Awaiters.h"
#include "host/async/Start.h"
#include "host/engine/Engine.h"
#include "host/platform/Picture.h"
#include "host/platform/PictureLoader.h"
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

// Pictures that take a second of frame time; addresses ending in "/broken" fail, "/held" wait for the test.
struct SlowPictures {
    bool releaseHeld = false;
    int downloads = 0;

    host::Task<std::vector<uint8_t>> Fetch(std::string url) {
        ++downloads;
        co_await host::WaitForSeconds(1.0);
        while (url.ends_with("/held") && !releaseHeld) co_await host::NextFrame();
        if (url.ends_with("/broken")) throw std::runtime_error("connection reset");
        co_return host::EncodePng(host::Picture::Filled(2, 2, 0xFF0000FF)).value();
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
        context.pictures = &loader;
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
    // Decoding runs on the pool: frames until it is done, in real time but bounded.
    bool Until(const std::function<bool()>& done) { return engine.StepUntil(done, 0.25, 4000); }
    bool Tappable() const { return row->button->ActiveSelf(); }

    host::Engine engine{std::make_shared<host::VirtualClock>()};
    host::Element rowElement{"Row"};
    std::shared_ptr<host::Sprite> templatePicture = std::make_shared<host::Sprite>();
    FullNames names{ProfileAfterASecond};
    FollowerList followers;
    FollowerList followings;
    SlowPictures pictures;
    host::PictureLoader loader{[this](std::string url) { return pictures.Fetch(std::move(url)); }};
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

    ASSERT_TRUE(Until([&] { return Tappable(); }));
    EXPECT_NE(row->profileImage->sprite, templatePicture);
    row->ClickUser();
    EXPECT_EQ(opened, std::vector<std::string>{"ana"});
}

TEST_F(UserRowTest, AReusedRowShowsOnlyItsNewEntryAndALatePictureStaysOut) {
    UserItemData first = Entry(1, "ana", true, "Ana Lopez");
    first.count = "12";
    UserItemData second = Entry(2, "bo", false, "Bo");
    second.follower->ProfilePicUrl = "http://pictures/held";
    row->Bind(first, entriesAlive);
    ASSERT_TRUE(Until([&] { return Tappable(); }));
    ASSERT_EQ(row->countText->GetText(), "12");

    row->Bind(second, entriesAlive);
    EXPECT_FALSE(row->isNewImage->ActiveSelf());
    EXPECT_EQ(row->countText->GetText(), "");
    EXPECT_EQ(row->userNameText->GetText(), "bo");
    EXPECT_EQ(row->profileImage->sprite, templatePicture);
    EXPECT_FALSE(Tappable());

    // The first entry comes back into view before bo's picture: complete already, its picture from the cache.
    row->Bind(first, entriesAlive);
    EXPECT_TRUE(Tappable());
    EXPECT_NE(row->profileImage->sprite, templatePicture);
    const auto anasPicture = row->profileImage->sprite;
    pictures.releaseHeld = true;
    Frames(3.0);
    EXPECT_EQ(row->profileImage->sprite, anasPicture) << "bo's picture never lands in ana's row";
    EXPECT_EQ(row->countText->GetText(), "12");
    EXPECT_EQ(pictures.downloads, 2);
}

TEST_F(UserRowTest, ARowWhosePictureFailedKeepsItsTap) {
    UserItemData data = Entry(5, "eve", false, "Eve");
    data.follower->ProfilePicUrl = "http://pictures/broken";
    row->Bind(data, entriesAlive);
    ASSERT_TRUE(Until([&] { return Tappable(); }));
    EXPECT_EQ(row->profileImage->sprite, templatePicture);
}

TEST_F(UserRowTest, TheFullNameFallbackFetchesOnceAndAFailedFetchLeavesTheRowUntappable) {
    UserItemData nameless = Entry(3, "cy", false, "");
    UserItemData sameAccount = Entry(3, "cy", false, "");
    row->Bind(nameless, entriesAlive);
    EXPECT_EQ(row->fullNameText->GetText(), "");
    Frames(1.5);
    EXPECT_EQ(row->fullNameText->GetText(), "Fetched cy");
    ASSERT_TRUE(Until([&] { return Tappable(); }));

    row->Bind(sameAccount, entriesAlive);
    EXPECT_EQ(row->fullNameText->GetText(), "Fetched cy") << "known without a second fetch";
    EXPECT_EQ(names.FetchCount(), 1);

    UserItemData flaky = Entry(4, "fails.dee", false, "");
    row->Bind(flaky, entriesAlive);
    const int downloadsBefore = pictures.downloads;
    Frames(3.0);
    EXPECT_EQ(flaky.stage, UserItemData::Stage::Failed);
    EXPECT_FALSE(Tappable());
    EXPECT_EQ(pictures.downloads, downloadsBefore) << "the set-up ended before the picture";
    row->Bind(flaky, entriesAlive);
    Frames(1.5);
    EXPECT_EQ(names.FetchCount(), 2) << "a failed row is not set up again";
    EXPECT_FALSE(Tappable());
}

}  // namespace
}  // namespace orbilan
