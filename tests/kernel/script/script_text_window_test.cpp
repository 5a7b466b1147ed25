#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/script/script_text_window.h"

namespace kq {
namespace {

// Reads Text on at most Most bytes a call and notes the room each call was given.
struct TPieceReader {
    TPieceReader(std::string_view text, std::size_t most) : Text(text), Most(most) {}

    std::string_view Text;
    std::size_t Most;
    std::size_t At = 0;
    std::vector<std::size_t> Rooms;

    std::size_t operator()(char* into, std::size_t room) {
        Rooms.push_back(room);
        const std::size_t count = std::min({room, Most, Text.size() - At});
        std::memcpy(into, Text.data() + At, count);
        At += count;
        return count;
    }
};

TEST(ScriptTextWindowTest, AWholeTextIsCompleteFromTheStart) {
    TScriptTextWindow window(std::string_view("a:=1;b:=2"));
    EXPECT_EQ(window.Text(), "a:=1;b:=2");
    EXPECT_TRUE(window.Complete());
    window.ReadOn(5);
    EXPECT_EQ(window.Text(), "a:=1;b:=2");
}

TEST(ScriptTextWindowTest, ReadingOnDropsTheTextBeforeTheKeptPlace) {
    TPieceReader reader("abcdefghij", 4);
    TScriptTextWindow window(std::ref(reader), 4);
    EXPECT_EQ(window.Text(), "");
    EXPECT_FALSE(window.Complete());
    struct Step {
        std::size_t From;
        const char* Text;
        bool Complete;
    };
    const Step steps[] = {
        {0, "abcd", false},
        {3, "defgh", false}, // "d" kept, room for a piece behind it
        {5, "ij", false},
        {1, "j", true},      // nothing more came
        {0, "j", true},      // a complete window stays as it is
    };
    for (const Step& step : steps) {
        window.ReadOn(step.From);
        EXPECT_EQ(window.Text(), step.Text) << step.From;
        EXPECT_EQ(window.Complete(), step.Complete) << step.From;
    }
}

// A statement longer than a piece is kept whole: the room behind it grows with it, so that it is
// scanned again only as often as it doubles.
TEST(ScriptTextWindowTest, TheRoomGrowsWithWhatIsKept) {
    const std::string text(100, 'x');
    TPieceReader reader(text, text.size());
    TScriptTextWindow window(std::ref(reader), 8);
    while (!window.Complete())
        window.ReadOn(0);
    EXPECT_EQ(window.Text(), text);
    EXPECT_EQ(reader.Rooms, (std::vector<std::size_t>{8, 8, 16, 32, 64, 100}));
}

} // namespace
} // namespace kq
