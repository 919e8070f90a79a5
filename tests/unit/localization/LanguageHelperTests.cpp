/*
 * Pins down how LanguageHelper turns system language names, drop-down ids and two-letter codes
 * into one another, with English as the answer for whatever it does not recognise. The functions
 * are static, so each case stands alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/localization/LanguageHelper.h"

namespace orbilan {
namespace {

TEST(LanguageHelperTest, SystemLanguageMapsToAKnownCodeOrEnglish) {
    const struct {
        std::string systemLanguage;
        std::string code;
    } cases[] = {
        // Language names as phone platforms report them.
        {"Portuguese", "pt"}, {"Danish", "da"}, {"German", "de"}, {"Spanish", "es"}, {"French", "fr"},
        {"Italian", "it"}, {"Turkish", "tr"}, {"English", "en"}, {"TURKISH", "tr"},
        // Locales as desktop and phone systems give them.
        {"pt", "pt"}, {"pt_BR.UTF-8", "pt"}, {"pt-PT", "pt"}, {"de_DE@euro", "de"}, {"TR_tr", "tr"},
        {"da_DK.utf8", "da"},
        // Languages without a file, and nothing useful at all.
        {"Japanese", "en"}, {"ja_JP.UTF-8", "en"}, {"Unknown", "en"}, {"C", "en"}, {"POSIX", "en"}, {"", "en"},
        {"ptx", "en"}, {"p", "en"},
    };
    // "pt_BR.UTF-8" gives "pt" but "ptx" gives "en", so comparing just the first two letters would
    // not pass.
    for (const auto& c : cases) {
        EXPECT_EQ(LanguageHelper::Get2LetterISOCodeFromSystemLanguage(c.systemLanguage), c.code)
            << "system language \"" << c.systemLanguage << "\"";
    }
}

TEST(LanguageHelperTest, IdsAndCodesFollowTheDropDownOrder) {
    // The position is the id: "pt" stands at 6 and must convert both ways.
    const char* codes[] = {"en", "da", "de", "es", "fr", "it", "pt", "tr"};
    for (int id = 0; id < 8; ++id) {
        EXPECT_EQ(LanguageHelper::GetLanguageSufix(id), codes[id]) << "id " << id;
        EXPECT_EQ(LanguageHelper::GetLanguageId(codes[id]), id) << codes[id];
    }
}

TEST(LanguageHelperTest, UnknownCodesAndIdsFallBackToEnglish) {
    // Codes must match exactly, in case and length, unlike system languages, where "TR_tr" is
    // accepted.
    for (const char* code : {"xx", "", "EN", "DE", "pt_BR", "de "}) {
        EXPECT_EQ(LanguageHelper::GetLanguageId(code), 0) << "\"" << code << "\"";
    }
    // Ids run from 0 to 7, so -1 and 8 are the nearest values outside.
    for (int id : {-1, 8, 9, 1000}) EXPECT_EQ(LanguageHelper::GetLanguageSufix(id), "en") << "id " << id;
}

}  // namespace
}  // namespace orbilan
