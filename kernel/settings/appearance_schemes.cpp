/*
 * Defines a table of the appearance items with their editing properties, builds the default scheme
 * from it row by row, and copies a scheme's settings into the preferences. ApplyAppearanceScheme
 * drives the copying through three helpers: one for view sizes and the channel information font,
 * one for view colours, one for the script editor. The helpers find each setting by id through
 * FindAppearanceSetting, so a scheme's row order does not affect the result while its ids are
 * unique. View colours are converted to float vectors on the way, whereas editor colours stay
 * packed integers.
 */
#include "kernel/settings/appearance_schemes.h"

#include <cmath>

#include "kernel/services/view_types.h"
#include "kernel/settings/preferences.h"
#include "kernel/settings/preferences_routines.h"

namespace kq {

// Rows stand in stored order, which is not id order: id 4 comes before 3, 6 before 5, and 18 and
// 19 before 17. An index into this array is therefore no substitute for an id. The Grid row, for
// example, reads as one colour, no font, and one size that may be fractional, captioned "Size".
// MakeDefaultScheme repeats this row order and has to change together with it.
const std::array<TAppearanceItem, kAppearanceItemCount> gAppearanceItems = {{
    {0, kAppearanceEditor, "Background", 1, false, false, 0, 0, ""},
    {1, kAppearanceEditor, "Selection", 1, false, false, 0, 0, ""},
    {2, kAppearanceEditor, "Whitespace", 1, false, false, 0, 0, ""},
    {4, kAppearanceEditor, "String", 1, false, false, 0, 0, ""},
    {3, kAppearanceEditor, "Comment", 1, false, false, 0, 0, ""},
    {6, kAppearanceEditor, "Text", 0, true, false, 0, 0, ""},
    {5, kAppearanceEditor, "Q7 Script", 2, false, false, 0, 0, ""},
    {7, kAppearanceEditor, "Number", 2, false, false, 0, 0, ""},
    {8, kAppearanceEditor, "Constant", 2, false, false, 0, 0, ""},
    {9, kAppearanceEditor, "Matching Brackets", 2, false, false, 0, 0, ""},
    {10, kAppearanceEditor, "Symbol", 2, false, false, 0, 0, ""},
    {11, kAppearance2D, "Background", 1, false, false, 0, 0, ""},
    {12, kAppearance2D, "Grid", 1, false, true, 0, 1, "Size"},
    {13, kAppearance2D, "Channel Box", 2, false, true, 1, 1, ""},
    {14, kAppearance2D, "Channelconnectors", 0, false, true, 1, 1, "Radius"},
    {15, kAppearance2D, "Open channel", 1, false, false, 0, 0, ""},
    {16, kAppearance2D, "Closed channel", 1, false, false, 0, 0, ""},
    {18, kAppearance2D, "Central channel", 1, false, false, 0, 0, ""},
    {19, kAppearance2D, "Listening connector", 1, false, false, 0, 0, ""},
    {17, kAppearance2D, "Channel box plus/min", 1, false, true, 1, 2, ""},
    {20, kAppearance2D, "Bounding box", 1, false, true, 1, 2, ""},
    {21, kAppearance2D, "Channel path bgcolor", 1, false, false, 0, 0, ""},
    {22, kAppearance2D, "Channel information", 1, true, false, 0, 0, ""},
    {23, kAppearance3D, "Background", 1, false, false, 0, 0, ""},
}};

namespace {

constexpr std::int32_t kEditorGrey = RgbToColor(221, 221, 221);

// Starts from a default-constructed setting, so the font stays empty and the sizes stay 0 unless
// Sized or WithFont wraps the result. An omitted second colour is 0, which is black.
TAppearanceSetting Colours(std::uint32_t id, std::int32_t color1, std::int32_t color2 = 0) {
    TAppearanceSetting setting;
    setting.Id = id;
    setting.Color1 = color1;
    setting.Color2 = color2;
    return setting;
}

// Takes the setting by value and returns the changed copy, which lets the calls nest inside the
// initialiser list. Height stays 0 for items with a width only.
TAppearanceSetting Sized(TAppearanceSetting setting, float width, float height = 0) {
    setting.Width = width;
    setting.Height = height;
    return setting;
}

TAppearanceSetting WithFont(TAppearanceSetting setting, const std::string& name, std::int32_t size,
                            std::int32_t style) {
    setting.Font = {name, size, style};
    return setting;
}

TAppScheme MakeDefaultScheme() {
    // Each id here matches the one in the same row of gAppearanceItems.
    return {{
        Colours(0, kEditorGrey),
        Colours(1, RgbToColor(255, 255, 255), RgbToColor(0, 0, 0)),
        Colours(2, 0, 0),
        Colours(4, RgbToColor(128, 0, 128), kEditorGrey),
        Colours(3, RgbToColor(255, 0, 0), 0),
        WithFont(Colours(6, 0), "MS Sans Serif", 10, 0),
        WithFont(Colours(5, RgbToColor(0, 0, 128), kEditorGrey), "", 0, kFontBold),
        Colours(7, RgbToColor(0, 128, 0), kEditorGrey),
        Colours(8, RgbToColor(128, 0, 0), kEditorGrey),
        Colours(9, RgbToColor(155, 0, 0), kEditorGrey),
        Colours(10, 0, kEditorGrey),
        Colours(11, RgbToColor(255, 255, 255)),
        Sized(Colours(12, RgbToColor(192, 192, 192)), 1.0f),
        Sized(Colours(13, RgbToColor(255, 255, 0), RgbToColor(0, 0, 0)), 40),
        Sized(Colours(14, 0), 4),
        Colours(15, RgbToColor(0, 128, 0)),
        Colours(16, RgbToColor(255, 0, 0)),
        Colours(18, RgbToColor(0, 0, 0)),
        Colours(19, RgbToColor(0, 255, 255)),
        Sized(Colours(17, RgbToColor(255, 255, 0)), 12, 12),
        Sized(Colours(20, RgbToColor(0, 0, 0)), 12, 12),
        Colours(21, RgbToColor(192, 192, 192)),
        WithFont(Colours(22, RgbToColor(0, 0, 0)), "Arial", 13, 0),
        Colours(23, RgbToColor(255, 255, 255)),
    }};
}

// Under the default rounding mode, nearbyint takes halves to the even neighbour: 2.5 gives 2 and
// 3.5 gives 4.
std::int32_t RoundSize(float size) {
    return static_cast<std::int32_t>(std::nearbyint(size));
}

void ApplyEditorScheme(const TAppScheme& scheme, TEditorSettings& editor) {
    // Member pointers let one loop fill every pair of colour fields; a further two-colour item
    // needs only a row in the table.
    struct Pair {
        std::uint32_t Id;
        std::int32_t TEditorSettings::*Color1;
        std::int32_t TEditorSettings::*Color2;
    };
    // Ids 0 and 6 are absent because the background supplies just one colour and the text item
    // just a font; both are handled outside the loop.
    static constexpr Pair kPairs[] = {
        {1, &TEditorSettings::SelectionColor1, &TEditorSettings::SelectionColor2},
        {2, &TEditorSettings::WhitespaceColor1, &TEditorSettings::WhitespaceColor2},
        {3, &TEditorSettings::CommentColor1, &TEditorSettings::CommentColor2},
        {4, &TEditorSettings::StringColor1, &TEditorSettings::StringColor2},
        {5, &TEditorSettings::ScriptColor1, &TEditorSettings::ScriptColor2},
        {7, &TEditorSettings::NumberColor1, &TEditorSettings::NumberColor2},
        {8, &TEditorSettings::ConstantColor1, &TEditorSettings::ConstantColor2},
        {9, &TEditorSettings::BracketColor1, &TEditorSettings::BracketColor2},
        {10, &TEditorSettings::SymbolColor1, &TEditorSettings::SymbolColor2},
    };
    TAppearanceSetting setting;
    FindAppearanceSetting(scheme, 0, setting);
    editor.BackgroundColor = setting.Color1;
    for (const Pair& pair : kPairs) {
        FindAppearanceSetting(scheme, pair.Id, setting);
        editor.*pair.Color1 = setting.Color1;
        editor.*pair.Color2 = setting.Color2;
    }
    FindAppearanceSetting(scheme, 6, setting);
    editor.FontName = setting.Font.Name;
    editor.FontSize = setting.Font.Size;
    editor.FontStyle = setting.Font.Style;
}

void ApplyViewColours(const TAppScheme& scheme, TPreferences& prefs) {
    struct Colour {
        std::uint32_t Id;
        Vector3f TPreferences::*Field;
        // Selects Color2 of the setting instead of Color1. Only the second row for id 13 sets it,
        // so the channel box fills two fields from one setting.
        bool Second;
    };
    static constexpr Colour kColours[] = {
        {12, &TPreferences::GridColor, false},
        {13, &TPreferences::ChannelBoxColor1, false},
        {13, &TPreferences::ChannelBoxColor2, true},
        {15, &TPreferences::OpenChannelColor, false},
        {16, &TPreferences::ClosedChannelColor, false},
        {18, &TPreferences::CentralChannelColor, false},
        {19, &TPreferences::ListeningConnectorColor, false},
        {17, &TPreferences::ChannelBoxPlusMinColor, false},
        {11, &TPreferences::BackgroundColor2D, false},
        {20, &TPreferences::BoundingBoxColor, false},
        {21, &TPreferences::ChannelPathColor, false},
        {22, &TPreferences::ChannelInfoColor, false},
        {23, &TPreferences::BackgroundColor3D, false},
    };
    TAppearanceSetting setting;
    for (const Colour& colour : kColours) {
        FindAppearanceSetting(scheme, colour.Id, setting);
        // The conversion divides each colour byte by 255 and ignores the top byte: the default
        // yellow (255, 255, 0) becomes (1, 1, 0).
        prefs.*colour.Field = ColorToVector3f(colour.Second ? setting.Color2 : setting.Color1);
    }
}

void ApplyViewSizesAndFont(const TAppScheme& scheme, TPreferences& prefs) {
    // One variable serves all the lookups, since each successful one overwrites the whole setting
    // and nothing carries over from the item before.
    TAppearanceSetting setting;
    FindAppearanceSetting(scheme, 14, setting);
    prefs.ChannelConnectorRadius = RoundSize(setting.Width);
    FindAppearanceSetting(scheme, 22, setting);
    prefs.ChannelInfoFontStyle = setting.Font.Style;
    prefs.ChannelInfoFontSize = setting.Font.Size;
    prefs.ChannelInfoFontName = setting.Font.Name;
    FindAppearanceSetting(scheme, 13, setting);
    prefs.ChannelBoxSize = RoundSize(setting.Width);
    FindAppearanceSetting(scheme, 12, setting);
    // The grid size stays a float, unlike the sizes rounded around it, in line with the grid's
    // IntegerSize of 0.
    prefs.GridSize = setting.Width;
    FindAppearanceSetting(scheme, 20, setting);
    prefs.BoundingBoxWidth = RoundSize(setting.Width);
    prefs.BoundingBoxHeight = RoundSize(setting.Height);
    FindAppearanceSetting(scheme, 17, setting);
    prefs.ChannelBoxPlusMinWidth = RoundSize(setting.Width);
    prefs.ChannelBoxPlusMinHeight = RoundSize(setting.Height);
}

} // namespace

const TAppScheme& DefaultAppScheme() {
    // Built on the first call and shared by later ones; callers get a reference to the same
    // constant object.
    static const TAppScheme scheme = MakeDefaultScheme();
    return scheme;
}

// A linear search that copies the entire match, font included. When no id matches, it throws and
// leaves the caller's setting as it was.
void FindAppearanceSetting(const TAppScheme& scheme, std::uint32_t id, TAppearanceSetting& setting) {
    for (const TAppearanceSetting& candidate : scheme) {
        if (candidate.Id == id) {
            setting = candidate;
            return;
        }
    }
    throw EAppearanceScheme("Cannot find scheme value");
}

void ApplyAppearanceScheme(const TAppScheme& scheme, TPreferences& prefs) {
    // The three steps write separate fields, so their order does not matter for a complete scheme.
    // If an id is missing, the exception passes through and the fields copied before it keep their
    // new values.
    ApplyViewSizesAndFont(scheme, prefs);
    ApplyViewColours(scheme, prefs);
    ApplyEditorScheme(scheme, prefs.Editor);
}

std::string AppearanceCategoryName(int index) {
    // The order follows the values of kAppearance2D, kAppearance3D and kAppearanceEditor, and the
    // bound 3 below must match the number of names.
    static const char* const kNames[] = {"2D", "3D", "Editor"};
    return index >= 0 && index < 3 ? kNames[index] : "";
}

} // namespace kq
