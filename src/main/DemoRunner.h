#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace orbilan {

class OrbilanApp;

struct DemoCredentials {
    std::string username;
    std::string password;
};

// Fills the sign-in form with the demo account whenever the form opens, so a person trying the demo only taps.
void PrefillDemoCredentials(OrbilanApp& app, DemoCredentials credentials);

// How the headless demo steps frames while it waits for the app. RealTime: each frame's delta is the real time
// since the last one, so the engine clock keeps pace with the network and the app's own delays. Fixed: 1/60 s
// frames back to back, for an app on a virtual clock (tests).
enum class DemoPacing { RealTime, Fixed };

// Told the name of each screenshot right after it is saved, while its screen still shows (tests measure it).
using DemoShotWatch = std::function<void(const std::string& shot)>;

// The headless demo: signs in as a person would (taps, typing), waits for the app's outcome of the sign-in and
// of the analysis run (the dashboard filled, or the error), prints the dashboard's counts, visits the screens and
// saves one screenshot per screen into `shotsDir`, named after the screen. Returns the process exit code: 0 when
// the sign-in and every analysis run finished, 1 otherwise.
int RunHeadlessDemo(OrbilanApp& app, const DemoCredentials& credentials, const std::filesystem::path& shotsDir,
                    DemoPacing pacing = DemoPacing::RealTime, DemoShotWatch watch = {});

}  // namespace orbilan
