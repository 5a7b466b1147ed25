/*
 * Checks how TCIS turns the text of a CIS script into layer, block and event parts, and how names
 * are matched to those parts. Most tests write a script into a temporary folder, parse it, then
 * read back the lists and lookups of the result. Parsing has to come first, since the parts and
 * descriptions are read from the file. The pattern tests need no file and call CisPatternMatches
 * directly.
 */
#include "importers/cadimport/cis_script.h"

#include <gtest/gtest.h>

#include "kernel/base/lang_texts.h"
#include "kernel/services/trace.h"
#include "tests/importers/dxf_test_support.h"

namespace kq::cadimport {
namespace {

class CisScriptTest : public ::testing::Test {
protected:
    // The assertion is fatal, so no test body runs without the language texts that CisErrorText is
    // compared with.
    void SetUp() override { ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage)); }
    // Hands back the script even when the code differs, because EXPECT_EQ does not stop the test.
    // The folder belongs to the fixture, so script.FileName can still be opened after the return.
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
    // The kind is read in any case and needs a colon after it, but an event header such as
    // {{onstartup}} stands without one.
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
    // Line ends are dropped, not replaced: the lines a and b give "ab", and the blank in "Imports
    // the walls" is the one that starts the second line.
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
    // The leading blank makes this line code of the part, although the script's own description at
    // the top may be indented.
    EXPECT_EQ(script.GetPartCode(2, "pre"), " {not a description}");
    EXPECT_EQ(script.GetPartCode(7, "pre"), "");
    ASSERT_EQ(script.SpecialParts.size(), 2u);
    EXPECT_EQ(script.SpecialParts[0].Code, "close");
    // An event section takes no description, so a text in braces stays code.
    EXPECT_EQ(script.SpecialParts[1].Code, "{start}");
    EXPECT_EQ(ReadCisDescription(script.FileName), "Imports the walls");
}

// A "pre" or "post" header inside an event section starts a sub-section of it, and an event
// section keeps only the code of its first sub-section: the code after a header that follows code
// is not run. A header before any code only names the first sub-section.
TEST_F(CisScriptTest, EventSectionsKeepTheCodeBeforeAPreOrPostHeader) {
    struct TCase {
        const char* Text;
        const char* Code;
    };
    const TCase cases[] = {
        {"{{OnStartup}}\r\na\r\n{{post}}\r\nb\r\n", "a"},
        {"{{OnStartup}}\r\na\r\n{{pre}}\r\nb\r\n{{post}}\r\nc\r\n", "a"},
        {"{{OnStartup}}\r\n{{pre}}\r\na\r\nb\r\n{{post}}\r\nc\r\n", "ab"},
        {"{{OnStartup}}\r\na\r\nb\r\n", "ab"},
    };
    for (const TCase& c : cases) {
        const TCIS script = Parsed(c.Text);
        ASSERT_EQ(script.SpecialParts.size(), 1u) << c.Text;
        EXPECT_EQ(script.SpecialParts[0].Name, "OnStartup") << c.Text;
        EXPECT_EQ(script.SpecialParts[0].Code, c.Code) << c.Text;
    }
}

TEST_F(CisScriptTest, PatternsMatchByNameOrRegularExpression) {
    const TCIS script = Parsed("{{layer:REGEX:^Wall}}\n{{layer:Wall}}\n{{block:regex:[}}\n{{block:Door}}\n");
    EXPECT_EQ(script.FindPart(kCisLayer, "Wall1"), 0);
    // The expression is searched for in the name and need not cover all of it; only its own ^
    // keeps "OuterWall" out below.
    EXPECT_EQ(script.FindPart(kCisLayer, "Wall-north"), 0);
    EXPECT_EQ(script.FindPart(kCisLayer, "Wall"), 0); // the first match wins
    EXPECT_EQ(script.FindPart(kCisLayer, "OuterWall"), -1);
    EXPECT_EQ(script.FindPart(kCisBlock, "["), -1); // a broken expression matches nothing
    // Layer and block parts share one numbering: the layers hold 0 and 1, the blocks 2 and 3.
    EXPECT_EQ(script.FindPart(kCisBlock, "Door"), 3);
    EXPECT_EQ(script.FindPart(kCisBlock, "door"), -1);
    EXPECT_EQ(script.GetPartIndices(kCisBlock), (TIndexList{2, 3}));
}

// The patterns run on names of any length without recursing per character, stop an expression that
// backtracks without end, and refuse names past the limit with a line in the error tracer.
TEST_F(CisScriptTest, RegularExpressionsStayBoundedOnHostileNames) {
    std::vector<std::string> traced;
    const TraceSink previous = SetTraceSink([&](const std::string& text, bool) { traced.push_back(text); });
    // The limit itself is still allowed: a name of exactly this length matches and traces nothing.
    const std::string longName(kCisMaxNameLength, 'a');
    EXPECT_TRUE(CisPatternMatches("regex:^(a|b)*$", longName));
    EXPECT_TRUE(CisPatternMatches("regex:(.)*", longName));
    EXPECT_TRUE(traced.empty());
    // Neither this name nor the next can match, but the nested repeats give a huge number of ways
    // to split the run of a's before that is known.
    EXPECT_FALSE(CisPatternMatches("regex:^(a+)+$", std::string(4000, 'a') + "b"));
    EXPECT_FALSE(CisPatternMatches("regex:^(a|aa)+$", std::string(2000, 'a') + "!"));
    // The first character would already match, so false can only come from the length limit.
    EXPECT_FALSE(CisPatternMatches("regex:a", std::string(40000, 'a')));
    ASSERT_FALSE(traced.empty());
    EXPECT_NE(traced.back().find("40000"), std::string::npos) << traced.back();
    EXPECT_TRUE(CisPatternMatches(std::string(40000, 'a'), std::string(40000, 'a'))); // exact names stay
    SetTraceSink(previous);
}

TEST_F(CisScriptTest, RegularExpressionsKeepTheirEcmaScriptReading) {
    // The name "\xc3\xa4" is one character in two UTF-8 bytes, so a single dot has to take both. A
    // $ does not match before a final line end.
    const struct {
        const char* Pattern;
        const char* Name;
        bool Matches;
    } cases[] = {
        {"regex:^Wall\\d+$", "Wall12", true},     {"regex:^Wall\\d+$", "Wall12\n", false},
        {"regex:(?=W)W", "Wall", true},            {"regex:(a)\\1", "aa", true},
        {"regex:[[:alpha:]]+", "x", true},          {"regex:\\u0041", "A", true},
        {"regex:^.$", "\xc3\xa4", true},            {"regex:^Door", "door", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CisPatternMatches(c.Pattern, c.Name), c.Matches) << c.Pattern << " " << c.Name;
}

} // namespace
} // namespace kq::cadimport
