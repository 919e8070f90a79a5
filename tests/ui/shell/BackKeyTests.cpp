/*
 * Checks what a press of the back key does to the shell's three layers: the body, the screens
 * stacked on it and the pop-up. Each table row arranges a fresh shell, presses back once, lets it
 * settle and compares a snapshot of the layers and the quit count with the expected one. The rows
 * hold no assertions of their own, since the snapshot carries the whole result. A separate test
 * presses the key several times on one shell, which the table has no way to express.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/shell/FooterController.h"
#include "ShellFixture.h"

namespace orbilan::test {
namespace {

// What the layers hold after the key was handled.
struct Layers {
    std::string body;
    std::vector<std::string> stack;
    std::string popUp;
    int quits = 0;
    // EXPECT_EQ needs this. Comparing every field also catches a press that closes two layers at
    // once.
    friend bool operator==(const Layers&, const Layers&) = default;
};

std::ostream& operator<<(std::ostream& os, const Layers& l) {
    os << "body " << l.body << ", stack [";
    for (const auto& s : l.stack) os << s << " ";
    return os << "], pop-up " << l.popUp << ", quits " << l.quits;
}

Layers Read(ShellHarness& app) {
    Layers l{app.BodyName(), {}, app.PopUpName(), app.Device().QuitRequests()};
    // Names come in child order, so two copies of a screen give two entries. Elements already
    // destroyed are left out even if they are still listed as children.
    for (const auto& child : app.Require("NextBody").Children())
        if (!child->IsDestroyed()) l.stack.push_back(child->Name());
    return l;
}

void SignedIn(ShellHarness& app) {
    app.Canvas().LoadBodyUI("AnalysisUI");
    app.Canvas().ShowFooter(true);
    app.Frame();
}

void Push(ShellHarness& app, const std::string& name) {
    app.Canvas().PushNextBodyUI(name);
    app.Settle();
}

struct BackCase {
    const char* situation;
    std::function<void(ShellHarness&)> arrange;
    Layers expected;
};

// GoogleTest prints a parameter through this, as the std::function inside has no readable form.
void PrintTo(const BackCase& c, std::ostream* os) { *os << c.situation; }

class BackKey : public ::testing::TestWithParam<BackCase> {};

TEST_P(BackKey, ActsOnTheTopmostLayerOnly) {
    const BackCase& c = GetParam();
    ShellHarness app;
    c.arrange(app);
    app.Back();
    app.Settle();  // closing animations run to their end
    EXPECT_EQ(Read(app), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BackKey,
    ::testing::Values(
        BackCase{"error pop-up over a stacked screen",
                 [](ShellHarness& app) {
                     SignedIn(app);
                     Push(app, "SettingsUI");
                     app.Canvas().OpenPopUp("ErrorUI");
                 },
                 {"AnalysisUI", {"SettingsUI"}, "", 0}},
        BackCase{"loading pop-up over the sign-in form",
                 [](ShellHarness& app) {
                     Push(app, "LoginInstagramUI");
                     app.Canvas().OpenPopUp("LoadingScreenUI");
                 },
                 {"LoginUI", {}, "", 0}},
        BackCase{"loading pop-up over the dashboard",
                 [](ShellHarness& app) {
                     SignedIn(app);
                     app.Canvas().OpenPopUp("LoadingScreenUI");
                 },
                 {"AnalysisUI", {}, "", 0}},
        BackCase{"toast", [](ShellHarness& app) { SignedIn(app); app.Canvas().OpenPopUp("ToastUI"); },
                 {"AnalysisUI", {}, "", 0}},
        BackCase{"about-viewers pop-up ignores the key",
                 [](ShellHarness& app) {
                     // The body, the pop-up and the quit count must all stay as arranged, so the
                     // key is not handed on to the layer below either.
                     SignedIn(app);
                     app.Canvas().LoadBodyUI("MyStoriesUI");
                     app.Canvas().OpenPopUp("AboutViewersUI");
                 },
                 {"MyStoriesUI", {}, "AboutViewersUI", 0}},
        BackCase{"same screen stacked twice",
                 [](ShellHarness& app) {
                     SignedIn(app);
                     // Two copies go in and one must remain: the key takes off a single entry, not
                     // both screens of that name.
                     Push(app, "OtherUserUI");
                     Push(app, "OtherUserUI");
                 },
                 {"AnalysisUI", {"OtherUserUI"}, "", 0}},
        BackCase{"story tray tab", [](ShellHarness& app) { SignedIn(app); app.Tap("Main/Footer/Tab2"); },
                 {"AnalysisUI", {}, "", 0}},
        BackCase{"dashboard", [](ShellHarness& app) { SignedIn(app); }, {"AnalysisUI", {}, "", 0}},
        BackCase{"sign-in form over the sign-in body", [](ShellHarness& app) { Push(app, "LoginInstagramUI"); },
                 {"LoginUI", {}, "", 0}},
        BackCase{"sign-in body", [](ShellHarness&) {}, {"LoginUI", {}, "", 1}}),
    [](const ::testing::TestParamInfo<BackCase>& info) {
        // Test names may hold only letters, digits and underscores, so blanks and hyphens drop
        // out: "story tray tab" becomes "storytraytab". Situations must still differ after that,
        // since GoogleTest rejects duplicate names.
        std::string name;
        for (const char* p = info.param.situation; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

TEST(BackKeySequence, FormThenQuitAndTheTrayTabReturnsToTabZero) {
    ShellHarness app;
    Push(app, "LoginInstagramUI");
    app.Back();
    app.Settle();
    EXPECT_EQ(app.Device().QuitRequests(), 0);
    // With the form gone the sign-in body is on top, so this second press asks to quit.
    app.Back();
    EXPECT_EQ(app.Device().QuitRequests(), 1);

    SignedIn(app);
    app.Tap("Main/Footer/Tab2");
    app.Back();
    auto* footer = app.Require("Main/Footer").GetComponent<FooterController>();
    // Read without a Settle in between: the footer must be on tab 0 as soon as the key has been
    // handled.
    EXPECT_EQ(footer->CurrentId(), 0);
    EXPECT_EQ(app.BodyName(), "AnalysisUI");
}

}  // namespace
}  // namespace orbilan::test
