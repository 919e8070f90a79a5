// orbilan: the app in a window; --demo signs in to the simulated service (started in-process) with the demo
// account; --headless (or no display) runs the demo without a window and saves a screenshot of each screen.
// "orbilan export ..." and "orbilan run ..." are the tools for keeping a record without opening the app.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <stdlib.h>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/platform/FolderLock.h"
#include "host/render/RenderTarget.h"
#include "main/ChartCommand.h"
#include "main/CommandOptions.h"
#include "main/DemoRunner.h"
#include "main/ExportCommand.h"
#include "main/HistoryCommand.h"
#include "main/OrbilanApp.h"
#include "main/RunCommand.h"
#include "sim/Simulator.h"

namespace {

void Usage() {
    std::puts(
        "usage: orbilan [--demo] [--headless] [--shots DIR] [--scenario FILE] [--origin URL]\n"
        "               [--data-dir DIR] [--size WxH] [--language CODE] [--verbose] [--version]\n"
        "       orbilan export [--data-dir DIR] [--account ID|NAME] [--format csv|json] [--out DIR]\n"
        "       orbilan export --list [--data-dir DIR]\n"
        "       orbilan history NAME [--data-dir DIR] [--format text|csv|json]\n"
        "       orbilan chart [--data-dir DIR] [--account ID|NAME] [--range 30d|90d|1y|all] [--out FILE.png]\n"
        "               [--size WxH] [--language CODE]\n"
        "       orbilan run --user NAME [--origin URL] [--data-dir DIR] [--language CODE] [--verbose]\n"
        "               (the password from ORBILAN_PASSWORD or the first line of standard input)\n"
        "  --demo           start the service simulator with the demo scenario and use it\n"
        "  --headless       no window: run the demo and save screenshots (also when there is no display)\n"
        "  --shots DIR      where the headless demo saves its screenshots (default: demo-shots)\n"
        "  --scenario FILE  the simulator's scenario (default: the demo scenario)\n"
        "  --origin URL     the service's web origin (also ORBILAN_SERVICE_ORIGIN)\n"
        "  --data-dir DIR   the private data folder (also ORBILAN_DATA_DIR)\n"
        "  --size WxH       window size in pixels (default 540x960)\n"
        "  --language CODE  the phone's language for a first start (en, da, de, es, fr, it, pt, tr)\n"
        "  --verbose        information lines on the console too, and those that come with every keystroke\n"
        "                   (cancelled searches); warnings and errors always; the log file keeps everything\n"
        "  --version        the version");
}

// The words after a tool's name, without the console options every command takes.
std::vector<std::string> ToolArguments(int argc, char** argv, bool& verbose) {
    std::vector<std::string> args;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--verbose") verbose = true;
        else args.push_back(arg);
    }
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "history") {
        bool verbose = false;
        const std::vector<std::string> args = ToolArguments(argc, argv, verbose);
        return orbilan::RunHistoryCommand(args, std::cout, std::cerr);
    }
    if (argc > 1 && std::string(argv[1]) == "chart") {
        bool verbose = false;
        const std::vector<std::string> args = ToolArguments(argc, argv, verbose);
        return orbilan::RunChartCommand(args, std::cout, std::cerr);
    }
    if (argc > 1 && (std::string(argv[1]) == "export" || std::string(argv[1]) == "run")) {
        bool verbose = false;
        const std::vector<std::string> args = ToolArguments(argc, argv, verbose);
        if (std::string(argv[1]) == "export") return orbilan::RunExportCommand(args, std::cout, std::cerr);
        return orbilan::RunAnalysisCommand(args, std::cin, std::cout, std::cerr, verbose);
    }

    orbilan::AppOptions options;
    bool verbose = false;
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
        else if (arg == "--verbose") verbose = true;
        else if (arg == "--version") {
            std::printf("orbilan %s\n", ORBILAN_VERSION);
            return 0;
        }
        else if (arg == "--headless") options.headless = true;
        else if (arg == "--shots") shots = value();
        else if (arg == "--scenario") scenario = value();
        else if (arg == "--origin") options.serviceOrigin = value();
        else if (arg == "--data-dir") options.dataDir = value();
        else if (arg == "--language") options.systemLanguage = value();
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
    std::optional<std::string> problem = options.serviceOrigin ? orbilan::OriginProblem(*options.serviceOrigin) : std::nullopt;
    if (!problem && options.systemLanguage) problem = orbilan::LanguageProblem(*options.systemLanguage);
    if (problem) {
        std::fprintf(stderr, "orbilan: %s\n", problem->c_str());
        return 2;
    }
    if (!options.headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) options.headless = true;
    // The demo tells its own story and always starts from a fresh folder, whose missing history files would
    // each warn; its console shows errors only unless asked for more.
    options.verbose = verbose;
    options.consoleLevel = demo ? host::LogLevel::Error : host::LogLevel::Warning;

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
    } catch (const host::FolderInUse& e) {
        std::fprintf(stderr, "orbilan: %s\n", e.what());
        // Started from a desktop, nobody may read the console.
        if (!options.headless) host::ShowMessageWindow("Orbilan", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orbilan: %s\n", e.what());
        return 1;
    }
}
