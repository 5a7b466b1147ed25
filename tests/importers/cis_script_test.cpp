#include "importers/cadimport/cis_script.h"

#include <gtest/gtest.h>

#include "kernel/base/lang_texts.h"
#include "tests/importers/dxf_test_support.h"

namespace kq::cadimport {
namespace {

class CisScriptTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage)); }
    TCIS Parsed(const std::string& text, std::int32_t expected = kCisOk) {
        TCIS script(folder.Write("s.cis", text));
        EXPECT_EQ(script.Parse(), expected) << text;
        return script;
    }
    dxf::test::TempFolder folder;
};

TEST_F(CisScriptTest, HeaderErrors) {
    struct TCase {
        const char* Text;
        std::int32_t Code;
    };
    const TCase cases[] = {{"{{Layer:Walls}}\r\ncode\r\n", kCisOk},
                           {"{{Walls}}\n", kCisNoColon},
                           {"{{line:Walls}}\n", kCisBadKind},
                           {"{{layer:Walls\n", kCisNoClosingBraces},
                           {"{{onstartup}}\nx\n", kCisOk}};
    for (const TCase& c : cases) Parsed(c.Text, c.Code);
    EXPECT_EQ(TCIS((folder.Path / "none.cis").string()).Parse(), kCisCannotOpen);
    EXPECT_EQ(CisErrorText(kCisNoColon), GetLangText(8545));
    EXPECT_EQ(CisErrorText(0), "");
}

TEST_F(CisScriptTest, PartsSectionsAndDescriptions) {
    const TCIS script = Parsed("  {Imports\r\n the walls}\r\n"
                               "ignored before any header\r\n"
                               "{{pre}}\r\n"
                               "{{Layer:Walls}}\r\n{the walls\r\n of the hall} rest ignored\r\n"
                               "a\r\nb\r\n"
                               "{{post}}\r\nc\r\n"
                               "{{layer:A}}\r\n{{post}}\r\nd\r\n"
                               "{{block:B}}\r\n {not a description}\r\n"
                               "{{OnClose}}\r\nclose\r\n{{OnStartup}}\r\n{start}\r\n");
    EXPECT_EQ(script.Description, "Imports the walls");
    ASSERT_EQ(script.Parts.size(), 3u);
    EXPECT_EQ(script.Parts[0].Pattern, "Walls");
    EXPECT_EQ(script.Parts[0].Description, "the walls of the hall");
    EXPECT_EQ(script.GetPartCode(0, "pre"), "ab");
    EXPECT_EQ(script.GetPartCode(0, "post"), "c");
    ASSERT_EQ(script.Parts[1].Scripts.size(), 1u);
    EXPECT_EQ(script.Parts[1].Scripts[0].Name, "post");
    EXPECT_EQ(script.GetPartCode(1, "pre"), "");
    EXPECT_EQ(script.Parts[2].Kind, kCisBlock);
    EXPECT_EQ(script.Parts[2].Description, "");
    EXPECT_EQ(script.GetPartCode(2, "pre"), " {not a description}");
    EXPECT_EQ(script.GetPartCode(7, "pre"), "");
    ASSERT_EQ(script.SpecialParts.size(), 2u);
    EXPECT_EQ(script.SpecialParts[0].Code, "close");
    EXPECT_EQ(script.SpecialParts[1].Code, "{start}");
    EXPECT_EQ(ReadCisDescription(script.FileName), "Imports the walls");
}

TEST_F(CisScriptTest, PatternsMatchByNameOrRegularExpression) {
    const TCIS script = Parsed("{{layer:REGEX:^Wall}}\n{{layer:Wall}}\n{{block:regex:[}}\n{{block:Door}}\n");
    EXPECT_EQ(script.FindPart(kCisLayer, "Wall1"), 0);
    EXPECT_EQ(script.FindPart(kCisLayer, "Wall-north"), 0);
    EXPECT_EQ(script.FindPart(kCisLayer, "Wall"), 0); // the first match wins
    EXPECT_EQ(script.FindPart(kCisLayer, "OuterWall"), -1);
    EXPECT_EQ(script.FindPart(kCisBlock, "["), -1); // a broken expression matches nothing
    EXPECT_EQ(script.FindPart(kCisBlock, "Door"), 3);
    EXPECT_EQ(script.FindPart(kCisBlock, "door"), -1);
    EXPECT_EQ(script.GetPartIndices(kCisBlock), (TIndexList{2, 3}));
}

} // namespace
} // namespace kq::cadimport
