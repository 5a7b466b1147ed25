/*
 * Builds a tree of display modes, from resolution to colour depth to refresh frequency. Add reuses
 * the entries it finds by linear search and appends the others, so the order of calls sets the
 * order of the lists.
 */
#include "kernel/settings/screen_modes.h"

#include <algorithm>

namespace kq {

namespace {

constexpr std::int32_t kMinimumBits = 16, kMinimumWidth = 640, kMinimumHeight = 480;

} // namespace

void TScreenModes::Add(std::int32_t width, std::int32_t height, std::int32_t bits, std::int32_t frequency) {
    if (bits < kMinimumBits || width < kMinimumWidth || height < kMinimumHeight) return;
    int index = IndexOf(width, height);
    if (index < 0) {
        Resolutions.push_back({width, height, {}});
        index = static_cast<int>(Resolutions.size()) - 1;
    }
    // Bound only after the push_back, which may move the resolutions and leave an earlier
    // reference dangling.
    std::vector<TColorEntry>& depths = Resolutions[index].Depths;
    auto depth = std::find_if(depths.begin(), depths.end(), [bits](const TColorEntry& e) { return e.Bits == bits; });
    // The insertion invalidates the end iterator, so depth takes the returned one, which points at
    // the new entry.
    if (depth == depths.end()) depth = depths.insert(depths.end(), TColorEntry{bits, {}});
    if (std::find(depth->Frequencies.begin(), depth->Frequencies.end(), frequency) == depth->Frequencies.end())
        depth->Frequencies.push_back(frequency);
}

int TScreenModes::IndexOf(std::int32_t width, std::int32_t height) const {
    for (std::size_t i = 0; i < Resolutions.size(); ++i)
        if (Resolutions[i].Width == width && Resolutions[i].Height == height) return static_cast<int>(i);
    return -1;
}

TScreenModes FixedScreenModes() {
    static constexpr std::int32_t kSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1920, 1080}};
    TScreenModes modes;
    // Twenty calls give five resolutions; 800x600 lands at index 1, its depths 16 and 32 each
    // listing 60 and 75.
    for (const auto& size : kSizes)
        for (const std::int32_t bits : {16, 32})
            for (const std::int32_t frequency : {60, 75})
                modes.Add(size[0], size[1], bits, frequency);
    return modes;
}

} // namespace kq
