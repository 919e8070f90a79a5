/*
 * Checks how pictures become textures: the circular crop made for avatars, and the cache that
 * uploads a picture once for each form asked for. The crop is judged by single pixels of a banded
 * test picture. The cache tests watch its counters of uploads, entries and bytes while pictures
 * are requested, released or pushed past the byte budget, with BeginFrame marking where one
 * frame's pictures give way to the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PixelProbe.h"
#include "host/render/Painter.h"
#include "host/render/PictureTextures.h"
#include "host/render/RenderTarget.h"

namespace host {
namespace {

using testing::Near;
using testing::PixelAt;

// Three squares side by side: blue, green, red.
Picture ThreeBands(int side) {
    // Blue everywhere at first; the loop starts at the second band and paints only green and red,
    // leaving alpha at 255.
    Picture p = Picture::Filled(side * 3, side, 0x0000FFFF);
    for (int y = 0; y < side; ++y) {
        for (int x = side; x < side * 3; ++x) {
            // Rows are side * 3 pixels of four bytes. With side 90, pixel (90, 1) starts at byte
            // (270 + 90) * 4 = 1440.
            uint8_t* px = &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(side) * 3 + static_cast<size_t>(x)) * 4];
            px[0] = x < side * 2 ? 0 : 255;
            px[1] = x < side * 2 ? 255 : 0;
            px[2] = 0;
        }
    }
    return p;
}

TEST(CircularCropTest, KeepsTheCentredSquareInsideASoftEdgedCircle) {
    // The source is 270 x 90, so its centred square is columns 90 to 179, exactly the green band,
    // scaled down to 40.
    const Picture circle = CircularCrop(ThreeBands(90), 40);
    ASSERT_EQ(circle.width, 40);
    ASSERT_EQ(circle.height, 40);
    const Rgba8 green{0, 255, 0, 255};
    // Only the middle band survives the crop; its colour reaches the circle's edges unmixed.
    EXPECT_TRUE(Near(PixelAt(circle, 20, 20), green));
    // One pixel in from the rim: a crop that was off centre would let blue or red in here.
    EXPECT_TRUE(Near(PixelAt(circle, 1, 20), green, 8));
    EXPECT_TRUE(Near(PixelAt(circle, 38, 20), green, 8));
    for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 39}, {39, 39}}) EXPECT_EQ(PixelAt(circle, x, y).a, 0);
    int partial = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) partial += PixelAt(circle, x, y).a > 0 && PixelAt(circle, x, y).a < 255;
    EXPECT_GT(partial, 20);  // the rim is anti-aliased
    // An empty picture gives an invalid result instead of a circle.
    EXPECT_FALSE(CircularCrop(Picture{}, 40).IsValid());
}

TEST(PictureTexturesTest, UploadsOncePerPictureAndSize) {
    SurfaceTarget target(8, 8);
    PictureTextures textures(target.Renderer());
    auto picture = std::make_shared<const Picture>(Picture::Filled(16, 16, 0xFF0000FF));
    SDL_Texture* plain = textures.Get(picture);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(textures.Get(picture), plain);
    SDL_Texture* round = textures.GetCircle(picture, 12);
    EXPECT_NE(round, plain);
    EXPECT_EQ(textures.GetCircle(picture, 12), round);
    EXPECT_NE(textures.GetCircle(picture, 13), round);
    // The plain texture and the circles of 12 and 13 make three; the repeated requests added none.
    EXPECT_EQ(textures.Uploads(), 3u);
    EXPECT_EQ(textures.Get(std::make_shared<const Picture>()), nullptr);
}

TEST(PictureTexturesTest, APictureInTheAddressOfAFreedOneGetsItsOwnTexture) {
    SurfaceTarget target(4, 4);
    Painter painter(target.Renderer());
    PictureTextures textures(target.Renderer());
    auto red = std::make_shared<const Picture>(Picture::Filled(4, 4, 0xFF0000FF));
    textures.Get(red);
    // The test gives up its only reference here. A cache that knew pictures by address alone could
    // then answer the request for blue with the red texture.
    red.reset();
    // Same size, so the allocator will often hand out the very same address.
    auto blue = std::make_shared<const Picture>(Picture::Filled(4, 4, 0x0000FFFF));
    painter.BeginFrame(Rgba8{0, 0, 0, 255});
    painter.DrawTexture(textures.Get(blue), {0, 0, 4, 4});
    EXPECT_TRUE(Near(PixelAt(*target.ReadPixels(), 2, 2), (Rgba8{0, 0, 255, 255})));
    EXPECT_EQ(textures.Uploads(), 2u);

    blue.reset();
    // Both pictures are released by now, so nothing may be left in the cache or in its byte count.
    textures.DropReleased();
    EXPECT_EQ(textures.Size(), 0u);
    EXPECT_EQ(textures.Bytes(), 0u);
}

TEST(PictureTexturesTest, StaysWithinItsByteBudget) {
    SurfaceTarget target(4, 4);
    // One 16 x 16 picture takes 1024 bytes, so the budget of 3072 holds three.
    PictureTextures textures(target.Renderer(), 3 * 16 * 16 * 4);
    std::vector<std::shared_ptr<const Picture>> held;
    for (int i = 0; i < 10; ++i) {
        // All ten stay referenced, so an entry can leave only because of the budget and not
        // because its picture was released.
        held.push_back(std::make_shared<const Picture>(Picture::Filled(16, 16, 0x808080FF)));
        ASSERT_NE(textures.Get(held.back()), nullptr);
    }
    EXPECT_LE(textures.Bytes(), 3u * 16 * 16 * 4);
    EXPECT_EQ(textures.Size(), 3u);
}

// As with texts: the pictures a frame recorded stay over the budget until the next frame trims it.
TEST(PictureTexturesTest, TheCurrentFramesPicturesOutlastTheBudgetUntilTheNextFrame) {
    SurfaceTarget target(4, 4);
    PictureTextures textures(target.Renderer(), 3 * 16 * 16 * 4);
    std::vector<std::shared_ptr<const Picture>> held;
    textures.BeginFrame();
    for (int i = 0; i < 5; ++i) {
        held.push_back(std::make_shared<const Picture>(Picture::Filled(16, 16, 0x808080FF)));
        ASSERT_NE(textures.Get(held.back()), nullptr);
    }
    // Five pictures take 5120 bytes, well over the budget, yet none may go: the frame being
    // recorded may still draw each of them.
    EXPECT_EQ(textures.Size(), 5u);
    textures.BeginFrame();
    EXPECT_EQ(textures.Size(), 3u);
    const uint64_t uploads = textures.Uploads();
    // The last three requested are asked for again. No new upload means the trim dropped the two
    // oldest.
    for (int i = 2; i < 5; ++i) textures.Get(held[static_cast<size_t>(i)]);
    EXPECT_EQ(textures.Uploads(), uploads);
}

}  // namespace
}  // namespace host
