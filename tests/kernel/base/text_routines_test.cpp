/*
 * Pins down the results of the text helpers, from searches and ASCII case handling to clamped
 * copies and the label text format. Search positions count from 1 and 0 means not found. Most
 * tests walk a table of cases, and many stream the inputs into the failure message so that the
 * failing row can be told. Label texts repeat the form ">name:value.", and LabelTextSet edits such
 * a text in place, so the rows of its test build on each other and must keep their order.
 */
#include "kernel/base/text_routines.h"

#include "kernel/base/program_folder.h"

#include <gtest/gtest.h>

namespace kq {
namespace {

TEST(TextRoutinesTest, Searches) {
    EXPECT_EQ(PosInBuffer("b", "abcabc", 6), 2);
    EXPECT_EQ(PosInBuffer("ca", "abcabc", 6), 3);
    EXPECT_EQ(PosInBuffer("ca", "abcabc", 3), 0); // only the first BufLen characters count
    // BufLen may exceed the text: 99 against three characters still finds the c at 3.
    EXPECT_EQ(PosInBuffer("c", "abc", 99), 3);
    // An empty pattern counts as not found, unlike std::string::find, which would match at the
    // start.
    EXPECT_EQ(PosInBuffer("", "abc", 3), 0);
    EXPECT_EQ(PosInBuffer("a", "", 0), 0);
    EXPECT_EQ(CharPos('c', "abcc"), 3);
    EXPECT_EQ(CharPos('x', "abc"), 0);
    // The dot at 5 is followed by a digit, so the pair is first met at 7. That is what lets a
    // value such as 1.5 hold a dot.
    EXPECT_EQ(CharPairPos('.', '>', ">a:1.5.>b:2."), 7);
    EXPECT_EQ(CharPairPos('>', '.', "a.>b"), 0);
}

TEST(TextRoutinesTest, SameTextAsciiIgnoresTheCaseOfAsciiLettersOnly) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // "[" and "{", "@" and "`", and the last bytes of the two accented letters each differ by
    // 0x20, just as "A" and "a" do. Folding case by that bit without a check for letters would
    // wrongly make them equal.
    const Case cases[] = {
        {"Abc", "aBC", true}, {"", "", true},    {"abc", "abcd", false},
        {"a[", "A{", false},  {"@", "`", false}, {"\xc3\xa9", "\xc3\x89", false},
        {"Z_1", "z_1", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameTextAscii(c.a, c.b), c.same) << c.a << " / " << c.b;
    std::string text = "MiXeD \xc3\x89 Case";
    LowerCaseAsciiInPlace(text);
    EXPECT_EQ(text, "mixed \xc3\x89 case");
}

TEST(TextRoutinesTest, LessTextAsciiSortsIgnoringTheCaseOfAsciiLettersOnly) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    // "_" lies between "Z" and "a" in ASCII, so its two rows hold only if letters are compared in
    // lower case. The accented row needs bytes compared as unsigned: 0xC3 must come after "z".
    // Texts that differ only in case are not less than each other, as a strict sort order
    // requires.
    const Case cases[] = {
        {"beta", "Gamma", true}, {"Gamma", "beta", false}, {"abc", "ABC", false}, {"A", "ab", true},
        {"", "a", true},         {"_", "a", true},         {"Z", "_", false},     {"z", "\xc3\xa9", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LessTextAscii(c.a, c.b), c.less) << c.a << " / " << c.b;
}

TEST(TextRoutinesTest, NormalizeLineBreaks) {
    struct Case {
        std::string text;
        int bare;
        std::string normalized;
    };
    // A break is bare when it is a lone CR or LF. "\n\r" is therefore two breaks, not one pair,
    // and grows to two full CR LF pairs.
    const Case cases[] = {
        {"a\nb\rc\r\n", 2, "a\r\nb\r\nc\r\n"},
        {"a\r\nb\r\n", 0, "a\r\nb\r\n"},
        {"", 0, ""},
        {"\n\r", 2, "\r\n\r\n"},
        {"\r", 1, "\r\n"},
        {"\n\n", 2, "\r\n\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountBareLineBreaks(c.text), c.bare);
        std::string text = c.text;
        // The result tells whether the text was changed, so a text without bare breaks must give
        // false.
        EXPECT_EQ(NormalizeLineBreaks(text), c.bare > 0);
        EXPECT_EQ(text, c.normalized);
    }
}

TEST(TextRoutinesTest, NumberTexts) {
    EXPECT_EQ(FloatToStrDot(2, 3.14159L), "3.14");
    // The tie 1234.5 gives 1234; rounding halves up would give 1235. No thousands separator is
    // written either.
    EXPECT_EQ(FloatToStrDot(0, 1234.5L), "1234");
    EXPECT_EQ(FloatToStrDecimals(2, 3.14159L), "3.14");
    EXPECT_EQ(FloatToStrDecimals(3, -2), "-2.000");
    EXPECT_EQ(StrToFloatDot("2.5"), 2.5L);
    EXPECT_EQ(StrToFloatDot("-1e3"), -1000);
    // A comma, an empty text and a leading blank throw instead of giving 0 or the part that could
    // be read.
    EXPECT_THROW(StrToFloatDot("2,5"), EConvertError);
    EXPECT_THROW(StrToFloatDot(""), EConvertError);
    EXPECT_THROW(StrToFloatDot(" 1"), EConvertError);
    // Exactly 0 stands for no limit and becomes 2e20; a negative distance passes through
    // unchanged.
    EXPECT_EQ(DistanceOrInfinity(0), 2e20L);
    EXPECT_EQ(DistanceOrInfinity(-3), -3);
}

TEST(TextRoutinesTest, CopyClamped) {
    struct Case {
        std::int64_t from;
        std::int64_t count;
        const char* copy;
    };
    // A start below 1 is moved to 1 and the count is kept whole, so -5 with 2 still gives "ab". A
    // count past the end gives what is left, and a negative count or a start past the end gives an
    // empty text.
    const Case cases[] = {
        {0, 2, "ab"}, {-5, 2, "ab"}, {1, -1, ""}, {3, 2, "cd"}, {5, 99, "ef"}, {7, 1, ""}, {99, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CopyClamped("abcdef", c.from, c.count), c.copy) << c.from << "," << c.count;
}

TEST(TextRoutinesTest, CopyClampedCountsCharacters) {
    // "Größe" has five characters in seven bytes, since ö and ß take two each. Copying by bytes
    // would cut the ö in half.
    EXPECT_EQ(CopyClamped("Größe", 1, 3), "Grö");
    EXPECT_EQ(CopyClamped("Größe", 4, 1), "ß");
    EXPECT_EQ(CopyClamped("Größe", 6, 1), "");
    // Three characters take 1 + 1 + 2 = 4 bytes; a count beyond the text stops at its size, 7.
    EXPECT_EQ(Utf8Offset("Größe", 3), 4u);
    EXPECT_EQ(Utf8Offset("Größe", 9), 7u);
    EXPECT_EQ(Utf8CharacterSize("€1", 0), 3u);
}

TEST(TextRoutinesTest, ColorToHexWritesRedGreenBlue) {
    struct Case {
        std::int64_t color;
        const char* hex;
    };
    // Red sits in the lowest byte, so 0x123456 is written 56, 34, 12. The byte above blue is
    // dropped, as the 0x7F in the last row shows.
    const Case cases[] = {
        {255, "FF0000"},      {65280, "00FF00"}, {0xFF0000, "0000FF"},
        {0x123456, "563412"}, {0, "000000"},     {0x7F0A0B0C, "0C0B0A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorToHex(c.color), c.hex);
}

TEST(TextRoutinesTest, PathToScriptText) {
    std::string folder = ProgramFolder();
    EXPECT_EQ(PathToScriptText(folder + "media/a.bmp"), "pdir([media/a.bmp])");
    EXPECT_EQ(PathToScriptText(folder), "pdir([])");
    EXPECT_EQ(PathToScriptText("/elsewhere/a.bmp"), "[/elsewhere/a.bmp]");
    // Without its last character the folder no longer matches as a prefix, so the path is written
    // whole.
    EXPECT_EQ(PathToScriptText(folder.substr(0, folder.size() - 1)),
              "[" + folder.substr(0, folder.size() - 1) + "]");
    std::string upper = folder;
    // std::toupper is undefined for negative values other than EOF, so a char above 0x7F has to go
    // through unsigned char.
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The folder is recognised whatever its case, and what follows it is kept.
    EXPECT_EQ(PathToScriptText(upper + "x"), "pdir([x])");
}

TEST(TextRoutinesTest, GetStringPar) {
    struct Case {
        const char* text;
        std::int64_t n;
        const char* par;
    };
    // Parameter n runs from ">SPn>" to the next ">SP", so a lone ">" stays part of it. The whole
    // number must match: 11 finds "k" and is not taken for 1.
    const Case cases[] = {
        {">SP1>a>SP2>b>SP", 1, "a"},
        {">SP1>a>SP2>b>SP", 2, "b"},
        {">SP1>a>SP2>b>SP", 3, ""},
        {">SP1>a", 1, ""}, // no closing marker
        {">SP1>>SP", 1, ""},
        {">SP1>x>y>SP", 1, "x>y"},
        {">SP1>a>SP11>k>SP", 11, "k"},
        {">SP1>a>SP11>k>SP", 0, ""},
        {"", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetStringPar(c.text, c.n), c.par) << c.text << " " << c.n;
}

// Steps applied in turn to one label text, each followed by the text it must give.
TEST(TextRoutinesTest, LabelTextSetSequence) {
    struct Step {
        const char* name;
        const char* value;
        // Written as the value when value is empty; an empty value together with 0 deletes the
        // label.
        long double number;
        const char* labels;
    };
    // New labels go in front with their names in lower case, while a known name is replaced where
    // it stands. A name or value that would break the format leaves the text as it was.
    const Step steps[] = {
        {"Speed", "", 5, ">speed:5."},
        {"Colour", "red", 0, ">colour:red.>speed:5."},
        {"x", "a.>b", 0, ">colour:red.>speed:5."},      // value holding ".>"
        {"x:y", "1", 0, ">colour:red.>speed:5."},       // name holding ":"
        {"x.>y", "1", 0, ">colour:red.>speed:5."},      // name holding ".>"
        {"", "1", 0, ">colour:red.>speed:5."},          // empty name
        {"absent", "", 0, ">colour:red.>speed:5."},     // nothing to delete
        {"SPEED", "3.5", 0, ">colour:red.>speed:3.5."}, // replaced in place
        {"colour", "a>b", 0, ">colour:a>b.>speed:3.5."},
        {"speed", "", 0.25L, ">colour:a>b.>speed:0.25."},
        {"colour", "", 0, ">speed:0.25."}, // deleted
        {"n", "x.", 0, ">n:x..>speed:0.25."},
        {"speed", "", 0, ">n:x.."},
        {"n", "", 0, ""},
    };
    std::string labels;
    for (const Step& s : steps) {
        LabelTextSet(labels, s.name, s.value, s.number);
        EXPECT_EQ(labels, s.labels) << s.name << " = " << s.value;
    }
}

TEST(TextRoutinesTest, LabelTextReading) {
    const std::string labels = ">colour:red.>speed:5.>t:3.5.>u:a>b.>e:.>v:x..>w:y";
    struct Case {
        const char* name;
        const char* value;
    };
    // A value ends at ".>" or at the dot closing the text, so "v" keeps its own dot. "w" has no
    // closing dot and reads as empty, and "b" occurs only inside the value of "u".
    const Case cases[] = {
        {"SPEED", "5"}, {"spee", ""}, {"colour", "red"}, {"t", "3.5"}, {"u", "a>b"},
        {"e", ""},      {"v", "x."},  {"w", ""},         {"b", ""},    {"missing", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabelTextGet(labels, c.name), c.value) << c.name;

    // The unclosed "w" is counted and named too, although its value reads as empty.
    EXPECT_EQ(LabelTextCount(labels), 7);
    EXPECT_EQ(LabelTextCount(""), 0);
    EXPECT_EQ(LabelTextCount(">a:1."), 1);
    const char* names[] = {"", "colour", "speed", "t", "u", "e", "v", "w", ""};
    for (int i = 0; i <= 8; ++i)
        EXPECT_EQ(LabelTextNameAt(labels, i), names[i]) << i;
    EXPECT_EQ(LabelTextNameAt(labels, -1), "");
    EXPECT_EQ(LabelTextNameAt("", 1), "");
}

TEST(TextRoutinesTest, LabelValueSpan) {
    struct Case {
        const char* name;
        const char* labels;
        std::size_t start;
        std::size_t length;
    };
    // Start counts from 1: ">colour:red." takes 12 characters and ">speed:" 7 more, so the value
    // begins at 20. An empty value still has a start, 4 for "e", which tells it from a missing
    // label with start 0.
    const Case cases[] = {
        {"speed", ">colour:red.>speed:5.", 20, 1},
        {"colour", ">colour:red.>speed:5.", 9, 3},
        {"e", ">e:.>f:1.", 4, 0},
        {"spee", ">speed:5.", 0, 0},
        {"b", ">a:x>b:y.", 0, 0}, // a ">" inside a value starts no label
        {"a", "", 0, 0},
    };
    for (const Case& c : cases) {
        TLabelSpan span = LabelValueSpan(c.name, c.labels);
        EXPECT_EQ(span.Start, c.start) << c.name << " in " << c.labels;
        EXPECT_EQ(span.Length, c.length) << c.name << " in " << c.labels;
    }
}

TEST(TextRoutinesTest, LabelInsideAValueIsNeitherReadNorChanged) {
    std::string labels;
    LabelTextSet(labels, "a", "x>b:y", 0);
    EXPECT_EQ(LabelTextGet(labels, "b"), "");
    LabelTextSet(labels, "b", "z", 0);
    EXPECT_EQ(labels, ">b:z.>a:x>b:y.");
    EXPECT_EQ(LabelTextGet(labels, "a"), "x>b:y");
    EXPECT_EQ(LabelTextGet(labels, "b"), "z");
}

} // namespace
} // namespace kq
