// The engagement analyses at the size of a large account (10^5 followers, 50 posts with 2,000 likers each),
// against a bare hash pass over the same ids: every like counted into an absl::flat_hash_map by id and every
// follower looked up in it. Both run in the same benchmark, alternately; "ratio" is analysis / pass.
// Also how many posts a daily run asks again when three of the fifty changed their counts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "absl/container/flat_hash_map.h"
#include "session/EngagementAnalysis.h"
#include "session/EngagementRun.h"

namespace orbilan::bench {
namespace {

constexpr int FOLLOWERS = 100'000;
constexpr int POSTS = 50;
constexpr int LIKERS = 2'000;

struct Account {
    FollowerList followers;
    std::vector<std::vector<int64_t>> likers;  // per post
    EngagementHistory history;
    std::vector<Media> medias;
};

Account MakeAccount() {
    Account a;
    std::mt19937_64 random(7);
    std::vector<int64_t> ids;
    for (int i = 0; i < FOLLOWERS; ++i) {
        auto account = std::make_shared<Follower>();
        account->Id = 4'100'000'000 + static_cast<int64_t>(random() % 1'000'000'000);
        account->Username = "user" + std::to_string(random() % 100'000'000);
        a.followers.push_back(account);
    }
    EngagementChange change;
    change.accounts = a.followers;
    for (int p = 0; p < POSTS; ++p) {
        EngagementChange::Post post;
        post.shortcode = "sc" + std::to_string(p);
        post.takenAt = 1'700'000'000 - p * 86'400;
        post.likeCount = LIKERS;
        post.commentCount = 0;
        std::vector<int64_t>& likers = a.likers.emplace_back();
        for (int i = 0; i < LIKERS; ++i) likers.push_back(a.followers[random() % (FOLLOWERS / 2)]->Id);
        post.likersAdded = likers;
        change.posts.push_back(std::move(post));

        Media media;
        media.Shortcode = "sc" + std::to_string(p);
        media.TakenAtTimestamp = 1'700'000'000 - p * 86'400;
        media.LikesCount = EdgeFollowClass{LIKERS + (p % 17 == 3 ? 1 : 0)};  // three posts moved
        media.CommentsCount = EdgeFollowClass{0};
        a.medias.push_back(std::move(media));
    }
    a.history.Apply(change);
    return a;
}

const Account& TheAccount() {
    static const Account account = MakeAccount();
    return account;
}

size_t BareHashPass(const Account& a) {
    absl::flat_hash_map<int64_t, int32_t> counts;
    for (const auto& likers : a.likers) {
        for (int64_t id : likers) ++counts[id];
    }
    size_t ghosts = 0;
    for (const FollowerPtr& follower : a.followers) ghosts += counts.contains(follower->Id) ? 0 : 1;
    return ghosts + counts.size();
}

size_t Analysis(const Account& a) {
    const EngagementCounts counts = CountEngagement(a.history);
    const std::vector<LikerRank> ranking = RankLikers(a.history, counts);
    const std::vector<GhostFollower> ghosts = GhostFollowers(a.history, counts, a.followers, {});
    return ranking.size() + ghosts.size();
}

void BM_RankingAndGhostsAgainstABareHashPass(benchmark::State& state) {
    const Account& a = TheAccount();
    double pass = 0;
    double analysis = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(BareHashPass(a));
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Analysis(a));
        auto t2 = std::chrono::steady_clock::now();
        pass += std::chrono::duration<double>(t1 - t0).count();
        analysis += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["pass_ms"] = pass * 1e3 / static_cast<double>(state.iterations());
    state.counters["analysis_ms"] = analysis * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio"] = analysis / pass;
}
BENCHMARK(BM_RankingAndGhostsAgainstABareHashPass)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DailyRunWithThreePostsChanged(benchmark::State& state) {
    const Account& a = TheAccount();
    size_t asked = 0;
    for (auto _ : state) {
        const EngagementPlan plan = PlanEngagement(a.history, a.medias, 1, 1'700'000'000, EngagementSettings{});
        asked = 0;
        for (const auto& post : plan.posts) asked += post.readLikers || post.readComments ? 1 : 0;
        benchmark::DoNotOptimize(asked);
    }
    state.counters["posts_asked"] = static_cast<double>(asked);
}
BENCHMARK(BM_DailyRunWithThreePostsChanged)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbilan::bench
