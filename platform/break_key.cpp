#include "platform/break_key.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <utility>

namespace kq {

namespace {

// A quick press holds the keys down for some 50 ms: polling every 10 ms sees every one.
constexpr std::chrono::milliseconds kPollInterval{10};

bool IsDown(const TKeyMap& keys, unsigned char code) {
    return code != 0 && (keys[code / 8] >> (code % 8) & 1) != 0;
}

std::vector<unsigned char> CodesOf(Display* display, std::initializer_list<KeySym> symbols) {
    std::vector<unsigned char> codes;
    for (KeySym symbol : symbols)
        if (const KeyCode code = XKeysymToKeycode(display, symbol); code != 0) codes.push_back(code);
    return codes;
}

} // namespace

bool BreakKeysDown(const TKeyMap& keys, const TBreakKeyCodes& codes) {
    const auto down = [&keys](unsigned char code) { return IsDown(keys, code); };
    return std::any_of(codes.Control.begin(), codes.Control.end(), down) &&
           std::any_of(codes.Break.begin(), codes.Break.end(), down);
}

TBreakKeyThread::TBreakKeyThread(std::function<void()> onPress) : OnPress_(std::move(onPress)) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    Thread_ = std::thread([this, display] { Poll(display); });
}

TBreakKeyThread::~TBreakKeyThread() {
    if (!Thread_.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(Mutex_);
        Stopping_ = true;
    }
    Stop_.notify_all();
    Thread_.join();
}

void TBreakKeyThread::Poll(void* connection) {
    auto* display = static_cast<Display*>(connection);
    const TBreakKeyCodes codes{CodesOf(display, {XK_Control_L, XK_Control_R}), CodesOf(display, {XK_Pause, XK_Break})};
    bool wasDown = false;
    std::unique_lock<std::mutex> lock(Mutex_);
    while (!Stop_.wait_for(lock, kPollInterval, [this] { return Stopping_; })) {
        TKeyMap keys{};
        XQueryKeymap(display, keys.data());
        const bool down = BreakKeysDown(keys, codes);
        if (down && !wasDown) OnPress_();
        wasDown = down;
    }
    XCloseDisplay(display);
}

} // namespace kq
