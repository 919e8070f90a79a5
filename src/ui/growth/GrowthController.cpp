/*
 * Drives the growth screen. Awake reads the runs and adds a chart component to each chart element,
 * then Show draws everything from those runs and the chosen range. A click on a range chip changes
 * the range and calls Show again without reading the runs anew. Show also chooses between charts
 * and notice, fills in the notice's text and ends by recolouring the chips.
 */
#include "ui/growth/GrowthController.h"

#include <string>

#include "host/chart/TimeChart.h"
#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/Text.h"
#include "ui/AppTheme.h"
#include "ui/growth/GrowthRuns.h"
#include "ui/growth/GrowthText.h"
#include "ui/localization/LocalizationManager.h"
#include "ui/shell/ScreenServices.h"

namespace orbilan {

namespace {

// The chips in the order of ClickRange's argument.
constexpr const char* CHIP_NAMES[] = {"Days30", "Days90", "Year", "All"};

// Replaces only the first occurrence of the key; a translation without that placeholder comes back
// unchanged.
std::string Filled(std::string text, const std::string& key, const std::string& value) {
    if (const size_t at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
    return text;
}

}  // namespace

void GrowthController::Register(host::ControllerRegistry& registry) {
    RegisterNextBody<GrowthController>(registry, "GrowthController")
        .Field("rangeChips", &GrowthController::rangeChips)
        .Field("followersChart", &GrowthController::followersChart)
        .Field("viewsChart", &GrowthController::viewsChart)
        .Field("charts", &GrowthController::charts)
        .Field("notice", &GrowthController::notice)
        .Field("noticeText", &GrowthController::noticeText)
        .Method("ClickRange", &GrowthController::ClickRange);
}

void GrowthController::Awake() {
    IScreenServices& services = IScreenServices::Of(*this);
    runs_ = StoredGrowthRuns(services.Session(), services.Log());
    // Both charts must exist before the first Show, which dereferences them. Later redraws reuse
    // these two components.
    followers_ = &followersChart->AddComponent<host::TimeChart>();
    views_ = &viewsChart->AddComponent<host::TimeChart>();
    Show();
}

void GrowthController::ClickRange(int range) {
    // The argument becomes a GrowthRange by its number, from 0 for Days30 to 3 for All; a number
    // outside leaves the range and the charts as they are.
    if (range < 0 || range > 3) return;
    range_ = static_cast<GrowthRange>(range);
    Show();
}

void GrowthController::Show() {
    IScreenServices& services = IScreenServices::Of(*this);
    LocalizationManager& text = services.Localization();
    const std::string& language = text.GetCurrentLanguageLocalizationSufix();
    // A curve needs two runs; with fewer the notice says why there is none.
    const bool curve = runs_.size() >= 2;
    charts->SetActive(curve);
    rangeChips->SetActive(curve);
    notice->SetActive(!curve);
    if (runs_.empty()) {
        noticeText->SetText(text.GetLocalizedValue("GROWTH_UI.EMPTY"));
    } else if (!curve) {
        std::string line = text.GetLocalizedValue("GROWTH_UI.ONE_RUN");
        line = Filled(line, "{followers}", GroupedNumber(runs_.front().followers, language));
        line = Filled(line, "{followings}", GroupedNumber(runs_.front().followings, language));
        noticeText->SetText(line);
    }
    ShowGrowth(*followers_, *views_, runs_, range_, text, language, services.Theme());
    MarkChips();
}

void GrowthController::MarkChips() {
    const AppTheme& theme = IScreenServices::Of(*this).Theme();
    for (int i = 0; i < 4; ++i) {
        host::Element* chip = rangeChips->FindChild(CHIP_NAMES[i]);
        if (!chip) continue;
        // Chip position and enum value are compared directly, so CHIP_NAMES and GrowthRange must
        // keep the same order: with Year chosen, range_ is 2 and the third chip gets the accent
        // background.
        const bool chosen = static_cast<int>(range_) == i;
        if (auto* image = chip->GetComponent<host::Image>()) image->color = chosen ? theme.accent : theme.accentSoft;
        if (host::Element* label = chip->FindChild("Label")) {
            if (auto* t = label->GetComponent<host::Text>()) t->color = chosen ? theme.surface : theme.accent;
        }
    }
}

}  // namespace orbilan
