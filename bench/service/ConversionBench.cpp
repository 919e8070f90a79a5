// A page of 10,000 follower edges: the client's conversion into Follower records against simdjson's on-demand
// reader visiting every field of the same text without copying anything. Goal: at most 2.5 times the visit.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include "FollowerPageText.h"
#include "service/ServiceAnswers.h"

namespace {

// Used both to build the text and to count items, so the reported rate is in edges per second.
constexpr int EDGES = 10'000;

// The text is built once before the loop. The page goes out of scope at the end of each iteration,
// so freeing its records is timed as well.
void BM_ConvertFollowerPage(benchmark::State& state) {
    const std::string text = orbilan::bench::FollowerPageText(0, EDGES, false);
    for (auto _ : state) {
        auto page = orbilan::answers::ReadFollowerPage(text, "edge_followed_by");
        benchmark::DoNotOptimize(page.entries.data());
    }
    state.SetItemsProcessed(state.iterations() * EDGES);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ConvertFollowerPage)->Unit(benchmark::kMillisecond);

void BM_OnDemandVisitFollowerPage(benchmark::State& state) {
    // simdjson may read past the end of its input, so the text is held in a string with the
    // padding it needs.
    const simdjson::padded_string text(orbilan::bench::FollowerPageText(0, EDGES, false));
    // One parser serves all iterations, so its buffers are reused rather than allocated each time.
    simdjson::ondemand::parser parser;
    for (auto _ : state) {
        std::size_t seen = 0;
        // An on-demand document is read forwards once, so each iteration starts a new one over the
        // same text.
        auto document = parser.iterate(text);
        auto edge = document["data"]["user"]["edge_followed_by"];
        for (auto item : edge["edges"]) {
            for (auto member : item["node"].get_object()) {
                // Adding up the lengths forces each key and value to be read.
                seen += std::string_view(member.unescaped_key()).size();
                auto value = member.value();
                if (value.type() == simdjson::ondemand::json_type::string) {
                    seen += std::string_view(value.get_string()).size();
                } else {
                    // In this text the other values are booleans; their raw token is measured
                    // without conversion, so false adds 5.
                    seen += value.raw_json_token().value().size();
                }
            }
        }
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * EDGES);
}
BENCHMARK(BM_OnDemandVisitFollowerPage)->Unit(benchmark::kMillisecond);

}  // namespace
