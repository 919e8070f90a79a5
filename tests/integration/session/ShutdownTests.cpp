#include <gtest/gtest.h>

#include "SessionFlowFixture.h"

namespace orbilan::sessiontest {
namespace {

// The app ends (the session first, then the engine with its async context) while a request of the analysis or of
// the post download hangs. The context frees the suspended coroutines; the transport must never resume one of
// them afterwards. AddressSanitizer reports the use after free; the optimised build crashed.
TEST(ShutdownTest, TheAppEndsWhileARequestHangs) {
    for (sim::Endpoint hung : {sim::Endpoint::OwnStories, sim::Endpoint::Followers, sim::Endpoint::Followings,
                               sim::Endpoint::Activity, sim::Endpoint::Medias}) {
        SCOPED_TRACE(std::string(sim::ToString(hung)));
        sim::Scenario scenario = SmallScenario();
        sim::SimulatorOptions simOptions;
        simOptions.hangLimit = std::chrono::milliseconds(5000);
        sim::Simulator simulator(std::move(scenario), simOptions);
        simulator.Start();
        simulator.AddFault(MakeFault(hung, sim::FaultKind::Hang, -1));

        auto clock = std::make_shared<host::VirtualClock>();
        auto log = std::make_shared<host::Log>();
        host::testing::TempDir data;
        auto engine = std::make_unique<host::Engine>(clock, log, host::Engine::Options{.poolThreads = 2});
        FakeShell shell{engine->Async()};
        FakeLocalizer localizer;
        auto controller = std::make_unique<InstagramController>(
            ServiceConfig::Defaults().WithOrigin(simulator.Origin()), *log, *clock, host::DataDir(data.Path().string()));
        GameManager::Register(*controller, nullptr, shell, nullptr, localizer);

        host::Start(controller->LogIn(ME_NAME, ME_PASSWORD), [](std::exception_ptr) {});
        const bool hanging = engine->StepUntil(
            [&] {
                for (const auto& request : simulator.Requests(hung)) {
                    if (request.status == 0) return true;
                }
                return false;
            },
            0.05, 20000);
        ASSERT_TRUE(hanging);

        controller.reset();
        GameManager::Clear();
        engine.reset();
        simulator.ReleaseHangs();
    }
}

}  // namespace
}  // namespace orbilan::sessiontest
