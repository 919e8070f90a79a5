// orbilan: the app in a window; --demo signs in to the simulated service (started in-process) with the demo
// account; --headless (or no display) runs the demo without a window and saves a screenshot of each screen.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <stdlib.h>
#include <optional>
#include <string>

#include "main/DemoRunner.h"
#include "main/OrbilanApp.h"
#include "sim/Simulator.h"

namespace {

void Usage() {
    std::puts(
        "usage: orbilan [--demo] [--headless] [--shots DIR] [--scenario FILE] [--origin URL]\n"
        "               [--data-dir DIR] [--size WxH] [--language CODE] [--verbose]\n"
        "  --demo           start the service simulator with the demo scenario and use it\n"
        "  --headless       no window: run the demo and save screenshots (also when there is no display)\n"
        "  --shots DIR      where the headless demo saves its screenshots (default: demo-shots)\n"
        "  --scenario FILE  the simulator's scenario (default: the demo scenario)\n"
        "  --origin URL     the service's web origin (also ORBILAN_SERVICE_ORIGIN)\n"
        "  --data-dir DIR   the private data folder (also ORBILAN_DATA_DIR)\n"
        "  --size WxH       window size in pixels (default 540x960)\n"
        "  --language CODE  the phone's language for a first start (en, da, de, es, fr, it, pt, tr)\n"
        "  --verbose        the console also shows lines that come with every keystroke (cancelled searches)");
}

}  // namespace

int main(int argc, char** argv) {
    orbilan::AppOptions options;
    bool demo = false;
    std::string shots = "demo-shots";
    std::string scenario = std::string(ORBILAN_RESOURCE_DIR) + "/scenarios/demo.json";
    if (const char* origin = std::getenv("ORBILAN_SERVICE_ORIGIN")) options.serviceOrigin = origin;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "orbilan: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--demo") demo = true;
        else if (arg == "--headless") options.headless = true;
        else if (arg == "--shots") shots = value();
        else if (arg == "--scenario") scenario = value();
        else if (arg == "--origin") options.serviceOrigin = value();
        else if (arg == "--data-dir") options.dataDir = value();
        else if (arg == "--language") options.systemLanguage = value();
        else if (arg == "--verbose") options.verbose = true;
        else if (arg == "--size") {
            const std::string v = value();
            if (std::sscanf(v.c_str(), "%dx%d", &options.width, &options.height) != 2 || options.width < 200 ||
                options.height < 200) {
                std::fprintf(stderr, "orbilan: --size wants WIDTHxHEIGHT, at least 200x200\n");
                return 2;
            }
        } else if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "orbilan: unknown option %s\n", arg.c_str());
            Usage();
            return 2;
        }
    }
    if (!options.headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) options.headless = true;

    try {
        std::optional<sim::Simulator> simulator;
        std::string demoFolder;  // removed at the end when the demo made it
        orbilan::DemoCredentials credentials;
        if (demo) {
            sim::Scenario s = sim::Scenario::FromFile(scenario);
            credentials = {s.me.username, s.password};
            simulator.emplace(std::move(s));
            simulator->Start();
            options.serviceOrigin = simulator->Origin();
            // A fresh private folder per demo, so every demo starts from the simulated account's first state.
            if (!options.dataDir) {
                std::string pattern = (std::filesystem::temp_directory_path() / "orbilan-demo-XXXXXX").string();
                if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder for the demo");
                demoFolder = pattern;
                options.dataDir = pattern;
            }
            std::printf("demo: simulated service at %s, account %s\n", simulator->Origin().c_str(),
                        credentials.username.c_str());
        }
        if (options.headless && !demo) {
            std::fprintf(stderr, "orbilan: headless runs the demo only; add --demo\n");
            return 2;
        }
        // The headless demo's saved pictures go next to its screenshots, not into the desktop's pictures.
        if (options.headless && !options.picturesDir) options.picturesDir = (std::filesystem::path(shots) / "gallery").string();
        int code = 0;
        {
            orbilan::OrbilanApp app(options);
            if (options.headless) {
                code = orbilan::RunHeadlessDemo(app, credentials, shots);
            } else {
                if (demo) orbilan::PrefillDemoCredentials(app, credentials);
                app.Run();
            }
        }
        if (!demoFolder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(demoFolder, ignored);
        }
        return code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orbilan: %s\n", e.what());
        return 1;
    }
}
