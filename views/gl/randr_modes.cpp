/*
 * Lists the screen modes the X server offers, switches to one of them and switches back. Listing
 * opens its own connection and closes it again. The first successful switch keeps its connection
 * open, together with the mode found before it, in one static record that later switches and the
 * restore share. Restoring applies the recorded mode, closes the connection and clears the record,
 * so a non-null connection there is what marks a switch as in force.
 */
#include "views/gl/randr_modes.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace kq {

namespace {

// The mode the screen ran in before the program switched it, and the connection that switched it.
struct TRandRSavedMode {
    // Owned by the record from the first successful switch until RestoreRandRMode closes it.
    Display* Connection = nullptr;
    SizeID Size = 0;
    // Both stay 0 when the current size index lies outside the server's list.
    int Width = 0, Height = 0;
    Rotation Turn = RR_Rotate_0;
    short Rate = 0;
};

TRandRSavedMode& RandRSavedMode() {
    static TRandRSavedMode saved;
    return saved;
}

// A connection to the display that DISPLAY names, when the server has RandR.
Display* OpenRandRDisplay() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase)) return display;
    XCloseDisplay(display);
    return nullptr;
}

// The index of the screen size Width x Height, -1 when the server offers none.
int RandRSizeIndex(XRRScreenConfiguration* config, int width, int height) {
    int count = 0;
    const XRRScreenSize* sizes = XRRConfigSizes(config, &count);
    for (int i = 0; i < count; ++i)
        if (sizes[i].width == width && sizes[i].height == height) return i;
    return -1;
}

bool SetRandRMode(Display* display, int size, Rotation turn, short rate) {
    const Window root = DefaultRootWindow(display);
    XRRScreenConfiguration* config = XRRGetScreenInfo(display, root);
    if (config == nullptr) return false;
    const Status status = XRRSetScreenConfigAndRate(display, config, root, size, turn, rate, CurrentTime);
    XRRFreeScreenConfigInfo(config);
    // Waits until the server has worked through the requests, so the caller may close the
    // connection straight afterwards.
    XSync(display, False);
    return status == RRSetConfigSuccess;
}

} // namespace

std::vector<TDisplayMode> RandRDisplayModes() {
    Display* display = OpenRandRDisplay();
    if (display == nullptr) return {};
    std::vector<TDisplayMode> modes;
    const int depth = DefaultDepth(display, DefaultScreen(display));
    if (XRRScreenConfiguration* config = XRRGetScreenInfo(display, DefaultRootWindow(display))) {
        int sizeCount = 0;
        const XRRScreenSize* sizes = XRRConfigSizes(config, &sizeCount);
        for (int i = 0; i < sizeCount; ++i) {
            const auto mode = [&](int rate) {
                modes.push_back({static_cast<std::int32_t>(sizeof(TDisplayMode)), sizes[i].width, sizes[i].height,
                                 depth, rate});
            };
            int rateCount = 0;
            const short* rates = XRRConfigRates(config, i, &rateCount);
            // A size without listed rates still yields one mode, at rate 0. Two sizes, one with
            // rates 60 and 75 and one with none, give three modes.
            if (rateCount == 0) mode(0);
            for (int r = 0; r < rateCount; ++r)
                mode(rates[r]);
        }
        XRRFreeScreenConfigInfo(config);
    }
    XCloseDisplay(display);
    return modes;
}

bool SwitchRandRMode(const TDisplayMode& mode) {
    TRandRSavedMode& saved = RandRSavedMode();
    Display* display = saved.Connection != nullptr ? saved.Connection : OpenRandRDisplay();
    if (display == nullptr) return false;
    XRRScreenConfiguration* config = XRRGetScreenInfo(display, DefaultRootWindow(display));
    int size = -1;
    Rotation turn = RR_Rotate_0;
    TRandRSavedMode before{display};
    if (config != nullptr) {
        size = RandRSizeIndex(config, mode.Width, mode.Height);
        // The call also fills in the current rotation, which the switch below passes on so that
        // only size and rate change.
        before.Size = XRRConfigCurrentConfiguration(config, &turn);
        before.Turn = turn;
        before.Rate = XRRConfigCurrentRate(config);
        int count = 0;
        const XRRScreenSize* sizes = XRRConfigSizes(config, &count);
        if (before.Size < count) {
            before.Width = sizes[before.Size].width;
            before.Height = sizes[before.Size].height;
        }
        XRRFreeScreenConfigInfo(config);
    }
    // An unknown size leaves -1 here, and no request is sent.
    const bool switched = size >= 0 && SetRandRMode(display, size, turn, static_cast<short>(mode.Frequency));
    // Later switches keep the first record: going from 1920x1080 to 1024x768 and then to 800x600
    // still restores 1920x1080.
    if (switched && saved.Connection == nullptr) saved = before;
    // After a first switch that failed, the record holds no connection and the new one is closed;
    // otherwise display is the recorded one and stays open.
    if (saved.Connection != display) XCloseDisplay(display);
    return switched;
}

TDisplayMode RestoreRandRMode() {
    TRandRSavedMode& saved = RandRSavedMode();
    if (saved.Connection == nullptr) return {};
    SetRandRMode(saved.Connection, saved.Size, saved.Turn, saved.Rate);
    // Built before the connection closes, because the depth is read from it.
    const TDisplayMode restored{static_cast<std::int32_t>(sizeof(TDisplayMode)), saved.Width, saved.Height,
                                DefaultDepth(saved.Connection, DefaultScreen(saved.Connection)), saved.Rate};
    XCloseDisplay(saved.Connection);
    saved = {};
    return restored;
}

} // namespace kq
