#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/engine/Engine.h"
#include "host/platform/Picture.h"
#include "host/platform/PictureLoader.h"
#include "host/platform/Texture2D.h"
#include "host/render/RoundedCorners.h"
#include "host/render/SceneRenderer.h"
#include "host/scene/Image.h"
#include "host/scene/RecyclingListView.h"
#include "host/scene/Scene.h"
#include "host/scene/Text.h"
#include "service/DefaultHttpClient.h"
#include "sim/Simulator.h"
#include "support/Placement.h"

// Long lists on the offscreen target at 600 x 1067: account rows (a card, a circular avatar, two texts) in a
// recycling list view. Each benchmark measures the long list and its baseline in the same run and reports the
// ratio, so the figures compare like with like whatever the machine is doing.

namespace host {
namespace {

using testing::PlaceTopLeft;

constexpr int WIDTH = 600;
constexpr int HEIGHT = 1067;
constexpr float ROW_HEIGHT = 46.0f;
constexpr float SPACING = 8.0f;

// What a screen keeps per entry; the benchmarks measure what the screen holds beyond these.
struct Entry {
    std::string userName;
    std::string fullName;
    std::string pictureUrl;
    std::shared_ptr<Sprite> picture;
};

std::vector<Entry> MakeEntries(size_t count, size_t addresses) {
    std::vector<Entry> entries(count);
    for (size_t i = 0; i < count; ++i) {
        entries[i].userName = "kullanıcı." + std::to_string(i);
        entries[i].fullName = "Søren Ağaoğlu " + std::to_string(i);
        entries[i].pictureUrl = "/pics/p/" + std::to_string(i % addresses) + "_150.jpg";
    }
    return entries;
}

std::unique_ptr<Element> MakeAccountRow() {
    auto row = std::make_unique<Element>("UserItemGrid");
    row->Rect().sizeDelta = {0, ROW_HEIGHT};
    row->AddComponent<Image>().color = Color::White();
    row->AddComponent<RoundedCorners>().radius = 12;
    Image& avatar = PlaceTopLeft(*row, "Avatar", 8, 4, 38, 38).AddComponent<Image>();
    avatar.circleMask = true;
    avatar.color = Color{0.85f, 0.85f, 0.88f, 1};
    Text& name = PlaceTopLeft(*row, "Name", 56, 3, 480, 22).AddComponent<Text>();
    name.fontSize = 17;
    name.fontStyle = FontStyle::Bold;
    name.color = Color{0.1f, 0.1f, 0.15f, 1};
    Text& full = PlaceTopLeft(*row, "FullName", 56, 25, 480, 19).AddComponent<Text>();
    full.fontSize = 14;
    full.color = Color{0.4f, 0.4f, 0.45f, 1};
    return row;
}

// One list screen over `entries`: made, bound and drawn as a screen would.
struct ListScreen {
    FontLibrary& fonts;
    SurfaceTarget target{WIDTH, HEIGHT};
    Scene scene{WIDTH, HEIGHT};
    SceneRenderer renderer{target, fonts};
    RecyclingListView* list = nullptr;
    std::vector<Entry>& entries;

    ListScreen(FontLibrary& f, std::vector<Entry>& e) : fonts(f), entries(e) {
        renderer.Attach(scene);
        Element& view = scene.Root().AddChild("List");
        view.Rect().Stretch();
        view.AddComponent<Image>().color = Color{0.95f, 0.95f, 0.97f, 1};
        list = &view.AddComponent<RecyclingListView>();
        list->spacing = SPACING;
        list->padding = Padding{16, 16, 8, 8};
        list->makeRow = MakeAccountRow;
        list->bindRow = [this](Element& row, size_t i) {
            const Entry& entry = entries[i];
            row.Find("Name")->GetComponent<Text>()->text = entry.userName;
            row.Find("FullName")->GetComponent<Text>()->text = entry.fullName;
            Image& avatar = *row.Find("Avatar")->GetComponent<Image>();
            avatar.sprite = entry.picture;
            avatar.color = entry.picture ? Color::White() : Color{0.85f, 0.85f, 0.88f, 1};
        };
    }
    void Open() {
        list->SetCount(entries.size());
        Frame();
    }
    void Frame() {
        scene.Update(1.0 / 60.0);
        scene.Layout();
        renderer.Render(scene);
        scene.EndFrame();
    }
};

// Avatars at hand, as a warm picture cache would give them: 50 pictures shared by the rows.
std::vector<std::shared_ptr<Sprite>> Avatars() {
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (uint32_t i = 0; i < 50; ++i) {
        auto texture = std::make_shared<Texture2D>();
        texture->SetPixels(Picture::Filled(150, 150, 0x3060C0FF + i * 0x30000u));
        sprites.push_back(Sprite::OverWholeTexture(texture));
    }
    return sprites;
}

std::vector<Entry> EntriesWithAvatars(size_t count) {
    static const auto avatars = Avatars();
    std::vector<Entry> entries = MakeEntries(count, avatars.size());
    for (size_t i = 0; i < count; ++i) entries[i].picture = avatars[i % avatars.size()];
    return entries;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Opening a screen until its first frame is drawn: 100,000 rows against 100 (goal: at most 2 times).
void BM_OpenList100000VersusOneHundred(benchmark::State& state) {
    FontLibrary fonts;
    std::vector<Entry> small = EntriesWithAvatars(100);
    std::vector<Entry> large = EntriesWithAvatars(100000);
    double smallSeconds = 0.0;
    double largeSeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        {
            ListScreen screen(fonts, small);
            screen.Open();
        }
        const auto t1 = std::chrono::steady_clock::now();
        {
            ListScreen screen(fonts, large);
            screen.Open();
        }
        const auto t2 = std::chrono::steady_clock::now();
        smallSeconds += Seconds(t1 - t0);
        largeSeconds += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t2 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms_100_rows"] = smallSeconds / n * 1e3;
    state.counters["ms_100000_rows"] = largeSeconds / n * 1e3;
    state.counters["ratio"] = largeSeconds / smallSeconds;
}

// A steady scrolling frame: 100,000 rows against 20 (goal: at most 1.2 times). Both move by 7 units a frame (a
// screen height in about 2.5 seconds); the short list to and fro, the long one on down through rows never shown
// before, so it also binds rows and rasterises their texts as they come into view.
void BM_ScrollFrame100000VersusTwenty(benchmark::State& state) {
    FontLibrary fonts;
    std::vector<Entry> few = EntriesWithAvatars(20);
    std::vector<Entry> many = EntriesWithAvatars(100000);
    ListScreen small(fonts, few);
    ListScreen large(fonts, many);
    small.list->movementType = MovementType::Unrestricted;
    small.Open();
    large.Open();
    large.list->ScrollToRow(50000);
    // Warm: the short list's texts, and the 50 avatars' circles on the long list's way down.
    for (int i = 0; i < 600; ++i) {
        small.Frame();
        large.list->content->Rect().anchoredPosition.y += 7.0f;
        large.Frame();
    }
    double smallSeconds = 0.0;
    double largeSeconds = 0.0;
    int frame = 0;
    for (auto _ : state) {
        const float step = (frame++ / 40) % 2 == 0 ? 7.0f : -7.0f;
        const auto t0 = std::chrono::steady_clock::now();
        small.list->content->Rect().anchoredPosition.y += step;
        small.Frame();
        const auto t1 = std::chrono::steady_clock::now();
        large.list->content->Rect().anchoredPosition.y += 7.0f;
        large.Frame();
        const auto t2 = std::chrono::steady_clock::now();
        smallSeconds += Seconds(t1 - t0);
        largeSeconds += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t2 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["us_20_rows"] = smallSeconds / n * 1e6;
    state.counters["us_100000_rows"] = largeSeconds / n * 1e6;
    state.counters["ratio"] = largeSeconds / smallSeconds;
}

// The simulator's pictures over HTTP through the picture loader, frames stepped until it is idle.
struct PictureSource {
    Engine engine{std::make_shared<VirtualClock>()};
    sim::Simulator simulator{sim::Scenario::FromJson(
        R"({"seed": 3, "now": 1700000000, "csrfToken": "t",
            "account": {"id": "17841400000001", "username": "me.bench", "password": "pw"}})")};
    std::shared_ptr<orbilan::DefaultHttpClient> http = std::make_shared<orbilan::DefaultHttpClient>();
    PictureLoader loader{[this](std::string path) { return http->GetAsyncImage(simulator.Origin() + path); }};

    PictureSource() { simulator.Start(); }
    void Step() { engine.Step(1.0 / 60.0); }
    void WaitIdle() {
        while (loader.GetStats().inFlight > 0 || loader.GetStats().queued > 0) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < 3; ++i) Step();
    }
};

// Rows that ask the loader for their avatar as they are bound and drop the request as they let it go.
using Tickets = std::unordered_map<const Element*, PictureTicket>;

void UsePictures(ListScreen& screen, PictureLoader& loader, Tickets& tickets) {
    auto bind = screen.list->bindRow;
    screen.list->bindRow = [&screen, &loader, &tickets, bind](Element& row, size_t i) {
        bind(row, i);
        Image* avatar = row.Find("Avatar")->GetComponent<Image>();
        tickets[&row] = loader.Load(screen.entries[i].pictureUrl, [avatar](const PictureResult& r) {
            if (r.sprite) {
                avatar->sprite = r.sprite;
                avatar->color = Color::White();
            }
        });
    };
    screen.list->unbindRow = [&tickets](Element& row, size_t) { tickets.erase(&row); };
}

// Scrolling through 1,000 rows whose avatars share 50 addresses (goal: 50 downloads).
void BM_ScrollThrough1000RowsWith50Avatars(benchmark::State& state) {
    FontLibrary fonts;
    uint64_t downloads = 0;
    for (auto _ : state) {
        PictureSource source;
        std::vector<Entry> entries = MakeEntries(1000, 50);
        ListScreen screen(fonts, entries);
        Tickets tickets;
        UsePictures(screen, source.loader, tickets);
        screen.Open();
        while (!screen.list->IsAtEnd()) {
            screen.list->content->Rect().anchoredPosition.y += 40.0f;
            source.Step();
            screen.Frame();
        }
        source.WaitIdle();
        downloads = source.loader.GetStats().downloads;
        state.counters["requests_seen_by_the_service"] =
            static_cast<double>(source.simulator.Requests(sim::Endpoint::Picture).size());
    }
    state.counters["downloads"] = static_cast<double>(downloads);
}

size_t HeapInUse() { return mallinfo2().uordblks; }

// What the screen holds beyond its entries (live elements, textures, pictures) after scrolling through 900 rows
// of distinct avatars, at 100,000 rows and at 1,000 (goal: under 64 MiB, whatever the count).
void BM_MemoryBeyondTheEntries(benchmark::State& state) {
    FontLibrary fonts;
    double mib[2] = {0, 0};
    for (auto _ : state) {
        const size_t counts[2] = {1000, 100000};
        for (int k = 0; k < 2; ++k) {
            PictureSource source;
            std::vector<Entry> entries = MakeEntries(counts[k], counts[k]);
            Tickets tickets;
            source.Step();
            malloc_trim(0);
            const size_t before = HeapInUse();
            {
                ListScreen screen(fonts, entries);
                UsePictures(screen, source.loader, tickets);
                screen.Open();
                const float end = 900.0f * (ROW_HEIGHT + SPACING);
                while (screen.list->content->Rect().anchoredPosition.y < end) {
                    screen.list->content->Rect().anchoredPosition.y += 25.0f;
                    source.Step();
                    screen.Frame();
                }
                source.WaitIdle();
                screen.Frame();
                mib[k] = static_cast<double>(HeapInUse() - before) / (1 << 20);
                tickets.clear();
            }
        }
    }
    state.counters["MiB_at_1000_rows"] = mib[0];
    state.counters["MiB_at_100000_rows"] = mib[1];
}

BENCHMARK(BM_OpenList100000VersusOneHundred)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ScrollFrame100000VersusTwenty)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollThrough1000RowsWith50Avatars)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MemoryBeyondTheEntries)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace host
