/*
 * Draws the stored follower and view counts of one account into a PNG without opening the app's
 * screens. Arguments are parsed first, then the data folder and the account are settled, and only
 * when at least two runs are found is a scene built, laid out, rendered off screen and saved.
 * Positions are worked out from the top of the page and turned by Place into the scene's bottom-up
 * coordinates. Problems are written to the error stream and told apart by the exit code: 2 for bad
 * arguments, 1 for everything that fails later.
 */
#include "main/ChartCommand.h"

#include "main/CommandOptions.h"

#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <filesystem>
#include <optional>

#include "host/chart/TimeChart.h"
#include "host/platform/Log.h"
#include "host/platform/Prefs.h"
#include "host/render/FontLibrary.h"
#include "host/render/RenderTarget.h"
#include "host/render/SceneRenderer.h"
#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/Scene.h"
#include "host/scene/Text.h"
#include "host/templates/Theme.h"
#include "session/StoredAccounts.h"
#include "session/timeline/AccountTimeline.h"
#include "ui/AppTheme.h"
#include "ui/growth/GrowthCharts.h"
#include "ui/growth/GrowthRuns.h"
#include "ui/localization/LanguageHelper.h"
#include "ui/localization/LocalizationManager.h"

namespace orbilan {
namespace {

namespace fs = std::filesystem;

constexpr const char* USAGE =
    "usage: orbilan chart [--data-dir DIR] [--account ID|NAME] [--range 30d|90d|1y|all] [--out FILE.png]\n"
    "                     [--size WxH] [--language CODE]\n";

// What holds when an option is not given. The two optionals stay empty so that later steps can
// tell "not named" from a value: the folder then comes from DataDir::DefaultFolder, and the
// account must be the only one with runs.
struct Options {
    std::optional<std::string> dataDir;
    std::optional<std::string> account;
    GrowthRange range = GrowthRange::All;
    std::string out = "growth.png";
    int width = 1200;
    int height = 1500;
    std::string language = "en";
    bool help = false;
};

// Reads "1200x1500": the first number has to end exactly at the 'x' and the second at the end of
// the text, so "1200x1500px" and "1200 x1500" are refused. Both sides must lie in 200 to 8000,
// which also rules out negative numbers. width and height may already be overwritten when this
// returns false, so the caller must drop them then.
bool ParseSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    const auto w = std::from_chars(text.data(), text.data() + x, width);
    const auto h = std::from_chars(text.data() + x + 1, text.data() + text.size(), height);
    return w.ec == std::errc{} && w.ptr == text.data() + x && h.ec == std::errc{} &&
           h.ptr == text.data() + text.size() && width >= 200 && height >= 200 && width <= 8000 && height <= 8000;
}

// An empty result means the reason has already been written to err. When an option is repeated,
// the last value wins.
std::optional<Options> Parse(std::span<const std::string> args, std::ostream& err) {
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after the help option, so "--help --foo" still ends as an unknown
            // option rather than printing the usage as help.
            options.help = true;
            continue;
        }
        // Names are checked before the value is taken, so an unknown option at the very end is
        // reported as unknown and not as lacking a value.
        if (arg != "--data-dir" && arg != "--account" && arg != "--range" && arg != "--out" && arg != "--size" &&
            arg != "--language") {
            err << "orbilan chart: unknown option " << arg << "\n" << USAGE;
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            err << "orbilan chart: " << arg << " needs a value\n";
            return std::nullopt;
        }
        // Steps over the value as well, so it is not read as an option even if it begins with
        // dashes.
        const std::string& v = args[++i];
        if (arg == "--data-dir") options.dataDir = v;
        if (arg == "--account") options.account = v;
        if (arg == "--out") options.out = v;
        if (arg == "--range") {
            const std::optional<GrowthRange> range = GrowthRangeFromName(v);
            if (!range) {
                err << "orbilan chart: --range is 30d, 90d, 1y or all, not " << v << "\n";
                return std::nullopt;
            }
            options.range = *range;
        }
        if (arg == "--size" && !ParseSize(v, options.width, options.height)) {
            err << "orbilan chart: --size is WIDTHxHEIGHT in pixels (200 to 8000 each), not " << v << "\n";
            return std::nullopt;
        }
        if (arg == "--language") {
            if (auto problem = LanguageProblem(v)) {
                err << "orbilan chart: " << *problem << "\n";
                return std::nullopt;
            }
            options.language = v;
        }
    }
    return options;
}

// The accounts with stored runs, named where the folder knows their names.
std::vector<StoredAccount> AccountsWithRuns(const std::string& dataDir) {
    const std::map<int64_t, std::string> names = KnownAccountNames(dataDir);
    std::vector<StoredAccount> accounts;
    std::error_code error;
    // With the error code passed in, a folder that cannot be opened gives an empty range, and so
    // no accounts, instead of an exception.
    for (const auto& entry : fs::directory_iterator(dataDir, error)) {
        const std::string file = entry.path().filename().string();
        const size_t digits = file.find_first_not_of("0123456789");
        // The name must start with digits and go on with something else: "42" alone and "prefs"
        // are both passed over. An id too large for int64_t is dropped just below.
        if (digits == 0 || digits == std::string::npos) continue;
        int64_t id = 0;
        if (std::from_chars(file.data(), file.data() + digits, id).ec != std::errc{}) continue;
        host::Log quiet;
        // AccountTimeline itself says what the runs file of this id is called, so other files that
        // start with the same id are not taken for one, and an account is listed once.
        if (entry.path() != fs::path(AccountTimeline(dataDir, id, quiet).RunsPath())) continue;
        StoredAccount account{id, {}, {}};
        if (auto it = names.find(id); it != names.end()) account.username = it->second;
        accounts.push_back(std::move(account));
    }
    // A directory is listed in no particular order; sorting by id keeps the choice and the message
    // in ChooseAccount the same from call to call.
    std::sort(accounts.begin(), accounts.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return accounts;
}

// The account to draw: the one named, or the only one with runs.
std::optional<StoredAccount> ChooseAccount(const std::vector<StoredAccount>& accounts,
                                           const std::optional<std::string>& wanted, std::ostream& err) {
    if (wanted) {
        for (const StoredAccount& a : accounts) {
            // The text is compared with the id in decimal and with the name, exactly and with
            // case. Accounts whose name is unknown can be picked by id only.
            if (std::to_string(a.id) == *wanted || (a.username && *a.username == *wanted)) return a;
        }
        err << "orbilan chart: no runs of " << *wanted << " are stored here\n";
        return std::nullopt;
    }
    if (accounts.size() == 1) return accounts.front();
    if (accounts.empty()) {
        err << "orbilan chart: no stored runs here (each `orbilan run` or refresh in the app adds one)\n";
    } else {
        // Guessing between several accounts is refused; they are listed by name, or by id where no
        // name is known, so that one can be copied into --account.
        err << "orbilan chart: runs of several accounts are stored here; name one with --account ID|NAME:";
        for (const StoredAccount& a : accounts) err << " " << a.username.value_or(std::to_string(a.id));
        err << "\n";
    }
    return std::nullopt;
}

// The texts of a language, from a throwaway preference store: the chart changes no setting.
struct Texts {
    std::string folder;
    host::Log log;
    std::optional<host::Prefs> prefs;
    std::optional<LocalizationManager> manager;

    explicit Texts(const std::string& language) {
        folder = (fs::temp_directory_path() / "orbilan-chart-XXXXXX").string();
        // mkdtemp replaces the X's inside the string itself, so from here on folder holds the real
        // path. It needs a writable, null-terminated buffer, which data() of a non-const string
        // gives.
        if (!::mkdtemp(folder.data())) throw std::runtime_error("cannot make a temporary folder");
        prefs.emplace(folder + "/prefs", log);
        manager.emplace(*prefs, language, ORBILAN_RESOURCE_DIR, log);
        manager->ChangeLanguage(language);
    }
    ~Texts() {
        // The manager was built on *prefs, so it goes first. The store goes next, before the
        // folder that holds its file is removed.
        manager.reset();
        prefs.reset();
        std::error_code ignored;
        // The error code form is used because a destructor must not throw; a folder that cannot be
        // removed is left behind silently.
        fs::remove_all(folder, ignored);
    }
};

// Puts a child at x and `top`, measured from the parent's upper left corner. Anchors and pivot sit
// at the lower left, so the height is flipped: in a parent 750 high, top 24 and h 48 give y = 750
// - 24 - 48 = 678. canvasHeight must be the height of the parent, which is the page for most
// elements but the card for a chart.
host::Element& Place(host::Element& parent, const std::string& name, float x, float top, float w, float h,
                     float canvasHeight) {
    host::Element& e = parent.AddChild(name);
    e.Rect().anchorMin = e.Rect().anchorMax = host::Vector2{0, 0};
    e.Rect().pivot = host::Vector2{0, 0};
    e.Rect().anchoredPosition = host::Vector2{x, canvasHeight - top - h};
    e.Rect().sizeDelta = host::Vector2{w, h};
    return e;
}

host::Text& Label(host::Element& e, std::string text, float size, host::Color color, host::FontStyle style) {
    host::Text& t = e.AddComponent<host::Text>();
    t.text = std::move(text);
    t.fontSize = size;
    t.color = color;
    t.fontStyle = style;
    t.alignment = host::TextAnchor::MiddleLeft;
    return t;
}

}  // namespace

int RunChartCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                    const host::EnvLookup& env) {
    std::optional<Options> options = Parse(args, err);
    // Parse has already written the reason, so only the exit code is left to give.
    if (!options) return 2;
    if (options->help) {
        out << USAGE;
        return 0;
    }
    std::string dataDir;
    try {
        dataDir = host::DataDir::DefaultFolder(options->dataDir, env);
    } catch (const std::exception& e) {
        err << "orbilan chart: " << e.what() << "\n";
        return 1;
    }
    if (!fs::is_directory(dataDir)) {
        err << "orbilan chart: no data folder at " << dataDir << " (name one with --data-dir)\n";
        return 1;
    }
    // The chosen account is copied out, since the list it comes from is a temporary.
    const std::optional<StoredAccount> account = ChooseAccount(AccountsWithRuns(dataDir), options->account, err);
    if (!account) return 1;
    host::Log log;
    const std::vector<RunCountsDD> runs = StoredGrowthRuns(dataDir, account->id, log);
    const std::string name = account->username.value_or(std::to_string(account->id));
    // Counts all stored runs, before --range is applied; the closing message reports the same
    // number.
    if (runs.size() < 2) {
        err << "orbilan chart: " << name << " has " << (runs.empty() ? "no stored runs" : "only one stored run")
            << "; a curve needs two (each `orbilan run` or refresh in the app adds one)\n";
        return 1;
    }

    // Fonts, theme, texts and drawing can all fail by exception; the catch below turns each into
    // one line and exit code 1.
    try {
        Texts texts(options->language);
        const host::Theme themeFile = host::Theme::FromFile(fs::path(ORBILAN_RESOURCE_DIR) / AppTheme::RESOURCE);
        const AppTheme theme = AppTheme::From(themeFile);
        host::FontLibrary fonts;
        host::SurfaceTarget target(options->width, options->height);
        host::Scene scene(options->width, options->height);
        host::SceneRenderer renderer(target, fonts);
        renderer.Attach(scene);
        const float h = scene.CanvasHeight();
        const float margin = theme.margin;
        host::Element& page = Place(scene.Root(), "Page", 0, 0, host::Scene::CANVAS_WIDTH, h, h);
        page.AddComponent<host::Image>().color = theme.background;
        Label(Place(page, "Title", margin, margin * 0.5f, 600 - 2 * margin, theme.titleSize * 1.6f, h),
              texts.manager->GetLocalizedValue("GROWTH_UI.TITLE") + " · " + name, theme.titleSize, theme.text,
              host::FontStyle::Bold);
        // The followers chart takes three fifths of what is left, the views chart the rest.
        const float top = margin * 0.5f + theme.titleSize * 2.0f;
        // For h 750, margin 24, titleSize 30 and bodySize 20: top is 72, room 654 and heading 32,
        // so first is 392.4 - 32 = 360.4 and second 261.6 - 32 - 12 = 217.6. Both headings, both
        // cards and the gap of 12 add up to 654 again, which leaves the bottom margin free. A
        // change to one of these terms has to be matched in the others.
        const float room = h - top - margin;
        const float heading = theme.bodySize * 1.6f;
        const float first = room * 0.6f - heading;
        const float second = room * 0.4f - heading - margin * 0.5f;
        Label(Place(page, "FollowersHeading", margin, top, 600 - 2 * margin, heading, h),
              texts.manager->GetLocalizedValue("GROWTH_UI.FOLLOWERS_HEADING"), theme.bodySize * 0.85f,
              theme.textMuted, host::FontStyle::Bold);
        host::Element& followersCard = Place(page, "Followers", margin, top + heading, 600 - 2 * margin, first, h);
        followersCard.AddComponent<host::Image>().color = theme.surface;
        // Has to use the same half margin that was taken off `second`, or the views card would run
        // past the bottom margin.
        const float viewsTop = top + heading + first + margin * 0.5f;
        Label(Place(page, "ViewsHeading", margin, viewsTop, 600 - 2 * margin, heading, h),
              texts.manager->GetLocalizedValue("GROWTH_UI.VIEWS_HEADING"), theme.bodySize * 0.85f, theme.textMuted,
              host::FontStyle::Bold);
        host::Element& viewsCard = Place(page, "Views", margin, viewsTop + heading, 600 - 2 * margin, second, h);
        viewsCard.AddComponent<host::Image>().color = theme.surface;
        // The card's anchors coincide, so its sizeDelta is its real size and can be read before
        // any layout. The chart is inset by 12 at the left, right and bottom and by 16 at the top,
        // hence the 24 and 28.
        auto chartIn = [&](host::Element& card) -> host::TimeChart& {
            const host::Vector2 size = card.Rect().sizeDelta;
            host::Element& area = Place(card, "Chart", 12, 16, size.x - 24, size.y - 28, size.y);
            return area.AddComponent<host::TimeChart>();
        };
        host::TimeChart& followers = chartIn(followersCard);
        host::TimeChart& views = chartIn(viewsCard);
        ShowGrowth(followers, views, runs, options->range, *texts.manager, options->language, theme);
        // The first layout settles the rects before the charts are rebuilt, and the second takes
        // in what the rebuild changed; both must come before Render.
        scene.Layout();
        followers.Rebuild();
        views.Rebuild();
        scene.Layout();
        renderer.Render(scene);
        std::string error;
        const bool saved = target.SavePng(options->out, &error);
        // The renderer was declared after the scene and is destroyed before it, so the scene's
        // text measurer is cleared first. This comes ahead of the check on `saved` so that it also
        // happens when the write failed.
        scene.SetTextMeasurer(nullptr);
        if (!saved) {
            err << "orbilan chart: cannot write " << options->out << ": " << error << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        err << "orbilan chart: " << e.what() << "\n";
        return 1;
    }
    out << "orbilan chart: " << runs.size() << " runs of " << name << " drawn into " << options->out << "\n";
    return 0;
}

}  // namespace orbilan
