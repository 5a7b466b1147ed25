#pragma once
// Control+Break on the X display, the stand-in for the system-wide hot key of the break thread: a
// thread of its own holds a second connection to the display and follows its raw key events, so that
// a press is seen however short, whatever window has the focus and however busy the main thread is
// with a script.

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kq {

// The key map of the display: a bit per key code, as the server's QueryKeymap request answers.
using TKeyMap = std::array<char, 32>;

// The key codes of the two Control keys and of the Pause and Break symbols (one key on most keyboards).
struct TBreakKeyCodes {
    std::vector<unsigned char> Control;
    std::vector<unsigned char> Break;
};

// True when a Control key and the break key are down in Keys.
bool BreakKeysDown(const TKeyMap& keys, const TBreakKeyCodes& codes);

class TBreakKeyThread {
public:
    // Watches the display that DISPLAY names; OnPress runs on the thread each time the keys go down.
    // Without an X display to open nothing is watched; when the display's server ends, the watch ends
    // and the program goes on.
    explicit TBreakKeyThread(std::function<void()> onPress);
    ~TBreakKeyThread();
    TBreakKeyThread(const TBreakKeyThread&) = delete;
    TBreakKeyThread& operator=(const TBreakKeyThread&) = delete;

    bool Watching() const { return Thread_.joinable(); }

private:
    void Poll(void* connection);

    std::function<void()> OnPress_;
    std::mutex Mutex_;
    std::condition_variable Stop_;
    bool Stopping_ = false;
    std::thread Thread_;
};

} // namespace kq
