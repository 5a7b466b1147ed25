/*
 * Preferences and colour schemes are followed on their way through a settings store.
 * SavePreferences writes them as named texts, LoadPreferences reads them back and applies
 * defaults, limits and scaling, and ReadSettings also gives an empty store its default scheme.
 * Several tests compare the complete map of keys and texts, so a setting that one side forgets
 * shows up without being named. Unusable values are reported through the trace sink, and the mail
 * password goes through the secret part of the store.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kernel/services/headless_settings_services.h"
#include "kernel/services/trace.h"
#include "kernel/settings/appearance_schemes.h"
#include "kernel/settings/preferences.h"
#include "kernel/settings/preferences_routines.h"
#include "kernel/settings/preferences_store.h"
#include "tests/kernel/settings/settings_round_trip.h"

namespace kq {
namespace {

using testing::TRecordingSettings;
using testing::TStoredValues;

// Collects the error lines of the trace while it lives. The sink it replaced goes back in the
// destructor, so nested captures have to end in the reverse order of their start.
class ErrorCapture {
public:
    ErrorCapture() {
        // The sink holds this, so the object must not move while the sink is installed. Lines that
        // are no errors are dropped and do not reach the previous sink.
        Previous_ = SetTraceSink([this](const std::string& text, bool isError) {
            if (isError) Lines.push_back(text);
        });
    }
    ~ErrorCapture() { SetTraceSink(std::move(Previous_)); }
    std::vector<std::string> Lines;

private:
    TraceSink Previous_;
};

TPreferences Defaults() {
    TPreferences prefs;
    SetDefaultPreferences(prefs);
    return prefs;
}

// Turns preferences and scheme into the full map of what a save writes, which lets two sets be
// compared without listing their fields.
TStoredValues SavedValues(const TPreferences& prefs, const TAppScheme& scheme) {
    TRecordingSettings store;
    EXPECT_TRUE(SavePreferences(store, prefs, scheme).Written);
    return store.Written;
}

bool IsSchemeValue(const std::pair<std::string, std::string>& key) {
    // Searching backwards from position 0 can match at the start alone. The closing backslash
    // leaves out \Appearances itself, which holds the name of the current scheme.
    return key.first.rfind("\\Appearances\\", 0) == 0;
}

TEST(PreferencesStore, EverySettingIsStoredUnderItsNameWithItsDefault) {
    // These are the texts in the store, which can differ from the values in memory: a MoveSpeed of
    // 0.1 is stored as 10, while SelectRectTransparency is stored unscaled as 0.9. Names must stay
    // exactly as spelled here, CameraPostionX included, or values already stored under them would
    // no longer be found.
    TStoredValues expected = {
        {{"\\General", "Updates"}, "28"},
        {{"\\General", "Auto Update"}, "true"},
        {{"\\General", "Work Directory"}, DefaultWorkDirectory()},
        {{"\\General", "Column Reference"}, "C"},
        {{"\\General", "Row Reference"}, "R"},
        {{"\\Q7 Script", "Message Nesting"}, "1000"},
        {{"\\Q7 Script", "Script Nesting"}, "3000"},
        {{"\\Q7 Script", "Table Cells"}, "16777216"},
        {{"\\Q7 Script", "Text Bytes"}, "67108864"},
        {{"\\Errors/Tracer", "Fit Method"}, "false"},
        {{"\\Errors/Tracer", "Trace Lines"}, "100000"},
        {{"\\Appearances", "Current Scheme"}, "Default"},
        {{"\\Internet", "Mail In Host"}, "127.0.0.1"},
        {{"\\Internet", "Mail In Port"}, "110"},
        {{"\\Internet", "Mail Out Host"}, "127.0.0.1"},
        {{"\\Internet", "Mail Out Port"}, "25"},
        {{"\\Internet", "User ID"}, "myuserid"},
        {{"\\Internet", "Email"}, "name@example.com"},
        {{"\\Internet", "Socket Out Host"}, "127.0.0.1"},
        {{"\\Internet", "Socket Out Port"}, "7122"},
        {{"\\Internet", "Socket In Port"}, "7122"},
        {{"\\2D", "Max FPS"}, "35"},
        {{"\\2D", "MaxMemUsagePerFont"}, "512"},
        {{"\\2D", "MaxMemUsagePerMetafile"}, "512"},
        {{"\\2D", "ArcQuality"}, "85"},
        {{"\\2D", "DefMagFilter"}, "0"},
        {{"\\2D", "DefMinFilter"}, "0"},
        {{"\\2D", "Zoomspeed"}, "25"},
        {{"\\2D", "MousewheelSpeed"}, "50"},
        {{"\\2D", "PanAndDragSpeed"}, "10"},
        {{"\\2D", "StartScale"}, "15"},
        {{"\\2D", "SelectRectTransparency"}, "0.9"},
        {{"\\2D", "StartX"}, "-2"},
        {{"\\2D", "StartY"}, "-2"},
        {{"\\2D", "WindowX"}, "200"},
        {{"\\2D", "WindowY"}, "127"},
        {{"\\2D", "WindowWidth"}, "600"},
        {{"\\2D", "WindowHeight"}, "399"},
        {{"\\2D", "ShowStatusBar"}, "true"},
        {{"\\2D", "ShowFPS"}, "false"},
        {{"\\2D", "StartFullscreen"}, "false"},
        {{"\\2D", "PanAndDrag"}, "true"},
        {{"\\2D", "SnapToGrid"}, "true"},
        {{"\\2D", "ShowGrid"}, "true"},
        {{"\\2D", "AntiAlias"}, "false"},
        {{"\\2D", "FullscreenX"}, "800"},
        {{"\\2D", "FullscreenY"}, "600"},
        {{"\\2D", "FullscreenColorDepth"}, "32"},
        {{"\\2D", "FullscreenFreq"}, "0"},
        {{"\\3D", "InvertMouse"}, "false"},
        {{"\\3D", "MoveSpeed"}, "10"},
        {{"\\3D", "RotateSpeed"}, "25"},
        {{"\\3D", "FlyStartSpeed"}, "10"},
        {{"\\3D", "FlyAcceleration"}, "5"},
        {{"\\3D", "FogDistance"}, "500"},
        {{"\\3D", "CameraNearPlane"}, "0.5"},
        {{"\\3D", "CameraFarPlane"}, "65535"},
        {{"\\3D", "CameraFOV"}, "67.5"},
        {{"\\3D", "KeyboardSpeed"}, "50"},
        {{"\\3D", "DefMagFilter"}, "1"},
        {{"\\3D", "DefMinFilter"}, "1"},
        {{"\\3D", "ShowStatusBar"}, "true"},
        {{"\\3D", "Fog"}, "false"},
        {{"\\3D", "StartFullscreen"}, "false"},
        {{"\\3D", "TargetCamera"}, "false"},
        {{"\\3D", "FullscreenX"}, "800"},
        {{"\\3D", "FullscreenY"}, "600"},
        {{"\\3D", "FullscreenColorDepth"}, "32"},
        {{"\\3D", "FullscreenFreq"}, "0"},
        {{"\\3D", "CameraPostionX"}, "9.35"},
        {{"\\3D", "CameraPostionY"}, "7.3"},
        {{"\\3D", "CameraPostionZ"}, "6.43"},
        {{"\\3D", "CameraRotationX"}, "135.5"},
        {{"\\3D", "CameraRotationY"}, "57.5"},
        {{"\\3D", "CameraRotationZ"}, "0"},
        {{"\\3D", "WindowX"}, "250"},
        {{"\\3D", "WindowY"}, "152"},
        {{"\\3D", "WindowWidth"}, "500"},
        {{"\\3D", "WindowHeight"}, "350"},
        {{"\\Editor", "Tabsize"}, "1"},
        {{"\\Editor", "Codecompletion Minimum"}, "3"},
        {{"\\Editor", "Codecompletion Delay"}, "500"},
        {{"\\Editor", "Auto Indent"}, "true"},
        {{"\\Editor", "Auto Brackets"}, "true"},
        {{"\\Editor", "Backspace selects block"}, "true"},
        {{"\\Editor", "Convert Spaces To Tabs"}, "false"},
        {{"\\Editor", "Force Code Completion"}, "false"},
        {{"\\Editor", "Undo Limit"}, "32768"},
    };
    const std::pair<const char*, const char*> keys[] = {
        {"Move forward", "87"}, {"Move backward", "83"}, {"Move left", "65"},   {"Move right", "68"},
        {"Move up", "90"},      {"Move down", "88"},     {"Rotate left", "37"}, {"Rotate right", "39"},
        {"Rotate up", "38"},    {"Rotate down", "40"},   {"Roll left", "81"},   {"Roll right", "69"},
        {"Freeze screen", "32"}};
    // Each action takes two values, one per prefix. Move down is the one action with a secondary
    // key, 67; the others store 0 rather than leaving the value out.
    for (auto [action, primary] : keys) {
        expected[{"\\3D\\Controls", std::string("primary_") + action}] = primary;
        // Making one side a std::string compares the characters; two plain pointers would compare
        // addresses.
        expected[{"\\3D\\Controls", std::string("secondary_") + action}] =
            action == std::string("Move down") ? "67" : "0";
    }

    TStoredValues stored = SavedValues(Defaults(), DefaultAppScheme());
    // Scheme values have their own test below. What is left must equal the map exactly, so a
    // setting too many fails as well as one that is missing or different.
    std::erase_if(stored, [](const auto& entry) { return IsSchemeValue(entry.first); });
    EXPECT_EQ(stored, expected);
}

TEST(PreferencesStore, SchemeIsStoredByCategoryAndItemName) {
    TStoredValues stored = SavedValues(Defaults(), DefaultAppScheme());
    // 22 first and 6 second colours, 2 fonts of 3 values, 7 sizes.
    EXPECT_EQ(
        std::count_if(stored.begin(), stored.end(), [](const auto& e) { return IsSchemeValue(e.first); }), 41);
    // Indexing adds an empty text for a key that is missing, so a wrong name fails its comparison
    // without stopping the test. It also makes the map grow, which is why the count is taken
    // first.
    auto at = [&](const std::string& subkey, const std::string& name) { return stored[{subkey, name}]; };
    const std::string grid = "\\Appearances\\Default\\2D\\Grid";
    EXPECT_EQ(at(grid, "Color1"), std::to_string(RgbToColor(192, 192, 192)));
    EXPECT_EQ(at(grid, "Width"), "1");
    const std::string plusMin = "\\Appearances\\Default\\2D\\Channel box plus/min";
    EXPECT_EQ(at(plusMin, "Height"), "12");
    const std::string text = "\\Appearances\\Default\\Editor\\Text";
    EXPECT_EQ(at(text, "FontName"), "MS Sans Serif");
    EXPECT_EQ(at(text, "FontSize"), "10");
    EXPECT_EQ(at("\\Appearances\\Default\\3D\\Background", "Color1"), "16777215");
}

// Each item holds only what it uses: its colours, its font, its first one, two or three sizes.
TEST(PreferencesStore, SchemeItemsHoldOnlyTheValuesTheyUse) {
    HeadlessSettingsServices store;
    SaveAppearanceScheme(store, "Default", DefaultAppScheme());
    using Names = std::vector<std::string>;
    // The names are expected in alphabetical order, so Height stands before Width. An item with
    // one size, such as Channelconnectors, stores it as Width, and Bounding box with two sizes
    // adds Height.
    const std::pair<const char*, Names> items[] = {
        {"Editor\\Background", {"Color1"}},
        {"Editor\\Text", {"FontName", "FontSize", "FontStyle"}},
        {"Editor\\Q7 Script", {"Color1", "Color2"}},
        {"2D\\Channel Box", {"Color1", "Color2", "Width"}},
        {"2D\\Channelconnectors", {"Width"}},
        {"2D\\Bounding box", {"Color1", "Height", "Width"}},
        {"2D\\Channel information", {"Color1", "FontName", "FontSize", "FontStyle"}},
    };
    for (const auto& [item, names] : items)
        EXPECT_EQ(store.ValueNames(std::string("\\Appearances\\Default\\") + item), names) << item;
}

// In a stored item a missing font name reads "Arial" and a missing size 8; an item not stored at all
// keeps the built-in font.
TEST(PreferencesStore, AStoredFontWithoutNameOrSizeReadsArialAtEight) {
    HeadlessSettingsServices store;
    store.WriteValue("\\Appearances\\Mine\\Editor\\Text", "FontName", "Courier New");
    store.WriteValue("\\Appearances\\Mine\\2D\\Channel information", "FontSize", "11");
    const TAppScheme scheme = LoadAppearanceScheme(store, "Mine");
    // Items have fixed places in the scheme: 5 is Text of the Editor and 22 is Channel information
    // of 2D, as the keys written above show.
    EXPECT_EQ(scheme[5].Font.Name, "Courier New");
    EXPECT_EQ(scheme[5].Font.Size, 8);
    EXPECT_EQ(scheme[22].Font.Name, "Arial");
    EXPECT_EQ(scheme[22].Font.Size, 11);
    // The colour of the same item is missing too, but it falls back to the built-in colour of that
    // item, unlike the font name and size.
    EXPECT_EQ(scheme[22].Color1, DefaultAppScheme()[22].Color1);
    const TAppScheme missing = LoadAppearanceScheme(store, "Other");
    EXPECT_EQ(missing[5].Font.Name, "MS Sans Serif");
    EXPECT_EQ(missing[5].Font.Size, 10);
}

TEST(PreferencesStore, EveryStoredValueIsLoadedBack) {
    // Each stored text is replaced by a different one before loading. A setting that is not read
    // would come out of the second save with its default, and the maps would differ.
    TStoredValues changed = testing::ChangedValues(SavedValues(Defaults(), DefaultAppScheme()));
    HeadlessSettingsServices store;
    for (const auto& [key, text] : changed)
        store.WriteValue(key.first, key.second, text);
    // Neither is filled with defaults beforehand, so LoadPreferences has to supply both
    // completely.
    TPreferences prefs;
    TAppScheme scheme;
    LoadPreferences(store, prefs, scheme);
    EXPECT_EQ(SavedValues(prefs, scheme), changed);
    // The fonts and the box width have no setting of their own in the preferences; loading copies
    // them from the scheme. The editor font comes from the item Text, and a changed MoveSpeed of
    // 11 reads as 0.11.
    EXPECT_EQ(prefs.Editor.FontName, "MS Sans Serifx");
    EXPECT_EQ(prefs.ChannelInfoFontName, "Arialx");
    EXPECT_EQ(prefs.BoundingBoxWidth, 13);
    EXPECT_FLOAT_EQ(prefs.MoveSpeed, 0.11f);
}

TEST(PreferencesStore, EmptyStoreGivesTheDefaults) {
    HeadlessSettingsServices store;
    TPreferences prefs;
    // A value unlike the default 28, to show that loading starts from the defaults and not from
    // what the caller's structure held.
    prefs.Updates = 5;
    TAppScheme scheme{};
    LoadPreferences(store, prefs, scheme);
    EXPECT_EQ(SavedValues(prefs, scheme), SavedValues(Defaults(), DefaultAppScheme()));
}

// One stored text and the number it must become in memory.
struct ReadRule {
    const char* Subkey;
    const char* Name;
    const char* Stored;
    // A plain function pointer, so the getters may not capture anything. Returning double lets
    // integer and floating point fields share one table.
    double (*Get)(const TPreferences&);
    double Expected;
};

// Takes a path such as Editor.Tabsize, which a single pointer to member could not express.
#define KQ_READ(expr) [](const TPreferences& p) { return static_cast<double>(p.expr); }

TEST(PreferencesStore, ValuesAreBoundedAndScaledAsRead) {
    // Limits apply while reading, so a value out of range is moved to the nearest limit: Max FPS 0
    // becomes 1 and ArcQuality 150 becomes 100. PanAndDragSpeed keeps 500, where MousewheelSpeed
    // stops at 100. The scale differs by setting: MoveSpeed 25 is divided by 100 to 0.25,
    // KeyboardSpeed 73 by 10 to 7.3.
    const ReadRule rules[] = {
        {"\\2D", "Max FPS", "0", KQ_READ(MaxFPS), 1},
        {"\\2D", "ArcQuality", "150", KQ_READ(ArcQuality), 100},
        {"\\2D", "Zoomspeed", "101", KQ_READ(Zoomspeed), 100},
        {"\\2D", "MousewheelSpeed", "500", KQ_READ(MousewheelSpeed), 100},
        {"\\2D", "PanAndDragSpeed", "500", KQ_READ(PanAndDragSpeed), 500},
        {"\\Editor", "Tabsize", "0", KQ_READ(Editor.Tabsize), 1},
        {"\\Editor", "Codecompletion Minimum", "-3", KQ_READ(Editor.CodecompletionMinimum), 1},
        {"\\Editor", "Codecompletion Delay", "-1", KQ_READ(Editor.CodecompletionDelay), 0},
        {"\\3D", "MoveSpeed", "25", KQ_READ(MoveSpeed), 0.25f},
        {"\\3D", "FlyAcceleration", "7", KQ_READ(FlyAcceleration), 0.07f},
        {"\\3D", "KeyboardSpeed", "73", KQ_READ(KeyboardSpeed), 7.3f},
        {"\\3D", "CameraFOV", "45.25", KQ_READ(CameraFOV), 45.25f},
        {"\\Errors/Tracer", "Trace Lines", "0", KQ_READ(TraceLineLimit), 1},
    };
    for (const ReadRule& rule : rules) {
        // A new store for each rule, so the text under test is the one value that is not a
        // default.
        HeadlessSettingsServices store;
        store.WriteValue(rule.Subkey, rule.Name, rule.Stored);
        TPreferences prefs;
        TAppScheme scheme;
        LoadPreferences(store, prefs, scheme);
        // Both sides are narrowed to float for the comparison, which absorbs the rounding of
        // values such as 0.07.
        EXPECT_FLOAT_EQ(rule.Get(prefs), rule.Expected) << rule.Name;
    }
}

TEST(PreferencesStore, DamagedValuesKeepTheirDefaultsAndAreReported) {
    HeadlessSettingsServices store;
    // Five kinds of damage: a word for a number, a word for a switch, a number beyond the range of
    // float, a fraction for MoveSpeed and a word for a colour. The 1024 written last is valid and
    // must still be read, so one bad value does not stop the loading.
    store.WriteValue("\\General", "Updates", "many");
    store.WriteValue("\\2D", "ShowGrid", "maybe");
    store.WriteValue("\\3D", "CameraFOV", "1e300");
    store.WriteValue("\\3D", "MoveSpeed", "0.5");
    store.WriteValue("\\Appearances\\Default\\2D\\Grid", "Color1", "red");
    store.WriteValue("\\2D", "MaxMemUsagePerFont", "1024");
    ErrorCapture errors;
    TPreferences prefs;
    TAppScheme scheme;
    LoadPreferences(store, prefs, scheme);
    EXPECT_EQ(prefs.Updates, 28);
    EXPECT_TRUE(prefs.ShowGrid);
    EXPECT_EQ(prefs.CameraFOV, 67.5f);
    // The stored default 10 goes through the same division by 100 as a value that was read.
    EXPECT_EQ(prefs.MoveSpeed, 0.1f);
    EXPECT_EQ(scheme[12].Color1, RgbToColor(192, 192, 192));
    EXPECT_EQ(prefs.MaxMemUsagePerFont, 1024);
    // Stops the test if the count is wrong, since the lines are indexed below. Values moved to a
    // limit are not part of this test; the valid 1024 adds no line.
    ASSERT_EQ(errors.Lines.size(), 5u);
    EXPECT_EQ(
        errors.Lines[0],
        "Setting \\General\\Updates holds \"many\", which is not valid; the default 28 is used instead.");
    EXPECT_NE(errors.Lines[1].find("\\2D\\ShowGrid holds \"maybe\""), std::string::npos);
    EXPECT_NE(errors.Lines[1].find("default true"), std::string::npos);
    // Lines follow the order of loading, not of writing: MoveSpeed was written after CameraFOV but
    // is reported before it. Its message gives the default as stored, 10, and not the 0.1 used in
    // memory.
    EXPECT_NE(errors.Lines[3].find("default 67.5"), std::string::npos);
    EXPECT_NE(errors.Lines[2].find("default 10 "), std::string::npos);
    EXPECT_NE(errors.Lines[4].find("\\Appearances\\Default\\2D\\Grid\\Color1"), std::string::npos);
}

TEST(PreferencesStore, StoredSchemeOfTheCurrentNameIsApplied) {
    HeadlessSettingsServices store;
    store.WriteValue("\\Appearances", "Current Scheme", "Night");
    store.WriteValue("\\Appearances\\Night\\2D\\Background", "Color1", std::to_string(RgbToColor(0, 0, 255)));
    store.WriteValue("\\Appearances\\Night\\2D\\Bounding box", "Width", "7.4");
    store.WriteValue("\\Appearances\\Default\\2D\\Grid", "Width", "3");
    TPreferences prefs;
    TAppScheme scheme;
    LoadPreferences(store, prefs, scheme);
    EXPECT_EQ(prefs.CurrentScheme, "Night");
    // The colour is split into parts from 0 to 1: blue 255 becomes Z 1 and the absent red X 0.
    EXPECT_EQ(prefs.BackgroundColor2D.Z, 1.0f);
    EXPECT_EQ(prefs.BackgroundColor2D.X, 0.0f);
    // The scheme may hold a fraction, but this preference is a whole number, so 7.4 becomes 7.
    EXPECT_EQ(prefs.BoundingBoxWidth, 7);
    // The width 3 belongs to Default and must not show while Night is current; Night stores no
    // grid width, so the built-in 1 applies.
    EXPECT_EQ(prefs.GridSize, 1.0f);
    EXPECT_EQ(scheme[11].Color1, RgbToColor(0, 0, 255));

    // A scheme can be read by name whichever one is current, and saving it under another name
    // makes a copy.
    TAppScheme named = LoadAppearanceScheme(store, "Default");
    EXPECT_EQ(named[12].Width, 3.0f);
    SaveAppearanceScheme(store, "Copy", named);
    EXPECT_EQ(store.ReadValue("\\Appearances\\Copy\\2D\\Grid", "Width"), "3");
}

TEST(PreferencesStore, PasswordIsKeptAsASecretOnly) {
    TPreferences prefs = Defaults();
    prefs.Password = "hunter2";
    HeadlessSettingsServices store;
    // Plain text from before the save: storing the secret must also remove this value, or the
    // password would stay readable beside it.
    store.WriteValue("\\Internet", "Password", "older-plain");
    ASSERT_TRUE(SavePreferences(store, prefs, DefaultAppScheme()).Written);
    EXPECT_EQ(store.ReadValue("\\Internet", "Password"), std::nullopt);
    EXPECT_EQ(store.ReadSecret("\\Internet", "Password"), "hunter2");

    // Loading leaves it in the secret store, and saving what was loaded does not touch it.
    TPreferences loaded;
    TAppScheme scheme;
    LoadPreferences(store, loaded, scheme);
    // No value means the password was not changed, which differs from an empty one. If loading
    // left some text here, the next save would write it over the secret.
    EXPECT_EQ(loaded.Password, std::nullopt);
    ASSERT_TRUE(SavePreferences(store, loaded, scheme).Written);
    EXPECT_EQ(ReadMailPassword(store), "hunter2");

    // One in the clear of an older version is read; it stays where only memory could keep it.
    HeadlessSettingsServices older;
    older.WriteValue("\\Internet", "Password", "older-plain");
    EXPECT_EQ(ReadMailPassword(older), "older-plain");
    EXPECT_EQ(older.ReadValue("\\Internet", "Password"), "older-plain");
}

// Takes values as its base class does and fails at Sync, so the writes go through and the result
// of the save still has to be false.
class UnwritableSettings : public HeadlessSettingsServices {
public:
    bool Sync() override { return false; }
};

TEST(PreferencesStore, SaveReportsAStoreThatCannotBeWritten) {
    UnwritableSettings store;
    EXPECT_FALSE(SavePreferences(store, Defaults(), DefaultAppScheme()).Written);
}

TEST(PreferencesStore, StartWithAnEmptyStoreStoresTheDefaultScheme) {
    HeadlessSettingsServices settings;
    TPreferences prefs;
    TAppScheme scheme;
    // The list of schemes must not be empty after the first start, so ReadSettings writes the
    // default scheme when it finds none.
    ReadSettings(settings, prefs, scheme);
    EXPECT_EQ(ListSchemes(settings), (std::vector<std::string>{"Default"}));
    EXPECT_EQ(settings.ReadInteger("\\Appearances\\Default\\Editor\\Background", "Color1").Value, 0xDDDDDD);
    EXPECT_EQ(settings.SubkeyNames("\\Appearances\\Default"), (std::vector<std::string>{"2D", "3D", "Editor"}));
    // Only the scheme was written: every other value is still missing.
    EXPECT_TRUE(settings.ValueNames("\\General").empty());
    SaveAppearanceScheme(settings, "Mine", DefaultAppScheme());
    // A second start finds schemes in the store and must leave the added one in place, without
    // storing Default twice.
    ReadSettings(settings, prefs, scheme);
    EXPECT_EQ(ListSchemes(settings), (std::vector<std::string>{"Default", "Mine"}));
}

} // namespace
} // namespace kq
