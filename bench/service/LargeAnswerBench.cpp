// Memory of a busy account's own stories: 300 stories of 800 listed viewers each (about 74 MB in one answer) read
// by the client as a run reads them. The simulator runs in a process of its own, so only the client's memory
// counts: the peak resident size while the answer is fetched and read, above what the process held before, as a
// ratio to the answer's size (the goal: at most 3).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <stdexcept>
#include <string>

#include "host/async/Start.h"
#include "host/platform/Clock.h"
#include "host/platform/Log.h"
#include "service/DefaultHttpClient.h"
#include "service/Instagram.h"

namespace {

const char* const SCENARIO = R"({
  "seed": 5, "now": 1700000000,
  "account": {"id": "17841400000001", "username": "busy.stories", "password": "pw"},
  "strangers": 1000, "followers": {"count": 100}, "followings": {"count": 5},
  "stories": {"count": 300, "viewers": 800, "hidden": 0}
})";

// "VmHWM" or "VmRSS" of this process, in bytes.
size_t StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
    }
    return 0;
}

// Starts the peak anew at the current resident size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// orbilan-sim on a free port, stopped when this goes.
class SimProcess {
public:
    explicit SimProcess(const std::string& scenarioFile) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            execl(ORBILAN_SIM_BINARY, ORBILAN_SIM_BINARY, "--scenario", scenarioFile.c_str(), "--port", "0",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        FILE* lines = fdopen(out[0], "r");
        char line[512] = {};
        if (!lines || !std::fgets(line, sizeof line, lines)) throw std::runtime_error("orbilan-sim did not start");
        std::string text = line;
        origin_ = text.substr(text.rfind(' ') + 1);
        while (!origin_.empty() && (origin_.back() == '\n' || origin_.back() == '\r')) origin_.pop_back();
        std::fclose(lines);
    }
    ~SimProcess() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& Origin() const { return origin_; }

private:
    pid_t pid_ = -1;
    std::string origin_;
};

void BM_OwnStoriesOf74MB(benchmark::State& state) {
    const std::string file = "/tmp/orbilan-large-stories-" + std::to_string(getpid()) + ".json";
    std::ofstream(file) << SCENARIO;
    SimProcess sim(file);
    host::Log log;
    auto capture = std::make_shared<host::CaptureSink>();
    log.AddSink(capture);
    host::VirtualClock clock;
    auto http = std::make_shared<orbilan::DefaultHttpClient>();
    orbilan::Instagram client(http, log, clock,
                              orbilan::ServiceConfig::Defaults().WithOrigin(sim.Origin()), "busy.stories", "pw");
    host::SyncWait(client.Login());
    if (!client.IsLoggedIn) {
        state.SkipWithError("the simulator refused the sign-in");
        return;
    }
    double ratio = 0, bodyBytes = 0, peakAbove = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = StatusBytes("VmRSS");
        ResetPeak();
        orbilan::StoryList stories = host::SyncWait(client.GetStories());
        const size_t peak = StatusBytes("VmHWM");
        if (stories.size() != 300 || stories[0].StoryViewers->size() != 800) {
            state.SkipWithError(("short answer: " + std::to_string(stories.size())).c_str());
            return;
        }
        peakAbove = static_cast<double>(peak - before);
        ratio = peakAbove / bodyBytes;
        benchmark::DoNotOptimize(stories);
    }
    // The answer's size as it travelled: the request the client logged, sent once more after the measurement.
    for (const std::string& line : capture->Lines()) {
        if (line.find("/graphql/query/") == std::string::npos) continue;
        const std::string url = line.substr(line.find("http"));
        bodyBytes = static_cast<double>(host::SyncWait(http->GetAsync(url)).ResponseBody.size());
    }
    ratio = peakAbove / bodyBytes;
    state.counters["answer_MB"] = bodyBytes / 1e6;
    state.counters["peak_above_MB"] = peakAbove / 1e6;
    state.counters["ratio_to_answer"] = ratio;
    std::remove(file.c_str());
}
BENCHMARK(BM_OwnStoriesOf74MB)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
