#include "kernel/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kq {
namespace {

// A line may hold line breaks of its own (a saved statement over several lines) or nothing.
TEST(TextLinesTest, LinesKeepTheirOwnBreaksAndTheFileGetsEachWithCrLf) {
    TTextLines lines;
    EXPECT_TRUE(lines.empty());
    lines.push_back("sets;");
    lines.push_back("");
    lines.LineText() += "Set(Icon(a), \r\n RegisterIcon([x]));";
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

} // namespace
} // namespace kq
