/*
 * Checks that a stored story's picture needs no network. SetUp runs the my-stories analysis once,
 * leaving one story in the history; the test saves the histories, loads them back and asks the
 * loader for the picture by its address.
 */
#include <gtest/gtest.h>

#include "../session/SessionFlowFixture.h"
#include "host/platform/Texture2D.h"
#include "stories/MyStoriesRun.h"

namespace orbilan::sessiontest {
namespace {

// A stored story's picture comes through the same loader as downloaded ones, from memory or its file.
class StoredPictureTest : public SessionFlowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(SignedInWith(SmallScenario()));
        ASSERT_TRUE(Complete(RunMyStoriesAnalysis(*controller, *clock, *log, {})));
        ASSERT_EQ(controller->MyStoriesHistory().size(), 1u);
    }

    // Steps the engine until the callback delivers a sprite or an error. Returns null on an error,
    // so the caller has to check the result.
    std::shared_ptr<host::Sprite> Load(const std::string& address) {
        std::shared_ptr<host::Sprite> sprite;
        bool failed = false;
        host::PictureTicket ticket = controller->Pictures().Load(address, [&](const host::PictureResult& r) {
            sprite = r.sprite;
            failed = r.error != nullptr;
        });
        EXPECT_TRUE(engine.StepUntil([&] { return sprite != nullptr || failed; }, FRAME, 2000));
        return sprite;
    }
};

TEST_F(StoredPictureTest, StoredPicturesLoadFromTheirFilesWithoutADownload) {
    // Counted after SetUp, so requests made by the analysis are not mistaken for ones made by the
    // load.
    const size_t downloads = simulator->Requests(sim::Endpoint::Picture).size();
    controller->SaveMyStoriesHistories();
    controller->LoadDataDisk();
    const StoryItemDD& reloaded = *controller->MyStoriesHistory()[0];
    // With no image bytes in the reloaded story, the sprite below cannot come from them.
    ASSERT_TRUE(reloaded.imageData.empty());

    std::shared_ptr<host::Sprite> sprite = Load(controller->StoryPictureAddress(reloaded));
    ASSERT_TRUE(sprite) << "read from its file";
    EXPECT_GT(sprite->rect.width, 2.0f);
    EXPECT_EQ(simulator->Requests(sim::Endpoint::Picture).size(), downloads);

    StoryItemDD unknown;
    unknown.Id = "not-stored";
    EXPECT_EQ(controller->StoryPictureAddress(unknown), "") << "a story without a picture has no address";
}

}  // namespace
}  // namespace orbilan::sessiontest
