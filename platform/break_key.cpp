#include "platform/break_key.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace kq {

namespace {

// A quick press holds the keys down for some 50 ms: polling every 10 ms sees every one.
constexpr std::chrono::milliseconds kPollInterval{10};

template <typename T> using TReply = std::unique_ptr<T, decltype(&std::free)>;

bool IsDown(const TKeyMap& keys, unsigned char code) {
    return code != 0 && (keys[code / 8] >> (code % 8) & 1) != 0;
}

// The key codes whose keyboard mapping holds one of Symbols, in any column.
std::vector<unsigned char> CodesOf(xcb_connection_t* connection,
                                   std::initializer_list<xcb_keysym_t> symbols) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    TReply<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(
            connection,
            xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)),
            nullptr),
        &std::free);
    std::vector<unsigned char> codes;
    if (!mapping) return codes;
    const xcb_keysym_t* table = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    for (int index = 0; index < count; ++index) {
        const xcb_keysym_t* row = table + index * perCode;
        const bool named = std::any_of(row, row + perCode, [&symbols](xcb_keysym_t symbol) {
            return std::find(symbols.begin(), symbols.end(), symbol) != symbols.end();
        });
        if (named) codes.push_back(static_cast<unsigned char>(setup->min_keycode + index));
    }
    return codes;
}

// The key map of the display; nothing once the connection is gone.
std::optional<TKeyMap> QueryKeys(xcb_connection_t* connection) {
    TReply<xcb_query_keymap_reply_t> reply(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr), &std::free);
    if (!reply) return std::nullopt;
    TKeyMap keys{};
    std::copy(std::begin(reply->keys), std::end(reply->keys), keys.begin());
    return keys;
}

} // namespace

bool BreakKeysDown(const TKeyMap& keys, const TBreakKeyCodes& codes) {
    const auto down = [&keys](unsigned char code) { return IsDown(keys, code); };
    return std::any_of(codes.Control.begin(), codes.Control.end(), down) &&
           std::any_of(codes.Break.begin(), codes.Break.end(), down);
}

TBreakKeyThread::TBreakKeyThread(std::function<void()> onPress) : OnPress_(std::move(onPress)) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return;
    }
    Thread_ = std::thread([this, connection] { Poll(connection); });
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

// The watch ends when the display's server goes away: the program goes on without it (the
// connection reports the loss instead of ending the process, as Xlib's would).
void TBreakKeyThread::Poll(void* handle) {
    auto* connection = static_cast<xcb_connection_t*>(handle);
    const TBreakKeyCodes codes{CodesOf(connection, {XK_Control_L, XK_Control_R}),
                               CodesOf(connection, {XK_Pause, XK_Break})};
    bool wasDown = false;
    std::unique_lock<std::mutex> lock(Mutex_);
    while (!Stop_.wait_for(lock, kPollInterval, [this] { return Stopping_; })) {
        const std::optional<TKeyMap> keys = QueryKeys(connection);
        if (!keys) break;
        const bool down = BreakKeysDown(*keys, codes);
        if (down && !wasDown) OnPress_();
        wasDown = down;
    }
    xcb_disconnect(connection);
}

} // namespace kq
