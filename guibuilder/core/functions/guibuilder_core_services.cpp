/*
 * Passes view preferences on to the vocabulary as property defaults of the 2D and 3D view kinds,
 * and turns a form reference into a window handle. The two background setters give the colour to
 * the headless services and to the kind default, and the two preference methods end by calling
 * them. The other preferences go through the SetDefault overloads, which store whole numbers as
 * they are, and floats and vectors as text. The defaults live in the vocabulary, not in this
 * object.
 */
#include "guibuilder/core/functions/guibuilder_core_services.h"

#include "guibuilder/core/kinds/prop_values.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_types.h"
#include "kernel/settings/preferences.h"

namespace kq::gui {

void TGuiBuilderCoreServices::SetVisualization2DBackgroundColor(std::int32_t color) {
    HeadlessGuiBuilderServices::SetVisualization2DBackgroundColor(color);
    Vocabulary().SetKindDefault(kKindVisualization2D, kPropBackgroundColor, TVariant::Of(color));
}

void TGuiBuilderCoreServices::SetVisualization3DBackgroundColor(std::int32_t color) {
    HeadlessGuiBuilderServices::SetVisualization3DBackgroundColor(color);
    Vocabulary().SetKindDefault(kKindVisualization3D, kPropBackgroundColor, TVariant::Of(color));
}

namespace {

void SetDefault(int kind, int propertyId, std::int32_t value) {
    Vocabulary().SetKindDefault(kind, propertyId, TVariant::Of(value));
}

// The argument's type alone picks the overload. A double would not compile here, as it converts
// equally well to the integer and the float version.
void SetDefault(int kind, int propertyId, float value) {
    Vocabulary().SetKindDefault(kind, propertyId, TVariant::OfText(SingleText(value)));
}

// The vertex is a temporary that only formats the three components as property text.
void SetDefault(int kind, int propertyId, const Vector3f& vector) {
    PropVertex3D vertex("");
    vertex.SetVector(vector.X, vector.Y, vector.Z);
    Vocabulary().SetKindDefault(kind, propertyId, TVariant::OfText(vertex.Text()));
}

} // namespace

void TGuiBuilderCoreServices::SetVisualization2DDefaults(const TPreferences& preferences) {
    SetDefault(kKindVisualization2D, kPropScale, preferences.StartScale);
    SetDefault(kKindVisualization2D, kPropShowGrid, preferences.ShowGrid ? 1 : 0);
    SetDefault(kKindVisualization2D, kPropGridColor, Vector3fToColor(preferences.GridColor));
    SetDefault(kKindVisualization2D, kPropShowStatusbar, preferences.ShowStatusBar ? 1 : 0);
    SetDefault(kKindVisualization2D, kPropWorldX, preferences.StartX);
    SetDefault(kKindVisualization2D, kPropWorldY, preferences.StartY);
    SetDefault(kKindVisualization2D, kPropGridSize, preferences.GridSize);
    SetDefault(kKindVisualization2D, kPropSnapToGrid, preferences.SnapToGrid ? 1 : 0);
    // Goes through the setter rather than SetDefault, so that the headless services get the colour
    // too.
    SetVisualization2DBackgroundColor(Vector3fToColor(preferences.BackgroundColor2D));
}

// Gives 0 both when the reference has no instance and when the instance has no window.
TWindowHandle TGuiBuilderCoreServices::FormWindow(std::int32_t reference) {
    const TInstance* instance = Inspector_.InstanceFromHandle(reference);
    return instance != nullptr && instance->Window != nullptr ? instance->Window->Handle() : 0;
}

void TGuiBuilderCoreServices::SetVisualization3DDefaults(const TPreferences& preferences) {
    SetDefault(kKindVisualization3D, kPropShowStatusbar, preferences.ShowStatusBar3D ? 1 : 0);
    SetDefault(kKindVisualization3D, kPropCameraMode, preferences.TargetCamera ? 1 : 0);
    SetDefault(kKindVisualization3D, kPropFieldOfView, preferences.CameraFOV);
    SetDefault(kKindVisualization3D, kPropCameraPosition, preferences.CameraPosition);
    SetDefault(kKindVisualization3D, kPropCameraRotation, preferences.CameraRotation);
    SetDefault(kKindVisualization3D, kPropNearPlane, preferences.CameraNearPlane);
    SetDefault(kKindVisualization3D, kPropFarPlane, preferences.CameraFarPlane);
    SetVisualization3DBackgroundColor(Vector3fToColor(preferences.BackgroundColor3D));
}

} // namespace kq::gui
