// orbilan-sim: the simulated service alone, for the demo and for trying the client by hand.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/Simulator.h"

namespace {

// Serves one scenario until SIGINT or SIGTERM, then exits with 0, or with 1 on an exception and 2
// on bad arguments. The handler only sets this flag, because stopping the server joins threads,
// which a signal handler must not do. The loop in main polls the flag and makes the stop itself.
volatile std::sig_atomic_t stopRequested = 0;

void OnSignal(int) { stopRequested = 1; }

int Usage() {
    std::fprintf(stderr, "usage: orbilan-sim --scenario FILE [--port P] | --version\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string scenarioPath;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--version") {
            std::printf("orbilan-sim %s\n", ORBILAN_VERSION);
            return 0;
        }
        if (arg == "--scenario" && i + 1 < argc) {
            scenarioPath = argv[++i];
        } else if (arg == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else {
            return Usage();
        }
    }
    if (scenarioPath.empty() || port < 0 || port > 65535) return Usage();

    try {
        sim::Simulator simulator(sim::Scenario::FromFile(scenarioPath));
        simulator.Start(port);
        std::printf("orbilan-sim: serving %s on %s\n", scenarioPath.c_str(), simulator.Origin().c_str());
        std::fflush(stdout);
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        while (!stopRequested) {
            struct timespec pause{0, 100'000'000};
            nanosleep(&pause, nullptr);
        }
        simulator.Stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orbilan-sim: %s\n", e.what());
        return 1;
    }
    return 0;
}
