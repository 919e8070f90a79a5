/*
 * Checks the export of account lists to CSV and JSON by reading the output back with parsers that
 * share no code with the writer. A list first becomes a table through TableOf or ViewersTableOf,
 * then text through ToCsv or ToJson, or a file through WriteExport. CSV goes back through ReadCsv
 * and JSON through nlohmann::json, and the tests compare the fields with the names that went in.
 * Times are formatted with a fixed offset, so the results do not depend on the machine's time
 * zone.
 */
#include "session/export/ListExport.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SessionTestSupport.h"
#include "host/platform/Files.h"

namespace orbilan {
namespace {

using namespace std::chrono_literals;
using Rows = std::vector<std::vector<std::string>>;

// A reader written from RFC 4180 alone, sharing nothing with the writer: records end with CRLF, a quoted field
// may hold commas, CRLF and doubled quotes. Fails the test on anything else.
Rows ReadCsv(const std::string& text) {
    Rows rows;
    std::vector<std::string> row;
    std::string field;
    size_t i = 0;
    // Tells an empty quoted field from no field at all: after a closing quote it is true even if
    // field is empty. It also makes a quote in the middle of an unquoted field an error instead of
    // an opening quote.
    bool fieldStarted = false;
    auto endField = [&] {
        row.push_back(field);
        field.clear();
        fieldStarted = false;
    };
    while (i < text.size()) {
        char c = text[i];
        if (!fieldStarted && c == '"') {
            ++i;
            while (true) {
                if (i >= text.size()) {
                    ADD_FAILURE() << "unterminated quoted field";
                    return rows;
                }
                if (text[i] == '"') {
                    // A doubled quote stands for one quote and does not close the field. The text
                    // \"\"\"\" therefore reads as an opening quote, one quote of content and a
                    // closing quote.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            fieldStarted = true;
            // After the closing quote just a comma, a CR or the end of the text is accepted. The
            // end passes here and is reported after the loop as a missing CRLF.
            if (i < text.size() && text[i] != ',' && text[i] != '\r') {
                ADD_FAILURE() << "text after a closing quote at " << i;
                return rows;
            }
            // The separator is left to the next round, so quoted and unquoted fields end through
            // the same code.
            continue;
        }
        if (c == ',') {
            endField();
            ++i;
        } else if (c == '\r') {
            if (i + 1 >= text.size() || text[i + 1] != '\n') {
                ADD_FAILURE() << "a record must end with CRLF";
                return rows;
            }
            // The last field of a record ends here even when it is empty, so \"a,\" followed by
            // CRLF gives two fields.
            endField();
            rows.push_back(row);
            row.clear();
            i += 2;
        } else if (c == '\n' || c == '"') {
            ADD_FAILURE() << "bare LF or quote in an unquoted field at " << i;
            return rows;
        } else {
            field += c;
            fieldStarted = true;
            ++i;
        }
    }
    // A complete text ends right after a CRLF, with both pieces of state reset. A text ending in a
    // comma is caught by the non-empty row, one ending inside a field by fieldStarted.
    if (!row.empty() || fieldStarted) ADD_FAILURE() << "the last record has no CRLF";
    return rows;
}

std::shared_ptr<Follower> Named(int64_t id, std::string username, std::string fullName) {
    auto account = testing_support::Account(id);
    account->Username = std::move(username);
    account->FullName = std::move(fullName);
    return account;
}

// Names that break naive writers, and every language of the app.
const std::vector<std::pair<std::string, std::string>> TRICKY = {
    {"comma.user", "Smith, John"},
    {"quote_user", "Dwayne \"The Rock\" J."},
    {"lines", "first line\r\nsecond line\nthird"},
    {"only_quotes", "\"\""},
    {"trailing_space ", " leading and trailing "},
    {"dansk", "Søren Ærø Åse"},
    {"deutsch", "Jürgen Groß Öztürk"},
    {"espanol", "Señora Núñez ¿qué?"},
    {"francais", "François Hélène Çà"},
    {"italiano", "Niccolò Città perché"},
    {"portugues", "João Conceição Ações"},
    {"turkce", "İsmail Ağaoğlu ışık Şule"},
    {"mixed", "日本 \xF0\x9F\x98\x80 emoji"},
};

TEST(ListExport, TrickyNamesRoundTripThroughAnIndependentCsvReader) {
    FollowerList list;
    int64_t id = 1000;
    for (const auto& [user, full] : TRICKY) list.push_back(Named(id++, user, full));
    // These two flags sit on different rows, so swapped columns would fail the checks of columns 3
    // and 4 below.
    list[2]->IsPrivate = true;
    list[3]->IsVerified = true;
    list.push_back(testing_support::Account(5));
    // Both names are optional. Without a value they become empty fields in CSV, but null in JSON,
    // which can tell an absent name from an empty one.
    list.back()->Username.reset();
    list.back()->FullName.reset();

    const Rows rows = ReadCsv(ToCsv(TableOf("followers", list)));
    // One more than the accounts, for the header. A line break inside a name that was not quoted
    // would add records here.
    ASSERT_EQ(rows.size(), list.size() + 1);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "username", "full_name", "private", "verified"}));
    for (size_t i = 0; i < TRICKY.size(); ++i) {
        SCOPED_TRACE(TRICKY[i].first);
        ASSERT_EQ(rows[i + 1].size(), 5u);
        EXPECT_EQ(rows[i + 1][0], std::to_string(1000 + i));
        EXPECT_EQ(rows[i + 1][1], TRICKY[i].first);
        EXPECT_EQ(rows[i + 1][2], TRICKY[i].second);
        EXPECT_EQ(rows[i + 1][3], i == 2 ? "true" : "false");
        EXPECT_EQ(rows[i + 1][4], i == 3 ? "true" : "false");
    }
    EXPECT_EQ(rows.back(), (std::vector<std::string>{"5", "", "", "false", "false"}));

    // The JSON file, read by a parser that is not ours, gives back the same names, and null for absent ones.
    const auto json = nlohmann::json::parse(ToJson(TableOf("followers", list), "me", {}));
    ASSERT_EQ(json["entries"].size(), list.size());
    for (size_t i = 0; i < TRICKY.size(); ++i) {
        EXPECT_EQ(json["entries"][i]["username"], TRICKY[i].first);
        EXPECT_EQ(json["entries"][i]["full_name"], TRICKY[i].second);
    }
    EXPECT_TRUE(json["entries"].back()["username"].is_null());
    EXPECT_EQ(json["entries"][2]["private"], true);
}

// Control characters are escaped, and bytes that are not well-formed UTF-8 become U+FFFD one by one, so one bad
// name never makes the file unreadable; an empty list is an empty array.
TEST(ListExport, JsonEscapesControlsAndReplacesBytesThatAreNotUtf8) {
    // The three UTF-8 bytes of U+FFFD. One is expected for each bad byte, not for each bad
    // sequence: the cut-off \\xE2\\x82 gives two, and \\xF4\\x90\\x80\\x80, which would lie beyond
    // U+10FFFF, gives four. The last case ends at U+10FFFF itself and stays unchanged.
    const std::string R = "\xEF\xBF\xBD";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"back\\slash \"q\" tab\t bell\x07 nul", "back\\slash \"q\" tab\t bell\x07 nul"},
        {"stray\xFF byte", "stray" + R + " byte"},
        {"overlong \xC0\xAF", "overlong " + R + R},
        {"surrogate \xED\xA0\x80", "surrogate " + R + R + R},
        {"cut \xE2\x82", "cut " + R + R},
        {"beyond \xF4\x90\x80\x80", "beyond " + R + R + R + R},
        {"fine \xF4\x8F\xBF\xBF \xE2\x82\xAC", "fine \xF4\x8F\xBF\xBF \xE2\x82\xAC"},
    };
    FollowerList list;
    for (const auto& [name, _] : cases) list.push_back(Named(1, "u", name));
    // The parser throws on malformed UTF-8 and on raw control characters, so getting past this
    // statement already shows that the whole text is well formed.
    const auto json = nlohmann::json::parse(ToJson(TableOf("followers", list), "me", {}));
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(json["entries"][i]["full_name"], cases[i].second) << i;

    const auto empty = nlohmann::json::parse(ToJson(TableOf("followers", FollowerList{}), "me", {}));
    EXPECT_TRUE(empty["entries"].is_array());
    EXPECT_TRUE(empty["entries"].empty());
}

TEST(ListExport, TextsASpreadsheetWouldRunAsFormulasStayText) {
    // Just the first character counts: texts starting with =, +, -, @ or a tab get an apostrophe
    // in front, while \"a=b\" and \"Ana-Maria\" carry the same characters further in and stay as
    // they are.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"=HYPERLINK(\"http://x\",\"y\")", "'=HYPERLINK(\"http://x\",\"y\")"},
        {"+1+1", "'+1+1"}, {"-2", "'-2"}, {"@SUM(A1)", "'@SUM(A1)"}, {"\tx", "'\tx"},
        {"a=b", "a=b"}, {"Ana-Maria", "Ana-Maria"},
    };
    FollowerList list;
    for (const auto& [name, _] : cases) list.push_back(Named(1, "u", name));
    const Rows rows = ReadCsv(ToCsv(TableOf("followers", list)));
    ASSERT_EQ(rows.size(), cases.size() + 1);
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(rows[i + 1][2], cases[i].second) << cases[i].first;
    // The JSON file keeps the name as it is.
    auto json = nlohmann::json::parse(ToJson(TableOf("followers", list), "me", {}));
    EXPECT_EQ(json["entries"][0]["full_name"], cases[0].first);
}

// The optional columns appear only for lists that have them, in a fixed order, with their values.
TEST(ListExport, ColumnsFollowTheKindOfList) {
    const auto stored = std::chrono::system_clock::from_time_t(1766590802);  // 2025-12-24T15:40:02Z
    // The offset is given in seconds, so 3600 turns 15:40:02 UTC into 16:40:02+01:00.
    auto utcPlusOne = [](std::chrono::system_clock::time_point t) { return Iso8601(t, 3600); };

    FollowerDDList history = {FollowerDD{Named(7, "a", "A"), stored}};
    Rows rows = ReadCsv(ToCsv(TableOf("new_followers", history), utcPlusOne));
    EXPECT_EQ(rows[0].back(), "timestamp");
    EXPECT_EQ(rows[1].back(), "2025-12-24T16:40:02+01:00");

    FollowerList marked = {Named(8, "b", "B"), Named(9, "c", "C")};
    marked[1]->IsNewProfileViewer = true;
    // Passing a predicate is what adds the \"new\" column; its result for each account becomes the
    // cell.
    rows = ReadCsv(ToCsv(TableOf("profile_viewers", marked, [](const Follower& f) { return f.IsNewProfileViewer; })));
    EXPECT_EQ(rows[0].back(), "new");
    EXPECT_EQ(rows[1].back(), "false");
    EXPECT_EQ(rows[2].back(), "true");

    std::vector<LikesCount> ranking = {LikesCount(Named(10, "d", "D"), 12), LikesCount(Named(11, "e", "E"), 3)};
    rows = ReadCsv(ToCsv(TableOf("UsersViewedStoryMostUI", ranking)));
    EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "username", "full_name", "private", "verified", "count"}));
    EXPECT_EQ(rows[1].back(), "12");

    auto json = nlohmann::json::parse(ToJson(TableOf("new_followers", history), "me", stored, utcPlusOne));
    EXPECT_EQ(json["list"], "new_followers");
    EXPECT_EQ(json["account"], "me");
    EXPECT_EQ(json["exported_at"], "2025-12-24T16:40:02+01:00");
    EXPECT_EQ(json["entries"][0]["id"], 7);
    EXPECT_EQ(json["entries"][0]["timestamp"], "2025-12-24T16:40:02+01:00");
    // A table without counts leaves the key out of its JSON entries altogether instead of writing
    // null, unlike an absent name.
    EXPECT_FALSE(json["entries"][0].contains("count"));
}

TEST(ListExport, Iso8601CarriesTheOffset) {
    const auto t = std::chrono::system_clock::from_time_t(0);
    EXPECT_EQ(Iso8601(t, 0), "1970-01-01T00:00:00+00:00");
    // Minus 12600 seconds takes midnight back to 20:30 of the day before, and the sign applies to
    // the whole offset, giving -03:30. In the next check the half second of 1500 ms is cut off,
    // not rounded up.
    EXPECT_EQ(Iso8601(t, -(3 * 3600 + 30 * 60)), "1969-12-31T20:30:00-03:30");
    EXPECT_EQ(Iso8601(t + 1500ms, 19800), "1970-01-01T05:30:01+05:30");
}

TEST(ListExport, StoryViewersAreRankedByStoriesViewed) {
    auto a = Named(1, "a", "A");
    auto b = Named(2, "b", "B");
    StoryItemDDList stories;
    for (int64_t taken : {100, 300, 200}) {
        auto story = std::make_shared<StoryItemDD>();
        story->Id = std::to_string(taken);
        story->TakenAtTimestamp = taken;
        // Account a viewed all three stories, b just those of 300 and 200, where b is listed
        // first. Ranking a first thus needs counting and cannot come from list order.
        story->StoryViewers = taken == 100 ? FollowerList{a} : FollowerList{b, a};
        stories.push_back(story);
    }
    const ExportTable table = ViewersTableOf("my_stories", stories);
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0].id, 1);
    EXPECT_EQ(table.rows[0].count, 3);
    // The timestamp is that of the newest story the account viewed, 300, although that story is
    // neither first nor last in the list.
    EXPECT_EQ(table.rows[0].timestamp, std::chrono::system_clock::from_time_t(300));
    EXPECT_EQ(table.rows[1].count, 2);
}

TEST(ListExport, FilesAreNamedSafelyAndNeverReplaced) {
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so 126 and 11 mean December 2026.
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 24;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    EXPECT_EQ(ExportFileName("new_followers", "demo.orbilan", when, ExportFormat::Csv),
              "new_followers-demo.orbilan-2026-12-24_09-05-07.csv");
    // Slashes become underscores while dots stay, so the account name cannot add folders to the
    // path. A name that is just \"..\" gets a leading underscore in the next check.
    EXPECT_EQ(ExportFileName("x", "../../etc/passwd", when, ExportFormat::Json), "x-.._.._etc_passwd-2026-12-24_09-05-07.json");
    EXPECT_EQ(ExportFileName("x", "..", when, ExportFormat::Json), "x-_..-2026-12-24_09-05-07.json");

    host::testing::TempDir folder;
    // The test does not create this subfolder; WriteExport has to.
    const std::string out = (folder.Path() / "Orbilan").string();
    const ExportTable table = TableOf("followers", FollowerList{Named(1, "a", "A")});
    const auto now = std::chrono::system_clock::now();
    // Both calls pass the same moment and would get the same name. The second has to notice the
    // existing file and put \"-2\" before the extension, and the equal contents checked below show
    // that the first file was not touched.
    const std::string first = WriteExport(out, table, ExportFormat::Csv, "me", now);
    const std::string second = WriteExport(out, table, ExportFormat::Csv, "me", now);
    EXPECT_NE(first, second);
    EXPECT_TRUE(second.ends_with("-2.csv")) << second;
    EXPECT_EQ(std::filesystem::path(first).parent_path(), out);
    EXPECT_EQ(host::ReadTextFile(first), host::ReadTextFile(second));
}

}  // namespace
}  // namespace orbilan
