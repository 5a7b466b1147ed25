/*
 * Checks the script built-ins that format, read, join, search, split and pack texts, mostly
 * through tables of scripts with the expected number and text. ExpectResults runs such a table and
 * then requires that no error was reported. SetUp replaces one built-in by Probe, which records
 * each value it passes on, so that tests can also check the order in which parameters are
 * evaluated. The record is static and shared by the tests, which is why SetUp empties it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/script/builtin_support.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {
namespace {

constexpr int kProbeId = 242; // Trace(x): records the value of x and passes it on
// Both closing tests walk this list, so a text built-in added here is checked for its routine as
// well as for its help and syntax texts.
constexpr int kTextIds[] = {20,  86,  156, 285, 354, 445, 446, 447, 523, 544, 545, 546, 579,  580,  600, 601,
                            628, 653, 654, 774, 776, 907, 946, 947, 948, 958, 959, 960, 1063, 1081, 1286};

// Text is a std::string because some results contain zero bytes, at which a plain C string would
// end.
struct TextCase {
    const char* Script;
    long double Number;
    std::string Text;
};

class TextTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // The static list outlives the fixture object; without this, values from an earlier test
        // would still be in it.
        Evaluated().clear();
        interpreter.FunctionTable.Set(kProbeId, Probe);
    }

    // The values passed through Trace, in the order they were evaluated, texts as they are and
    // numbers in shortest form.
    static std::vector<std::string>& Evaluated() {
        // Kept inside a static function because Probe is a plain routine in the function table and
        // has no fixture object to store into.
        static std::vector<std::string> values;
        return values;
    }

    // Runs each case: its number, its text, and no error reported.
    void ExpectResults(std::span<const TextCase> cases) {
        // Number and text are both compared, also where a case is about only one of them. Many
        // number results carry along the text that was evaluated last, as StringPos does with the
        // text it searched.
        for (const TextCase& c : cases) {
            const TScriptResult result = Run(c.Script);
            EXPECT_EQ(result.Number, c.Number) << c.Script;
            EXPECT_EQ(result.Text, c.Text) << c.Script;
        }
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
    }

private:
    static long double Probe(int, TScriptNode* node, std::string& text) {
        // Num evaluates the first parameter and fills text when the value is a text. So Trace([a])
        // records "a", while Trace(2) leaves text empty and records "2".
        const long double value = Num(node, 1, text);
        Evaluated().push_back(text.empty() ? FormatShortest(value) : text);
        return value;
    }
};

TEST_F(TextTest, FormattingOfNumbers) {
    // The width is a minimum: 1234.5 in width 3 is not cut. -7.25 lies exactly between two results
    // and goes to the even digit, -7.2. ValueToString keeps 15 digits, so 123456789012345 stays
    // plain and one digit more brings the exponent form; small numbers change over between 0.0001
    // and 0.00001.
    const TextCase cases[] = {
        {"String(3.14159,8,2)", 0, "    3.14"},
        {"String(2)", 0, "2"},
        {"String(1234.5,3,1)", 0, "1234.5"},
        {"String(-7.25,7,1)", 0, "   -7.2"},
        {"String(0.125,0,3)", 0, "0.125"},
        {"ValueToString(2.50)", 0, "2.5"},
        {"ValueToString(0.333333333333333333)", 0, "0.333333333333333"},
        {"ValueToString(123456789012345)", 0, "123456789012345"},
        {"ValueToString(1234567890123456)", 0, "1.23456789012346E15"},
        {"ValueToString(1e20)", 0, "1E20"},
        {"ValueToString(0.0001)", 0, "0.0001"},
        {"ValueToString(0.00001)", 0, "1E-5"},
        {"ValueToString(-0.000015)", 0, "-1.5E-5"},
        {"ValueToString(0)", 0, "0"},
        {"ValueToString([abc])", 0, "0"},
        {"AutoString(-12.5)", 0, "-12.5"},
        {"AutoString(1e-7)", 0, "1E-7"},
    };
    ExpectResults(cases);
}

TEST_F(TextTest, StringEvaluatesTheDecimalsBeforeTheWidth) {
    EXPECT_EQ(Run("String(Trace(3.14159),Trace(8),Trace(2))").Text, "    3.14");
    // The value comes first, then the third parameter, then the second. The order is visible to
    // scripts whose parameters have side effects.
    EXPECT_EQ(Evaluated(), (std::vector<std::string>{"3.14159", "2", "8"}));
}

TEST_F(TextTest, ReadingNumbersFromTexts) {
    // A text that is not a number as a whole gives the digits before its first letter, without
    // sign or point: [1.5x] gives 15 and [-4.25e3x] gives 425. IsNumeric tells the two kinds
    // apart, and an incomplete exponent such as [1e] is no number.
    const TextCase cases[] = {
        {"Value([12.5])", 12.5, "12.5"},
        {"Value([  -3e2])", -300, "  -3e2"},
        {"Value([+7])", 7, "+7"},
        {"Value([1E-2])", 0.01L, "1E-2"},
        {"Value([12abc])", 12, "12abc"},
        {"Value([1.5x])", 15, "1.5x"},
        {"Value([-4.25e3x])", 425, "-4.25e3x"},
        {"Value([abc])", 0, "abc"},
        {"Value([])", 0, ""},
        {"Value(42)", 0, ""},
        {"IsNumeric([12.5])", 1, "12.5"},
        {"IsNumeric([  -3e2])", 1, "  -3e2"},
        {"IsNumeric([12abc])", 0, "12abc"},
        {"IsNumeric([1e])", 0, "1e"},
        {"IsNumeric([])", 0, ""},
    };
    ExpectResults(cases);
}

TEST_F(TextTest, JoiningAndMeasuring) {
    // Concat returns the length of the joined text, and a number among its parameters adds
    // nothing. StringCopy raises a start below 1 to 1 without shortening the count, so start -5
    // with count 2 gives "ab". Positions and counts are rounded: 1.6 and 2.4 both mean 2.
    const TextCase cases[] = {
        {"Concat([a],[b],[c])", 3, "abc"},
        {"Concat([a],5)", 1, "a"},
        {"Concat([],[])", 0, ""},
        {"Concat([x=],ValueToString(2.5),CR)", 6, "x=2.5\r"},
        {"StringLength([abc])", 3, "abc"},
        {"StringLength([])", 0, ""},
        {"StringLength([\xC3\xA9t\xC3\xA9])", 3, "\xC3\xA9t\xC3\xA9"}, // characters, not bytes
        {"StringCopy([abcdef],2,3)", 0, "bcd"},
        {"StringCopy([abcdef],0,3)", 0, "abc"},
        {"StringCopy([abcdef],-5,2)", 0, "ab"},
        {"StringCopy([abcdef],4,99)", 0, "def"},
        {"StringCopy([abcdef],7,1)", 0, ""},
        {"StringCopy([abcdef],2,0)", 0, ""},
        {"StringCopy([abcdef],2,-1)", 0, ""},
        {"StringCopy([abcdef],1.6,2.4)", 0, "bc"},
        {"FixedString([abc],5)", 0, "abc  "},
        {"FixedString([abcdef],3)", 0, "abc"},
        {"FixedString([abc],0)", 0, ""},
        {"FixedString([abc],-2)", 0, ""},
        {"FixedString([],2)", 0, "  "},
    };
    ExpectResults(cases);
}

// Texts are UTF-8: lengths, positions, widths and cuts count characters, so that no built-in leaves
// half a character behind; Char and Ord use the codes of Windows-1252, the files' character set.
TEST_F(TextTest, TextsCountAndCutCharacters) {
    // Matches may overlap: [éé] in [éééé] from position 2 is found at 2 and then at 3. Code 129
    // has no character in Windows-1252 and gives an empty text; a character outside that set, such
    // as Ω, gives 63, the code of "?".
    const TextCase cases[] = {
        {"StringLength([Größe])", 5, "Größe"},
        {"Concat([Grö],[ße])", 5, "Größe"},
        {"StringCopy([Größe],1,3)", 0, "Grö"},
        {"StringCopy([Größe],3,2)", 0, "öß"},
        {"StringCopy([Größe],5,9)", 0, "e"},
        {"StringCopy([Größe],6,1)", 0, ""},
        {"FixedString([Größe],7)", 0, "Größe  "},
        {"FixedString([Größe],3)", 0, "Grö"},
        {"StringPos([ß],[Größe])", 4, "Größe"},
        {"StringPos([e],[Größe],4)", 5, "Größe"},
        {"StringPos([e],[Größe],6)", 0, "Größe"},
        {"StringPos([é],[ééé],1,2)", 2, "ééé"},
        {"StringPos([éé],[éééé],2,2)", 3, "éééé"},
        {"StripString([ééaéé],[é])", 0, "a"},
        {"StripString([öaö],[ä])", 0, "öaö"},
        {"StripString([° a °],[° ])", 0, "a"},
        {"Char(176)", 0, "°"},
        {"Char(128)", 0, "€"},
        {"Char(150)", 0, "–"},
        {"Char(129)", 0, ""},
        {"Ord([°C])", 176, "°C"},
        {"Ord([€])", 128, "€"},
        {"Ord([Ω])", 63, "Ω"},
        {"Ord(Char(150))", 150, "–"},
        {"Ord(Concat(Char(0),[x]))", 0, std::string(1, '\0') + "x"},
    };
    ExpectResults(cases);
    // A byte that begins no UTF-8 character (a text of packed bytes) is its own code.
    EXPECT_EQ(Run("Ord(int(233))").Number, 233);
}

TEST_F(TextTest, ConcatEvaluatesItsTextsInOrder) {
    EXPECT_EQ(Run("Concat(Trace([a]),Trace(2),Trace([c]))").Text, "ac");
    // The number 2 adds nothing to the text but is still evaluated, in its place.
    EXPECT_EQ(Evaluated(), (std::vector<std::string>{"a", "2", "c"}));
}

TEST_F(TextTest, Searching) {
    // The third parameter is the start and the fourth the occurrence counted from there. A start
    // below 1 counts as 1, while an occurrence below 1 finds nothing. StringPos lets matches
    // overlap, so the third [aa] in [aaaa] is at 3; SubstrCount goes on behind each match and
    // counts 2 there.
    const TextCase cases[] = {
        {"StringPos([b],[abcabc])", 2, "abcabc"},
        {"StringPos([z],[abcabc])", 0, "abcabc"},
        {"StringPos([],[abc])", 0, "abc"},
        {"StringPos([b],[])", 0, ""},
        {"StringPos([bc],[abcabc],3)", 5, "abcabc"},
        {"StringPos([b],[abcabc],3)", 5, "abcabc"},
        {"StringPos([b],[abcabc],2)", 2, "abcabc"},
        {"StringPos([b],[abcabc],0)", 2, "abcabc"},
        {"StringPos([b],[abcabc],-4)", 2, "abcabc"},
        {"StringPos([c],[abcabc],6)", 6, "abcabc"},
        {"StringPos([c],[abcabc],7)", 0, "abcabc"},
        {"StringPos([b],[abcabc],1,2)", 5, "abcabc"},
        {"StringPos([b],[abcabc],1,3)", 0, "abcabc"},
        {"StringPos([b],[abcabc],1,0)", 0, "abcabc"},
        {"StringPos([b],[abcabc],1,-1)", 0, "abcabc"},
        {"StringPos([b],[abcabc],3,1)", 5, "abcabc"},
        {"StringPos([aa],[aaaa],1,3)", 3, "aaaa"},
        {"StringPos([aa],[aaaa],1,4)", 0, "aaaa"},
        {"SubstrCount([aaaa],[aa])", 2, "aa"},
        {"SubstrCount([aaaaa],[aa])", 2, "aa"},
        {"SubstrCount([abcabc],[bc])", 2, "bc"},
        {"SubstrCount([aab],[ab])", 1, "ab"},
        {"SubstrCount([abab],[])", 0, ""},
        {"SubstrCount([ab],[abc])", 0, "abc"},
        {"SubstrCount([],[a])", 0, "a"},
    };
    ExpectResults(cases);
}

TEST_F(TextTest, SplittingAtASeparator) {
    // Part numbers are held within the list: below 1 gives the first part and beyond the end the
    // last. Empty parts count, so [a,,c] has three. With 1 as fourth parameter the part comes back
    // as a number with an empty text, and a part that is not wholly numeric, like 12abc, gives 0.
    const TextCase cases[] = {
        {"StrSeparate([a,b,c],[,],2)", 0, "b"},
        {"StrSeparate([a,b,c],[,],1)", 0, "a"},
        {"StrSeparate([a,b,c],[,],0)", 0, "a"},
        {"StrSeparate([a,b,c],[,],-3)", 0, "a"},
        {"StrSeparate([a,b,c],[,],3)", 0, "c"},
        {"StrSeparate([a,b,c],[,],5)", 0, "c"},
        {"StrSeparate([a,,c],[,],2)", 0, ""},
        {"StrSeparate([a,b,],[,],3)", 0, ""},
        {"StrSeparate([a--b--c],[--],3)", 0, "c"},
        {"StrSeparate([abc],[],2)", 0, "abc"},
        {"StrSeparate([],[,],2)", 0, ""},
        {"StrSeparate([1;2.5],[;],2,1)", 2.5, ""},
        {"StrSeparate([x; -7e1 ;y],[;],2,1)", -70, ""},
        {"StrSeparate([a;b],[;],2,1)", 0, ""},
        {"StrSeparate([1;12abc],[;],2,1)", 0, ""},
        {"StrSeparate([1;2.5],[;],2,0)", 0, "2.5"},
        {"StrSeperate([a,b,c],[,],2)", 0, "b"},
    };
    ExpectResults(cases);
}

TEST_F(TextTest, SplittingAsNumberTrimsLineBreaksAndTabs) {
    // Tab, CR and LF put the real control characters around the number; the part is cleared of
    // them and of the blank before it is read.
    EXPECT_EQ(Run("StrSeparate(Concat([x;],Tab,[ 3.5],CR,LF),[;],2,1)").Number, 3.5);
}

TEST_F(TextTest, TrimmingAndComparing) {
    // The second parameter of StripString is a set of characters, not a word: [yx] strips "xy"
    // from the front, and characters inside the text stay. StringDiff gives 1, 2 or 3 for before,
    // equal or after, and ignores case unless its third parameter is 1.
    const TextCase cases[] = {
        {"StripString([  ab c  ])", 0, "ab c"},
        {"StripString([xxaxbxx],[x])", 0, "axb"},
        {"StripString([xyaxyb],[yx])", 0, "axyb"},
        {"StripString([ a ],[])", 0, " a "},
        {"StripString([   ])", 0, ""},
        {"CompareText([abc],[ABC])", 1, "ABC"},
        {"CompareText([abc],[abd])", 0, "abd"},
        {"CompareText([abc],[ab])", 0, "ab"},
        {"CompareText([],[])", 1, ""},
        {"CompareText([\xC3\xA9],[\xC3\x89])", 0, "\xC3\x89"}, // only ASCII letters fold
        {"StringDiff([a],[B])", 1, "B"},
        {"StringDiff([a],[B],1)", 3, "B"},
        {"StringDiff([x],[X])", 2, "X"},
        {"StringDiff([x],[X],0)", 2, "X"},
        {"StringDiff([x],[X],1)", 3, "X"},
        {"StringDiff([x],[x],1)", 2, "x"},
        {"StringDiff([ab],[a])", 3, "a"},
        {"StringDiff([a],[ab])", 1, "ab"},
        {"StringDiff([],[])", 2, ""},
        {"StringDiff([_],[a])", 3, "a"},   // letters fold to upper case: "_" sorts after "A"
        {"StringDiff([_],[a],1)", 1, "a"}, // by codes: "_" (95) before "a" (97)
        {"StringDiff([\xC3\xA9],[z],1)", 3, "z"},
    };
    ExpectResults(cases);
}

TEST_F(TextTest, CharacterCodesAndConstantTexts) {
    // Char(Char(66)) receives a text whose number is 0 and so gives the zero byte. ColToHex writes
    // the lowest byte first: 1056769 is hexadecimal 102001 and becomes 012010. sbo and sbc supply
    // the square brackets, which otherwise delimit a text in the script.
    const TextCase cases[] = {
        {"Char(65)", 0, "A"},
        {"Char(255)", 0, "\xC3\xBF"},
        {"Char(0)", 0, std::string(1, '\0')},
        {"Char(65.4)", 0, "A"},
        {"Char(300)", 0, ""},
        {"Char(-1)", 0, ""},
        {"Char(Char(66))", 0, std::string(1, '\0')},
        {"Ord([A])", 65, "A"},
        {"Ord([abc])", 97, "abc"},
        {"Ord([\xC3\xA9])", 0xE9, "\xC3\xA9"},
        {"Ord([])", 0, ""},
        {"Ord(Char(200))", 200, "\xC3\x88"},
        {"CR", 0, "\r"},
        {"LF", 0, "\n"},
        {"Tab", 0, "\t"},
        {"sbo", 0, "["},
        {"sbc", 0, "]"},
        {"Concat(sbo,[x],sbc)", 3, "[x]"},
        {"ColToHex(255)", 0, "FF0000"},
        {"ColToHex(1)", 0, "010000"},
        {"ColToHex(1056769)", 0, "012010"},
        {"ColToHex(0)", 0, "000000"},
    };
    ExpectResults(cases);
}

TEST_F(TextTest, LocalStrGivesTheLanguageText) {
    EXPECT_EQ(Run("LocalStr(3041)").Text, GetLangText(3041));
    // Guards the comparison above, which would also hold if both sides were empty.
    EXPECT_FALSE(GetLangText(3041).empty());
    EXPECT_EQ(Run("LocalStr(30544)").Text, "Returns the number of bytes of a text.");
    EXPECT_EQ(Run("LocalStr(2999999)").Text, GetLangText(2999999));
}

TEST_F(TextTest, ParameterListTexts) {
    // Parameter n stands between the marker ">SPn>" and the next ">SP", so the list needs its
    // closing ">SP": an unclosed one gives an empty text. Numbers are written as ValueToString
    // does, and an empty text is written as 0, because it cannot be told from a number without
    // text.
    const TextCase cases[] = {
        {"ParString(1,[x])", 0, ">SP1>1>SP2>x>SP"},
        {"ParString([only])", 0, ">SP1>only>SP"},
        {"ParString(1.5,1e20,0.00001,[],-2)", 0, ">SP1>1.5>SP2>1E20>SP3>1E-5>SP4>0>SP5>-2>SP"},
        {"ParString(ValueToString(0.1),Concat([a],[b]))", 0, ">SP1>0.1>SP2>ab>SP"},
        {"StringPar(ParString(1,[x]),2)", 0, "x"},
        {"StringPar(ParString(1,[x]),1)", 0, "1"},
        {"StringPar(ParString(1,[x]),3)", 0, ""},
        {"StringPar(ParString(1,[x]),0)", 0, ""},
        {"StringPar([>SP1>open],1)", 0, ""},
        {"StringPar([no list],1)", 0, ""},
        {"StringPar(ParString(1,[x]),1.6)", 0, "x"},
    };
    ExpectResults(cases);
}

TEST_F(TextTest, ParameterListsRoundTrip) {
    // "[>]" checks that a lone marker character within a value does not end it. Values come back
    // in their written form: "[]" returns as 0, and the long integer with 15 digits.
    const char* values[] = {"[a b]", "2.5", "-1e-9", "123456789012345678", "[]", "[>]", "[x:y.z]"};
    const char* expected[] = {"a b", "2.5", "-1E-9", "1.23456789012346E17", "0", ">", "x:y.z"};
    std::string list = "ParString(";
    for (const char* value : values)
        list += std::string(value) + ",";
    // Turns the comma after the last value into the closing parenthesis.
    list.back() = ')';
    for (std::size_t n = 1; n <= std::size(values); ++n)
        EXPECT_EQ(Run("StringPar(" + list + "," + std::to_string(n) + ")").Text, expected[n - 1]) << n;
}

TEST_F(TextTest, FourCharacterPackingOfIntegers) {
    // The first character is the lowest byte, so the sum is 119 + 256 * 120 + 65536 * 121 +
    // 16777216 * 122 = 2054781047.
    const long double wxyz = 'w' + 256.0L * 'x' + 65536.0L * 'y' + 16777216.0L * 'z';
    // The built-in works both ways: a text gives the number of its first four bytes, a number
    // gives four bytes as text. An empty text counts as the number 0 and gives four zero bytes,
    // which is why the expected texts are built with an explicit length.
    const TextCase cases[] = {
        {"int([wxyz])", wxyz, "wxyz"},
        {"int([wxyz and more])", wxyz, "wxyz and more"},
        {"int([A])", 65, "A"},
        {"int([\xFF\xFF\xFF\xFF])", -1, "\xFF\xFF\xFF\xFF"},
        {"int(2054781047)", 0, "wxyz"},
        {"int(65)", 0, std::string("A\0\0\0", 4)},
        {"int(-1)", 0, "\xFF\xFF\xFF\xFF"},
        {"int(-2147483648)", 0, std::string("\0\0\0\x80", 4)},
        {"int(65.4)", 0, std::string("A\0\0\0", 4)},
        {"int([])", 0, std::string(4, '\0')},
    };
    ExpectResults(cases);
    // Ties the computed sum to the literal used in the int(2054781047) case.
    EXPECT_EQ(wxyz, 2054781047);
}

TEST_F(TextTest, ProcessStringExpandsScriptBlocks) {
    // A block's text goes before its number: Ord([A]) yields 65 with the text "A", and "A" is
    // inserted. The last case assembles its block from sbo and sbc at run time, so blocks are
    // looked for in the evaluated text and not in the script source.
    const TextCase cases[] = {
        {"ProcessString([x=.[ValueToString(2.5)].])", 0, "x=2.5"},
        {"ProcessString([.[Concat([a],[b])]. and .[Ord([A])].])", 0, "ab and A"},
        {"ProcessString([no blocks])", 0, "no blocks"},
        {"ProcessString([])", 0, ""},
        {"ProcessString(Concat([v=.],sbo,[Char(66)],sbc,[.]))", 0, "v=B"},
    };
    ExpectResults(cases);
}

TEST_F(TextTest, ProcessStringReportsAFaultyBlockAndGoesOn) {
    const TScriptResult result = Run("ProcessString([a.[NoSuchFunction(1)].b])");
    // The faulty block leaves a 0 in its place, and the text behind it is still copied.
    EXPECT_EQ(result.Text, "a0b");
    const std::vector<std::string> reported = TakeErrors();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("NoSuchFunction"), std::string::npos) << reported[0];
}

TEST_F(TextTest, ProcessTableWritesOneRowPerCount) {
    // Replaces the recording routine of SetUp by one that returns the current loop counter, so
    // each row shows its own count.
    interpreter.FunctionTable.Set(
        kProbeId, [](int, TScriptNode*, std::string&) -> long double { return gInterpreter->LoopCounter; });
    // A value from an imagined outer loop; ProcessTable counts its rows in the same field and has
    // to put the 7 back.
    interpreter.LoopCounter = 7;
    // The second parameter is evaluated anew for each row: the Concat case gives r1 and then r2.
    // The row count is rounded, so 1.6 makes two rows, and a count of 0 or less makes none.
    const TextCase cases[] = {
        {"ProcessTable(3,[row .[Trace(0)].])", 0, "\\par row 1\\par row 2\\par row 3"},
        {"ProcessTable(1.6,[.[Trace(0)].])", 0, "\\par 1\\par 2"},
        {"ProcessTable(0,[row])", 0, ""},
        {"ProcessTable(-2,[row])", 0, ""},
        {"ProcessTable(2,Concat([r],ValueToString(Trace(0))))", 0, "\\par r1\\par r2"},
    };
    ExpectResults(cases);
    EXPECT_EQ(interpreter.LoopCounter, 7);
}

TEST_F(TextTest, ProcessDocumentExpandsATemplateFile) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "kq_text_document";
    std::filesystem::create_directories(folder);
    const std::string input = (folder / "template.txt").string();
    const std::string output = (folder / "out.txt").string();
    // The temporary stream is closed at the end of this statement, so the template is completely
    // written before the script opens it.
    std::ofstream(input, std::ios::binary) << "total=.[ValueToString(12.5)]. units";

    EXPECT_EQ(Run("ProcessDocument([" + input + "],[" + output + "])").Number, 0);
    std::ostringstream written;
    // Read in binary, so that the line end "\r\n" that follows the expanded line is compared byte
    // for byte on each platform.
    written << std::ifstream(output, std::ios::binary).rdbuf();
    EXPECT_EQ(written.str(), "total=12.5 units\r\n");

    const std::string absent = (folder / "absent.txt").string();
    const std::string unwritten = (folder / "unwritten.txt").string();
    // A template that does not exist gives 0 and no error, and must not leave an empty output file
    // behind.
    EXPECT_EQ(Run("ProcessDocument([" + absent + "],[" + unwritten + "])").Number, 0);
    EXPECT_FALSE(std::filesystem::exists(unwritten));
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
    std::filesystem::remove_all(folder);
}

TEST_F(TextTest, EveryTextBuiltinIsBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : kTextIds)
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
}

TEST_F(TextTest, EveryTextBuiltinHasHelpAndSyntax) {
    for (int id : kTextIds) {
        // With position 0, rfind finds "[text" only at the very beginning, so npos means that the
        // entry does not start with it.
        EXPECT_EQ(GetLangText(kHelpTextBase + id).rfind("[text", 0), std::string::npos) << id;
        EXPECT_EQ(GetLangText(kSyntaxTextBase + id).rfind("[text", 0), std::string::npos) << id;
    }
    EXPECT_EQ(GetLangText(kSyntaxTextBase + 776), "StringPos(substring, text [, start [, occurrence]])");
}

} // namespace
} // namespace kq
