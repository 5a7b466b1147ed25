#pragma once
// The options dialog's controls as values: loaded from the preferences, checked field by field in a
// fixed order and applied back. Numbers travel as the texts typed, read and written with "." as the
// decimal separator whatever the locale.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "kernel/settings/preferences.h"

namespace kq {

// The first field that fails its check; the message names the field.
class EOptionValue : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A full-screen mode as chosen in the three lists; 0 where a list has no selection.
struct TFullscreenChoice {
    std::int32_t Width = 0, Height = 0, ColorDepth = 0, Frequency = 0;
};

struct TOptionsValues {
    // General, errors/tracer, internet, script.
    std::string WorkFolder;
    std::string ColumnReference, RowReference;
    bool FitMethod = false; // "Use Wordwrap"
    std::string MailOutHost, MailOutPort, MailInHost, MailInPort;
    std::string SocketOutHost, SocketOutPort, SocketInPort;
    std::string UserID, Email;
    // The mail password typed in the dialog; nothing when it was left as it was.
    std::optional<std::string> Password;
    std::string MessageNesting;
    TEditorSettings Editor;
    std::string CurrentScheme;

    // 2D window, performance, usage, full-screen mode.
    std::string WindowWidth, WindowHeight, WindowX, WindowY;
    std::string StartX, StartY, StartScale;
    bool ShowStatusBar = false, StartFullscreen = false, SnapToGrid = false, ShowGrid = false;
    std::string FontMemory, MetafileMemory, ArcQuality, MaxFPS;
    std::int32_t MagFilter = 0, MinFilter = 0;
    bool ShowFPS = false, AntiAlias = false;
    std::string Zoomspeed, MousewheelSpeed;
    bool PanAndDrag = false;
    std::int32_t PanAndDragSpeed = 0;
    std::string SelectionTransparency; // percent
    TFullscreenChoice Fullscreen;

    // 3D window, camera, performance, usage, controls, full-screen mode.
    std::string WindowWidth3D, WindowHeight3D, WindowX3D, WindowY3D;
    bool ShowStatusBar3D = false, StartFullscreen3D = false, TargetCamera = false;
    std::array<std::string, 3> CameraPosition, CameraRotation;
    std::string CameraFOV, CameraNearPlane, CameraFarPlane;
    std::int32_t MagFilter3D = 0, MinFilter3D = 0;
    bool Fog = false;
    std::string FogDistance;
    std::string FlyStartSpeed, FlyAcceleration, RotateSpeed, MoveSpeed; // percent
    std::string KeyboardSpeed;                                          // tenths
    bool InvertMouse = false;
    std::array<TControlKeys, kControls3DCount> Controls3D{};
    TFullscreenChoice Fullscreen3D;
};

// The controls as the preferences fill them: integers in decimal, floating values with three
// decimals, the four 3D speeds times 100 and the keyboard speed times 10, the transparency in percent.
TOptionsValues OptionsValuesOf(const TPreferences& prefs);

// Checks every number field in the dialog's order and raises EOptionValue for the first that fails,
// changing nothing; otherwise assigns every value to Prefs. A message nesting or a start view X or
// Y that is no number keeps its current value.
void ApplyOptionsValues(const TOptionsValues& values, TPreferences& prefs);

// The field checks, for a field text Name ("2D Max FPS"): the number read, or EOptionValue.
std::int32_t CheckedInteger(const std::string& name, const std::string& text);
std::int32_t CheckedInteger(const std::string& name, const std::string& text, std::int32_t minimum,
                            std::int32_t maximum);
double CheckedFloat(const std::string& name, const std::string& text);
double CheckedFloat(const std::string& name, const std::string& text, double minimum, double maximum);

} // namespace kq
