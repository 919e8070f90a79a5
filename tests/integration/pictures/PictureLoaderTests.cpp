#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/async/Start.h"
#include "host/engine/Engine.h"
#include "host/platform/PictureLoader.h"
#include "host/platform/Texture2D.h"
#include "host/scene/Image.h"
#include "host/scene/RecyclingListView.h"
#include "host/scene/Scene.h"
#include "service/DefaultHttpClient.h"
#include "sim/Simulator.h"

namespace host {
namespace {

constexpr const char* SCENARIO = R"({
  "seed": 3, "now": 1700000000, "pageSize": 50, "csrfToken": "t",
  "account": {"id": "17841400000001", "username": "me.test", "password": "pw", "fullName": "Me"},
  "followers": {"count": 5}
})";

// 150 x 150 pictures, 4 bytes a pixel.
constexpr size_t PICTURE_BYTES = 150 * 150 * 4;

// The loader fetching the simulator's pictures over real HTTP on 127.0.0.1, frames stepped by hand.
class PicturesOnSim : public ::testing::Test {
protected:
    Engine engine{std::make_shared<VirtualClock>()};
    sim::Simulator simulator{sim::Scenario::FromJson(SCENARIO)};
    std::shared_ptr<orbilan::DefaultHttpClient> http = std::make_shared<orbilan::DefaultHttpClient>();
    std::unique_ptr<PictureLoader> loader;

    void SetUp() override {
        simulator.Start();
        MakeLoader({});
    }
    void MakeLoader(PictureLoader::Options options) {
        loader = std::make_unique<PictureLoader>(
            [this](std::string url) {
                started.push_back(url.substr(url.find("/pics/")));
                return http->GetAsyncImage(std::move(url));
            },
            options);
    }
    std::vector<std::string> started;  // the paths of the downloads, in the order the loader started them
    std::string Url(int key) const { return simulator.Origin() + "/pics/p/" + std::to_string(key) + "_150.jpg"; }
    size_t Requests() const { return simulator.Requests(sim::Endpoint::Picture).size(); }
    // Frames until `done` holds; the network runs in real time, so this waits in real time too (bounded).
    bool RunUntil(const std::function<bool()>& done, double seconds = 20.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine.Step(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool Idle() const {
        const auto stats = loader->GetStats();
        return stats.inFlight == 0 && stats.queued == 0;
    }
};

TEST_F(PicturesOnSim, OneDownloadPerAddressWhileItIsWaitedForCachedOrShown) {
    std::vector<PictureResult> answers(3);
    PictureTicket a = loader->Load(Url(7), [&](const PictureResult& r) { answers[0] = r; });
    PictureTicket b = loader->Load(Url(7), [&](const PictureResult& r) { answers[1] = r; });
    ASSERT_TRUE(RunUntil([&] { return answers[0].sprite && answers[1].sprite; }));
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(answers[0].sprite, answers[1].sprite);  // one picture, so one texture for both rows
    EXPECT_EQ(answers[0].sprite->texture->Width(), 150);
    EXPECT_FALSE(a.Pending());

    // Cached: answered before Load returns, without a request.
    PictureTicket c = loader->Load(Url(7), [&](const PictureResult& r) { answers[2] = r; });
    EXPECT_EQ(answers[2].sprite, answers[0].sprite);
    EXPECT_EQ(Requests(), 1u);

    // Pushed out of the cache while a row still shows it: still not fetched again.
    std::shared_ptr<Sprite> shown = answers[0].sprite;
    answers = {};
    MakeLoader({.maxBytes = PICTURE_BYTES, .maxDownloads = 4});
    PictureResult first;
    PictureTicket d = loader->Load(Url(7), [&](const PictureResult& r) { first = r; });
    ASSERT_TRUE(RunUntil([&] { return first.sprite != nullptr; }));
    shown = first.sprite;
    first = {};
    PictureResult other;
    PictureTicket e = loader->Load(Url(8), [&](const PictureResult& r) { other = r; });
    ASSERT_TRUE(RunUntil([&] { return other.sprite != nullptr; }));
    EXPECT_EQ(loader->GetStats().cachedPictures, 1u);
    const size_t before = Requests();
    PictureResult again;
    PictureTicket f = loader->Load(Url(7), [&](const PictureResult& r) { again = r; });
    EXPECT_EQ(again.sprite, shown);
    EXPECT_EQ(Requests(), before);

    // Nobody shows it and it left the cache: fetched again.
    shown.reset();
    again = {};
    other = {};
    PictureTicket g = loader->Load(Url(9), [&](const PictureResult& r) { other = r; });
    ASSERT_TRUE(RunUntil([&] { return other.sprite != nullptr; }));
    other = {};
    PictureTicket h = loader->Load(Url(7), [&](const PictureResult& r) { again = r; });
    ASSERT_TRUE(RunUntil([&] { return again.sprite != nullptr; }));
    EXPECT_EQ(Requests(), before + 2);
}

TEST_F(PicturesOnSim, AFewDownloadsAtOnceTheNewestFirstAndCancelledOnesNever) {
    MakeLoader({.maxBytes = size_t{32} << 20, .maxDownloads = 2});
    simulator.AddFault({.endpoint = sim::Endpoint::Picture, .kind = sim::FaultKind::Hang, .times = 2});
    std::map<int, PictureResult> answers;
    std::map<int, PictureTicket> tickets;
    for (int key : {1, 2, 3, 4, 5}) {
        tickets[key] = loader->Load(Url(key), [&answers, key](const PictureResult& r) { answers[key] = r; });
    }
    ASSERT_TRUE(RunUntil([&] { return Requests() == 2; }));
    EXPECT_EQ(loader->GetStats().queued, 3u);
    tickets[4].Cancel();  // scrolled out of view before its turn
    simulator.ReleaseHangs();
    ASSERT_TRUE(RunUntil([&] { return Idle() && answers.size() == 4; }));

    // The two that hung failed and may be asked again; 5 then 3 followed, 4 never.
    EXPECT_TRUE(answers[1].error && answers[2].error);
    EXPECT_FALSE(answers[1].sprite);
    EXPECT_TRUE(answers[3].sprite && answers[5].sprite);
    EXPECT_FALSE(answers.contains(4));
    EXPECT_EQ(started, (std::vector<std::string>{"/pics/p/1_150.jpg", "/pics/p/2_150.jpg", "/pics/p/5_150.jpg",
                                                 "/pics/p/3_150.jpg"}));
    EXPECT_EQ(Requests(), 4u);
    EXPECT_EQ(loader->GetStats().failures, 2u);
}

TEST_F(PicturesOnSim, FailedDownloadsLeaveTheTemplatePicture) {
    struct Case {
        const char* name;
        std::string url;
        bool dropped;  // the connection closes without an answer
        bool error;
    };
    const Case cases[] = {
        {"no such picture (404 page)", simulator.Origin() + "/pics/q/nothing", false, false},
        {"connection dropped", Url(21), true, true},
        {"nothing listens", "http://127.0.0.1:1/pics/p/1_150.jpg", false, true},
    };
    Scene scene(600, 1067);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Twice: curl tries a request once more on a fresh connection when a kept-alive one closes.
        if (c.dropped) simulator.AddFault({.endpoint = sim::Endpoint::Picture, .kind = sim::FaultKind::Drop, .times = 2});
        Image& avatar = scene.Root().AddChild("Avatar").AddComponent<Image>();
        auto placeholder = Sprite::OverWholeTexture(std::make_shared<Texture2D>());
        avatar.sprite = placeholder;
        bool answered = false;
        bool failed = false;
        PictureTicket t = loader->Load(c.url, [&](const PictureResult& r) {
            answered = true;
            failed = static_cast<bool>(r.error);
            if (r.sprite) avatar.sprite = r.sprite;
        });
        ASSERT_TRUE(RunUntil([&] { return answered; }));
        EXPECT_EQ(avatar.sprite, placeholder);
        EXPECT_EQ(failed, c.error);
    }
    // Awaited the same way: no picture is none, a failure is an error.
    std::shared_ptr<Sprite> none = std::make_shared<Sprite>();
    bool threw = false;
    bool done = false;
    auto both = [&]() -> Task<void> {
        none = co_await loader->Get(simulator.Origin() + "/pics/q/nothing");
        try {
            co_await loader->Get("http://127.0.0.1:1/x.jpg");
        } catch (const std::exception&) {
            threw = true;
        }
        done = true;
    };
    Start(both(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return done; }));
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(threw);
}

TEST_F(PicturesOnSim, TheCacheStaysWithinItsBudget) {
    MakeLoader({.maxBytes = 5 * PICTURE_BYTES, .maxDownloads = 4});
    for (int key = 100; key < 130; ++key) {
        bool answered = false;
        PictureTicket t = loader->Load(Url(key), [&](const PictureResult&) { answered = true; });
        ASSERT_TRUE(RunUntil([&] { return answered; }));
        EXPECT_LE(loader->GetStats().cachedBytes, 5 * PICTURE_BYTES);
    }
    EXPECT_EQ(loader->GetStats().cachedPictures, 5u);
    const size_t before = Requests();
    bool answered = false;
    PictureTicket newest = loader->Load(Url(129), [&](const PictureResult&) { answered = true; });
    EXPECT_TRUE(answered);
    PictureTicket oldest = loader->Load(Url(100), [&](const PictureResult&) { answered = true; });
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    EXPECT_EQ(Requests(), before + 1);
}

// A picture asked for a frame is kept at what covers the frame, apart from the same address at full size.
TEST_F(PicturesOnSim, APictureForAFrameIsKeptAtTheFramesSize) {
    std::shared_ptr<Sprite> small, again, full;
    PictureTicket a = loader->Load(Url(9), [&](const PictureResult& r) { small = r.sprite; }, {60, 40});
    ASSERT_TRUE(RunUntil([&] { return small != nullptr; }));
    EXPECT_EQ(small->texture->Width(), 60);
    EXPECT_EQ(small->texture->Height(), 60);
    PictureTicket b = loader->Load(Url(9), [&](const PictureResult& r) { again = r.sprite; }, {60, 40});
    EXPECT_EQ(again, small) << "at hand, no second download";
    PictureTicket c = loader->Load(Url(9), [&](const PictureResult& r) { full = r.sprite; });
    ASSERT_TRUE(RunUntil([&] { return full != nullptr; }));
    EXPECT_EQ(full->texture->Width(), 150);
    EXPECT_EQ(Requests(), 2u);
    EXPECT_EQ(loader->GetStats().cachedBytes, 60 * 60 * 4 + PICTURE_BYTES);
}

// Rows that ask for their avatar as they are bound and cancel the request as they let their index go.
TEST_F(PicturesOnSim, ARowsCancelledPictureNeverAppearsInAnotherRow) {
    // Slow pictures, so that rows are reused while their pictures are still on the way.
    simulator.AddFault({.endpoint = sim::Endpoint::Picture, .kind = sim::FaultKind::Delay, .delayMs = 150, .times = -1});
    Scene scene(600, 1067);
    Element& view = scene.Root().AddChild("List");
    view.Rect().Stretch();
    auto& list = view.AddComponent<RecyclingListView>();
    list.rowLength = 100;
    list.margin = 0;
    auto placeholder = Sprite::OverWholeTexture(std::make_shared<Texture2D>());
    std::map<const Element*, PictureTicket> tickets;
    std::map<const Sprite*, std::string> urlOf;  // which address each delivered picture came from
    std::map<const Element*, size_t> indexOf;
    list.makeRow = [] {
        auto row = std::make_unique<Element>("Row");
        row->AddComponent<Image>();
        return row;
    };
    list.bindRow = [&](Element& row, size_t i) {
        Image* avatar = row.GetComponent<Image>();
        avatar->sprite = placeholder;
        indexOf[&row] = i;
        const std::string url = Url(static_cast<int>(i));
        tickets[&row] = loader->Load(url, [&, url, avatar, rowPtr = &row, i](const PictureResult& r) {
            EXPECT_EQ(indexOf[rowPtr], i) << "a picture for row " << i << " reached the element of another row";
            if (r.sprite) {
                urlOf[r.sprite.get()] = url;
                avatar->sprite = r.sprite;
            }
        });
    };
    list.unbindRow = [&](Element& row, size_t) { tickets.erase(&row); };
    list.SetCount(1000);
    auto frame = [&] {
        engine.Step(1.0 / 60.0);
        scene.Update(1.0 / 60.0);
        scene.Layout();
        scene.EndFrame();
    };
    // Jump through the list faster than the pictures come.
    for (size_t to : {30u, 60u, 90u, 500u, 10u, 20u}) {
        list.ScrollToRow(to);
        for (int i = 0; i < 3; ++i) frame();
    }
    ASSERT_TRUE(RunUntil([&] {
        frame();
        return Idle();
    }));
    list.ForEachLiveRow([&](const Element& row, size_t i) {
        const Sprite* shown = row.GetComponent<Image>()->sprite.get();
        ASSERT_NE(shown, placeholder.get()) << i;
        EXPECT_EQ(urlOf[shown], Url(static_cast<int>(i))) << i;
    });
    // Only rows in view asked, and rows that left early never started their download.
    EXPECT_LT(loader->GetStats().downloads, 6u * 11u);
    EXPECT_EQ(loader->GetStats().downloads, Requests());
}

}  // namespace
}  // namespace host
