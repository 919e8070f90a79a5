/*
 * Walks the shell through its screens and pop-ups once per language and reports the shown texts
 * that do not fit their elements. Each check runs two frames, collects the texts under the canvas
 * and asks a layout helper for a fault. The screens follow one another on a single shell, so what
 * a check measures depends on the screens opened before it.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/render/FontLibrary.h"
#include "host/render/TtfTextMeasurer.h"
#include "ui/localization/LanguageHelper.h"
#include "ShellFixture.h"
#include "ui/support/TextChecks.h"

namespace orbilan::test {
namespace {

// Every text of the shell's own screens, in every language, measured with the fonts drawing uses, must fit
// its element: German and French run long, and a cut-off label is a bug nobody sees on an English phone.
class LocalizedLayout : public ::testing::TestWithParam<std::string_view> {
protected:
    static constexpr int WIDTH = 1080;
    static constexpr int HEIGHT = 1920;

    void SetUp() override {
        app = std::make_unique<ShellHarness>(WIDTH, HEIGHT, std::string(GetParam()));
        app->GetScene().SetTextMeasurer(&measurer);
    }
    void TearDown() override {
        // Detached before the shell goes, so that nothing in its teardown can measure through this
        // fixture's object.
        app->GetScene().SetTextMeasurer(nullptr);
        app.reset();
    }

    // Texts shown now that do not fit, as "path: text".
    std::vector<std::string> Overflowing() {
        app->Frames(2);
        std::vector<host::Text*> texts;
        app->Canvas().GetElement().GetComponentsInChildren(texts, false);
        std::vector<std::string> out;
        for (host::Text* t : texts) {
            // An empty text has nothing to cut off, so it counts as fitting without being
            // measured.
            const std::string fault = t->GetText().empty() ? std::string() : test::TextLayoutFault(*t);
            if (fault.empty()) continue;
            out.push_back(t->GetElement().PathFrom(&app->Canvas().GetElement()) + ": " + t->GetText() + " (" + fault + ")");
        }
        return out;
    }
    void Check(const std::string& situation) {
        // ADD_FAILURE does not stop the test, so one run lists the misfits of all the situations
        // it reaches.
        for (const std::string& o : Overflowing()) ADD_FAILURE() << GetParam() << ", " << situation << ": " << o;
    }
    std::string Text(const char* key) { return app->Localization().GetLocalizedValue(key); }

    host::FontLibrary fonts;
    // Built from fonts, which must therefore stay declared above it. The second argument is pixels
    // per canvas unit: 1080 / 600 = 1.8.
    host::TtfTextMeasurer measurer{fonts, static_cast<float>(WIDTH) / 600.0f};
    std::unique_ptr<ShellHarness> app;
};

TEST_P(LocalizedLayout, SignInScreensFit) {
    Check("LoginUI");
    app->Canvas().PushNextBodyUI("LoginInstagramUI");
    Check("LoginInstagramUI");
    app->Canvas().ShowLogError(Text("LOGININSTAGRAM_UI.USER_BLOCKED"));
    Check("LoginInstagramUI with its longest error");
    app->Canvas().OpenPopUp("LoadingScreenUI");
    Check("LoadingScreenUI");
    for (const char* legal : {"TermsConditionsUI", "PrivacyPolicyUI"}) {
        // The first pass takes away the loading pop-up opened above, so the legal screens are
        // checked without it.
        app->Canvas().ClosePopUp();
        app->Canvas().PushNextBodyUI(legal);
        Check(legal);
    }
}

TEST_P(LocalizedLayout, SignedInShellSettingsAndPopUpsFit) {
    CanvasController& canvas = app->Canvas();
    canvas.LoadBodyUI("AnalysisUI");
    canvas.ShowFooter(true);
    canvas.LoadingFixed().InitSteps();
    canvas.LoadingFixed().SetActive(true);
    canvas.LoadingFixed().Show(true);
    Check("dashboard with the indicator");
    canvas.ResetTimerUpdateData();
    // The countdown changes once a second, so after 1.5 seconds its first value is on screen.
    app->Run(1.5);
    Check("dashboard with the countdown");
    canvas.PushNextBodyUI("SettingsUI");
    Check("SettingsUI");
    // Takes SettingsUI off again, so the pop-ups are checked over the dashboard.
    canvas.ClearNextBodiesUI();
    for (const char* popUp : {"ErrorUI", "ToastUI", "AboutViewersUI"}) {
        canvas.OpenPopUp(popUp);
        canvas.SetErrorPopUpText(Text("ERROR_UI.ERROR_CONNECTION"));
        Check(popUp);
    }
}

// The language code becomes the end of the test's name, so a code may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(EveryLanguage, LocalizedLayout, ::testing::ValuesIn(LanguageHelper::LANGUAGE_CODES),
                         [](const ::testing::TestParamInfo<std::string_view>& info) { return std::string(info.param); });

}  // namespace
}  // namespace orbilan::test
