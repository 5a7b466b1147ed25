#pragma once
// Appearance schemes: the colours, fonts and sizes of the script editor and of the 2D and 3D
// views, one setting for each of 24 fixed appearance items. A user edits a scheme and stores it
// under a name; the preferences take their colours, fonts and sizes from the current one.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace kq {

struct TPreferences;

enum : std::int32_t { kAppearance2D = 0, kAppearance3D = 1, kAppearanceEditor = 2 };

// Font style bits.
enum : std::int32_t { kFontBold = 1, kFontItalic = 2, kFontUnderline = 4, kFontStrikeOut = 8 };

struct TAppearanceItem {
    std::int32_t Id;
    std::int32_t Category;
    const char* Name;
    std::int32_t ColorCount; // 0 to 2
    bool HasFont;
    bool HasSize;
    std::int32_t IntegerSize; // 1 when the sizes are whole numbers
    std::int32_t SizeCount;   // 1 (width) or 2 (width and height)
    const char* SizeLabel;    // the caption of the size, up to 32 characters
};

inline constexpr int kAppearanceItemCount = 24;

// The 24 items, in stored order.
extern const std::array<TAppearanceItem, kAppearanceItemCount> gAppearanceItems;

struct TAppearanceFont {
    std::string Name;
    std::int32_t Size = 0;
    std::int32_t Style = 0; // font style bits
};

struct TAppearanceSetting {
    std::uint32_t Id = 0;
    TAppearanceFont Font;
    float Width = 0, Height = 0, Depth = 0;
    std::int32_t Color1 = 0, Color2 = 0;
};

using TAppScheme = std::array<TAppearanceSetting, kAppearanceItemCount>;

// The scheme of the defaults, in the order of gAppearanceItems.
const TAppScheme& DefaultAppScheme();

// The current scheme; the default scheme at start.
extern TAppScheme gAppScheme;

// Raised by FindAppearanceSetting for an id that the scheme lacks.
class EAppearanceScheme : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The setting of Scheme whose Id equals Id (the first in order); raises EAppearanceScheme with
// "Cannot find scheme value" when there is none.
void FindAppearanceSetting(const TAppScheme& scheme, std::uint32_t id, TAppearanceSetting& setting);

// Copies the scheme's colours, fonts and sizes into the fields of Prefs that derive from it.
void ApplyAppearanceScheme(const TAppScheme& scheme, TPreferences& prefs);

// "2D", "3D" or "Editor" for 0, 1, 2; empty for any other index.
std::string AppearanceCategoryName(int index);

} // namespace kq
