#pragma once
// What the icon and texture editor decides apart from its window: the file filters of its picture
// dialogs, its caption, which option groups it shows, the codes of its filter lists, the sizes of
// its texture lists, the checks of OK and the extra information it stores with an icon.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernel/services/view_types.h"

namespace kq {

// "All images|" (or "All raster images|" with RasterOnly) with every pattern, then one entry per
// file type of the 2D table (raster types only with RasterOnly).
std::string PictureFilter(bool rasterOnly);
// "Load Icon", "Edit Icon", "Load Texture" or "Edit Texture".
std::string IconEditorCaption(bool textureMode, bool editing);

// The option groups the editor shows for what it holds.
struct TIconEditorGroups {
    bool ZoomTypes = false, Transparency = false, Vector = false, VectorMiscellaneous = false;
    bool IconAsTexture = false, Texture = false;
};
TIconEditorGroups IconEditorGroups(bool textureMode, bool isVector, bool editing, bool addAsTexture);

// The filter lists hold "Default", "Nearest", "Bilinear": the code is the position - 1, and a stored
// "Default" is 255, which the resource lists resolve when they load.
std::uint8_t StoredFilterCode(int position);
int FilterPosition(std::uint8_t code);
// The code applied at once to a drawing object: "Default" takes Preference.
std::uint8_t AppliedFilterCode(int position, std::int32_t preference);

// The sizes of the texture lists: 1, 2, 4, ... up to MaxSize.
std::vector<int> TextureSizes(int maxSize);
// The list position of a power-of-two size (its exponent), limited to the list of Count entries.
int TextureSizePosition(int size, int count);
// The list position nearest to a picture side (a tie goes to the lower), limited likewise.
int NearestTextureSizePosition(int pixels, int count);

// The checks of OK, in order; an empty text passes.
std::string IconOkError(bool hasPicture, const std::string& name);
// A name another icon has already.
inline constexpr const char* kIconNameTaken = "An icon with that name already exists.";

// The four size edits of a vector icon: each empty or a number (whole numbers for the pixel
// edits), else none; empty edits are 0.
struct TVectorEdits {
    std::string PixelWidth, PixelHeight, UnitWidth, UnitHeight;
    bool InvertBlackAndWhite = false;
};
std::optional<TVectorInfo> VectorInfoFromEdits(const TVectorEdits& edits);
inline constexpr const char* kVectorSizeError =
    "The original width and height of a vector must be a numeric value. Use 0 or a blank string for default.";
// A pixel edit as the vector image takes it at once: 0 for a text that is no whole number.
std::int32_t PixelEditValue(const std::string& text);
// A metre edit likewise: 0 for a text that is no number.
float UnitEditValue(const std::string& text);

// The extra information of a raster icon: the list codes, the transparency (0 none, 1 by colour,
// 2 by alpha map), the key colour as 0x00BBGGRR and the alpha-map file.
TSpriteInfo SpriteInfoFromDialog(int magPosition, int minPosition, int transparency, std::int32_t colorKey,
                                 const std::string& alphaMapFile);

} // namespace kq
