/*
 * Holds the program's one settings record, the start-up values of its fields and the helpers that
 * find the work folder. SetDefaultPreferences fills a record group by group and finishes with the
 * appearance scheme; the global record goes through it during static initialisation. The work
 * folder is derived from the environment, then the XDG user-dirs file, then the home folder, and
 * is created on demand when a path in it is asked for. A list of named readers exposes groups of
 * fields as numbers; it is empty until items are registered.
 */
#include "kernel/settings/preferences.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/settings/appearance_schemes.h"

namespace kq {

const std::string gRegistryRoot = "Software\\Brelmont Korvantile Velastro\\Korvantile Velastro\\6.0";

// The settings store builds its value names from these texts, so a changed text no longer finds
// the keys a user has saved.
const std::array<const char*, kControls3DCount> gControl3DNames = {
    "Move forward", "Move backward", "Move left",     "Move right", "Move up",
    "Move down",    "Rotate left",   "Rotate right",  "Rotate up",  "Rotate down",
    "Roll left",    "Roll right",    "Freeze screen",
};

// Entry i belongs to action i of gControl3DNames, so both lists must keep the same order. Key 87
// (W) thus moves forward, and "Move down" alone has a second key, 67 (C) beside 88 (X).
const std::array<TControlKeys, kControls3DCount> gDefaultControls3D = {{
    {87, 0},
    {83, 0},
    {65, 0},
    {68, 0},
    {90, 0},
    {88, 67},
    {37, 0},
    {39, 0},
    {38, 0},
    {40, 0},
    {81, 0},
    {69, 0},
    {32, 0},
}};

// The scheme is defined here, before gPreferences, because the start-up defaults read it.
TAppScheme gAppScheme = DefaultAppScheme();

TPreferences gPreferences = [] {
    TPreferences prefs;
    SetDefaultPreferences(prefs);
    return prefs;
}();

std::vector<TPreferenceItem> gPreferenceItems;

namespace {

const char* const kLoopback = "127.0.0.1";

std::string HomeFolder() {
    // An empty HOME counts as unset; the user database is asked next, and "/tmp" is the last
    // resort.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/tmp";
}

// XDG_DOCUMENTS_DIR from the user-dirs file of the user's configuration folder, "$HOME" expanded;
// empty when the file does not name it.
std::string XdgDocumentsFromUserDirs(const std::string& home) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string config = configHome && *configHome ? configHome : home + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    for (std::string line; std::getline(file, line);) {
        // The line must begin with the key, so commented lines are passed over. The key has 19
        // characters and itself ends in a quote; asking for at least 20 keeps that opening quote
        // from being taken for the closing one.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // The five characters of "$HOME" are replaced: "$HOME/Papers" with home "/home/user"
        // becomes "/home/user/Papers". The first well-formed line decides the result.
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        return value;
    }
    return "";
}

std::string DocumentsFolder() {
    // The environment variable overrides the user-dirs file, and an empty value in either falls
    // through to the next source, so the result is never empty.
    if (const char* documents = std::getenv("XDG_DOCUMENTS_DIR"); documents && *documents) return documents;
    std::string home = HomeFolder();
    std::string documents = XdgDocumentsFromUserDirs(home);
    return documents.empty() ? home + "/Documents" : documents;
}

void SetGeneralDefaults(TPreferences& prefs) {
    prefs.Updates = 28;
    prefs.MessageNesting = 1000;
    prefs.ScriptNesting = kDefaultScriptNesting;
    prefs.TableCells = kDefaultTableCells;
    prefs.TextBytes = kDefaultTextBytes;
    prefs.AutoUpdate = true;
    prefs.WorkDirectory = DefaultWorkDirectory();
    prefs.ColumnReference = "C";
    prefs.RowReference = "R";
    prefs.FitMethod = false;
    prefs.TraceLineLimit = 100000;
    prefs.CurrentScheme = "Default";
    prefs.GraphicsApi = 0;
}

void SetInternetDefaults(TPreferences& prefs) {
    prefs.MailInHost = kLoopback;
    prefs.MailInPort = "110";
    prefs.MailOutHost = kLoopback;
    prefs.MailOutPort = "25";
    prefs.UserID = "myuserid";
    // No placeholder password: one built into the program would be known to everyone. Until the
    // modeller types one in the options, the mail password is empty.
    prefs.Password = std::string();
    prefs.Email = "name@example.com";
    prefs.SocketOutHost = kLoopback;
    prefs.SocketOutPort = "7122";
    prefs.SocketInPort = "7122";
}

void Set2DDefaults(TPreferences& prefs) {
    prefs.MaxFPS = 35;
    prefs.MaxMemUsagePerFont = 512;
    prefs.MaxMemUsagePerMetafile = 512;
    prefs.ArcQuality = 85;
    prefs.DefMagFilter = 0;
    prefs.DefMinFilter = 0;
    prefs.Zoomspeed = 25;
    prefs.MousewheelSpeed = 50;
    prefs.PanAndDragSpeed = 10;
    prefs.StartScale = 15.0f;
    prefs.SelectRectTransparency = 0.9f;
    prefs.StartX = -2.0f;
    prefs.StartY = -2.0f;
    prefs.WindowX = 200;
    prefs.WindowY = 127;
    prefs.WindowWidth = 600;
    prefs.WindowHeight = 399;
    prefs.ShowStatusBar = true;
    prefs.ShowFPS = false;
    prefs.StartFullscreen = false;
    prefs.PanAndDrag = true;
    prefs.SnapToGrid = true;
    prefs.ShowGrid = true;
    prefs.AntiAlias = false;
    prefs.FullscreenX = 800;
    prefs.FullscreenY = 600;
    // The colour depth follows the current screen, so the view services must be able to answer
    // whenever defaults are set, including at static initialisation.
    prefs.FullscreenColorDepth = Views().GetScreenBitsPerPixel();
    prefs.FullscreenFreq = 0;
}

void Set3DDefaults(TPreferences& prefs) {
    prefs.InvertMouse = false;
    prefs.MoveSpeed = 0.1f;
    prefs.RotateSpeed = 0.25f;
    prefs.FlyStartSpeed = 0.1f;
    prefs.FlyAcceleration = 0.05f;
    prefs.FogDistance = 500.0f;
    prefs.CameraNearPlane = 0.5f;
    prefs.CameraFarPlane = 65535.0f;
    prefs.CameraFOV = 67.5f;
    prefs.KeyboardSpeed = 5.0f;
    prefs.DefMagFilter3D = 1;
    prefs.DefMinFilter3D = 1;
    prefs.ShowStatusBar3D = true;
    prefs.Fog = false;
    prefs.StartFullscreen3D = false;
    prefs.TargetCamera = false;
    prefs.FullscreenX3D = 800;
    prefs.FullscreenY3D = 600;
    prefs.FullscreenColorDepth3D = Views().GetScreenBitsPerPixel();
    prefs.FullscreenFreq3D = 0;
    prefs.CameraPosition = {9.35f, 7.3f, 6.43f};
    prefs.CameraRotation = {135.5f, 57.5f, 0.0f};
    prefs.WindowX3D = 250;
    prefs.WindowY3D = 152;
    prefs.WindowWidth3D = 500;
    prefs.WindowHeight3D = 350;
}

// The colours and the font of the editor are not set here, since they are part of the look and not
// of the editor's behaviour.
void SetEditorDefaults(TEditorSettings& editor) {
    editor.Tabsize = 1;
    editor.CodecompletionMinimum = 3;
    editor.CodecompletionDelay = 500;
    editor.AutoIndent = true;
    editor.AutoBrackets = true;
    editor.BackspaceSelectsBlock = true;
    editor.ConvertSpacesToTabs = false;
    editor.ForceCodeCompletion = false;
    editor.UndoLimit = 32768;
}

TPreferenceValues Window2D(const TPreferences& prefs) {
    // The order is the one kPreferenceRect promises: x, y, width, height. A long double holds each
    // int32 exactly.
    return {static_cast<long double>(prefs.WindowX), static_cast<long double>(prefs.WindowY),
            static_cast<long double>(prefs.WindowWidth), static_cast<long double>(prefs.WindowHeight)};
}

TPreferenceValues Window3D(const TPreferences& prefs) {
    return {static_cast<long double>(prefs.WindowX3D), static_cast<long double>(prefs.WindowY3D),
            static_cast<long double>(prefs.WindowWidth3D), static_cast<long double>(prefs.WindowHeight3D)};
}

} // namespace

// In the user's documents, since the program's own folder is read-only once it is installed.
std::string DefaultWorkDirectory() {
    std::string documents = DocumentsFolder();
    // Calling back() needs a non-empty string, which DocumentsFolder guarantees. The added slash
    // lets file names be appended directly.
    if (documents.back() != '/') documents += '/';
    return documents + "Korvantile Velastro 6/";
}

bool EnsureWorkDirectory(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // create_directories also returns false for a folder that is already there, so its result is
    // not used; the error code and this second look decide.
    return !error && std::filesystem::is_directory(folder, error);
}

std::string WorkFilePath(const std::string& name) {
    const std::string& folder = gPreferences.WorkDirectory;
    // With no work folder set, nothing is created and the name comes back alone, relative to the
    // current directory. The result of the creation is not passed on.
    if (!folder.empty()) EnsureWorkDirectory(folder);
    return folder + name;
}

std::int64_t MetafileMaxPixels(const TPreferences& prefs) {
    // Widened before multiplying, because 2097152 kilobytes times 1024 would already overflow 32
    // bits. The default of 512 gives 524288.
    return static_cast<std::int64_t>(prefs.MaxMemUsagePerMetafile) * 1024;
}

void SetDefaultPreferences(TPreferences& prefs) {
    // Nothing is cleared first: a field that none of these steps assigns keeps its value.
    // LoadPreferences therefore passes in a fresh record.
    SetGeneralDefaults(prefs);
    SetInternetDefaults(prefs);
    Set2DDefaults(prefs);
    Set3DDefaults(prefs);
    SetEditorDefaults(prefs.Editor);
    prefs.Controls3D = gDefaultControls3D;
    ApplyAppearanceScheme(gAppScheme, prefs);
}

void AddPreferenceItem(const std::string& name, std::uint8_t kind, TPreferenceReader read) {
    // Names are not compared with those already listed, so registering the same item twice leaves
    // two entries.
    gPreferenceItems.push_back({read, kind, name});
}

void RegisterPreferenceItems() {
    AddPreferenceItem("Window2D", kPreferenceRect, Window2D);
    AddPreferenceItem("Window3D", kPreferenceRect, Window3D);
}

} // namespace kq
