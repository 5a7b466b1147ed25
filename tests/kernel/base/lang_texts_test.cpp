#include "kernel/base/lang_texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/test_folder.h"

namespace kq {
namespace {

class LangTextsTest : public ::testing::Test {
protected:
    void TearDown() override { LoadLanguageModule(kDefaultLanguage); }
};

TEST_F(LangTextsTest, DefaultCatalogueIsFoundBesideTheProgramOrInTheBuildTree) {
    ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
    EXPECT_EQ(GetLangText(100), "Korvantile Velastro 6");
}

TEST_F(LangTextsTest, MissingNumberReadsAsEmpty) {
    ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
    EXPECT_FALSE(HasLangText(99999));
    EXPECT_EQ(GetLangText(99999), "");
}

TEST_F(LangTextsTest, MissingModuleIsReportedAndLeavesNoTexts) {
    EXPECT_FALSE(LoadLanguageModule(77));
    EXPECT_EQ(LanguageModuleMissingText(77), "Language module kq77.lang could not be located");
    EXPECT_EQ(GetLangText(100), "");
}

TEST_F(LangTextsTest, CatalogueLinesUnescapeAndSkipCommentsAndMalformedLines) {
    const std::string path = TestFilePath("catalogue_test.lang");
    {
        std::ofstream out(path, std::ios::binary);
        out << "# comment\r\n"
               "1\tone\r\n"
               "2\ttwo\\nlines\\tand\\\\slash\n"
               "x3\tnot a number\n"
               "4 no tab\n"
               "\n"
               "5\t\n";
    }
    ASSERT_TRUE(LoadLanguageCatalogue(path));
    EXPECT_EQ(GetLangText(1), "one");
    EXPECT_EQ(GetLangText(2), "two\nlines\tand\\slash");
    EXPECT_EQ(GetLangText(4), "");
    EXPECT_TRUE(HasLangText(5));
    EXPECT_EQ(GetLangText(5), "");
    std::remove(path.c_str());
}

TEST_F(LangTextsTest, TranslateTextFallsBackToTheDefault) {
    ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
    EXPECT_EQ(TranslateText(100, "x"), "Korvantile Velastro 6");
    EXPECT_EQ(TranslateText(99999, "fallback"), "fallback");
    EXPECT_EQ(TranslateText(100, ""), "");
}

} // namespace
} // namespace kq
