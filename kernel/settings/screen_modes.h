#pragma once
// The display modes offered for full-screen views: resolutions, each with its colour depths, each
// with its refresh frequencies, in the order first found.

#include <cstdint>
#include <vector>

namespace kq {

struct TColorEntry {
    std::int32_t Bits = 0;
    std::vector<std::int32_t> Frequencies;
};

struct TScreenResolution {
    std::int32_t Width = 0, Height = 0;
    std::vector<TColorEntry> Depths;
};

struct TScreenModes {
    std::vector<TScreenResolution> Resolutions;

    // Adds the mode under its resolution and depth, each made when new; modes below 16 bits per
    // pixel, 640 pixels wide or 480 high are left out, and so is a frequency already listed.
    void Add(std::int32_t width, std::int32_t height, std::int32_t bits, std::int32_t frequency);
    // The index of the resolution; -1 when it is not offered.
    int IndexOf(std::int32_t width, std::int32_t height) const;
};

// What a run without a display offers: the common resolutions at 16 and 32 bits, 60 and 75 Hz.
TScreenModes FixedScreenModes();

} // namespace kq
