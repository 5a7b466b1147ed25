/*
 * Checks how numbered texts are loaded from catalogue files and what is returned for numbers a
 * catalogue lacks. The loaded catalogue is state shared by the whole process: a load changes what
 * GetLangText, HasLangText and TranslateText return afterwards. The fixture therefore loads the
 * default language again after each test, and some tests write small catalogues of their own and
 * delete them at the end.
 */
#include "kernel/base/lang_texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <unistd.h>

#include "kernel/base/program_folder.h"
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
    // GetLangText returns the same empty string for a missing number and for an empty text; only
    // HasLangText tells them apart.
    EXPECT_FALSE(HasLangText(99999));
    EXPECT_EQ(GetLangText(99999), "");
}

// A missing catalogue lacks every number: each reads as the English catalogue's text, and the box
// names where the catalogue was looked for.
TEST_F(LangTextsTest, MissingModuleIsReportedAndKeepsTheEnglishTexts) {
    EXPECT_FALSE(LoadLanguageModule(77));
    // A missing file leaves no module loaded, whereas a file that is found but refused leaves the
    // flag true, as the next test expects.
    EXPECT_FALSE(LanguageModuleLoaded());
    EXPECT_TRUE(LanguageModuleMissingText(77).starts_with("Language module kq77.lang could not be located in " +
                                                          ProgramFolder()))
        << LanguageModuleMissingText(77);
    EXPECT_EQ(GetLangText(100), "Korvantile Velastro 6");
    EXPECT_TRUE(HasLangText(100));
}

// A catalogue without one readable line, found beside the program, is refused and says so; the
// texts held before stay.
TEST_F(LangTextsTest, ACatalogueWithoutTextsIsRefused) {
    const int number = 70000 + static_cast<int>(getpid() % 10000); // a file of this process alone
    const std::string path = ProgramFolder() + LanguageFileName(number);
    ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
    for (const char* content : {"", "# only a comment\nno number\n\n", "\xff\xfe\x00\x01"}) {
        // Truncating replaces the content of the round before, and the temporary stream closes
        // before the load reads the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        EXPECT_FALSE(LoadLanguageModule(number));
        EXPECT_EQ(LanguageModuleMissingText(number), "Language module " + LanguageFileName(number) +
                                                         " holds no texts: " + path);
        EXPECT_EQ(GetLangText(100), "Korvantile Velastro 6");
        EXPECT_TRUE(LanguageModuleLoaded());
    }
    // The file lies in the program's own folder, not in a test folder, so it must not stay there.
    std::remove(path.c_str());
}

// A partial catalogue gives its own texts and the English ones for the numbers it lacks.
TEST_F(LangTextsTest, APartialCatalogueKeepsTheEnglishTextsItLacks) {
    const std::string path = TestFilePath("partial.lang");
    std::ofstream(path, std::ios::binary) << "100\tKorvantile auf Deutsch\n";
    ASSERT_TRUE(LoadLanguageCatalogue(path));
    EXPECT_EQ(GetLangText(100), "Korvantile auf Deutsch");
    // The English text is read under the default language first, and the partial catalogue is then
    // loaded again, so that the comparison below shows the fallback.
    ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
    const std::string english = GetLangText(5406);
    // An empty English text would let the comparison pass without any fallback.
    ASSERT_FALSE(english.empty());
    ASSERT_TRUE(LoadLanguageCatalogue(path));
    EXPECT_EQ(GetLangText(5406), english);
    // Unlike GetLangText, TranslateText does not fall back to the English text: a number missing
    // from the loaded catalogue gives the caller's default.
    EXPECT_EQ(TranslateText(5406, "window's own"), "window's own") << "a window keeps its built-in text";
    std::remove(path.c_str());
}

TEST_F(LangTextsTest, CatalogueLinesUnescapeAndSkipCommentsAndMalformedLines) {
    const std::string path = TestFilePath("catalogue_test.lang");
    {
        // The stream lives in an inner scope so that it is flushed and closed before the catalogue
        // is loaded.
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
    // The CR before the line feed is not part of the text.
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
    // An empty default stays empty even though the catalogue has a text for the number.
    EXPECT_EQ(TranslateText(100, ""), "");
}

} // namespace
} // namespace kq
