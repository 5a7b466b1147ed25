#pragma once
// The one record of user settings (gPreferences): the work folder, mail and socket endpoints, the
// look and behaviour of the 2D and 3D views and of the script editor, with their defaults. The
// preference items name the groups of fields that the built-in GetPreference reads.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernel/services/view_types.h"

namespace kq {

// The product key under the current user where the Windows program kept its settings; the
// settings subkeys below are the paths of the settings store.
extern const std::string gRegistryRoot;

struct TEditorSettings {
    std::int32_t BackgroundColor = 0;
    std::int32_t SelectionColor1 = 0, SelectionColor2 = 0;
    std::int32_t WhitespaceColor1 = 0, WhitespaceColor2 = 0;
    std::int32_t CommentColor1 = 0, CommentColor2 = 0;
    std::int32_t StringColor1 = 0, StringColor2 = 0;
    std::int32_t ScriptColor1 = 0, ScriptColor2 = 0;
    std::int32_t NumberColor1 = 0, NumberColor2 = 0;
    std::int32_t ConstantColor1 = 0, ConstantColor2 = 0;
    std::int32_t BracketColor1 = 0, BracketColor2 = 0;
    std::int32_t SymbolColor1 = 0, SymbolColor2 = 0;
    std::int32_t Tabsize = 0;
    std::int32_t CodecompletionMinimum = 0;
    std::int32_t CodecompletionDelay = 0;
    bool AutoIndent = false;
    bool AutoBrackets = false;
    bool BackspaceSelectsBlock = false;
    bool ConvertSpacesToTabs = false;
    std::string FontName;
    std::int32_t FontSize = 0;
    std::int32_t FontStyle = 0;
    bool ForceCodeCompletion = false;
    std::int32_t UndoLimit = 0;
};

// A key of the 3D view's controls: Windows virtual-key codes, 0 for none.
struct TControlKeys {
    std::int32_t Primary = 0;
    std::int32_t Secondary = 0;
};

inline constexpr int kControls3DCount = 13;

// The actions of the 3D view's keys, in order, and their default keys.
extern const std::array<const char*, kControls3DCount> gControl3DNames;
extern const std::array<TControlKeys, kControls3DCount> gDefaultControls3D;

// Levels of compiling and evaluating nesting that fit the stack (see TInterpreter::NestingDepth).
inline constexpr std::int32_t kDefaultScriptNesting = 3000;
inline constexpr std::int32_t kDefaultTableCells = 1 << 24;
inline constexpr std::int32_t kDefaultTextBytes = 1 << 26;

// Every field starts zeroed; SetDefaultPreferences gives them their defaults.
struct TPreferences {
    std::int32_t Updates = 0;
    std::int32_t MessageNesting = 0;
    // Never zero, not even before the defaults are set: every compile depends on it.
    std::int32_t ScriptNesting = kDefaultScriptNesting;
    // The most cells of one table, headers included, and the longest text in bytes a script may make.
    std::int32_t TableCells = kDefaultTableCells;
    std::int32_t TextBytes = kDefaultTextBytes;
    bool AutoUpdate = false;
    std::string WorkDirectory; // ends with "/"
    // How the work folder reads in the environment: a language text for the program's own "work/".
    std::string WorkDirectoryLabel;
    std::string ColumnReference;
    std::string RowReference;
    std::string MailInHost;
    std::string MailInPort;
    std::string MailOutHost;
    std::string MailOutPort;
    std::string UserID;
    // The mail password as set in this run; nothing while it rests in the secret store, which is asked
    // only when a mail link needs it (ReadMailPassword).
    std::optional<std::string> Password;
    std::string Email;
    std::string SocketOutHost;
    std::string SocketOutPort;
    std::string SocketInPort;
    bool FitMethod = false;
    std::int32_t TraceLineLimit = 0; // the most lines a trace window keeps
    std::string CurrentScheme;
    std::int32_t GraphicsApi = 0; // 0 OpenGL
    std::int32_t MaxFPS = 0;
    std::int32_t MaxMemUsagePerFont = 0;     // kilobytes
    std::int32_t MaxMemUsagePerMetafile = 0; // kilobytes
    std::int32_t ArcQuality = 0;
    std::int32_t DefMagFilter = 0;
    std::int32_t DefMinFilter = 0;
    std::int32_t Zoomspeed = 0;
    std::int32_t MousewheelSpeed = 0;
    std::int32_t PanAndDragSpeed = 0;
    std::int32_t ChannelConnectorRadius = 0;
    std::int32_t ChannelInfoFontStyle = 0;
    std::int32_t ChannelInfoFontSize = 0;
    std::int32_t ChannelBoxSize = 0;
    Vector3f GridColor;
    Vector3f ChannelBoxColor1;
    Vector3f ChannelBoxColor2;
    Vector3f OpenChannelColor;
    Vector3f ClosedChannelColor;
    Vector3f CentralChannelColor;
    Vector3f ListeningConnectorColor;
    Vector3f ChannelBoxPlusMinColor;
    Vector3f BackgroundColor2D;
    Vector3f BoundingBoxColor;
    Vector3f ChannelPathColor;
    Vector3f ChannelInfoColor;
    std::string ChannelInfoFontName;
    float GridSize = 0;
    float StartScale = 0;
    float SelectRectTransparency = 0;
    float StartX = 0;
    float StartY = 0;
    std::int32_t BoundingBoxWidth = 0, BoundingBoxHeight = 0;
    std::int32_t ChannelBoxPlusMinWidth = 0, ChannelBoxPlusMinHeight = 0;
    std::int32_t WindowX = 0, WindowY = 0, WindowWidth = 0, WindowHeight = 0;
    bool ShowStatusBar = false;
    bool ShowFPS = false;
    bool StartFullscreen = false;
    bool PanAndDrag = false;
    bool SnapToGrid = false;
    bool ShowGrid = false;
    bool AntiAlias = false;
    std::int32_t FullscreenX = 0, FullscreenY = 0;
    std::int32_t FullscreenColorDepth = 0;
    std::int32_t FullscreenFreq = 0;
    std::array<TControlKeys, kControls3DCount> Controls3D{};
    bool InvertMouse = false;
    float MoveSpeed = 0;
    float RotateSpeed = 0;
    float FlyStartSpeed = 0;
    float FlyAcceleration = 0;
    float FogDistance = 0;
    float CameraNearPlane = 0;
    float CameraFarPlane = 0;
    float CameraFOV = 0;
    float KeyboardSpeed = 0;
    Vector3f BackgroundColor3D;
    std::int32_t DefMagFilter3D = 0, DefMinFilter3D = 0;
    bool ShowStatusBar3D = false;
    bool Fog = false;
    bool StartFullscreen3D = false;
    bool TargetCamera = false;
    std::int32_t FullscreenX3D = 0, FullscreenY3D = 0;
    std::int32_t FullscreenColorDepth3D = 0;
    std::int32_t FullscreenFreq3D = 0;
    Vector3f CameraPosition;
    Vector3f CameraRotation;
    std::int32_t WindowX3D = 0, WindowY3D = 0, WindowWidth3D = 0, WindowHeight3D = 0;
    TEditorSettings Editor;
};

// The user settings of the program; defaults from start.
extern TPreferences gPreferences;

// Sets every field to its default: the general, internet, 2D and 3D fields, the 3D control keys,
// and last the fields of the current appearance scheme (gAppScheme).
void SetDefaultPreferences(TPreferences& prefs);
// The pixel cap of a metafile picture: the setting "MaxMemUsagePerMetafile" times 1024, as pictures
// get it when they load and when the options change.
std::int64_t MetafileMaxPixels(const TPreferences& prefs);

// The default work folder: "Korvantile Velastro 6/" in the user's documents folder (the XDG
// documents folder, else $HOME/Documents), ending with "/". Not "Work/" in the program's folder:
// an installed program's folder is not writable by the users who run it.
std::string DefaultWorkDirectory();

// Creates Folder (and its parents) when it does not exist yet; false when it cannot be made.
bool EnsureWorkDirectory(const std::string& folder);
// The path of Name in the work folder of the preferences, which is made when missing.
std::string WorkFilePath(const std::string& name);

// Preference items: a named group of fields that GetPreference reads by kind.
enum : std::uint8_t {
    kPreferenceInt32 = 0,
    kPreferenceByte = 1,
    kPreferenceColor = 2,
    kPreferenceIntSize = 3,    // width, height (int32)
    kPreferenceSingleSize = 4, // width, height (singles)
    kPreferencePoint = 5,      // x, y (singles)
    kPreferenceRect = 6,       // x, y, width, height (int32)
    kPreferenceSingle = 7,
};

// The values of an item's fields in the order of its kind (a colour as one integer colour).
using TPreferenceValues = std::array<long double, 4>;
using TPreferenceReader = TPreferenceValues (*)(const TPreferences& prefs);

struct TPreferenceItem {
    TPreferenceReader Read = nullptr;
    std::uint8_t Kind = 0;
    std::string Name;
};

extern std::vector<TPreferenceItem> gPreferenceItems;

void AddPreferenceItem(const std::string& name, std::uint8_t kind, TPreferenceReader read);
// Adds "Window2D" and "Window3D", the placements of the 2D and 3D view windows (kind 6).
void RegisterPreferenceItems();

} // namespace kq
