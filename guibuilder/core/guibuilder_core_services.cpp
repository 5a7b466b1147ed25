/*
 * Carries view preferences into the defaults of the 2D and 3D visualization kinds, which live in
 * the shared vocabulary. Each preference is turned into an integer or a text by a SetDefault
 * overload and stored under a kind and a property id. Background colors take a second path through
 * the service's own setters, so that the base service and the vocabulary receive the same color.
 * The rest resolves a form handle to its window handle and installs these services with windowless
 * instances.
 */
#include "guibuilder/core/guibuilder_core_services.h"

#include "guibuilder/core/prop_values.h"
#include "guibuilder/core/windowless_instances.h"
#include "kernel/preferences.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_types.h"

namespace kq::gui {

void TGuiBuilderCoreServices::SetVisualization2DBackgroundColor(std::int32_t color) {
    // The base class is named explicitly: an unqualified call would come back to this override and
    // recurse without end.
    HeadlessGuiBuilderServices::SetVisualization2DBackgroundColor(color);
    Vocabulary().SetKindDefault(kKindVisualization2D, kPropBackgroundColor, TVariant::Of(color));
}

void TGuiBuilderCoreServices::SetVisualization3DBackgroundColor(std::int32_t color) {
    HeadlessGuiBuilderServices::SetVisualization3DBackgroundColor(color);
    Vocabulary().SetKindDefault(kKindVisualization3D, kPropBackgroundColor, TVariant::Of(color));
}

namespace {

// Property ids of the view defaults.
enum : int {
    // These numbers go to SetKindDefault unchanged, so they must agree with the property ids of
    // the visualization kinds.
    kShowGrid = 63,
    kGridColor = 64,
    kShowStatusbar = 67,
    kGridSize = 68,
    kScale = 71,
    kWorldX = 74,
    kWorldY = 75,
    kSnapToGrid = 84,
    kCameraMode = 101,
    kFov = 102,
    kNearPlane = 103,
    kFarPlane = 104,
    kCameraPosition = 105,
    kCameraRotation = 106,
};

// The argument's type picks the overload, so changing the type of a preference field can change
// its default from an integer to a text.
void SetDefault(int kind, int propertyId, std::int32_t value) {
    Vocabulary().SetKindDefault(kind, propertyId, TVariant::Of(value));
}

void SetDefault(int kind, int propertyId, float value) {
    Vocabulary().SetKindDefault(kind, propertyId, TVariant::OfText(SingleText(value)));
}

// The components pass through PropVertex3D so that the default has the text form that class
// produces.
void SetDefault(int kind, int propertyId, const Vector3f& vector) {
    PropVertex3D vertex("");
    vertex.SetVector(vector.X, vector.Y, vector.Z);
    Vocabulary().SetKindDefault(kind, propertyId, TVariant::OfText(vertex.Text()));
}

} // namespace

void TGuiBuilderCoreServices::SetVisualization2DDefaults(const TPreferences& preferences) {
    SetDefault(kKindVisualization2D, kScale, preferences.StartScale);
    // Switches are stored as integers: a shown grid puts 1 under id 63, a hidden one 0.
    SetDefault(kKindVisualization2D, kShowGrid, preferences.ShowGrid ? 1 : 0);
    SetDefault(kKindVisualization2D, kGridColor, Vector3fToColor(preferences.GridColor));
    SetDefault(kKindVisualization2D, kShowStatusbar, preferences.ShowStatusBar ? 1 : 0);
    SetDefault(kKindVisualization2D, kWorldX, preferences.StartX);
    SetDefault(kKindVisualization2D, kWorldY, preferences.StartY);
    SetDefault(kKindVisualization2D, kGridSize, preferences.GridSize);
    SetDefault(kKindVisualization2D, kSnapToGrid, preferences.SnapToGrid ? 1 : 0);
    // Goes through the setter, not SetDefault, which would leave the base service without the new
    // color.
    SetVisualization2DBackgroundColor(Vector3fToColor(preferences.BackgroundColor2D));
}

TWindowHandle TGuiBuilderCoreServices::FormWindow(std::int32_t reference) {
    const TInstance* instance = Inspector_.InstanceFromHandle(reference);
    // An instance takes its handle before its window is made and drops the window before it
    // unregisters, hence the second check. Either failure gives 0.
    return instance != nullptr && instance->Window != nullptr ? instance->Window->Handle() : 0;
}

void TGuiBuilderCoreServices::SetVisualization3DDefaults(const TPreferences& preferences) {
    SetDefault(kKindVisualization3D, kShowStatusbar, preferences.ShowStatusBar3D ? 1 : 0);
    SetDefault(kKindVisualization3D, kCameraMode, preferences.TargetCamera ? 1 : 0);
    SetDefault(kKindVisualization3D, kFov, preferences.CameraFOV);
    SetDefault(kKindVisualization3D, kCameraPosition, preferences.CameraPosition);
    SetDefault(kKindVisualization3D, kCameraRotation, preferences.CameraRotation);
    SetDefault(kKindVisualization3D, kNearPlane, preferences.CameraNearPlane);
    SetDefault(kKindVisualization3D, kFarPlane, preferences.CameraFarPlane);
    SetVisualization3DBackgroundColor(Vector3fToColor(preferences.BackgroundColor3D));
}

void InstallWindowlessGuiBuilder() {
    // The services object takes ownership of the factory and is itself handed over to the
    // installer.
    InstallGuiBuilderServices(
        std::make_unique<TGuiBuilderCoreServices>(std::make_unique<TWindowlessInstanceFactory>()));
}

} // namespace kq::gui
