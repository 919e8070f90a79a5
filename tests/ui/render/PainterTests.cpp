#include <gtest/gtest.h>

#include "../../unit/platform/TestSupport.h"
#include "PixelProbe.h"
#include "host/render/Painter.h"
#include "host/render/RenderTarget.h"

namespace host {
namespace {

using testing::Near;
using testing::PixelAt;

constexpr Rgba8 BACKGROUND{255, 255, 255, 255};
constexpr Rgba8 INK{20, 90, 200, 255};

struct PainterFixture : ::testing::Test {
    SurfaceTarget target{200, 160};
    Painter painter{target.Renderer()};
    Picture Read() { return *target.ReadPixels(); }
};

TEST_F(PainterFixture, RoundedRectHasSharpStraightEdgesAndSoftRoundCorners) {
    painter.BeginFrame(BACKGROUND);
    painter.FillRoundedRect({40, 30, 100, 80}, 20, INK);
    Picture p = Read();

    // Straight edges on whole pixels: the first pixel inside is full ink, the first outside untouched.
    EXPECT_TRUE(Near(PixelAt(p, 90, 30), INK)) << PixelAt(p, 90, 30);
    EXPECT_TRUE(Near(PixelAt(p, 90, 29), BACKGROUND)) << PixelAt(p, 90, 29);
    EXPECT_TRUE(Near(PixelAt(p, 40, 70), INK));
    EXPECT_TRUE(Near(PixelAt(p, 39, 70), BACKGROUND));
    EXPECT_TRUE(Near(PixelAt(p, 139, 70), INK));
    EXPECT_TRUE(Near(PixelAt(p, 140, 70), BACKGROUND));
    EXPECT_TRUE(Near(PixelAt(p, 90, 109), INK));
    EXPECT_TRUE(Near(PixelAt(p, 90, 110), BACKGROUND));
    EXPECT_TRUE(Near(PixelAt(p, 90, 70), INK));

    // The corner itself is cut away, and the arc between is blended rather than stair-stepped.
    for (auto [x, y] : {std::pair{40, 30}, {139, 30}, {40, 109}, {139, 109}}) {
        EXPECT_TRUE(Near(PixelAt(p, x, y), BACKGROUND)) << x << "," << y;
    }
    int blended = 0;
    for (int y = 30; y < 50; ++y) {
        for (int x = 40; x < 60; ++x) {
            Rgba8 c = PixelAt(p, x, y);
            if (!Near(c, INK, 20) && !Near(c, BACKGROUND, 20)) ++blended;
        }
    }
    EXPECT_GE(blended, 15);  // most of the ~31 pixels the quarter arc crosses
}

TEST_F(PainterFixture, RadiusIsClampedToHalfTheShorterSide) {
    painter.BeginFrame(BACKGROUND);
    painter.FillRoundedRect({50, 50, 80, 40}, 500, INK);  // a pill: radius 20
    Picture p = Read();
    EXPECT_TRUE(Near(PixelAt(p, 90, 52), INK));   // the flat middle of the top edge
    EXPECT_TRUE(Near(PixelAt(p, 51, 70), INK));   // the round end's extreme point
    EXPECT_TRUE(Near(PixelAt(p, 52, 52), BACKGROUND));
}

TEST_F(PainterFixture, NestedClipsIntersectAndUnwind) {
    painter.BeginFrame(BACKGROUND);
    painter.PushClip({20, 20, 100, 100});
    painter.PushClip({80, 60, 100, 100});  // reaches outside the outer clip
    EXPECT_EQ(painter.Clip(), (PixelRect{80, 60, 40, 60}));
    painter.FillRect({0, 0, 200, 160}, INK);
    painter.PopClip();
    painter.FillRect({0, 0, 30, 30}, Rgba8{200, 0, 0, 255});
    painter.PopClip();
    painter.FillRect({190, 0, 10, 10}, Rgba8{0, 160, 0, 255});
    Picture p = Read();

    EXPECT_TRUE(Near(PixelAt(p, 80, 60), INK));
    EXPECT_TRUE(Near(PixelAt(p, 119, 119), INK));
    EXPECT_TRUE(Near(PixelAt(p, 120, 100), BACKGROUND));  // inside the inner clip only
    EXPECT_TRUE(Near(PixelAt(p, 79, 100), BACKGROUND));   // inside the outer clip only
    EXPECT_TRUE(Near(PixelAt(p, 25, 25), (Rgba8{200, 0, 0, 255})));  // outer clip again after one pop
    EXPECT_TRUE(Near(PixelAt(p, 10, 10), BACKGROUND));
    EXPECT_TRUE(Near(PixelAt(p, 195, 5), (Rgba8{0, 160, 0, 255})));  // no clip after both pops
}

TEST_F(PainterFixture, WhatLiesOutsideTheClipIsCulledBeforeSdl) {
    painter.BeginFrame(BACKGROUND);
    painter.PushClip({0, 0, 100, 100});
    painter.FillRect({100, 0, 50, 50}, INK);               // touches the clip's edge only
    painter.FillRoundedRect({0, 120, 50, 30}, 8, INK);     // below it
    painter.PushClip({150, 150, 10, 10});                  // disjoint: nothing at all is visible
    painter.FillRect({0, 0, 200, 160}, INK);
    painter.PopClip();
    painter.FillRect({90, 90, 50, 50}, INK);               // partly visible: drawn
    EXPECT_EQ(painter.GetStats().culled, 3u);
    EXPECT_EQ(painter.GetStats().drawn, 1u);
    Picture p = Read();
    EXPECT_TRUE(Near(PixelAt(p, 95, 95), INK));
    EXPECT_TRUE(Near(PixelAt(p, 120, 120), BACKGROUND));
    EXPECT_TRUE(Near(PixelAt(p, 155, 155), BACKGROUND));
}

TEST(RenderTargetTest, SavedScreenshotDecodesToWhatWasDrawn) {
    SurfaceTarget target(64, 48);
    Painter painter(target.Renderer());
    painter.BeginFrame(BACKGROUND);
    painter.FillRect({0, 0, 32, 48}, INK);
    host::testing::TempDir shots;  // our own folder: the shared one may hold another user's files
    const std::string path = shots.File("render_target_shot.png");
    std::string error;
    ASSERT_TRUE(target.SavePng(path, &error)) << error;

    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes(1 << 16);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    std::optional<Picture> decoded = DecodePicture(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 64);
    EXPECT_EQ(decoded->height, 48);
    EXPECT_TRUE(Near(PixelAt(*decoded, 10, 10), INK));
    EXPECT_TRUE(Near(PixelAt(*decoded, 50, 10), BACKGROUND));
    EXPECT_FALSE(target.SavePng(shots.File("no/such/folder/shot.png"), &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace host
