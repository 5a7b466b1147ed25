/*
 * Chooses a pixel format by filtering, scoring and trying candidates, and turns descriptors into
 * text. EnumeratePixelFormats drops formats that miss the filter or the minimum and sorts the rest
 * by their weighted distance from an ideal. SelectPixelFormat tries a cached format first, then
 * offers the sorted candidates to the device until one is accepted, and stores that one in the
 * cache. In the filter and the minimum a zero field means no demand. FindDisplayMode is separate
 * and searches a plain list of modes.
 */
#include "views/gl/pixel_format.h"

#include <cstdlib>
#include <utility>

#include "views/gl/engine_errors.h"

namespace kq {

namespace {

using Pfd = TPixelFormatDescriptor;

// All wanted bits must be present; extra bits do no harm, and a wanted value of 0 passes
// everything.
bool HasBits(std::uint32_t value, std::uint32_t bits) { return (value & bits) == bits; }

bool MasksHold(const Pfd& format, const Pfd& wanted) {
    return HasBits(format.dwFlags, wanted.dwFlags) && HasBits(format.dwLayerMask, wanted.dwLayerMask) &&
           HasBits(format.dwVisibleMask, wanted.dwVisibleMask) && HasBits(format.dwDamageMask, wanted.dwDamageMask);
}

// The byte fields from iPixelType through iLayerType that the filter compares exactly.
constexpr std::uint8_t Pfd::*kFilterFields[] = {
    &Pfd::iPixelType,     &Pfd::cColorBits,     &Pfd::cRedBits,        &Pfd::cRedShift,
    &Pfd::cGreenBits,     &Pfd::cGreenShift,    &Pfd::cBlueBits,       &Pfd::cBlueShift,
    &Pfd::cAlphaBits,     &Pfd::cAlphaShift,    &Pfd::cAccumBits,      &Pfd::cAccumRedBits,
    &Pfd::cAccumGreenBits, &Pfd::cAccumBlueBits, &Pfd::cAccumAlphaBits, &Pfd::cDepthBits,
    &Pfd::cStencilBits,   &Pfd::cAuxBuffers};

// The fields with a lower bound; the stencil has none.
constexpr std::uint8_t Pfd::*kMinimumFields[] = {
    &Pfd::cColorBits,  &Pfd::cDepthBits,     &Pfd::cRedBits,        &Pfd::cRedShift,
    &Pfd::cGreenBits,  &Pfd::cGreenShift,    &Pfd::cBlueBits,       &Pfd::cBlueShift,
    &Pfd::cAlphaBits,  &Pfd::cAlphaShift,    &Pfd::cAccumBits,      &Pfd::cAccumRedBits,
    &Pfd::cAccumGreenBits, &Pfd::cAccumBlueBits, &Pfd::cAccumAlphaBits, &Pfd::cAuxBuffers};

// The scored fields and their weights; the accumulation alpha has no term.
constexpr std::pair<std::uint8_t Pfd::*, float TPixelFormatWeights::*> kScoreFields[] = {
    {&Pfd::cColorBits, &TPixelFormatWeights::ColorBits},
    {&Pfd::cDepthBits, &TPixelFormatWeights::DepthBits},
    {&Pfd::cRedBits, &TPixelFormatWeights::RedBits},
    {&Pfd::cRedShift, &TPixelFormatWeights::RedShift},
    {&Pfd::cGreenBits, &TPixelFormatWeights::GreenBits},
    {&Pfd::cGreenShift, &TPixelFormatWeights::GreenShift},
    {&Pfd::cBlueBits, &TPixelFormatWeights::BlueBits},
    {&Pfd::cBlueShift, &TPixelFormatWeights::BlueShift},
    {&Pfd::cAlphaBits, &TPixelFormatWeights::AlphaBits},
    {&Pfd::cAlphaShift, &TPixelFormatWeights::AlphaShift},
    {&Pfd::cAuxBuffers, &TPixelFormatWeights::AuxBuffers},
    {&Pfd::cStencilBits, &TPixelFormatWeights::StencilBits},
    {&Pfd::cAccumBits, &TPixelFormatWeights::AccumBits},
    {&Pfd::cAccumRedBits, &TPixelFormatWeights::AccumRedBits},
    {&Pfd::cAccumGreenBits, &TPixelFormatWeights::AccumGreenBits},
    {&Pfd::cAccumBlueBits, &TPixelFormatWeights::AccumBlueBits}};

// Since zero means no demand, a filter cannot insist on a zero value: iPixelType 0 accepts every
// pixel type, and cAlphaBits 0 also accepts formats with alpha.
bool PassesFilter(const Pfd& format, const Pfd& filter) {
    if (!MasksHold(format, filter))
        return false;
    for (auto field : kFilterFields)
        if (filter.*field != 0 && format.*field != filter.*field)
            return false;
    // Compared apart from the table because this field is signed, so a pointer to it has another
    // type. The main plane is 0 and therefore cannot be demanded.
    return filter.iLayerType == 0 || format.iLayerType == filter.iLayerType;
}

// The flags and masks must hold here too, but bit sizes may exceed the wanted ones: a minimum
// depth of 16 accepts 24, which the filter's exact comparison would refuse.
bool PassesMinimum(const Pfd& format, const Pfd& minimum) {
    if (!MasksHold(format, minimum))
        return false;
    for (auto field : kMinimumFields)
        if (minimum.*field != 0 && format.*field < minimum.*field)
            return false;
    return true;
}

float Score(const Pfd& format, const Pfd& ideal, const TPixelFormatWeights& weights) {
    float score = 0;
    // Bytes are promoted to int before the subtraction, so a value above the ideal gives a
    // negative difference and not a wrapped one. Too many bits cost as much as too few, and a
    // weight of 0 takes a field out of the choice.
    for (auto [field, weight] : kScoreFields)
        score += weights.*weight * static_cast<float>(std::abs(ideal.*field - format.*field));
    return score;
}

} // namespace

TPFDS EnumeratePixelFormats(const TPixelFormatDevice& device, const Pfd& filter, const Pfd& minimum,
                            const Pfd& ideal, const TPixelFormatWeights& weights, bool excludeGeneric) {
    TPFDS candidates;
    std::vector<float> scores;
    // Format numbers start at 1, so the count itself is a valid index.
    for (std::int32_t index = 1; index <= device.FormatCount(); ++index) {
        Pfd format;
        if (!device.DescribeFormat(index, format))
            continue;
        // Formats flagged PFD_GENERIC_ACCELERATED are skipped in every case; excludeGeneric only
        // decides about those flagged PFD_GENERIC_FORMAT.
        if ((excludeGeneric && (format.dwFlags & PFD_GENERIC_FORMAT)) || (format.dwFlags & PFD_GENERIC_ACCELERATED))
            continue;
        if (!PassesFilter(format, filter) || !PassesMinimum(format, minimum))
            continue;
        // The two vectors run in parallel: scores[i] belongs to candidates[i], so the sort below
        // has to swap both.
        candidates.push_back({index, format});
        scores.push_back(Score(format, ideal, weights));
    }
    // A stable bubble sort: equal scores keep ascending index order.
    for (std::size_t end = candidates.size(); end > 1; --end)
        for (std::size_t i = 0; i + 1 < end; ++i)
            if (scores[i] > scores[i + 1]) {
                std::swap(scores[i], scores[i + 1]);
                std::swap(candidates[i], candidates[i + 1]);
            }
    return candidates;
}

TPixelFormatRecord SelectPixelFormat(TPixelFormatDevice& device, TPixelFormatRecord& cache) {
    // A cached format is not measured against the demands again; the device's acceptance is
    // enough. If it is refused, the full search follows and the cache changes only on success.
    if (cache.Index != 0 && device.SetPixelFormat(cache.Index, cache.Descriptor))
        return cache;
    Pfd filter, minimum, ideal;
    filter.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    minimum.cColorBits = 16;
    minimum.cDepthBits = 16;
    ideal.cColorBits = static_cast<std::uint8_t>(device.ScreenBitsPerPixel());
    ideal.cDepthBits = 16;
    // Fields not named here keep weight 0. With the three formats of the Qt back end the colour
    // term is equal, so depth and stencil decide: 24 and 8 bits cost 8 + 2 * 8 = 24, while 16 and
    // 0 bits cost 0. The third format is therefore tried first, then the first and the second in
    // index order.
    TPixelFormatWeights weights;
    weights.ColorBits = 1;
    weights.AccumBits = 2;
    weights.DepthBits = 1;
    weights.StencilBits = 2;
    weights.AuxBuffers = 16;
    // The second pass admits generic formats, and is reached only when the device refused every
    // candidate of the first.
    for (bool excludeGeneric : {true, false})
        for (const TPixelFormatRecord& candidate :
             EnumeratePixelFormats(device, filter, minimum, ideal, weights, excludeGeneric))
            if (device.SetPixelFormat(candidate.Index, candidate.Descriptor))
                return cache = candidate;
    throw EOGLGlobals("Could not find suitable OpenGL pixel format.");
}

namespace {

// Names follow the table's order, not the bit order, and each ends with a blank. A bit without an
// entry, such as PFD_GENERIC_ACCELERATED, leaves no trace in the text.
std::string FlagNames(std::uint32_t flags) {
    static constexpr std::pair<std::uint32_t, const char*> kNames[] = {
        {PFD_DRAW_TO_WINDOW, "PFD_DRAW_TO_WINDOW "}, {PFD_DRAW_TO_BITMAP, "PFD_DRAW_TO_BITMAP "},
        {PFD_SUPPORT_GDI, "PFD_SUPPORT_GDI "},       {PFD_SUPPORT_OPENGL, "PFD_SUPPORT_OPENGL "},
        {PFD_GENERIC_FORMAT, "PFD_GENERIC_FORMAT "}, {PFD_NEED_PALETTE, "PFD_NEED_PALETTE "},
        {PFD_NEED_SYSTEM_PALETTE, "NEED_SYSTEM_PALETTE "}, {PFD_DOUBLEBUFFER, "PFD_DOUBLEBUFFER "},
        {PFD_STEREO, "PFD_STEREO "},                 {PFD_SWAP_COPY, "PFD_SWAP_COPY "},
        {PFD_SWAP_EXCHANGE, "PFD_SWAP_EXCHANGE "}};
    std::string text;
    for (auto [bit, name] : kNames)
        if (flags & bit)
            text += name;
    return text;
}

std::string LayerTypeName(std::int8_t layerType) {
    switch (layerType) {
    case PFD_MAIN_PLANE: return "PFD_MAIN_PLANE";
    case PFD_OVERLAY_PLANE: return "PFD_OVERLAY_PLANE";
    case PFD_UNDERLAY_PLANE: return "PFD_UNDERLAY_PLANE";
    // An unknown layer type gives an empty value, so its line still appears in the text.
    default: return "";
    }
}

std::string Line(const char* name, const std::string& value) { return std::string(name) + ": " + value + ";\n\r"; }

template <class T>
std::string Line(const char* name, T value) {
    // The argument is now a string, for which the plain overload above is preferred to this
    // template, so the call does not recurse.
    return Line(name, std::to_string(static_cast<long long>(value)));
}

} // namespace

// nSize and nVersion are left out. The layer type is passed by name, the other fields after
// dwFlags as decimal numbers.
std::string PixelFormatDescriptorToText(const Pfd& d) {
    return Line("dwFlags", FlagNames(d.dwFlags)) + Line("iPixelType", d.iPixelType) +
           Line("cColorBits", d.cColorBits) + Line("cRedBits", d.cRedBits) + Line("cRedShift", d.cRedShift) +
           Line("cGreenBits", d.cGreenBits) + Line("cGreenShift", d.cGreenShift) + Line("cBlueBits", d.cBlueBits) +
           Line("cBlueShift", d.cBlueShift) + Line("cAlphaBits", d.cAlphaBits) + Line("cAlphaShift", d.cAlphaShift) +
           Line("cAccumBits", d.cAccumBits) + Line("cAccumRedBits", d.cAccumRedBits) +
           Line("cAccumGreenBits", d.cAccumGreenBits) + Line("cAccumBlueBits", d.cAccumBlueBits) +
           Line("cAccumAlphaBits", d.cAccumAlphaBits) + Line("cDepthBits", d.cDepthBits) +
           Line("cStencilBits", d.cStencilBits) + Line("cAuxBuffers", d.cAuxBuffers) +
           Line("iLayerType", LayerTypeName(d.iLayerType)) + Line("bReserved", d.bReserved) +
           Line("dwLayerMask", d.dwLayerMask) + Line("dwVisibleMask", d.dwVisibleMask) +
           Line("dwDamageMask", d.dwDamageMask);
}

std::string PixelFormatToText(const TPixelFormatDevice& device) {
    // Only the descriptor is printed, so the text does not tell the format's index.
    return PixelFormatDescriptorToText(device.CurrentPixelFormat().Descriptor);
}

TDisplayMode FindDisplayMode(const std::vector<TDisplayMode>& modes, int width, int height, int bitsPerPixel,
                             int frequency) {
    TDisplayMode found;
    for (const TDisplayMode& mode : modes) {
        if (mode.Width != width || mode.Height != height || mode.BitsPerPixel != bitsPerPixel)
            continue;
        // A given frequency must match exactly and the first hit wins. If 60 is asked for and only
        // 75 exists, the result keeps Size 0.
        if (frequency != 0 && mode.Frequency == frequency)
            return mode;
        // Testing Size lets the first fitting mode in whatever its frequency. With 60, 75 and 75
        // the third mode is returned, because an equal frequency replaces the one found.
        if (frequency == 0 && (found.Size == 0 || mode.Frequency >= found.Frequency))
            found = mode;
    }
    return found;
}

} // namespace kq
