#include "platform/break_key.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>

namespace kq {
namespace {

TKeyMap With(std::initializer_list<unsigned char> codes) {
    TKeyMap keys{};
    for (unsigned char code : codes)
        keys[code / 8] = static_cast<char>(keys[code / 8] | 1 << (code % 8));
    return keys;
}

TEST(BreakKeyTest, ControlAndTheBreakKeyMustBeDownTogether) {
    const TBreakKeyCodes codes{{37, 105}, {127}};
    const struct {
        TKeyMap Keys;
        bool Down;
    } cases[] = {
        {With({37, 127}), true}, {With({105, 127}), true}, {With({127}), false},
        {With({37}), false},     {With({37, 126}), false}, {With({}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BreakKeysDown(c.Keys, codes), c.Down);
    EXPECT_FALSE(BreakKeysDown(With({0, 37}), TBreakKeyCodes{{37}, {}})) << "a keyboard without the key";
}

TEST(BreakKeyTest, WithoutAnXDisplayNothingIsWatched) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    setenv("DISPLAY", ":no-such-display", 1);
    const TBreakKeyThread thread([] {});
    EXPECT_FALSE(thread.Watching());
    if (display != nullptr)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

// Starts an X server of its own on a free display and names it in DISPLAY; ending it takes DISPLAY
// back to what it was.
class OwnXServer {
public:
    OwnXServer()
        : Saved_(std::getenv("DISPLAY") != nullptr ? std::optional<std::string>(std::getenv("DISPLAY"))
                                                   : std::nullopt) {
        int ends[2];
        if (pipe(ends) != 0) return;
        Server_ = fork();
        if (Server_ == 0) {
            close(ends[0]);
            const std::string fd = std::to_string(ends[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "64x64x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        const std::string number = ReadLine(ends[0]);
        close(ends[0]);
        Started_ = !number.empty();
        if (Started_) setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    ~OwnXServer() {
        End();
        if (Saved_)
            setenv("DISPLAY", Saved_->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    bool Started() const { return Started_; }
    void End() {
        if (Server_ <= 0) return;
        kill(Server_, SIGTERM);
        waitpid(Server_, nullptr, 0);
        Server_ = 0;
    }

private:
    // The display number the server writes once it listens: a line, which may come in parts and
    // after signals; empty when the server ended first.
    static std::string ReadLine(int fd) {
        std::string line;
        char c = 0;
        for (;;) {
            const ssize_t count = read(fd, &c, 1);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0 || c == '\n') return line;
            line += c;
        }
    }

    std::optional<std::string> Saved_;
    pid_t Server_ = 0;
    bool Started_ = false;
};

// The watch holds a connection of its own to the display: a server that ends takes the watch with it,
// never the program (Xlib would end the process on the lost connection).
TEST(BreakKeyTest, AnXServerThatEndsEndsOnlyTheWatch) {
    OwnXServer server;
    ASSERT_TRUE(server.Started()) << "Xvfb did not start";
    {
        const TBreakKeyThread thread([] {});
        ASSERT_TRUE(thread.Watching());
        server.End();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } // joins the watch, which saw the server go
}

// A press as short as a key tool sends (some milliseconds between the key's press and its release) is
// seen as well as a held one; Pause alone is no break.
TEST(BreakKeyTest, EveryPressIsSeenHoweverShort) {
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
    OwnXServer server;
    ASSERT_TRUE(server.Started()) << "Xvfb did not start";
    std::atomic<int> presses{0};
    const TBreakKeyThread thread([&presses] { presses.fetch_add(1); });
    ASSERT_TRUE(thread.Watching());
    const struct {
        const char* Keys;
        int Presses;
    } cases[] = {
        {"xdotool key ctrl+Break", 1},
        {"xdotool key --delay 0 ctrl+Pause", 1},
        {"xdotool keydown ctrl+Pause && sleep 0.2 && xdotool keyup ctrl+Pause", 1},
        {"xdotool key Pause", 0},
    };
    for (const auto& c : cases) {
        presses = 0;
        ASSERT_EQ(std::system(c.Keys), 0) << c.Keys;
        // The thread takes the events up within a few of its intervals; a second is ample even on
        // a busy machine, and "none" is checked after the same wait.
        for (int waited = 0; waited < 100 && presses.load() < c.Presses; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(presses.load(), c.Presses) << c.Keys;
    }
}

} // namespace
} // namespace kq
