/*
 * Checks the values that SetDefaultPreferences gives a settings object, the work folder derived
 * from the user's environment, and the registered items that read window placements. The defaults
 * are compared with tables whose rows pair a field with its expected value, so one loop covers
 * many fields and a failure names its row. Default colours are taken from the global gAppScheme,
 * so a test that changes the scheme or the global item list puts it back or empties it. The work
 * folder tests point the home folder at a temporary one, which keeps the user's own files out of
 * the result.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include "kernel/base/program_folder.h"
#include "kernel/services/view_types.h"
#include "kernel/settings/appearance_schemes.h"
#include "kernel/settings/preferences.h"
#include "kernel/settings/preferences_routines.h"

namespace kq {
namespace {

// The result depends on gAppScheme at the moment of the call, so a test that wants other colours
// must change the scheme first.
TPreferences Defaults() {
    TPreferences prefs;
    SetDefaultPreferences(prefs);
    return prefs;
}

// Get is a plain function pointer, so an accessor must be a lambda without captures. Returning
// double lets whole numbers, flags and singles share one table.
struct NumberRow {
    const char* Field;
    double (*Get)(const TPreferences&);
    double Expected;
};

// Expands to two initialisers: KQ_FIELD(MaxFPS) gives the text "MaxFPS" and a lambda returning
// p.MaxFPS as a double, and the row adds the expected number. Because the argument is placed after
// "p.", nested members such as CameraPosition.X work too.
#define KQ_FIELD(expr) #expr, [](const TPreferences& p) { return static_cast<double>(p.expr); }

TEST(Preferences, NumberAndFlagDefaults) {
    const NumberRow rows[] = {
        {KQ_FIELD(Updates), 28},
        {KQ_FIELD(MessageNesting), 1000},
        {KQ_FIELD(ScriptNesting), 3000},
        {KQ_FIELD(TableCells), 1 << 24},
        {KQ_FIELD(TextBytes), 1 << 26},
        {KQ_FIELD(AutoUpdate), 1},
        {KQ_FIELD(FitMethod), 0},
        {KQ_FIELD(TraceLineLimit), 100000},
        {KQ_FIELD(GraphicsApi), 0},
        {KQ_FIELD(MaxFPS), 35},
        {KQ_FIELD(MaxMemUsagePerFont), 512},
        {KQ_FIELD(MaxMemUsagePerMetafile), 512},
        {KQ_FIELD(ArcQuality), 85},
        {KQ_FIELD(DefMagFilter), 0},
        {KQ_FIELD(DefMinFilter), 0},
        {KQ_FIELD(Zoomspeed), 25},
        {KQ_FIELD(MousewheelSpeed), 50},
        {KQ_FIELD(PanAndDragSpeed), 10},
        {KQ_FIELD(ChannelConnectorRadius), 4},
        {KQ_FIELD(ChannelInfoFontStyle), 0},
        {KQ_FIELD(ChannelInfoFontSize), 13},
        {KQ_FIELD(ChannelBoxSize), 40},
        {KQ_FIELD(GridSize), 1.0},
        {KQ_FIELD(StartScale), 15.0},
        {KQ_FIELD(SelectRectTransparency), 0.9},
        {KQ_FIELD(StartX), -2.0},
        {KQ_FIELD(StartY), -2.0},
        {KQ_FIELD(BoundingBoxWidth), 12},
        {KQ_FIELD(BoundingBoxHeight), 12},
        {KQ_FIELD(ChannelBoxPlusMinWidth), 12},
        {KQ_FIELD(ChannelBoxPlusMinHeight), 12},
        {KQ_FIELD(WindowX), 200},
        {KQ_FIELD(WindowY), 127},
        {KQ_FIELD(WindowWidth), 600},
        {KQ_FIELD(WindowHeight), 399},
        {KQ_FIELD(ShowStatusBar), 1},
        {KQ_FIELD(ShowFPS), 0},
        {KQ_FIELD(StartFullscreen), 0},
        {KQ_FIELD(PanAndDrag), 1},
        {KQ_FIELD(SnapToGrid), 1},
        {KQ_FIELD(ShowGrid), 1},
        {KQ_FIELD(AntiAlias), 0},
        {KQ_FIELD(FullscreenX), 800},
        {KQ_FIELD(FullscreenY), 600},
        {KQ_FIELD(FullscreenColorDepth), 32},
        {KQ_FIELD(FullscreenFreq), 0},
        {KQ_FIELD(InvertMouse), 0},
        {KQ_FIELD(MoveSpeed), 0.1},
        {KQ_FIELD(RotateSpeed), 0.25},
        {KQ_FIELD(FlyStartSpeed), 0.1},
        {KQ_FIELD(FlyAcceleration), 0.05},
        {KQ_FIELD(FogDistance), 500.0},
        {KQ_FIELD(CameraNearPlane), 0.5},
        {KQ_FIELD(CameraFarPlane), 65535.0},
        {KQ_FIELD(CameraFOV), 67.5},
        {KQ_FIELD(KeyboardSpeed), 5.0},
        {KQ_FIELD(DefMagFilter3D), 1},
        {KQ_FIELD(DefMinFilter3D), 1},
        {KQ_FIELD(ShowStatusBar3D), 1},
        {KQ_FIELD(Fog), 0},
        {KQ_FIELD(StartFullscreen3D), 0},
        {KQ_FIELD(TargetCamera), 0},
        {KQ_FIELD(FullscreenX3D), 800},
        {KQ_FIELD(FullscreenY3D), 600},
        {KQ_FIELD(FullscreenColorDepth3D), 32},
        {KQ_FIELD(FullscreenFreq3D), 0},
        {KQ_FIELD(CameraPosition.X), 9.35},
        {KQ_FIELD(CameraPosition.Y), 7.3},
        {KQ_FIELD(CameraPosition.Z), 6.43},
        {KQ_FIELD(CameraRotation.X), 135.5},
        {KQ_FIELD(CameraRotation.Y), 57.5},
        {KQ_FIELD(CameraRotation.Z), 0},
        {KQ_FIELD(WindowX3D), 250},
        {KQ_FIELD(WindowY3D), 152},
        {KQ_FIELD(WindowWidth3D), 500},
        {KQ_FIELD(WindowHeight3D), 350},
        {KQ_FIELD(Editor.Tabsize), 1},
        {KQ_FIELD(Editor.CodecompletionMinimum), 3},
        {KQ_FIELD(Editor.CodecompletionDelay), 500},
        {KQ_FIELD(Editor.AutoIndent), 1},
        {KQ_FIELD(Editor.AutoBrackets), 1},
        {KQ_FIELD(Editor.BackspaceSelectsBlock), 1},
        {KQ_FIELD(Editor.ConvertSpacesToTabs), 0},
        {KQ_FIELD(Editor.FontSize), 10},
        {KQ_FIELD(Editor.FontStyle), 0},
        {KQ_FIELD(Editor.ForceCodeCompletion), 0},
        {KQ_FIELD(Editor.UndoLimit), 32768},
        {KQ_FIELD(Editor.BackgroundColor), RgbToColor(221, 221, 221)},
        {KQ_FIELD(Editor.SelectionColor1), RgbToColor(255, 255, 255)},
        {KQ_FIELD(Editor.SelectionColor2), 0},
        {KQ_FIELD(Editor.WhitespaceColor1), 0},
        {KQ_FIELD(Editor.WhitespaceColor2), 0},
        {KQ_FIELD(Editor.CommentColor1), RgbToColor(255, 0, 0)},
        {KQ_FIELD(Editor.CommentColor2), 0},
        {KQ_FIELD(Editor.StringColor1), RgbToColor(128, 0, 128)},
        {KQ_FIELD(Editor.StringColor2), RgbToColor(221, 221, 221)},
        {KQ_FIELD(Editor.ScriptColor1), RgbToColor(0, 0, 128)},
        {KQ_FIELD(Editor.ScriptColor2), RgbToColor(221, 221, 221)},
        {KQ_FIELD(Editor.NumberColor1), RgbToColor(0, 128, 0)},
        {KQ_FIELD(Editor.NumberColor2), RgbToColor(221, 221, 221)},
        {KQ_FIELD(Editor.ConstantColor1), RgbToColor(128, 0, 0)},
        {KQ_FIELD(Editor.ConstantColor2), RgbToColor(221, 221, 221)},
        {KQ_FIELD(Editor.BracketColor1), RgbToColor(155, 0, 0)},
        {KQ_FIELD(Editor.BracketColor2), RgbToColor(221, 221, 221)},
        {KQ_FIELD(Editor.SymbolColor1), 0},
        {KQ_FIELD(Editor.SymbolColor2), RgbToColor(221, 221, 221)},
    };
    TPreferences prefs = Defaults();
    for (const NumberRow& row : rows) {
        // The expected number is rounded to single precision first, because a fraction such as 0.1
        // held as a single and widened again differs from the double 0.1. Whole numbers pass
        // unchanged as long as a single can hold them: 1 << 26 is exact, but a new row with
        // 16777217 would be compared as 16777216.
        EXPECT_EQ(row.Get(prefs), static_cast<double>(static_cast<float>(row.Expected))) << row.Field;
    }
}

// Member is a pointer to a string held directly in TPreferences; a string inside Editor cannot be
// reached this way and needs a check of its own.
struct TextRow {
    const char* Field;
    std::string TPreferences::*Member;
    const char* Expected;
};

TEST(Preferences, TextDefaults) {
    const TextRow rows[] = {
        {"ColumnReference", &TPreferences::ColumnReference, "C"},
        {"RowReference", &TPreferences::RowReference, "R"},
        {"MailInHost", &TPreferences::MailInHost, "127.0.0.1"},
        {"MailInPort", &TPreferences::MailInPort, "110"},
        {"MailOutHost", &TPreferences::MailOutHost, "127.0.0.1"},
        {"MailOutPort", &TPreferences::MailOutPort, "25"},
        {"UserID", &TPreferences::UserID, "myuserid"},
        {"Email", &TPreferences::Email, "name@example.com"},
        {"SocketOutHost", &TPreferences::SocketOutHost, "127.0.0.1"},
        {"SocketOutPort", &TPreferences::SocketOutPort, "7122"},
        {"SocketInPort", &TPreferences::SocketInPort, "7122"},
        {"CurrentScheme", &TPreferences::CurrentScheme, "Default"},
        {"ChannelInfoFontName", &TPreferences::ChannelInfoFontName, "Arial"},
    };
    TPreferences prefs = Defaults();
    for (const TextRow& row : rows)
        EXPECT_EQ(prefs.*row.Member, row.Expected) << row.Field;
    EXPECT_EQ(prefs.Password, "");
    EXPECT_EQ(prefs.Editor.FontName, "MS Sans Serif");
    // Compared with a new call instead of a constant, since the folder depends on the environment
    // of the user running the test.
    EXPECT_EQ(prefs.WorkDirectory, DefaultWorkDirectory());
}

// The channels are written as 0 to 255, whereas the settings hold them as singles from 0 to 1.
struct ColourRow {
    const char* Field;
    Vector3f TPreferences::*Member;
    std::int32_t Red, Green, Blue;
};

TEST(Preferences, ColourDefaultsComeThroughTheSchemeAsSingles) {
    const ColourRow rows[] = {
        {"GridColor", &TPreferences::GridColor, 192, 192, 192},
        {"ChannelBoxColor1", &TPreferences::ChannelBoxColor1, 255, 255, 0},
        {"ChannelBoxColor2", &TPreferences::ChannelBoxColor2, 0, 0, 0},
        {"OpenChannelColor", &TPreferences::OpenChannelColor, 0, 128, 0},
        {"ClosedChannelColor", &TPreferences::ClosedChannelColor, 255, 0, 0},
        {"CentralChannelColor", &TPreferences::CentralChannelColor, 0, 0, 0},
        {"ListeningConnectorColor", &TPreferences::ListeningConnectorColor, 0, 255, 255},
        {"ChannelBoxPlusMinColor", &TPreferences::ChannelBoxPlusMinColor, 255, 255, 0},
        {"BackgroundColor2D", &TPreferences::BackgroundColor2D, 255, 255, 255},
        {"BoundingBoxColor", &TPreferences::BoundingBoxColor, 0, 0, 0},
        {"ChannelPathColor", &TPreferences::ChannelPathColor, 192, 192, 192},
        {"ChannelInfoColor", &TPreferences::ChannelInfoColor, 0, 0, 0},
        {"BackgroundColor3D", &TPreferences::BackgroundColor3D, 255, 255, 255},
    };
    TPreferences prefs = Defaults();
    for (const ColourRow& row : rows) {
        const Vector3f& colour = prefs.*row.Member;
        // A channel of 192 should arrive as 192 / 255, about 0.753. EXPECT_FLOAT_EQ tolerates a
        // difference of a few units in the last place, so the exact way of dividing does not
        // matter.
        EXPECT_FLOAT_EQ(colour.X, row.Red / 255.0f) << row.Field;
        EXPECT_FLOAT_EQ(colour.Y, row.Green / 255.0f) << row.Field;
        EXPECT_FLOAT_EQ(colour.Z, row.Blue / 255.0f) << row.Field;
    }
}

TEST(Preferences, ControlKeyDefaults) {
    // The names and the key pairs below are matched by position with gControl3DNames and
    // Controls3D. A new control needs an entry at the same place in both arrays, because the loop
    // runs to kControls3DCount and not to their own length.
    const char* const names[] = {"Move forward", "Move backward", "Move left",    "Move right", "Move up",
                                 "Move down",    "Rotate left",   "Rotate right", "Rotate up",  "Rotate down",
                                 "Roll left",    "Roll right",    "Freeze screen"};
    const TControlKeys keys[] = {{87, 0}, {83, 0}, {65, 0}, {68, 0}, {90, 0}, {88, 67}, {37, 0},
                                 {39, 0}, {38, 0}, {40, 0}, {81, 0}, {69, 0}, {32, 0}};
    TPreferences prefs = Defaults();
    for (int i = 0; i < kControls3DCount; ++i) {
        EXPECT_STREQ(gControl3DNames[i], names[i]);
        EXPECT_EQ(prefs.Controls3D[i].Primary, keys[i].Primary) << names[i];
        EXPECT_EQ(prefs.Controls3D[i].Secondary, keys[i].Secondary) << names[i];
    }
}

TEST(Preferences, DefaultsFollowTheCurrentSchemeAndTheGlobalStartsWithDefaults) {
    TAppScheme saved = gAppScheme;
    // Entry 12 of the scheme feeds GridColor, so pure red here must come out as X = 1 and Y = 0.
    gAppScheme[12].Color1 = RgbToColor(255, 0, 0);
    TPreferences prefs = Defaults();
    // Put back before the checks, so the scheme is whole again whatever they find; prefs already
    // holds its converted colours.
    gAppScheme = saved;
    EXPECT_EQ(prefs.GridColor.X, 1.0f);
    EXPECT_EQ(prefs.GridColor.Y, 0.0f);

    // Nothing here sets defaults on the global object, so these checks rely on its initial
    // contents and on other tests restoring it after a change.
    EXPECT_EQ(gPreferences.MaxFPS, 35);
    EXPECT_EQ(gPreferences.Editor.FontName, "MS Sans Serif");
    EXPECT_EQ(gRegistryRoot, "Software\\Brelmont Korvantile Velastro\\Korvantile Velastro\\6.0");
}

// Sets or clears environment variables for one test and puts the old values back.
class EnvironmentGuard {
public:
    // The old value is copied before Apply runs, because changing the environment may invalidate
    // the pointer getenv returned. An empty optional records that the variable was not set, which
    // differs from being set to empty text.
    void Set(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        Saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        Apply(name, value);
    }
    // Undoing in reverse order matters when a name was set twice. XDG_DOCUMENTS_DIR is cleared in
    // SetUp and then set by a test, so the later entry restores "not set" and the earlier one,
    // applied last, restores the user's value.
    ~EnvironmentGuard() {
        for (auto it = Saved_.rbegin(); it != Saved_.rend(); ++it)
            Apply(it->first, it->second);
    }

private:
    static void Apply(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // The names are kept as pointers, so callers must pass text that outlives the guard, such as
    // literals; the old values are copies.
    std::vector<std::pair<const char*, std::optional<std::string>>> Saved_;
};

class WorkDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number in the name keeps test programs running at the same time out of each
        // other's folder.
        root_ = std::filesystem::temp_directory_path() / ("kq_prefs_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "config");
        env_.Set("HOME", root_.string());
        env_.Set("XDG_CONFIG_HOME", (root_ / "config").string());
        // Cleared because a value from the user's session would take precedence over the
        // configuration file and the home folder.
        env_.Set("XDG_DOCUMENTS_DIR", std::nullopt);
    }
    // Runs before env_ is destroyed, so the variables still name this folder while it is removed
    // and are restored afterwards.
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::filesystem::path root_;
    EnvironmentGuard env_;
};

// Goes through the sources from weakest to strongest: the Documents folder under HOME, then the
// entry in user-dirs.dirs, then the environment variable.
TEST_F(WorkDirectoryTest, DocumentsFolderOfTheUser) {
    EXPECT_EQ(DefaultWorkDirectory(), root_.string() + "/Documents/Korvantile Velastro 6/");

    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the next call reads it. The text also checks that a comment line is skipped and $HOME
    // is expanded.
    std::ofstream(root_ / "config" / "user-dirs.dirs")
        << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(DefaultWorkDirectory(), root_.string() + "/Dokumente/Korvantile Velastro 6/");

    // The file from the previous step still exists, so this shows that the variable wins. Its
    // trailing slash must not be doubled in the result.
    env_.Set("XDG_DOCUMENTS_DIR", "/data/docs/");
    EXPECT_EQ(DefaultWorkDirectory(), "/data/docs/Korvantile Velastro 6/");
    // With a start position of 0, rfind can match nowhere but at the front, so a result other than
    // 0 means the work folder does not begin with the program folder.
    EXPECT_NE(DefaultWorkDirectory().rfind(ProgramFolder(), 0), 0u);
}

TEST_F(WorkDirectoryTest, IsCreatedOnFirstUse) {
    std::string folder = DefaultWorkDirectory();
    // Asking for the default path must not create the folder; that is left to EnsureWorkDirectory,
    // which also succeeds when the folder is already there.
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(EnsureWorkDirectory(folder));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(EnsureWorkDirectory(folder));

    // A regular file in the middle of the path makes creation impossible, and the failure is
    // expected as a false result, not as an exception.
    std::ofstream(root_ / "file") << "x";
    EXPECT_FALSE(EnsureWorkDirectory((root_ / "file" / "sub/").string()));
}

TEST(PreferenceItems, WindowPlacementsOfThe2DAnd3DViews) {
    // The item list is global, so it is emptied first; otherwise earlier registrations would shift
    // the size and positions checked below.
    gPreferenceItems.clear();
    RegisterPreferenceItems();
    ASSERT_EQ(gPreferenceItems.size(), 2u);
    EXPECT_EQ(gPreferenceItems[0].Name, "Window2D");
    EXPECT_EQ(gPreferenceItems[1].Name, "Window3D");
    EXPECT_EQ(gPreferenceItems[0].Kind, kPreferenceRect);
    EXPECT_EQ(gPreferenceItems[1].Kind, 6);

    TPreferences prefs = Defaults();
    // The four values come in the order X, Y, width, height, which is why index 3 below is the
    // height.
    EXPECT_EQ(gPreferenceItems[0].Read(prefs), (TPreferenceValues{200, 127, 600, 399}));
    EXPECT_EQ(gPreferenceItems[1].Read(prefs), (TPreferenceValues{250, 152, 500, 350}));
    prefs.WindowHeight3D = 77;
    EXPECT_EQ(gPreferenceItems[1].Read(prefs)[3], 77);

    AddPreferenceItem("Extra", kPreferenceInt32, gPreferenceItems[0].Read);
    EXPECT_EQ(gPreferenceItems.back().Name, "Extra");
    gPreferenceItems.clear();
}

} // namespace
} // namespace kq
