/*
 * Pins the exact results of the text, number, statistics, vector, motion and file-copy helpers,
 * edge cases included. Most tests are tables or single calls with literal results and share no
 * state. The copy tests work on real files in a temporary folder that their fixture creates before
 * each test and removes afterwards.
 */
#include "kernel/base/general_routines.h"
#include "kernel/base/text_routines.h"
#include "kernel/files/binary_filer.h"
#include "kernel/script/script_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace kq {
namespace {

using Lines = std::vector<std::string>;

// Neighbouring letters differ, so a cut that is off by one character changes the result.
std::string Sixty() {
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += static_cast<char>('A' + i % 26);
    return text;
}

TEST(GeneralRoutinesTest, CharacterRewrites) {
    // Letters are lowered from a '>' up to the next ':'. After that a new '>' counts only once a
    // '.' has passed, which is why B in the next case keeps its capital.
    EXPECT_EQ(LowerCaseAfterMarker(">Speed:Fast.>Max:X."), ">speed:Fast.>max:X.");
    EXPECT_EQ(LowerCaseAfterMarker(">A:x>B:Y.>C:Z."), ">a:x>B:Y.>c:Z.");
    EXPECT_EQ(LowerCaseAfterMarker(""), "");
    EXPECT_EQ(DigitsOnly("12h30", ':'), "12:30");
    EXPECT_EQ(DigitsOnly("", ':'), "");
    // The text is split at its first blank: before it each non-digit becomes '-', after it ':'. A
    // text without a blank comes back unchanged.
    EXPECT_EQ(LocalDateTimeText("2024/01/05 12h30m"), "2024-01-05 12:30:");
    EXPECT_EQ(LocalDateTimeText("2024.01.05"), "2024.01.05");
    EXPECT_EQ(LocalDateTimeText("5.1.2024 8.15 x"), "5-1-2024 8:15::");
    EXPECT_EQ(ReplacePathDelimiters("a/b\\c", '\\'), "a\\b\\c");
    EXPECT_EQ(BlanksToUnderscores(" a b  c"), "_a_b__c");
    // The length 12 is given because the text holds a zero byte, which would otherwise end it. The
    // literal is broken after \x0f and \x07 because the letters e and f would be read as further
    // hex digits.
    const std::string raw("a b\tc\0d\x0f"
                          "e\x07"
                          "f\x10",
                          12);
    EXPECT_EQ(StripControlChars(raw), "abcde\x07"
                                      "f\x10");
}

TEST(GeneralRoutinesTest, TrimPadAndPrefix) {
    EXPECT_EQ(TrimChars("--ab--", "-"), "ab");
    EXPECT_EQ(TrimChars("----", "-"), "");
    EXPECT_EQ(TrimChars("", "-"), "");
    EXPECT_EQ(TrimChars(" \r\na b\t", " \r\n\t"), "a b");
    EXPECT_EQ(TrimChars("xab", ""), "xab");
    // The width is exact: shorter texts are filled with blanks, longer ones are cut, and zero or a
    // negative width leaves nothing.
    EXPECT_EQ(PadRight("abc", 5), "abc  ");
    EXPECT_EQ(PadRight("abcdef", 3), "abc");
    EXPECT_EQ(PadRight("abc", 0), "");
    EXPECT_EQ(PadRight("abc", -2), "");
    // The prefix is the first argument and the text searched is the second; an empty prefix fits.
    EXPECT_TRUE(StartsWithText("ab", "abc"));
    EXPECT_TRUE(StartsWithText("", "abc"));
    EXPECT_FALSE(StartsWithText("abc", "ab"));
    EXPECT_FALSE(StartsWithText("A", "abc"));
}

// Texts are UTF-8: the routines that trim, pad and cut count whole characters.
TEST(GeneralRoutinesTest, TrimPadAndShortenCountCharacters) {
    EXPECT_EQ(TrimChars("ééaéé", "é"), "a");
    EXPECT_EQ(TrimChars("öaö", "ä"), "öaö"); // "ä" and "ö" share their first byte
    EXPECT_EQ(TrimChars("° a °", " °"), "a");
    EXPECT_EQ(PadRight("Größe", 7), "Größe  ");
    EXPECT_EQ(PadRight("Größe", 3), "Grö");
    std::string name;
    for (int i = 0; i < 60; ++i)
        name += "é";
    // Each "é" takes two bytes, so 24 bytes are the first 12 characters and byte 50 starts the
    // last 35: 12 + 3 dots + 35 = 50 characters.
    const std::string shortened = ShortenText(name);
    EXPECT_EQ(Utf8CharacterCount(shortened), 50u);
    EXPECT_EQ(shortened, name.substr(0, 24) + "..." + name.substr(50));
    EXPECT_EQ(CodePreview(name), "." + name.substr(0, 100) + " ...");
    // These 100 bytes are only 50 characters, the longest text that stays whole.
    EXPECT_EQ(ShortenText(name.substr(0, 100)), name.substr(0, 100));
}

// The deviation of values far from 0 keeps its digits: the sums are taken about the first value.
TEST(GeneralRoutinesTest, ShiftedSumsGiveTheDeviationOfLargeValues) {
    // The offsets have mean 0.45 and squared deviations summing to 0.35, so the sample deviation
    // is sqrt(0.35 / 3) = 0.34157. The tolerance leaves room for the rounding of base + offset
    // itself, which grows with the base.
    for (const long double base : {0.0L, 1e9L, 1e12L, -1e15L}) {
        TShiftedSums sums;
        for (const long double offset : {0.1L, 0.5L, 0.9L, 0.3L})
            sums.Add(base + offset);
        EXPECT_NEAR(static_cast<double>(sums.StdDev()), 0.3415650255319866, 1e-3) << static_cast<double>(base);
        EXPECT_NEAR(static_cast<double>(sums.Mean() - base), 0.45, 1e-3) << static_cast<double>(base);
    }
    EXPECT_EQ(TShiftedSums{}.Mean(), 0);
    EXPECT_EQ(TShiftedSums{}.StdDev(), 0);
}

TEST(GeneralRoutinesTest, ShortenTextAndCodePreview) {
    const std::string sixty = Sixty();
    EXPECT_EQ(ShortenText(sixty), sixty.substr(0, 12) + "..." + sixty.substr(25));
    EXPECT_EQ(ShortenText(sixty).size(), 50u);
    EXPECT_EQ(ShortenText(sixty.substr(0, 50)), sixty.substr(0, 50));
    // One character over the limit already costs the middle: 12 from the front, then the last 35,
    // which start at 51 - 35 = 16.
    EXPECT_EQ(ShortenText(sixty.substr(0, 51)), sixty.substr(0, 12) + "..." + sixty.substr(16, 35));

    EXPECT_EQ(CodePreview(""), "");
    EXPECT_EQ(CodePreview("a\r\nb"), ".ab");
    EXPECT_EQ(CodePreview(sixty), "." + sixty.substr(0, 50) + " ...");
    EXPECT_EQ(CodePreview(sixty.substr(0, 50)), "." + sixty.substr(0, 50));
    // The cut at 50 characters comes before the line break is removed: 2 letters, CR, LF and 46
    // more make 50, of which 48 are shown.
    std::string broken = "ab\r\n" + sixty;
    EXPECT_EQ(CodePreview(broken), ".ab" + sixty.substr(0, 46) + " ...");
}

TEST(GeneralRoutinesTest, SplitByText) {
    struct Case {
        const char* text;
        const char* separator;
        Lines pieces;
    };
    // Empty pieces are dropped wherever they stand, and an empty separator leaves the text whole.
    const Case cases[] = {
        {"a,,b,", ",", {"a", "b"}},
        {"a<>b<>c", "<>", {"a", "b", "c"}},
        {"", ",", {}},
        {",,", ",", {}},
        {"abc", "", {"abc"}},
        {"a<b", "<>", {"a<b"}},
    };
    for (const Case& c : cases) {
        // The old entry proves that the list is replaced, not appended to, even when there are no
        // pieces.
        Lines list = {"old"};
        SplitByText(c.text, c.separator, list);
        EXPECT_EQ(list, c.pieces) << c.text;
    }
}

TEST(GeneralRoutinesTest, LinesAndCarriageReturns) {
    struct Case {
        std::string text;
        Lines lines;
    };
    // CR ends a line and takes one directly following LF with it; an LF elsewhere is part of the
    // text. So "a\r\n\nb" gives "a" and "\nb". A CR at the very end starts no further line.
    const Case cases[] = {
        {"a\r\nb\r", {"a", "b"}},   {"a\nb", {"a\nb"}}, {"a\r\rb", {"a", "", "b"}}, {"", {}}, {"\r", {""}},
        {"a\r\n\nb", {"a", "\nb"}},
    };
    for (const Case& c : cases) {
        Lines lines = {"old"};
        SetStringsText(lines, c.text);
        EXPECT_EQ(lines, c.lines);
    }
    // Empty entries are left out, so this is not the exact inverse of SetStringsText. An entry
    // that already ends in CR gets no second one.
    EXPECT_EQ(StringsToCRText({"a", "", "b"}), "a\rb\r");
    EXPECT_EQ(StringsToCRText({}), "");
    EXPECT_EQ(StringsToCRText({"", ""}), "");
    EXPECT_EQ(StringsToCRText({"a\r", "b"}), "a\rb\r");
}

TEST(GeneralRoutinesTest, SplitStatements) {
    struct Case {
        const char* text;
        const char* filter;
        Lines statements;
    };
    // A ';' ends a statement only outside brackets and braces, and a '{' inside brackets opens
    // nothing. What follows the last ';' is a statement too, even when empty. A {{name}} header is
    // cut out of its statement and belongs to that one alone: with the filter "Init", y is dropped
    // although the statement before it passed. An empty filter lets every statement through.
    const Case cases[] = {
        {"a;[x;y];b", "", {"a", "[x;y]", "b"}},
        {"a;;b", "", {"a", "", "b"}},
        {"a;", "", {"a", ""}},
        {"", "", {""}},
        {"a{x;y}b;c", "", {"a{x;y}b", "c"}},
        {"[{];x", "", {"[{]", "x"}},
        {"[a]]b;c;", "", {}}, // below depth 0 no statement ends
        {"a{b;c", "", {}},    // an open comment keeps the rest
        {"{{Init}}x;y;{{Init}}z", "", {"x", "y", "z"}},
        {"{{Init}}x;y;{{Init}}z", "Init", {"x", "z"}},
        {"{{A}}p;{{B}}q", "B", {"q"}},
        {"{{A}}{{B}}p", "A", {"{{B}}p"}}, // only the first header counts
        {"{{A}}{{B}}p", "B", {}},
        {"x{{In;it}};y", "In;it", {"x"}},
        {"[{{A}}]x", "A", {}}, // no header inside brackets
        {"[{{A}}]x", "", {"[{{A}}]x"}},
    };
    for (const Case& c : cases) {
        Lines list;
        SplitStatements(list, c.text, c.filter);
        EXPECT_EQ(list, c.statements) << c.text << " / " << c.filter;
    }
}

TEST(GeneralRoutinesTest, NumberReadingAndFormatting) {
    EXPECT_EQ(StrToFloatOrZero("12.5"), 12.5L);
    // Leading blanks are accepted, while anything after the number, even a blank, makes the whole
    // text fail and gives the default.
    EXPECT_EQ(StrToFloatOrZero("  -3e2"), -300);
    EXPECT_EQ(StrToFloatOrZero("12abc"), 0);
    EXPECT_EQ(StrToFloatOrZero(""), 0);
    EXPECT_EQ(StrToFloatDef("x", 7), 7);
    EXPECT_EQ(StrToFloatDef("1.5", 7), 1.5L);
    EXPECT_EQ(StrToFloatDef("1.5 ", 7), 7);

    // The arguments are width, decimals and value. The width is a minimum, so "-1.50" keeps its 5
    // characters in a width of 3, and a value that rounds to zero loses its minus sign.
    EXPECT_EQ(FormatFloatWP(8, 2, 3.14159L), "    3.14");
    EXPECT_EQ(FormatFloatWP(0, 0, 2), "2");
    EXPECT_EQ(FormatFloatWP(3, 2, -1.5L), "-1.50");
    EXPECT_EQ(FormatFloatWP(4, 0, -0.4L), "   0");
    EXPECT_EQ(FormatFloatWP(-5, 1, 2), "2.0");

    EXPECT_TRUE(InRangeInt(3, 3, 5));
    EXPECT_TRUE(InRangeInt(5, 3, 5));
    EXPECT_FALSE(InRangeInt(6, 3, 5));
    // Both bounds belong to the range; with the bounds reversed it is empty.
    EXPECT_FALSE(InRangeInt(4, 5, 3));
}

// The arguments are the count, the sum of squares and the sum. For the eight values 232 - 40 * 40
// / 8 = 32, divided by 8 - 1. Fewer than two values give 0 instead of a division by zero.
TEST(GeneralRoutinesTest, StdDevFromSums) {
    EXPECT_EQ(StdDevFromSums(1, 4, 2), 0);
    EXPECT_EQ(StdDevFromSums(0, 0, 0), 0);
    // 2, 4, 4, 4, 5, 5, 7, 9
    EXPECT_NEAR(static_cast<double>(StdDevFromSums(8, 232, 40)), std::sqrt(32.0 / 7), 1e-12);
    EXPECT_EQ(StdDevFromSums(3, 3, 3), 0);
    EXPECT_EQ(StdDevFromSums(2, 1.9999999L, 2), 0); // rounding below zero is no deviation
}

TEST(GeneralRoutinesTest, Vectors) {
    const Vector3d a{1, 2, 3};
    const Vector3d b{10, 20, 30};
    EXPECT_EQ(AddVectors(a, b), (Vector3d{11, 22, 33}));
    EXPECT_EQ(OffsetPoint(a, 1, -2, 0.5), (Vector3d{2, 0, 3.5}));
    EXPECT_EQ(RotatePointXY(b, a, 0, 1), (Vector3d{11, 22, 33}));
    // The second point is turned about the origin by the given sine and cosine, then the first is
    // added: (1, 0) becomes (0, 1), plus (10, 20) gives (10, 21). Z is only added, 30 + 2.
    Vector3d turned = RotatePointXY(b, Vector3d{1, 0, 2}, 1, 0); // a quarter turn
    EXPECT_DOUBLE_EQ(turned.X, 10);
    EXPECT_DOUBLE_EQ(turned.Y, 21);
    EXPECT_DOUBLE_EQ(turned.Z, 32);
    Vector3d half = RotatePointXY(Vector3d{}, Vector3d{1, 1, 0}, 0, -1);
    EXPECT_EQ(half, (Vector3d{-1, -1, 0}));
    EXPECT_FALSE(IsNonZeroVector(Vector3d{}));
    EXPECT_TRUE(IsNonZeroVector(Vector3d{0, 0, -1}));
}

TEST(GeneralRoutinesTest, AddAngle) {
    double s = 7, c = 8;
    // A zero change returns the angle and leaves sine and cosine alone, so the caller's values
    // must already belong to that angle; 7 and 8 are impossible values that show they were not
    // recomputed.
    EXPECT_EQ(AddAngle(s, c, 1.5, 0), 1.5);
    EXPECT_EQ(s, 7);
    EXPECT_EQ(c, 8);
    EXPECT_DOUBLE_EQ(AddAngle(s, c, 1, M_PI / 2 - 1), M_PI / 2);
    EXPECT_DOUBLE_EQ(s, 1);
    EXPECT_NEAR(c, 0, 1e-15);
}

// The arguments are time or distance, then acceleration, then starting speed. Distance: 3 * 2 + 1
// * 2 * 2 / 2 = 8. Speed after 8: sqrt(3 * 3 + 2 * 1 * 8) = 5. Time for 8: (5 - 3) / 1 = 2. Zero
// acceleration needs its own case, as that last formula would divide by it.
TEST(GeneralRoutinesTest, MotionFormulas) {
    EXPECT_EQ(TravelDistance(2, 1, 3), 8);
    EXPECT_EQ(TravelDistance(2, 0, 3), 6);
    EXPECT_EQ(SpeedAfterDistance(8, 1, 3), 5);
    // 1 * 1 - 2 * 10 * 1 is negative, so there is no root to take and the speed is 0.
    EXPECT_EQ(SpeedAfterDistance(1, -10, 1), 0); // stops before
    EXPECT_EQ(SpeedAfterDistance(0, 0, 0), 0);
    EXPECT_EQ(TimeForDistance(8, 1, 3), 2);
    EXPECT_EQ(TimeForDistance(6, 0, 3), 2);
    EXPECT_EQ(TimeForDistance(5, 0, 0), 0); // never moves
}

TEST(GeneralRoutinesTest, ClearExpressionKeepsTheCode) {
    TExpression expression{"1+1", new TScriptNode};
    // ClearExpression sets Code to null without freeing the node, so the pointer must be kept here
    // or the node would leak.
    PScriptNode code = expression.Code;
    ClearExpression(expression);
    EXPECT_EQ(expression.Text, "");
    EXPECT_EQ(expression.Code, nullptr);
    code->Value = 1; // still alive: freeing it is the owner's business
    FreeExprNode(code);
}

class CopyFileBufferedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        folder_ = std::filesystem::temp_directory_path() / ("kq_copy_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Path(const char* name) const { return (folder_ / name).string(); }
    static void Write(const std::string& path, const std::string& content) {
        // The temporary stream is closed at the end of the statement, so the content is on file
        // before the caller goes on.
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

    std::filesystem::path folder_;
};

TEST_F(CopyFileBufferedTest, CopiesEveryBlockAndOverwrites) {
    std::string content;
    // The odd length leaves a partly filled last block for any even block size.
    for (int i = 0; i < 150001; ++i)
        content += static_cast<char>(i * 7 % 256);
    Write(Path("source"), content);
    // The old target is longer than the source, so bytes of it would remain at the end if it were
    // not truncated.
    Write(Path("dest"), std::string(200000, 'x'));
    ASSERT_TRUE(CopyFileBuffered(Path("source"), Path("dest")));
    EXPECT_EQ(Read(Path("dest")), content);
    Write(Path("empty"), "");
    ASSERT_TRUE(CopyFileBuffered(Path("empty"), Path("dest")));
    EXPECT_EQ(Read(Path("dest")), "");
}

TEST_F(CopyFileBufferedTest, Failures) {
    Write(Path("source"), "abc");
    EXPECT_FALSE(CopyFileBuffered(Path("missing"), Path("dest")));
    // A source that cannot be opened must not leave an empty target behind.
    EXPECT_FALSE(std::filesystem::exists(Path("dest")));
    EXPECT_FALSE(CopyFileBuffered(Path("source"), Path("no/such/folder")));
    EXPECT_FALSE(CopyFileBuffered(folder_.string(), Path("dest")));
}

TEST_F(CopyFileBufferedTest, CopyOntoItselfKeepsTheContent) {
    Write(Path("source"), "abc");
    // Opening the target for writing would empty the source before it is read, so this case cannot
    // go through the plain copy.
    EXPECT_TRUE(CopyFileBuffered(Path("source"), Path("source")));
    EXPECT_EQ(Read(Path("source")), "abc");
}

} // namespace
} // namespace kq
