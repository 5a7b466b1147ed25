#include "platform/break_key.h"

#include <X11/extensions/XI2proto.h>
#include <X11/keysym.h>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace kq {

namespace {

// How often the thread looks at the keys that came, and at whether it is to stop.
constexpr std::chrono::milliseconds kPollInterval{10};

// The X input extension, whose raw key events reach every client that asks for them on the root
// window, whatever window has the focus and whoever grabbed the keyboard.
xcb_extension_t gInputExtension = {"XInputExtension", 0};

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

void SetKey(TKeyMap& keys, unsigned char code, bool down) {
    const auto bit = static_cast<char>(1 << (code % 8));
    keys[code / 8] = static_cast<char>(down ? keys[code / 8] | bit : keys[code / 8] & ~bit);
}

// Sends the request Minor of the input extension, whose body Request holds (its first four bytes are
// filled in here), checked; answers its sequence number.
template <typename TRequest>
unsigned SendInputRequest(xcb_connection_t* connection, std::uint8_t minor, TRequest& request, bool answered) {
    iovec parts[3] = {};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    const xcb_protocol_request_t header{1, &gInputExtension, minor, !answered};
    return xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &header);
}

// Asks for the raw key events of every keyboard; false when the server has no input extension of
// version 2.2 or later to send them.
bool SelectRawKeyEvents(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &gInputExtension);
    if (extension == nullptr || extension->present == 0) return false;
    xXIQueryVersionReq version{};
    version.major_version = 2;
    version.minor_version = 2;
    TReply<void> versionReply(
        xcb_wait_for_reply(connection, SendInputRequest(connection, X_XIQueryVersion, version, true), nullptr),
        &std::free);
    if (!versionReply) return false;
    struct {
        xXISelectEventsReq Head;
        xXIEventMask Mask;
        unsigned char Bits[4];
    } select{};
    select.Head.win = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    select.Head.num_masks = 1;
    select.Mask.deviceid = XIAllMasterDevices;
    select.Mask.mask_len = 1;
    XISetMask(select.Bits, XI_RawKeyPress);
    XISetMask(select.Bits, XI_RawKeyRelease);
    TReply<xcb_generic_error_t> error(
        xcb_request_check(connection, {SendInputRequest(connection, X_XISelectEvents, select, false)}), &std::free);
    return !error;
}

// Puts the raw key events that came since the last call into Keys, calling Changed after each;
// false once the connection is gone.
template <typename TChanged> bool FollowRawKeyEvents(xcb_connection_t* connection, TKeyMap& keys, TChanged changed) {
    const std::uint8_t opcode = xcb_get_extension_data(connection, &gInputExtension)->major_opcode;
    while (TReply<xcb_generic_event_t> event{xcb_poll_for_event(connection), &std::free}) {
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC) continue;
        xXIRawEvent raw;
        std::memcpy(&raw, event.get(), sizeof raw);
        if (raw.extension != opcode || (raw.evtype != XI_RawKeyPress && raw.evtype != XI_RawKeyRelease)) continue;
        SetKey(keys, static_cast<unsigned char>(raw.detail), raw.evtype == XI_RawKeyPress);
        changed(keys);
    }
    return xcb_connection_has_error(connection) == 0;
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
    const auto look = [&](const TKeyMap& keys) {
        const bool down = BreakKeysDown(keys, codes);
        if (down && !wasDown) OnPress_();
        wasDown = down;
    };
    // The key events tell of a press however short; where the server sends none, the key map is
    // looked at instead, which sees a press that lasts longer than the interval.
    const bool keyEvents = SelectRawKeyEvents(connection);
    std::optional<TKeyMap> keys = QueryKeys(connection);
    std::unique_lock<std::mutex> lock(Mutex_);
    while (keys && !Stop_.wait_for(lock, kPollInterval, [this] { return Stopping_; })) {
        if (keyEvents) {
            if (!FollowRawKeyEvents(connection, *keys, look)) break;
        } else if ((keys = QueryKeys(connection))) {
            look(*keys);
        }
    }
    xcb_disconnect(connection);
}

} // namespace kq
