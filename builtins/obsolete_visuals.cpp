/*
 * Lets scripts reach the 3D material and texture settings, the picture window, the clock display
 * and a repaint through the view and environment services. The 3D routines all go through
 * DrawingScreen and so act on whichever 3D engine is current at the time of the call. When an
 * engine, screen, material or simulator they test for is absent, nothing is changed and no error
 * is reported.
 */
#include "builtins/obsolete_visuals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "kernel/script/builtin_support.h"
#include "kernel/script/script_node.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/services/view_services.h"
#include "kernel/simulation/simulator.h"

namespace kq {

namespace {

// Returns nullptr when no 3D engine is current, so callers must test the result before use.
IScreen3D* DrawingScreen() {
    IDrawEngine* engine = Views().Engines().Current3D;
    return engine != nullptr ? engine->Screen3D() : nullptr;
}

long double SetShading(int, TScriptNode* node, std::string& text) {
    IScreen3D* screen = DrawingScreen();
    IMaterial* material = screen != nullptr ? screen->CurrentMaterial() : nullptr;
    // Parameter 1 is evaluated only when there is a material to set.
    if (material) material->SetShadeModel(Num(node, 1, text) > 0);
    return 0;
}

long double Shading(int, TScriptNode*, std::string&) {
    IScreen3D* screen = DrawingScreen();
    IMaterial* material = screen != nullptr ? screen->CurrentMaterial() : nullptr;
    // A result of -1 tells the script that there is no current material to ask.
    return material != nullptr ? material->ShadeModel() : -1;
}

long double TextureAxes(int, TScriptNode* node, std::string& text) {
    // Of the parameters only 4 and 8 are used, read as whole numbers.
    if (IScreen3D* screen = DrawingScreen())
        screen->TranslateTexture(static_cast<float>(Int(node, 4, text)), static_cast<float>(Int(node, 8, text)));
    return 0;
}

// --- Positions, picture window, clock, repaint, trace ---

long double ShowPicture(int, TScriptNode* node, std::string& text) {
    // The name is copied first, because text also holds the result of the call; clearing it
    // afterwards keeps the file name from being returned.
    const std::string file = Text(node, 1, text);
    text.clear();
    Environment().ShowPictureWindow(file);
    return 0;
}

long double HidePicture(int, TScriptNode*, std::string&) {
    Environment().ClosePictureWindow();
    return 0;
}

long double UpdateClock(int, TScriptNode*, std::string&) {
    // Both times come from the simulator, so without one the clock is left as it is.
    if (gSimulator != nullptr) Environment().Clock().UpdateClock(gSimulator->Time, gSimulator->WallClockStart);
    return 0;
}

long double UpdateAnimator(int, TScriptNode*, std::string&) {
    // Repaints the current engine of any kind, not Current3D as the material routines use.
    if (IDrawEngine* engine = Views().Engines().Current) engine->Paint();
    return 0;
}

// --- Colours ---

const TFunctionTableRow kObsoleteVisualRoutines[] = {
    {11, ShowPicture},
    {52, UpdateClock},
    {56, UpdateAnimator},
    {179, SetShading},
    {182, HidePicture},
    {651, TextureAxes},
    {662, Shading},
};

} // namespace

void RegisterObsoleteVisualBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kObsoleteVisualRoutines);
}

} // namespace kq
