/*
 * Times decoding and encoding of a synthetic 1080 x 1080 picture, an atomic file write at two
 * sizes, and a cycle that opens, changes and saves preferences. The encoded inputs for decoding
 * are built once per process and shared by the benchmark threads, while the encoding run makes its
 * picture before its timed loop. The two disk benchmarks each work in a fresh temporary folder and
 * remove it after their loop.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/platform/Files.h"
#include "host/platform/Log.h"
#include "host/platform/Picture.h"
#include "host/platform/Prefs.h"

namespace host {
namespace {

// A post-sized picture with some detail, so the encoders have real work to do.
Picture PostPicture(int side) {
    Picture picture = Picture::Filled(side, side, 0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Pixels lie row after row, four bytes each: with side 1080, x = 2 and y = 1 start at
            // byte (1080 + 2) * 4 = 4328. The cast comes before the multiplication so that the
            // offset is computed in size_t rather than int.
            uint8_t* p = picture.rgba.data() + (static_cast<size_t>(y) * side + x) * 4;
            // Scaling keeps the gradient inside a byte: at side 1080 the last column gives 1079 *
            // 255 / 1080 = 254.
            p[0] = static_cast<uint8_t>(x * 255 / side);
            p[1] = static_cast<uint8_t>(y * 255 / side);
            // The exclusive-or changes from pixel to pixel, which the two smooth gradients above
            // do not.
            p[2] = static_cast<uint8_t>((x ^ y) & 0xff);
            p[3] = 255;
        }
    }
    return picture;
}

const std::vector<uint8_t>& Encoded(bool png) {
    // Static locals are initialised once even when several benchmark threads arrive together; the
    // others wait. Both formats are encoded on the first call, whichever one is asked for.
    static const std::vector<uint8_t> pngBytes = *EncodePng(PostPicture(1080));
    static const std::vector<uint8_t> jpegBytes = *EncodeJpeg(PostPicture(1080), 85);
    return png ? pngBytes : jpegBytes;
}

// Decoding is serialised inside SDL_image's calls; more threads show how much of the work still overlaps.
void BM_DecodeJpeg1080(benchmark::State& state) {
    const auto& bytes = Encoded(false);
    for (auto _ : state) benchmark::DoNotOptimize(DecodePicture(bytes));
    state.SetItemsProcessed(state.iterations());
}
// Wall-clock time counts the waiting between threads, which CPU time would leave out.
BENCHMARK(BM_DecodeJpeg1080)->Threads(1)->Threads(4)->UseRealTime();

void BM_DecodePng1080(benchmark::State& state) {
    const auto& bytes = Encoded(true);
    for (auto _ : state) benchmark::DoNotOptimize(DecodePicture(bytes));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodePng1080)->Threads(1)->Threads(4)->UseRealTime();

void BM_EncodePng1080(benchmark::State& state) {
    const Picture picture = PostPicture(1080);
    for (auto _ : state) benchmark::DoNotOptimize(EncodePng(picture));
}
BENCHMARK(BM_EncodePng1080)->Unit(benchmark::kMillisecond);

std::string BenchFolder() {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable string of
    // its own.
    std::string pattern = (std::filesystem::temp_directory_path() / "orbilan-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

// Dominated by the two flushes to disk, which is the price of never leaving a torn file.
void BM_WriteFileAtomic(benchmark::State& state) {
    const std::string folder = BenchFolder();
    const std::string content(static_cast<size_t>(state.range(0)), 'x');
    // The path is the same in each round, so from the second round on the write replaces an
    // existing file.
    for (auto _ : state) WriteFileAtomic(folder + "/list", content);
    state.SetBytesProcessed(state.iterations() * state.range(0));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WriteFileAtomic)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_PrefsSaveAndLoad(benchmark::State& state) {
    const std::string folder = BenchFolder();
    Log log;
    int round = 0;
    for (auto _ : state) {
        // Built anew on the same path in each round, so construction is timed together with the
        // save.
        Prefs prefs(folder + "/prefs.json", log);
        prefs.SetInt("ratedApp", ++round);  // a changed value, so every save writes
        prefs.SetString("languageSufix", "de");
        prefs.SetString("sysString", "638712345678901234");
        benchmark::DoNotOptimize(prefs.Save());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PrefsSaveAndLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace host
