/*
 * Checks how JSON text becomes typed records by converting short literals and comparing the
 * resulting fields. Failures go through ErrorOf or a catch block, so that their wording can be
 * compared like any other value. The tests move from key matching through the rules for text,
 * null, identifiers and numbers to the repair of bad characters, nested records and input that
 * cannot be parsed. One null check reads into a record that is already filled, since only that
 * shows a field being left alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "service/json/JsonDocument.h"
#include "service/json/Mappings.h"

namespace orbilan::json {

// Two fields whose keys differ only by case show that an exact match wins over an earlier case-insensitive one.
struct CaseProbe {
    std::optional<std::string> lower;
    std::optional<std::string> upper;
};
template <>
struct Mapping<CaseProbe> {
    // The order matters: "name" stands first, so a lookup that only ignored case would put both
    // "NAME" and "name" into lower and leave upper absent.
    static constexpr std::array fields{
        Field<&CaseProbe::lower>("name"),
        Field<&CaseProbe::upper>("NAME"),
    };
};

}  // namespace orbilan::json

namespace orbilan {
namespace {

using json::FromJson;
using json::JsonException;

// Returns the message of the std::exception that the conversion throws, or a fixed marker when it
// returns normally. EXPECT_NE against the marker therefore asks only that something failed, while
// EXPECT_EQ against a message pins its exact words.
std::string ErrorOf(const std::function<void()>& convert) {
    try {
        convert();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

TEST(JsonConverterTest, KeysMatchExactlyThenWithoutCase) {
    auto exact = FromJson<json::CaseProbe>(R"({"NAME":"upper","name":"lower"})");
    EXPECT_EQ(exact.lower, "lower");
    EXPECT_EQ(exact.upper, "upper");

    // "Name" equals neither key exactly but matches both without case; the first entry in the
    // table takes it and upper stays absent.
    auto folded = FromJson<json::CaseProbe>(R"({"Name":"first"})");
    EXPECT_EQ(folded.lower, "first");
    EXPECT_FALSE(folded.upper.has_value());

    auto user = FromJson<User>(R"({"USERNAME":"ana","Is_Private":true,"ID":"7","unknown":{"deep":[1,{"x":null}]}})");
    EXPECT_EQ(user.Username, "ana");
    EXPECT_TRUE(user.IsPrivate);
    EXPECT_EQ(user.Id, 7);
}

TEST(JsonConverterTest, TextFieldsTakeStringsAndNumbersAndNullMakesThemAbsent) {
    struct Case {
        const char* json;
        std::optional<std::string> fullName;
    };
    // A number's text need not be its spelling: -1.50 loses its last zero. 12345678901234567890 is
    // above the signed 64-bit maximum and still keeps all twenty digits.
    const Case cases[] = {
        {R"({"full_name":"Ana \"A\" \u00f1"})", "Ana \"A\" \xc3\xb1"},
        {R"({"full_name":1234})", "1234"},
        {R"({"full_name":-1.50 })", "-1.5"},
        {R"({"full_name":12345678901234567890})", "12345678901234567890"},
        {R"({"full_name":""})", ""},
        {R"({"full_name":null})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(FromJson<User>(c.json).FullName, c.fullName);
    }
    EXPECT_NE(ErrorOf([] { (void)FromJson<User>(R"({"full_name":true})"); }), "<no error>");
    EXPECT_NE(ErrorOf([] { (void)FromJson<User>(R"({"full_name":{"a":1}})"); }), "<no error>");
}

TEST(JsonConverterTest, NullRulesDependOnFieldTypeAndSkipMark) {
    // User skips no nulls: a null bool or number fails the whole conversion, a null record is absent.
    EXPECT_EQ(ErrorOf([] { (void)FromJson<User>(R"({"is_private":null})"); }),
              "Error converting value null to type 'bool'");
    EXPECT_NE(ErrorOf([] { (void)FromJson<User>(R"({"highlight_reel_count":null})"); }), "<no error>");
    auto user = FromJson<User>(R"({"edge_followed_by":null,"edge_follow":{"count":12}})");
    EXPECT_FALSE(user.FollowedBy.has_value());
    ASSERT_TRUE(user.Follow.has_value());
    EXPECT_EQ(user.Follow->Count, 12);

    // Follower skips nulls on its flags and texts: the field keeps whatever it held.
    Follower follower;
    // Both fields start with values other than their defaults, so a null that reset them would
    // show. IsVerified and Username are left alone and must still hold their defaults afterwards.
    follower.IsPrivate = true;
    follower.FullName = "kept";
    json::JsonDocument document(R"({"is_private":null,"full_name":null,"is_verified":null,"username":null})");
    // FromJson returns a new record and could not show that earlier values survive, so the
    // document is read into the filled one.
    json::Guarded([&] { json::ReadInto(follower, document.Root()); });
    EXPECT_TRUE(follower.IsPrivate);
    EXPECT_EQ(follower.FullName, "kept");
    EXPECT_FALSE(follower.IsVerified);
    EXPECT_FALSE(follower.Username.has_value());

    // Nullable numbers of a post skip nulls and stay without value; a null location is absent.
    auto media = FromJson<Media>(R"({"video_view_count":null,"video_duration":null,"location":null,"is_published":null})");
    EXPECT_FALSE(media.VideoViewCount.has_value());
    EXPECT_FALSE(media.VideoDuration.has_value());
    EXPECT_FALSE(media.Location.has_value());
    EXPECT_FALSE(media.IsPublished.has_value());

    // Every field of a story skips nulls.
    auto story = FromJson<StoryItem>(R"({"story_view_count":null,"is_video":null,"owner":null,"id":"s1"})");
    EXPECT_EQ(story.StoryViewCount, 0);
    EXPECT_FALSE(story.Owner.has_value());
    EXPECT_EQ(story.Id, "s1");
}

TEST(JsonConverterTest, AFailedConversionNamesTheRecordsAndKeysItWasUnderAndKeepsItsMessage) {
    struct Case {
        const char* json;
        const char* where;
    };
    // A path runs from the outermost record inwards, each step giving the record type and the JSON
    // key. The text "many" for a count inside edge_followed_by thus gives two steps, one in User
    // and one in EdgeFollowClass.
    const Case cases[] = {
        {R"({"edge_followed_by":{"count":"many"}})", "User.edge_followed_by > EdgeFollowClass.count"},
        {R"({"is_private":null})", "User.is_private"},
        {R"({"id":"12x"})", "User.id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            (void)FromJson<User>(c.json);
            ADD_FAILURE() << "no error";
        } catch (const JsonException& e) {
            EXPECT_EQ(e.Where(), c.where);
            // Describe adds the path to the message. The message alone must stay free of it,
            // because the null test above compares it word for word.
            EXPECT_EQ(e.Describe(), std::string(e.what()) + " (at " + c.where + ")");
            EXPECT_EQ(std::string(e.what()).find(" (at "), std::string::npos);  // the fixed text stays as it is
        }
    }
}

TEST(JsonConverterTest, IdentifiersGoThroughTheStringConverter) {
    struct Case {
        const char* json;
        std::int64_t id;
        // Null when the text converts to id; otherwise the exact message expected, and id is not
        // looked at.
        const char* error;
    };
    // The limit is that of a signed 64-bit integer: 9223372036854775807 is accepted, and one more
    // is refused whether quoted or not. A quoted id must be a number from its first character to
    // its last, so "12x" and a leading blank fail. A null leaves the id at 0 instead of failing.
    const Case cases[] = {
        {R"({"id":"1234567890123"})", 1234567890123, nullptr},
        {R"({"id":42})", 42, nullptr},
        {R"({"id":"-5"})", -5, nullptr},
        {R"({"id":null})", 0, nullptr},
        {R"({"id":"9223372036854775807"})", INT64_MAX, nullptr},
        {R"({"id":"9223372036854775808"})", 0, "Cannot unmarshal type long"},
        {R"({"id":"12x"})", 0, "Cannot unmarshal type long"},
        {R"({"id":""})", 0, "Cannot unmarshal type long"},
        {R"({"id":" 12"})", 0, "Cannot unmarshal type long"},
        {R"({"id":1.5})", 0, "Cannot unmarshal type long"},
        {R"({"id":9223372036854775808})", 0, "Cannot unmarshal type long"},
        {R"({"id":true})", 0, "Cannot unmarshal type long"},
        {R"({"id":{"n":1}})", 0, "Cannot unmarshal type long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        if (c.error == nullptr) {
            EXPECT_EQ(FromJson<Follower>(c.json).Id, c.id);
            EXPECT_EQ(FromJson<User>(c.json).Id, c.id);
        } else {
            EXPECT_EQ(ErrorOf([&] { (void)FromJson<Follower>(c.json); }), c.error);
            EXPECT_EQ(ErrorOf([&] { (void)FromJson<Owner>(c.json); }), c.error);
        }
    }
    // Write gives JSON text: a missing id becomes a bare null and a number is put in quotes, a
    // form the table above also reads.
    EXPECT_EQ(PurpleParseStringConverter::Write(std::nullopt), "null");
    EXPECT_EQ(PurpleParseStringConverter::Write(-17), "\"-17\"");
}

TEST(JsonConverterTest, NumbersRejectWhatIsNoIntegerAndSkipWhatDoesNotFit) {
    EXPECT_EQ(FromJson<Dimensions>(R"({"height":"1080","width":1920})").Height, 1080);
    EXPECT_NE(ErrorOf([] { (void)FromJson<Dimensions>(R"({"height":1.5})"); }), "<no error>");
    EXPECT_NE(ErrorOf([] { (void)FromJson<Dimensions>(R"({"height":"tall"})"); }), "<no error>");
    // A number beyond the field costs only that member: the field keeps its default.
    for (const char* text : {R"({"story_view_count":2147483648,"id":"s"})", R"({"story_view_count":18446744073709551615,"id":"s"})",
                             R"({"story_view_count":184467440737095516150,"id":"s"})",
                             R"({"story_view_count":"99999999999999999999","id":"s"})",
                             R"({"story_view_count":1e400,"id":"s"})"}) {
        // Declared outside the lambda so that it can be checked after the conversion. The id
        // stands behind the oversized number, so finding "s" proves that the rest of the record
        // was still read.
        StoryItem story;
        EXPECT_EQ(ErrorOf([&] { story = FromJson<StoryItem>(text); }), "<no error>") << text;
        EXPECT_EQ(story.StoryViewCount, 0) << text;
        EXPECT_EQ(story.Id, "s") << text;
    }
    EXPECT_EQ(FromJson<Media>(R"({"video_duration":-1e999})").VideoDuration, std::nullopt);
    EXPECT_EQ(FromJson<StoryItem>(R"({"story_view_count":2147483647})").StoryViewCount, 2147483647);
    EXPECT_NE(ErrorOf([] { (void)FromJson<User>(R"({"is_private":"yes"})"); }), "<no error>");
}

struct OddTextCase {
    const char* sent;
    const char* read;  // the full name as converted
};

// Text the strict reader refuses is repaired, each bad part to U+FFFD; sound text, pairs included, stays.
TEST(JsonConverterTest, OddTextIsRepairedAndSoundTextKept) {
    // A surrogate without its partner becomes one U+FFFD: in D83D D83D DE00 the first is alone and
    // is replaced, while the other two form a pair and stay. Byte C3 announces a second byte that
    // "(" is not, so only C3 is replaced. The bytes ED A0 80 would encode a surrogate, which UTF-8
    // forbids, and each of the three is replaced separately.
    const OddTextCase cases[] = {
        {R"("Ana \ud83d")", "Ana \xEF\xBF\xBD"},
        {R"("\udc00x")", "\xEF\xBF\xBDx"},
        {R"("\ud83d\ud83d\ude00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"\"Ana \xC3(\"", "Ana \xEF\xBF\xBD("},
        {"\"\xED\xA0\x80 \xF8!\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD!"},
        {"\"caf\xC3\xA9 \xF0\x9F\x98\x80\"", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"184467440737095516150", "184467440737095516150"},
    };
    for (const OddTextCase& c : cases) {
        // The bio holds a lone surrogate in every case, so sound names also pass through a text
        // that needs repair and must come out unchanged.
        const std::string text = std::string(R"({"id":"7","full_name":)") + c.sent + R"(,"bio":"\ud800","n":1e400})";
        Follower follower;
        EXPECT_EQ(ErrorOf([&] { follower = FromJson<Follower>(text); }), "<no error>") << c.sent;
        EXPECT_EQ(follower.FullName, c.read) << c.sent;
        EXPECT_EQ(follower.Id, 7) << c.sent;
    }
    // A broken answer stays broken.
    for (const char* text : {"{\"id\":\"7\",\"full_name\":\"Ana \\ud83d", "{\"id\":\"7\",\"n\":1e400,", "<html>\xC3(</html>",
                             R"({"id":"7","full_name":"bad \q escape"})"}) {
        // Repair mends characters, not structure: a text cut off midway, a page that is not JSON
        // and an unknown escape still fail.
        EXPECT_NE(ErrorOf([&] { (void)FromJson<Follower>(text); }), "<no error>") << text;
    }
}

TEST(JsonConverterTest, UnconvertedValuesKeepTheirJsonText) {
    auto user = FromJson<User>(R"({"connected_fb_page":{"a":[1, "two",null]},"username":"u"})");
    ASSERT_TRUE(user.ConnectedFbPage.has_value());
    // The value is written out again in compact form, not copied from the input: the blank before
    // "two" is gone.
    EXPECT_EQ(user.ConnectedFbPage->text, R"({"a":[1,"two",null]})");

    auto story = FromJson<StoryItem>(R"({"tapable_objects":[{"x":1}, 2, null, "s"],"gating_info":false})");
    ASSERT_TRUE(story.TapableObjects.has_value());
    ASSERT_EQ(story.TapableObjects->size(), 4u);
    EXPECT_EQ((*story.TapableObjects)[0].text, R"({"x":1})");
    EXPECT_EQ((*story.TapableObjects)[2].text, "null");
    EXPECT_EQ((*story.TapableObjects)[3].text, "\"s\"");
    EXPECT_EQ(story.GatingInfo->text, "false");
}

TEST(JsonConverterTest, NestedRecordsAndListsOfAPost) {
    auto media = FromJson<Media>(R"({
        "__typename":"GraphImage","id":"2001","shortcode":"abc",
        "edge_media_to_caption":{"edges":[{"node":{"text":"hello"}},{"node":{"text":"again"}}]},
        "edge_media_to_comment":{"count":3},"edge_media_preview_like":{"count":99},
        "dimensions":{"height":1080,"width":1080},
        "location":{"id":"77","has_public_page":true,"name":"Here","slug":"here"},
        "owner":{"id":"5","username":"me"},
        "thumbnail_resources":[{"src":"t1","config_width":150,"config_height":150},{"src":"t2"}],
        "video_view_count":12,"video_duration":3.25})");
    EXPECT_EQ(media.Typename, "GraphImage");
    ASSERT_TRUE(media.Caption && media.Caption->Edges);
    ASSERT_EQ(media.Caption->Edges->size(), 2u);
    EXPECT_EQ((*media.Caption->Edges)[1].Node->Text, "again");
    EXPECT_EQ(media.LikesCount->Count, 99);
    EXPECT_EQ(media.Location->Id, 77);
    EXPECT_EQ(media.Owner->Username, "me");
    ASSERT_EQ(media.Thumbnails->size(), 2u);
    EXPECT_EQ((*media.Thumbnails)[0].ConfigWidth, 150);
    EXPECT_EQ(media.VideoViewCount, 12);
    EXPECT_DOUBLE_EQ(*media.VideoDuration, 3.25);
}

TEST(JsonConverterTest, MalformedTextFailsAsJsonException) {
    // The array [1,2] is well-formed JSON, but its root is not an object, so no record can be read
    // from it.
    const char* bad[] = {R"({"username":"a")", R"({"username":)", R"([1,2])", "<html>rate limited</html>", ""};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // Unlike ErrorOf, which takes any std::exception, this check requires the type
        // JsonException.
        EXPECT_THROW((void)FromJson<Follower>(text), JsonException);
    }
}

}  // namespace
}  // namespace orbilan
