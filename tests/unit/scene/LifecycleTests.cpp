#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "host/async/Awaiters.h"
#include "host/engine/Engine.h"
#include "host/platform/Log.h"
#include "host/scene/Behaviour.h"
#include "host/scene/Element.h"

namespace host {
namespace {

using Journal = std::vector<std::string>;

// Writes every lifecycle call into a shared journal, prefixed with its tag.
class Recorder : public Behaviour {
public:
    Recorder(Journal& journal, std::string tag) : journal_(journal), tag_(std::move(tag)) {}
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update(double) override {
        Note("Update");
        if (onUpdate) onUpdate();
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override {
        Note("OnDestroy");
        if (onDestroy) onDestroy();
    }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
    void OnApplicationQuit() override { Note("Quit"); }

    std::function<void()> onUpdate;
    std::function<void()> onDestroy;

private:
    void Note(const char* what) { journal_.push_back(tag_ + "." + what); }
    Journal& journal_;
    std::string tag_;
};

Journal Take(Journal& j) { return std::exchange(j, {}); }

TEST(LifecycleTest, CallsComeInOrderAndOnlyOnce) {
    Journal j;  // outlives the scene, whose teardown still writes into it
    test::SceneDriver d;
    Element& e = d.scene.Root().AddChild("Screen");
    e.AddComponent<Recorder>(j, "s");
    EXPECT_EQ(Take(j), (Journal{"s.Awake", "s.OnEnable"}));
    d.Frame();
    EXPECT_EQ(Take(j), (Journal{"s.Start", "s.Update"}));
    d.Frame();
    EXPECT_EQ(Take(j), (Journal{"s.Update"}));

    // Hidden: no updates; shown again: OnEnable but no second Awake or Start.
    e.SetActive(false);
    d.Frame();
    e.SetActive(true);
    d.Frame();
    EXPECT_EQ(Take(j), (Journal{"s.OnDisable", "s.OnEnable", "s.Update"}));

    d.scene.NotifyPause(true);
    d.scene.NotifyQuit();
    EXPECT_EQ(Take(j), (Journal{"s.Pause", "s.Quit"}));
}

TEST(LifecycleTest, ABuiltSubtreeWakesWhenAttachedParentsFirstAndInactivePartsWait) {
    Journal j;  // outlives the scene, whose teardown still writes into it
    test::SceneDriver d;
    // Built outside the scene, as a template is: nothing runs until it is attached.
    auto screen = std::make_unique<Element>("Screen");
    screen->AddComponent<Recorder>(j, "parent");
    Element& hidden = screen->AddChild("Hidden");
    hidden.SetActive(false);
    hidden.AddComponent<Recorder>(j, "hidden");
    screen->AddChild("Child").AddComponent<Recorder>(j, "child");
    EXPECT_TRUE(j.empty());

    d.scene.Root().AdoptChild(std::move(screen));
    EXPECT_EQ(Take(j), (Journal{"parent.Awake", "parent.OnEnable", "child.Awake", "child.OnEnable"}));
    hidden.SetActive(true);
    EXPECT_EQ(Take(j), (Journal{"hidden.Awake", "hidden.OnEnable"}));
}

TEST(LifecycleTest, DestructionWaitsForTheEndOfTheFrame) {
    Journal j;  // outlives the scene, whose teardown still writes into it
    test::SceneDriver d;
    Element& screen = d.scene.Root().AddChild("Screen");
    screen.AddComponent<Recorder>(j, "s");
    screen.AddChild("Row").AddComponent<Recorder>(j, "row");
    d.Frame();
    Take(j);

    screen.Destroy();
    // Still there and still reachable this frame, but no longer updated.
    EXPECT_EQ(d.scene.Root().Find("Screen/Row"), &screen.Child(0));
    EXPECT_TRUE(screen.Child(0).IsDestroyed());
    d.scene.Update(0.016);
    EXPECT_TRUE(j.empty());
    d.scene.EndFrame();
    EXPECT_EQ(Take(j), (Journal{"s.OnDisable", "row.OnDisable", "row.OnDestroy", "s.OnDestroy"}));
    EXPECT_EQ(d.scene.Root().FindChild("Screen"), nullptr);
    EXPECT_EQ(d.scene.PendingDestroyCount(), 0u);
}

TEST(LifecycleTest, DestroyFromUpdateAndFromOnDestroyAllGoInTheSameFrame) {
    Journal j;  // outlives the scene, whose teardown still writes into it
    test::SceneDriver d;
    Element& a = d.scene.Root().AddChild("A");
    Element& b = d.scene.Root().AddChild("B");
    Element& c = d.scene.Root().AddChild("C");
    auto& ra = a.AddComponent<Recorder>(j, "a");
    auto& rb = b.AddComponent<Recorder>(j, "b");
    c.AddComponent<Recorder>(j, "c");
    d.Frame();
    Take(j);

    // A closes B during its update (B then gets no update), and B's clean-up closes C.
    ra.onUpdate = [&b] { b.Destroy(); };
    rb.onDestroy = [&c] { c.Destroy(); };
    d.Frame();
    EXPECT_EQ(Take(j), (Journal{"a.Update", "c.Update", "b.OnDisable", "b.OnDestroy", "c.OnDisable", "c.OnDestroy"}));
    EXPECT_EQ(d.scene.Root().ChildCount(), 1u);
}

TEST(LifecycleTest, DestroyingAChildAndItsParentInOneFrameFreesEachOnce) {
    Journal j;  // outlives the scene, whose teardown still writes into it
    test::SceneDriver d;
    Element& parent = d.scene.Root().AddChild("P");
    Element& child = parent.AddChild("C");
    child.AddComponent<Recorder>(j, "c");
    Take(j);
    child.Destroy();
    parent.Destroy();
    d.Frame();
    EXPECT_EQ(Take(j), (Journal{"c.OnDisable", "c.OnDestroy"}));
    EXPECT_EQ(d.scene.Root().ChildCount(), 0u);
}

TEST(LifecycleTest, TheSceneGoingAwayDestroysEverythingWithCallbacks) {
    Journal j;
    {
        Scene scene(600, 1200);
        scene.Root().AddChild("Screen").AddComponent<Recorder>(j, "s");
        Take(j);
    }
    EXPECT_EQ(j, (Journal{"s.OnDisable", "s.OnDestroy"}));
}

// A screen whose routine counts frames into a counter the test owns.
class Ticker : public Behaviour {
public:
    explicit Ticker(int& ticks) : ticks_(ticks) {}
    Routine Count() {
        while (true) {
            co_await NextFrame();
            ++ticks_;
        }
    }
    void Start() override { StartRoutine(Count()); }

private:
    int& ticks_;
};

TEST(LifecycleTest, RoutinesStopWithTheirBehaviour) {
    Engine engine{std::make_shared<VirtualClock>()};
    Scene scene(600, 1200);
    engine.AddStage(FrameStage::Update, [&](double dt) { scene.Update(dt); });
    engine.AddStage(FrameStage::Late, [&](double) {
        scene.Layout();
        scene.EndFrame();
    });
    int ticks = 0;
    Element& screen = scene.Root().AddChild("Screen");
    screen.AddComponent<Ticker>(ticks);
    for (int i = 0; i < 3; ++i) engine.Step(0.016);
    EXPECT_GE(ticks, 2);

    screen.Destroy();
    engine.Step(0.016);  // its routine still waits for this frame; the screen goes at the frame's end
    const int atDestroy = ticks;
    for (int i = 0; i < 5; ++i) engine.Step(0.016);
    EXPECT_EQ(ticks, atDestroy);
    EXPECT_EQ(scene.Root().FindChild("Screen"), nullptr);
}

// A routine that fails after a frame.
class Failing : public Behaviour {
public:
    Routine Fail() {
        co_await NextFrame();
        throw std::runtime_error("no such list");
    }
    void Start() override { StartRoutine(Fail()); }
};

TEST(LifecycleTest, AFailedRoutineIsLoggedWithItsElementAndMessage) {
    auto log = std::make_shared<Log>();
    auto capture = std::make_shared<CaptureSink>();
    log->AddSink(capture);
    Engine engine{std::make_shared<VirtualClock>(), log};
    Scene scene(600, 1200);
    engine.AddStage(FrameStage::Update, [&](double dt) { scene.Update(dt); });
    scene.Root().AddChild("StoriesUI").AddComponent<Failing>();
    for (int i = 0; i < 3; ++i) engine.Step(0.016);
    EXPECT_TRUE(capture->Contains("a routine of \"StoriesUI\" failed: no such list"));
}

}  // namespace
}  // namespace host
