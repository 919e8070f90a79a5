#pragma once

#include <filesystem>
#include <string>

namespace orbilan {

class OrbilanApp;

struct DemoCredentials {
    std::string username;
    std::string password;
};

// Fills the sign-in form with the demo account whenever the form opens, so a person trying the demo only taps.
void PrefillDemoCredentials(OrbilanApp& app, DemoCredentials credentials);

// The headless demo: signs in as a person would (taps, typing), waits for the dashboard and the analysis run,
// prints the dashboard's counts, visits the screens and saves one screenshot per screen into `shotsDir`,
// named after the screen. Returns the process exit code: 0 when the dashboard was reached.
int RunHeadlessDemo(OrbilanApp& app, const DemoCredentials& credentials, const std::filesystem::path& shotsDir);

}  // namespace orbilan
