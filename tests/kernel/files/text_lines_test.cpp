#include "kernel/files/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kq {
namespace {

// A line may hold line breaks of its own (a saved statement over several lines) or nothing.
TEST(TextLinesTest, LinesKeepTheirOwnBreaksAndTheFileGetsEachWithCrLf) {
    TTextLines lines;
    EXPECT_TRUE(lines.empty());
    lines.push_back("sets;");
    lines.push_back("");
    lines.Text().Append("Set(Icon(a), \r\n RegisterIcon([x]));");
    lines.EndLine();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "sets;");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines.back(), "Set(Icon(a), \r\n RegisterIcon([x]));");
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()),
              (std::vector<std::string>{"sets;", "", "Set(Icon(a), \r\n RegisterIcon([x]));"}));
    EXPECT_EQ(lines.Bytes(), "sets;\r\n\r\nSet(Icon(a), \r\n RegisterIcon([x]));\r\n");

    lines.clear();
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(lines.Bytes(), "");
    EXPECT_EQ(lines.begin(), lines.end());
}

// Many lines outgrow the first block of text and of line ends; a move hands both over whole.
TEST(TextLinesTest, ManyLinesGrowAndMoveWhole) {
    TTextLines lines;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        const std::string line = "int001(" + std::to_string(i) + ");";
        lines.push_back(line);
        expected += line + "\r\n";
    }
    TTextLines moved = std::exchange(lines, {});
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(lines.Bytes(), "");
    ASSERT_EQ(moved.size(), 5000u);
    EXPECT_EQ(moved[0], "int001(0);");
    EXPECT_EQ(moved[4321], "int001(4321);");
    EXPECT_EQ(moved.Bytes(), expected);
}

// Records what a sink is handed; Accept false refuses it.
struct TRecordingSink : TLineSink {
    bool TakeLines(std::string_view bytes) override {
        if (!Accept) return false;
        Pieces.emplace_back(bytes);
        return true;
    }
    bool Accept = true;
    std::vector<std::string> Pieces;
};

// Once the lines hold the spill size they go to the sink whole, each with its CR LF, and the buffer
// starts again; a refusal keeps them and ends the spilling.
TEST(TextLinesTest, LinesSpillToTheSinkInWholeLines) {
    TRecordingSink sink;
    TTextLines lines;
    lines.SpillTo(sink, 16);
    lines.push_back("sets;"); // 7 bytes
    lines.push_back("Up;");   // 12
    EXPECT_TRUE(sink.Pieces.empty());
    lines.Text().Append("int001(1);"); // written in place: nothing moves before the line ends
    EXPECT_TRUE(sink.Pieces.empty());
    lines.EndLine(); // 24
    EXPECT_EQ(sink.Pieces, std::vector<std::string>{"sets;\r\nUp;\r\nint001(1);\r\n"});
    EXPECT_TRUE(lines.empty());
    lines.push_back("a");
    EXPECT_EQ(lines.Bytes(), "a\r\n");

    sink.Accept = false;
    lines.push_back("0123456789abcdef");
    sink.Accept = true;
    lines.push_back("more");
    EXPECT_EQ(sink.Pieces.size(), 1u);
    EXPECT_EQ(lines.Bytes(), "a\r\n0123456789abcdef\r\nmore\r\n");
    EXPECT_EQ(lines.size(), 3u);
}

// A piece of lines appended whole keeps its lines apart and spills as any line does.
TEST(TextLinesTest, APieceOfLinesIsAppendedLineByLine) {
    TTextLines piece;
    piece.push_back("sets;");
    piece.push_back("");
    piece.push_back("int018;");
    TRecordingSink sink;
    TTextLines lines;
    lines.SpillTo(sink, 32);
    lines.push_back("int001(1);");
    lines.Append(piece);
    lines.Append(TTextLines());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()),
              (std::vector<std::string>{"int001(1);", "sets;", "", "int018;"}));
    EXPECT_TRUE(sink.Pieces.empty());
    lines.Append(piece); // 45 bytes
    EXPECT_EQ(sink.Pieces,
              std::vector<std::string>{"int001(1);\r\nsets;\r\n\r\nint018;\r\nsets;\r\n\r\nint018;\r\n"});
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(piece.size(), 3u);
}

} // namespace
} // namespace kq
