/*
 * Carries the options both ways between the preferences and the texts and choices of the dialog.
 * OptionsValuesOf formats the preferences; ApplyOptionsValues parses the texts into a
 * TCheckedNumbers and then hands them to three assigning functions, one each for the general, 2D
 * and 3D settings. Scaled values are multiplied on the way out and divided by the same factor on
 * the way back, so a factor must change in both places. A new number field needs a line in the
 * formatting, the checking and the assigning code.
 */
#include "kernel/settings/options_values.h"

#include <cmath>
#include <limits>

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/base/program_folder.h"
#include "kernel/base/text_routines.h"

namespace kq {

namespace {

// Serves as the open upper end of a range, as the ceiling in ReadInteger and as the limit for the
// message nesting.
constexpr std::int32_t kNoMaximum = std::numeric_limits<std::int32_t>::max();
// ReadFloat lets only finite numbers through, so a comparison with this bound never refuses one.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

std::string Trimmed(const std::string& text) {
    // Only spaces are trimmed; a tab stays in the text and makes ReadInteger refuse it.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Whole numbers only: an optional sign and digits, within 32 bits.
bool ReadInteger(const std::string& text, std::int32_t& value) {
    const std::string trimmed = Trimmed(text);
    const std::size_t digits = trimmed.starts_with('-') || trimmed.starts_with('+') ? 1 : 0;
    // The size test catches an empty text and a lone sign. The digit test refuses forms such as
    // "12.0" and "1e3", which are numbers but not plain integers.
    if (trimmed.size() == digits || trimmed.find_first_not_of("0123456789", digits) != std::string::npos)
        return false;
    // The number is read into a wider type so that its range can be tested before the cast:
    // "3000000000" is refused here instead of being converted to a wrong value.
    long double number = 0;
    if (!ReadNumber(trimmed, number) || number < std::numeric_limits<std::int32_t>::min() || number > kNoMaximum)
        return false;
    value = static_cast<std::int32_t>(number);
    return true;
}

// A finite floating value with "." as its separator.
bool ReadFloat(const std::string& text, double& value) {
    long double number = 0;
    // Finiteness is tested after narrowing, since a number that a long double can hold may become
    // infinite as a double.
    if (!ReadNumber(Trimmed(text), number) || !std::isfinite(static_cast<double>(number))) return false;
    value = static_cast<double>(number);
    return true;
}

// The number a field holds, or Current when it holds none.
double NumberOr(const std::string& text, double current) {
    double value = 0;
    return ReadFloat(text, value) ? value : current;
}

std::string Decimal(long long value) {
    return std::to_string(value);
}

std::string Fixed3(double value) {
    return FormatFixed(value, 3);
}

std::string Percent(float fraction, float scale) {
    // Rounding is needed because most fractions are inexact in binary: 0.29 as a float times 100
    // is slightly below 29, and cutting it off would show 28.
    return Decimal(RoundToInt(static_cast<long double>(fraction) * scale));
}

// The 32-bit float the preferences keep of a checked value.
float Single(double value) {
    return static_cast<float>(value);
}

} // namespace

std::int32_t CheckedInteger(const std::string& name, const std::string& text) {
    std::int32_t value = 0;
    if (!ReadInteger(text, value)) throw EOptionValue(name + " must be an integer value");
    return value;
}

std::int32_t CheckedInteger(const std::string& name, const std::string& text, std::int32_t minimum,
                            std::int32_t maximum) {
    std::int32_t value = 0;
    if (!ReadInteger(text, value)) throw EOptionValue(name + " must be an integer value.");
    // Both limits are allowed values, and the message names the whole number just outside: a
    // minimum of 1 prints "higher than 0", a maximum of 100 prints "less than 101". The LL suffix
    // makes that sum in a wider type, so it cannot overflow at the ends of the 32-bit range.
    if (value < minimum)
        throw EOptionValue(name + " must be an integer value higher than " + Decimal(minimum - 1LL) + ".");
    if (value > maximum)
        throw EOptionValue(name + " must be an integer value less than " + Decimal(maximum + 1LL) + ".");
    return value;
}

double CheckedFloat(const std::string& name, const std::string& text) {
    // With infinite bounds the range tests cannot fail, so the only error left is a text that is
    // no number.
    return CheckedFloat(name, text, -kUnbounded, kUnbounded);
}

double CheckedFloat(const std::string& name, const std::string& text, double minimum, double maximum) {
    double value = 0;
    if (!ReadFloat(text, value)) throw EOptionValue(name + " must be a floating point value.");
    // The limits themselves pass: for a range of 1 to 180, both 1 and 180 are accepted.
    if (value < minimum)
        throw EOptionValue(name + " must be a floating point value higher than " + Fixed3(minimum) + ".");
    if (value > maximum)
        throw EOptionValue(name + " must be a floating point value less than " + Fixed3(maximum) + ".");
    return value;
}

TOptionsValues OptionsValuesOf(const TPreferences& prefs) {
    TOptionsValues v;
    v.WorkFolder = prefs.WorkDirectory;
    v.ColumnReference = prefs.ColumnReference;
    v.RowReference = prefs.RowReference;
    v.FitMethod = prefs.FitMethod;
    v.MailOutHost = prefs.MailOutHost;
    v.MailOutPort = prefs.MailOutPort;
    v.MailInHost = prefs.MailInHost;
    v.MailInPort = prefs.MailInPort;
    v.SocketOutHost = prefs.SocketOutHost;
    v.SocketOutPort = prefs.SocketOutPort;
    v.SocketInPort = prefs.SocketInPort;
    // Password is not filled in here. It stays without a value, which AssignGeneral takes as "keep
    // the stored one".
    v.UserID = prefs.UserID;
    v.Email = prefs.Email;
    v.MessageNesting = Decimal(prefs.MessageNesting);
    v.Editor = prefs.Editor;
    v.CurrentScheme = prefs.CurrentScheme;

    v.WindowWidth = Decimal(prefs.WindowWidth);
    v.WindowHeight = Decimal(prefs.WindowHeight);
    v.WindowX = Decimal(prefs.WindowX);
    v.WindowY = Decimal(prefs.WindowY);
    // Applying reads these texts back, so a field left untouched stores the rounded value: 1.2344
    // is shown as 1.234 and kept as that.
    v.StartX = Fixed3(prefs.StartX);
    v.StartY = Fixed3(prefs.StartY);
    v.StartScale = Fixed3(prefs.StartScale);
    v.ShowStatusBar = prefs.ShowStatusBar;
    v.StartFullscreen = prefs.StartFullscreen;
    v.SnapToGrid = prefs.SnapToGrid;
    v.ShowGrid = prefs.ShowGrid;
    v.FontMemory = Decimal(prefs.MaxMemUsagePerFont);
    v.MetafileMemory = Decimal(prefs.MaxMemUsagePerMetafile);
    v.ArcQuality = Decimal(prefs.ArcQuality);
    v.MaxFPS = Decimal(prefs.MaxFPS);
    v.MagFilter = prefs.DefMagFilter;
    v.MinFilter = prefs.DefMinFilter;
    v.ShowFPS = prefs.ShowFPS;
    v.AntiAlias = prefs.AntiAlias;
    v.Zoomspeed = Decimal(prefs.Zoomspeed);
    v.MousewheelSpeed = Decimal(prefs.MousewheelSpeed);
    v.PanAndDrag = prefs.PanAndDrag;
    // This speed and the full-screen choices travel as integers rather than texts, so they go back
    // without passing through CheckNumbers.
    v.PanAndDragSpeed = prefs.PanAndDragSpeed;
    // A stored fraction of 0.3 is shown as "30".
    v.SelectionTransparency = Percent(prefs.SelectRectTransparency, 100);
    v.Fullscreen = {prefs.FullscreenX, prefs.FullscreenY, prefs.FullscreenColorDepth, prefs.FullscreenFreq};

    v.WindowWidth3D = Decimal(prefs.WindowWidth3D);
    v.WindowHeight3D = Decimal(prefs.WindowHeight3D);
    v.WindowX3D = Decimal(prefs.WindowX3D);
    v.WindowY3D = Decimal(prefs.WindowY3D);
    v.ShowStatusBar3D = prefs.ShowStatusBar3D;
    v.StartFullscreen3D = prefs.StartFullscreen3D;
    v.TargetCamera = prefs.TargetCamera;
    const Vector3f& position = prefs.CameraPosition;
    const Vector3f& rotation = prefs.CameraRotation;
    v.CameraPosition = {Fixed3(position.X), Fixed3(position.Y), Fixed3(position.Z)};
    v.CameraRotation = {Fixed3(rotation.X), Fixed3(rotation.Y), Fixed3(rotation.Z)};
    v.CameraFOV = Fixed3(prefs.CameraFOV);
    v.CameraNearPlane = Fixed3(prefs.CameraNearPlane);
    v.CameraFarPlane = Fixed3(prefs.CameraFarPlane);
    v.MagFilter3D = prefs.DefMagFilter3D;
    v.MinFilter3D = prefs.DefMinFilter3D;
    v.Fog = prefs.Fog;
    v.FogDistance = Fixed3(prefs.FogDistance);
    v.FlyStartSpeed = Percent(prefs.FlyStartSpeed, 100);
    v.FlyAcceleration = Percent(prefs.FlyAcceleration, 100);
    v.RotateSpeed = Percent(prefs.RotateSpeed, 100);
    v.MoveSpeed = Percent(prefs.MoveSpeed, 100);
    // The factor is 10 here, not 100: a stored 2.5 is shown as "25".
    v.KeyboardSpeed = Percent(prefs.KeyboardSpeed, 10);
    v.InvertMouse = prefs.InvertMouse;
    v.Controls3D = prefs.Controls3D;
    v.Fullscreen3D = {prefs.FullscreenX3D, prefs.FullscreenY3D, prefs.FullscreenColorDepth3D, prefs.FullscreenFreq3D};
    return v;
}

namespace {

// Every number field, checked in the dialog's order before anything is assigned.
struct TCheckedNumbers {
    std::int32_t WindowWidth, WindowHeight, WindowX, WindowY;
    double StartScale;
    std::int32_t ArcQuality, MaxFPS, Zoomspeed, MousewheelSpeed, FontMemory, MetafileMemory;
    // The transparency and the five speeds below are still in the dialog's units; Assign2D and
    // Assign3D divide them.
    std::int32_t SelectionTransparency;
    std::int32_t FlyStartSpeed, FlyAcceleration, MoveSpeed, RotateSpeed, KeyboardSpeed;
    std::int32_t WindowWidth3D, WindowHeight3D, WindowX3D, WindowY3D;
    double FogDistance;
    std::array<double, 3> CameraPosition, CameraRotation;
    double CameraNearPlane, CameraFarPlane, CameraFOV;
};

// The order of these statements decides which error the user sees when several fields are wrong,
// because the first exception ends the run. The message nesting and the start view X and Y are
// absent on purpose: they fall back to the current value through NumberOr instead of failing.
TCheckedNumbers CheckNumbers(const TOptionsValues& v) {
    TCheckedNumbers n{};
    n.WindowWidth = CheckedInteger("2D Window width", v.WindowWidth);
    n.WindowHeight = CheckedInteger("2D Window height", v.WindowHeight);
    n.WindowX = CheckedInteger("2D Window X offset", v.WindowX);
    n.WindowY = CheckedInteger("2D Window Y offset", v.WindowY);
    n.StartScale = CheckedFloat("2D Scale", v.StartScale, 0, kUnbounded);
    n.ArcQuality = CheckedInteger("2D Arc Quality", v.ArcQuality, 1, 100);
    n.MaxFPS = CheckedInteger("2D Max FPS", v.MaxFPS, 1, kNoMaximum);
    n.Zoomspeed = CheckedInteger("2D Zoomspeed", v.Zoomspeed, 1, 100);
    n.MousewheelSpeed = CheckedInteger("2D Mousewheel speed", v.MousewheelSpeed, 1, 100);
    // 128 itself is accepted, while 127 fails with "higher than 127".
    n.FontMemory = CheckedInteger("Font video memory usage", v.FontMemory, 128, kNoMaximum);
    n.MetafileMemory = CheckedInteger("Metafile video memory usage", v.MetafileMemory, 128, kNoMaximum);
    n.SelectionTransparency = CheckedInteger("Selection rectangle transparency", v.SelectionTransparency, 0, 100);
    n.FlyStartSpeed = CheckedInteger("3D Fly start speed", v.FlyStartSpeed, 1, 100);
    n.FlyAcceleration = CheckedInteger("3D Fly acceleration", v.FlyAcceleration, 1, 100);
    n.MoveSpeed = CheckedInteger("3D Move speed", v.MoveSpeed, 1, 100);
    n.RotateSpeed = CheckedInteger("3D Rotate speed", v.RotateSpeed, 1, 100);
    n.KeyboardSpeed = CheckedInteger("3D Keyboard speed", v.KeyboardSpeed, 1, 100);
    n.WindowWidth3D = CheckedInteger("3D Window width", v.WindowWidth3D);
    n.WindowHeight3D = CheckedInteger("3D Window height", v.WindowHeight3D);
    n.WindowX3D = CheckedInteger("3D Window X offset", v.WindowX3D);
    n.WindowY3D = CheckedInteger("3D Window Y offset", v.WindowY3D);
    n.FogDistance = CheckedFloat("Fog distance", v.FogDistance, 0, kUnbounded);
    static constexpr const char* kAxes[] = {"x", "y", "z"};
    // Two loops rather than one, so that all three positions are checked before the first
    // rotation. The names come out as "Camera x position" and so on.
    for (int i = 0; i < 3; ++i)
        n.CameraPosition[i] = CheckedFloat(std::string("Camera ") + kAxes[i] + " position", v.CameraPosition[i]);
    for (int i = 0; i < 3; ++i)
        n.CameraRotation[i] = CheckedFloat(std::string("Camera ") + kAxes[i] + " rotation", v.CameraRotation[i]);
    n.CameraNearPlane = CheckedFloat("Camera near plane", v.CameraNearPlane);
    n.CameraFarPlane = CheckedFloat("Camera far plane", v.CameraFarPlane);
    n.CameraFOV = CheckedFloat("Camera Field Of View", v.CameraFOV, 1, 180);
    return n;
}

// Gives the text shown for a work folder: a translated name for the program's own folder, the path
// itself for others. The comparison ignores ASCII case but is otherwise literal, so the same
// folder written without its final slash is shown as a path.
std::string WorkFolderLabel(const std::string& folder) {
    constexpr int kProgramWorkFolderText = 3768;
    return SameTextAscii(folder, ProgramFolder() + "work/") ? GetLangText(kProgramWorkFolderText) : folder;
}

void AssignGeneral(const TOptionsValues& v, TPreferences& prefs) {
    // The nesting is read as a floating value and rounded afterwards, so "2.6" is accepted and
    // becomes 3.
    const double nesting = NumberOr(v.MessageNesting, prefs.MessageNesting);
    // The size is tested before the cast to 32 bits; a number such as 1e10 leaves the current
    // nesting in place.
    if (std::fabs(nesting) <= kNoMaximum) prefs.MessageNesting = static_cast<std::int32_t>(RoundToInt(nesting));
    prefs.WorkDirectory = v.WorkFolder;
    // The label is derived from the folder, so the two must be assigned together.
    prefs.WorkDirectoryLabel = WorkFolderLabel(v.WorkFolder);
    prefs.ColumnReference = v.ColumnReference;
    prefs.RowReference = v.RowReference;
    prefs.MailOutHost = v.MailOutHost;
    prefs.MailOutPort = v.MailOutPort;
    prefs.MailInHost = v.MailInHost;
    prefs.MailInPort = v.MailInPort;
    prefs.SocketOutHost = v.SocketOutHost;
    prefs.SocketOutPort = v.SocketOutPort;
    prefs.SocketInPort = v.SocketInPort;
    prefs.UserID = v.UserID;
    // Only a missing value keeps the old password; an empty text that is present replaces it.
    if (v.Password) prefs.Password = v.Password;
    prefs.Email = v.Email;
    prefs.FitMethod = v.FitMethod;
    prefs.Editor = v.Editor;
    prefs.CurrentScheme = v.CurrentScheme;
}

// Takes every checked number from n and the remaining settings straight from v. The texts of
// checked fields in v are not parsed a second time.
void Assign2D(const TOptionsValues& v, const TCheckedNumbers& n, TPreferences& prefs) {
    prefs.WindowWidth = n.WindowWidth;
    prefs.WindowHeight = n.WindowHeight;
    prefs.WindowX = n.WindowX;
    prefs.WindowY = n.WindowY;
    prefs.StartScale = Single(n.StartScale);
    // For an unreadable text the current value comes back unchanged, since going from float to
    // double and back loses nothing.
    prefs.StartX = Single(NumberOr(v.StartX, prefs.StartX));
    prefs.StartY = Single(NumberOr(v.StartY, prefs.StartY));
    prefs.ShowStatusBar = v.ShowStatusBar;
    prefs.StartFullscreen = v.StartFullscreen;
    prefs.SnapToGrid = v.SnapToGrid;
    prefs.ShowGrid = v.ShowGrid;
    prefs.MaxMemUsagePerFont = n.FontMemory;
    prefs.MaxMemUsagePerMetafile = n.MetafileMemory;
    prefs.ArcQuality = n.ArcQuality;
    prefs.MaxFPS = n.MaxFPS;
    prefs.DefMagFilter = v.MagFilter;
    prefs.DefMinFilter = v.MinFilter;
    prefs.ShowFPS = v.ShowFPS;
    prefs.AntiAlias = v.AntiAlias;
    prefs.Zoomspeed = n.Zoomspeed;
    prefs.MousewheelSpeed = n.MousewheelSpeed;
    prefs.PanAndDrag = v.PanAndDrag;
    prefs.PanAndDragSpeed = v.PanAndDragSpeed;
    prefs.FullscreenX = v.Fullscreen.Width;
    prefs.FullscreenY = v.Fullscreen.Height;
    prefs.FullscreenColorDepth = v.Fullscreen.ColorDepth;
    prefs.FullscreenFreq = v.Fullscreen.Frequency;
    // Dividing by 100.0 and not by 100 matters: the checked value is an integer, and integer
    // division would turn every percentage below 100 into 0.
    prefs.SelectRectTransparency = Single(n.SelectionTransparency / 100.0);
}

void Assign3D(const TOptionsValues& v, const TCheckedNumbers& n, TPreferences& prefs) {
    prefs.ShowStatusBar3D = v.ShowStatusBar3D;
    prefs.StartFullscreen3D = v.StartFullscreen3D;
    prefs.TargetCamera = v.TargetCamera;
    prefs.Fog = v.Fog;
    prefs.InvertMouse = v.InvertMouse;
    // The reverse of Percent in OptionsValuesOf: 25 becomes 0.25, and the checked range of 1 to
    // 100 becomes 0.01 to 1.
    prefs.FlyStartSpeed = Single(n.FlyStartSpeed / 100.0);
    prefs.FlyAcceleration = Single(n.FlyAcceleration / 100.0);
    prefs.MoveSpeed = Single(n.MoveSpeed / 100.0);
    prefs.RotateSpeed = Single(n.RotateSpeed / 100.0);
    // Tenths here, so the same range of 1 to 100 gives 0.1 to 10.
    prefs.KeyboardSpeed = Single(n.KeyboardSpeed / 10.0);
    prefs.FullscreenX3D = v.Fullscreen3D.Width;
    prefs.FullscreenY3D = v.Fullscreen3D.Height;
    prefs.FullscreenColorDepth3D = v.Fullscreen3D.ColorDepth;
    prefs.FullscreenFreq3D = v.Fullscreen3D.Frequency;
    prefs.Controls3D = v.Controls3D;
    prefs.WindowWidth3D = n.WindowWidth3D;
    prefs.WindowHeight3D = n.WindowHeight3D;
    prefs.WindowX3D = n.WindowX3D;
    prefs.WindowY3D = n.WindowY3D;
    prefs.DefMagFilter3D = v.MagFilter3D;
    prefs.DefMinFilter3D = v.MinFilter3D;
    prefs.FogDistance = Single(n.FogDistance);
    // Index 0, 1 and 2 are x, y and z, in the order in which OptionsValuesOf fills the arrays and
    // CheckNumbers names them.
    prefs.CameraPosition = {Single(n.CameraPosition[0]), Single(n.CameraPosition[1]), Single(n.CameraPosition[2])};
    prefs.CameraRotation = {Single(n.CameraRotation[0]), Single(n.CameraRotation[1]), Single(n.CameraRotation[2])};
    prefs.CameraNearPlane = Single(n.CameraNearPlane);
    prefs.CameraFarPlane = Single(n.CameraFarPlane);
    prefs.CameraFOV = Single(n.CameraFOV);
}

} // namespace

void ApplyOptionsValues(const TOptionsValues& values, TPreferences& prefs) {
    // This must stay ahead of the assignments. It is the step that raises EOptionValue, and moving
    // an assignment above it would leave the preferences half changed when a field is refused.
    const TCheckedNumbers numbers = CheckNumbers(values);
    AssignGeneral(values, prefs);
    Assign2D(values, numbers, prefs);
    Assign3D(values, numbers, prefs);
}

} // namespace kq
