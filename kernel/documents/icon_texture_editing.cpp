/*
 * Holds the editor's decisions as plain functions that take dialog values and return texts, codes
 * or records, without keeping any state. Filter list positions become stored codes through
 * StoredFilterCode, which AppliedFilterCode and SpriteInfoFromDialog share. The vector edits are
 * first checked as a set and then converted one by one, with the same number rules for both steps.
 */
#include "kernel/documents/icon_texture_editing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kernel/base/number_text.h"
#include "kernel/base/text_routines.h"
#include "kernel/documents/resource_lists.h"

namespace kq {

namespace {

std::string Semicolons(const char* patterns) {
    std::string text = patterns;
    std::replace(text.begin(), text.end(), ',', ';');
    return text;
}

// The limit keeps the later cast to a 32-bit integer in range: 2147483647 passes, while 2147483648
// and 12.5 do not.
bool IsWholeNumber(const std::string& text) {
    long double value = 0;
    return ReadNumber(text, value) && value == std::trunc(value) && std::fabs(value) < 2147483648.0L;
}

} // namespace

// A single table row "BMP" with "*.bmp,*.dib" would give "All images|*.bmp;*.dib;|BMP
// (*.bmp,*.dib)|*.bmp;*.dib|". Both loops must use the same condition, so that the first entry
// covers just the types listed after it.
std::string PictureFilter(bool rasterOnly) {
    std::string filter = rasterOnly ? "All raster images|" : "All images|";
    for (const R2DFileType& row : k2DFileTypes)
        if (!rasterOnly || row.IsVector == 0) filter += Semicolons(row.Patterns) + ";";
    filter += "|";
    for (const R2DFileType& row : k2DFileTypes)
        if (!rasterOnly || row.IsVector == 0)
            filter +=
                std::string(row.ShortName) + " (" + row.Patterns + ")|" + Semicolons(row.Patterns) + "|";
    return filter;
}

std::string IconEditorCaption(bool textureMode, bool editing) {
    return std::string(editing ? "Edit " : "Load ") + (textureMode ? "Texture" : "Icon");
}

TIconEditorGroups IconEditorGroups(bool textureMode, bool isVector, bool editing, bool addAsTexture) {
    const bool rasterIcon = !isVector && !textureMode;
    TIconEditorGroups groups;
    groups.ZoomTypes = !isVector;
    groups.Transparency = rasterIcon;
    groups.Vector = groups.VectorMiscellaneous = isVector;
    groups.IconAsTexture = rasterIcon && !editing;
    // addAsTexture counts only for a raster icon; texture mode shows the group regardless.
    groups.Texture = textureMode || (rasterIcon && addAsTexture);
    return groups;
}

std::uint8_t StoredFilterCode(int position) {
    // Position 0 gives -1, which wraps to 255 in the unsigned byte.
    return static_cast<std::uint8_t>(position - 1);
}

int FilterPosition(std::uint8_t code) {
    // Codes 0 and 1 give positions 1 and 2; any other code, 255 included, shows as position 0.
    return code <= 1 ? code + 1 : 0;
}

std::uint8_t AppliedFilterCode(int position, std::int32_t preference) {
    return position == 0 ? static_cast<std::uint8_t>(preference) : StoredFilterCode(position);
}

std::vector<int> TextureSizes(int maxSize) {
    std::vector<int> sizes;
    // A limit of 1000 gives 1 to 512, ten entries; a limit below 1 gives an empty list.
    for (int size = 1; size > 0 && size <= maxSize; size *= 2)
        sizes.push_back(size);
    return sizes;
}

int TextureSizePosition(int size, int count) {
    int exponent = 0;
    // Finds the lowest set bit, so 64 gives 6. Zero must be kept out because it has no set bit to
    // stop at.
    if (size > 0)
        while ((size & (1 << exponent)) == 0)
            ++exponent;
    // The inner max keeps the upper limit from falling below 0 for an empty list, which std::clamp
    // does not allow.
    return std::clamp(exponent, 0, std::max(count - 1, 0));
}

int NearestTextureSizePosition(int pixels, int count) {
    int exponent = 0;
    // The power of two nearest to Pixels; at the midpoint the lower one.
    while (exponent < 30 && (3 << exponent) < 2 * pixels)
        ++exponent;
    return std::clamp(exponent, 0, std::max(count - 1, 0));
}

std::string IconOkError(bool hasPicture, const std::string& name) {
    if (!hasPicture) return "No image selected.";
    // Counts characters rather than bytes, so accented letters do not use up the limit faster; 2
    // to 30 are accepted.
    const std::size_t characters = Utf8CharacterCount(name);
    if (characters < 2) return "You must specify a name for this icon.";
    if (characters > 30) return "Icon name may not be longer than 30 characters.";
    return "";
}

std::optional<TVectorInfo> VectorInfoFromEdits(const TVectorEdits& edits) {
    long double number = 0;
    for (const std::string* text : {&edits.PixelWidth, &edits.PixelHeight})
        if (!text->empty() && !IsWholeNumber(*text)) return std::nullopt;
    for (const std::string* text : {&edits.UnitWidth, &edits.UnitHeight})
        if (!text->empty() && !ReadNumber(*text, number)) return std::nullopt;
    // Past the checks, only an empty edit can still fall back to 0.
    TVectorInfo info;
    info.I1 = PixelEditValue(edits.PixelWidth);
    info.I2 = PixelEditValue(edits.PixelHeight);
    info.F1 = UnitEditValue(edits.UnitWidth);
    info.F2 = UnitEditValue(edits.UnitHeight);
    info.Flag = edits.InvertBlackAndWhite ? 1 : 0;
    return info;
}

std::int32_t PixelEditValue(const std::string& text) {
    long double value = 0;
    // The second ReadNumber fills value, since IsWholeNumber keeps its result to itself.
    return IsWholeNumber(text) && ReadNumber(text, value) ? static_cast<std::int32_t>(value) : 0;
}

float UnitEditValue(const std::string& text) {
    long double value = 0;
    return ReadNumber(text, value) ? static_cast<float>(value) : 0.0f;
}

TSpriteInfo SpriteInfoFromDialog(int magPosition, int minPosition, int transparency, std::int32_t colorKey,
                                 const std::string& alphaMapFile) {
    TSpriteInfo info;
    info.Setting1 = StoredFilterCode(magPosition);
    info.Setting2 = StoredFilterCode(minPosition);
    info.Mode = static_cast<std::uint8_t>(transparency);
    info.Value = colorKey;
    info.FileName = alphaMapFile;
    return info;
}

} // namespace kq
