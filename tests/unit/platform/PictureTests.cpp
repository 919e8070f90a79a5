#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "host/platform/Picture.h"
#include "host/platform/Texture2D.h"

namespace host {
namespace {

// Test pictures are made the way any other program would make them: an SDL surface saved by SDL_image.
enum class Encoding { Png, Jpeg };

std::vector<uint8_t> SaveSurface(SDL_Surface* surface, Encoding encoding) {
    // SDL writes into this fixed memory and cannot grow it, so 4 MiB is set aside and cut down to
    // the bytes really written.
    std::vector<uint8_t> buffer(4 << 20);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    // The 0 tells SDL_image not to close the stream, because its position is still needed below as
    // the encoded length.
    int result = encoding == Encoding::Png ? IMG_SavePNG_RW(surface, rw, 0) : IMG_SaveJPG_RW(surface, rw, 0, 95);
    EXPECT_EQ(result, 0) << IMG_GetError();
    buffer.resize(static_cast<size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    return buffer;
}

// A surface in a byte order other than RGBA, so decoding has to convert. Left half red, right half blue,
// bottom row half transparent; every pixel given as ARGB.
SDL_Surface* TwoColourSurface(int width, int height) {
    // The caller owns the surface and must free it.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < height; ++y) {
        // The pitch is the row length in bytes and may exceed width * 4, so the row is found with
        // byte arithmetic before the cast to pixels.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < width; ++x) {
            uint32_t alpha = y == height - 1 ? 0x80u : 0xffu;
            // With a width of 6, x from 0 to 2 is red and from 3 to 5 is blue.
            row[x] = (alpha << 24) | (x < width / 2 ? 0xff0000u : 0x0000ffu);
        }
    }
    return surface;
}

std::array<int, 4> PixelAt(const Picture& picture, int x, int y) {
    // Rows are packed with no padding and take 4 bytes a pixel: (5, 3) in a picture 6 wide starts
    // at (3 * 6 + 5) * 4 = 92. There is no bounds check, so the point must lie inside the picture.
    const uint8_t* p = picture.rgba.data() + (static_cast<size_t>(y) * picture.width + x) * 4;
    // Widened to int so that a failed check prints numbers and not characters.
    return {p[0], p[1], p[2], p[3]};
}

class PictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SDL_Surface* surface = TwoColourSurface(6, 4);
        png = SaveSurface(surface, Encoding::Png);
        SDL_FreeSurface(surface);
        // The JPEG is larger than the PNG so that pixels can be sampled well away from the colour
        // edge, where compression blurs.
        surface = TwoColourSurface(32, 16);
        jpeg = SaveSurface(surface, Encoding::Jpeg);
        SDL_FreeSurface(surface);
    }
    static inline std::vector<uint8_t> png, jpeg;
};

TEST_F(PictureTest, PngDecodesToExactRgba) {
    auto picture = DecodePicture(png);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 6);
    EXPECT_EQ(picture->height, 4);
    // A fatal check, because PixelAt reads the pixel buffer without testing its size.
    ASSERT_TRUE(picture->IsValid());
    EXPECT_EQ(PixelAt(*picture, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(*picture, 5, 0), (std::array<int, 4>{0, 0, 255, 255}));
    // The top row comes first: the half-transparent row is the last one.
    EXPECT_EQ(PixelAt(*picture, 5, 3), (std::array<int, 4>{0, 0, 255, 128}));
}

TEST_F(PictureTest, JpegDecodesToItsSizeAndColours) {
    auto picture = DecodePicture(jpeg);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 32);
    EXPECT_EQ(picture->height, 16);
    // The colours meet at x = 16, so both samples are about 12 pixels from the edge.
    auto left = PixelAt(*picture, 4, 4), right = PixelAt(*picture, 28, 4);
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[2], 60);
    EXPECT_LT(right[0], 60);
    EXPECT_GT(right[2], 200);
    // JPEG stores no alpha, so the decoder has to fill in opaque.
    EXPECT_EQ(left[3], 255);
}

TEST_F(PictureTest, BytesThatAreNoUsablePictureGiveNothingAndTheBlankSprite) {
    // The size fields of the header chunk, big-endian: width at 16, height at 20.
    auto withSize = [](std::vector<uint8_t> bytes, uint32_t width, uint32_t height) {
        for (int i = 0; i < 4; ++i) {
            bytes[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
            bytes[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
        }
        return bytes;
    };
    const auto hugePng = withSize(png, 100000, 4);
    const auto manyPixelsPng = withSize(png, 10000, 10000);  // inside the side limit, beyond the pixel limit
    std::vector<uint8_t> bmp;
    {
        SDL_Surface* surface = TwoColourSurface(4, 4);
        bmp.resize(4096);
        SDL_RWops* rw = SDL_RWFromMem(bmp.data(), static_cast<int>(bmp.size()));
        SDL_SaveBMP_RW(surface, rw, 0);
        bmp.resize(static_cast<size_t>(SDL_RWtell(rw)));
        SDL_RWclose(rw);
        SDL_FreeSurface(surface);
    }
    std::vector<uint8_t> html = {'<', 'h', 't', 'm', 'l', '>', '4', '0', '4', '<', '/', 'h', 't', 'm', 'l', '>'};
    std::vector<uint8_t> noise(300);
    // A fixed formula gives the same bytes on each run: 11, 48, 85 and so on, wrapping at 256.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 37 + 11);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"an error page", html},
        {"noise", noise},
        {"png signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
        {"png cut in half", std::vector<uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
        {"jpeg start only", {0xff, 0xd8, 0xff}},
        {"jpeg cut after its headers", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 200)},
        {"png claiming a huge width", hugePng},
        {"png claiming too many pixels", manyPixelsPng},
        {"a bmp, which pictures never are", bmp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodePicture(c.bytes), std::nullopt);
        // Callers get a sprite in any of these cases, so a failed download needs no null check;
        // the 2 by 2 size is how the blank one is recognised.
        auto sprite = SpriteFromBytes(c.bytes);
        ASSERT_TRUE(sprite && sprite->texture);
        EXPECT_EQ(sprite->texture->Width(), 2);
        EXPECT_EQ(sprite->texture->Height(), 2);
        EXPECT_EQ(sprite->rect, (SpriteRect{0, 0, 2, 2}));
    }
}

TEST_F(PictureTest, SpriteTakesThePictureSize) {
    auto sprite = SpriteFromBytes(jpeg);
    EXPECT_EQ(sprite->rect, (SpriteRect{0, 0, 32, 16}));
    EXPECT_EQ(sprite->pivotX, 0.5f);
    EXPECT_EQ(sprite->pivotY, 0.5f);
    EXPECT_EQ(sprite->pixelsPerUnit, 100.0f);

    // A failed load keeps what the texture had, so its renderer copy stays valid too.
    Texture2D texture;
    ASSERT_TRUE(texture.LoadImage(png));
    uint64_t revision = texture.Revision();
    // Holding this pointer keeps the first picture alive after the texture drops it. Its address
    // therefore cannot be reused, and comparing pointers later really tells old from new.
    std::shared_ptr<const Picture> before = texture.SharedPixels();
    EXPECT_FALSE(texture.LoadImage(std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(texture.Revision(), revision);
    EXPECT_EQ(texture.SharedPixels(), before);
    // A new load is a new picture, so a renderer's copy of the old one is never taken for it.
    ASSERT_TRUE(texture.LoadImage(jpeg));
    EXPECT_NE(texture.SharedPixels(), before);
    EXPECT_EQ(before->width, 6);
}

TEST_F(PictureTest, EncodersReadBack) {
    // The alpha of 0x44 must come back too, with the colours not scaled by it.
    Picture picture = Picture::Filled(5, 3, 0x11223344);
    picture.rgba[0] = 0xfe;  // one pixel differs, to catch a flipped or shifted image
    auto encoded = EncodePng(picture);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(DecodePicture(*encoded), picture);

    auto lossy = EncodeJpeg(Picture::Filled(16, 8, 0x3080c0ff));
    ASSERT_TRUE(lossy);
    auto decoded = DecodePicture(*lossy);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 16);
    // Index 2 is blue, 0xc0 or 192, and may be off by 8 after the lossy round trip.
    EXPECT_NEAR(PixelAt(*decoded, 3, 3)[2], 0xc0, 8);

    EXPECT_EQ(EncodePng(Picture{}), std::nullopt);
    // 3 by 3 pixels need 36 bytes. With only 5 the encoder must refuse, or it would read past the
    // end.
    EXPECT_EQ(EncodePng(Picture{3, 3, std::vector<uint8_t>(5)}), std::nullopt);
}

TEST_F(PictureTest, DecodesOnManyThreadsAtOnce) {
    // The expected pictures are decoded before the threads start, so they come from undisturbed
    // calls and are only read afterwards.
    auto expectedPng = DecodePicture(png);
    auto expectedJpeg = DecodePicture(jpeg);
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                // Failures are counted in an atomic and checked after the join, which keeps test
                // assertions out of the worker threads.
                if (DecodePicture(png) != expectedPng || DecodePicture(jpeg) != expectedJpeg) ++mismatches;
                if (!EncodePng(*expectedPng)) ++mismatches;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace host

namespace host {
namespace {

TEST(ScaledToCoverTest, ShrinksToWhatStillCoversTheFrameAndAveragesTheBlocks) {
    struct Case {
        int width, height, frameW, frameH, wantW, wantH;
    };
    const Case cases[] = {
        {400, 200, 100, 100, 200, 100},  // the short side decides: the frame stays covered
        {1080, 1920, 150, 266, 150, 267},
        {90, 160, 150, 266, 90, 160},    // smaller than the frame: kept as it is, never enlarged
        {400, 200, 0, 0, 400, 200},      // no frame
        {3, 3, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        const Picture scaled = ScaledToCover(Picture::Filled(c.width, c.height, 0x336699FF), c.frameW, c.frameH);
        EXPECT_EQ(scaled.width, c.wantW) << c.width << "x" << c.height << " in " << c.frameW << "x" << c.frameH;
        EXPECT_EQ(scaled.height, c.wantH) << c.width << "x" << c.height << " in " << c.frameW << "x" << c.frameH;
        EXPECT_TRUE(scaled.IsValid());
        EXPECT_EQ(scaled.rgba[0], 0x33);
    }
    // Halving a 2 x 2 checkerboard of black and white gives one mid grey pixel; alpha is averaged alike.
    Picture board;
    board.width = 2;
    board.height = 2;
    board.rgba = {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0};
    const Picture grey = ScaledToCover(board, 1, 1);
    ASSERT_EQ(grey.rgba.size(), 4u);
    EXPECT_EQ(grey.rgba[0], 128);
    EXPECT_EQ(grey.rgba[3], 128);
}

}  // namespace
}  // namespace host
