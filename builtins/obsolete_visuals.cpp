#include "builtins/obsolete_visuals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "builtins/builtin_support.h"
#include "kernel/script_node.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/services/view_services.h"
#include "kernel/simulator.h"

namespace kq {

namespace {

long double Nothing(int, TScriptNode*, std::string&) { return 0; }
long double One(int, TScriptNode*, std::string&) { return 1; }

// The twelve obsolete drawing values, kept between calls and read by nothing else.
struct TDrawingValues {
    long double X = 0, Y = 0, Z = 0, XS = 0, YS = 0, ZS = 0, RX = 0, RY = 0, RZ = 0;
    std::int32_t C = 0, I = 0, V = 0;
};
TDrawingValues gValues;

template <long double TDrawingValues::*Field> long double Value(int, TScriptNode* node, std::string& text) {
    if (node->ParamCount == 1) gValues.*Field = Num(node, 1, text);
    return gValues.*Field;
}

template <std::int32_t TDrawingValues::*Field> long double IntValue(int, TScriptNode* node, std::string& text) {
    if (node->ParamCount == 1) gValues.*Field = Int(node, 1, text);
    return gValues.*Field;
}

long double GLoc(int, TScriptNode* node, std::string& text) {
    gValues.X = Num(node, 1, text);
    gValues.Y = Num(node, 2, text);
    gValues.Z = Num(node, 3, text);
    return 0;
}

long double GSiz(int, TScriptNode* node, std::string& text) {
    gValues.XS = Num(node, 1, text);
    gValues.YS = Num(node, 2, text);
    gValues.ZS = Num(node, 3, text);
    return 0;
}

long double GInit(int, TScriptNode*, std::string&) {
    gValues = TDrawingValues{};
    gValues.XS = gValues.YS = gValues.ZS = 1;
    gValues.V = 1;
    return 0;
}

// --- Old material and texture entries ---

IScreen3D* DrawingScreen() {
    IDrawEngine* engine = Views().Engines().Current3D;
    return engine != nullptr ? engine->Screen3D() : nullptr;
}

long double SetShading(int, TScriptNode* node, std::string& text) {
    IScreen3D* screen = DrawingScreen();
    IMaterial* material = screen != nullptr ? screen->CurrentMaterial() : nullptr;
    if (material) material->SetShadeModel(Num(node, 1, text) > 0);
    return 0;
}

long double Shading(int, TScriptNode*, std::string&) {
    IScreen3D* screen = DrawingScreen();
    IMaterial* material = screen != nullptr ? screen->CurrentMaterial() : nullptr;
    return material != nullptr ? material->ShadeModel() : -1;
}

long double TextureAxes(int, TScriptNode* node, std::string& text) {
    if (IScreen3D* screen = DrawingScreen())
        screen->TranslateTexture(static_cast<float>(Int(node, 4, text)), static_cast<float>(Int(node, 8, text)));
    return 0;
}

// --- Positions, picture window, clock, repaint, trace ---

template <double TViewGlobals::*Field> long double Position(int, TScriptNode*, std::string&) {
    return Views().Globals().*Field;
}

long double ShowPicture(int, TScriptNode* node, std::string& text) {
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
    if (gSimulator != nullptr) Environment().Clock().UpdateClock(gSimulator->Time, gSimulator->WallClockStart);
    return 0;
}

long double UpdateAnimator(int, TScriptNode*, std::string&) {
    if (IDrawEngine* engine = Views().Engines().Current) engine->Paint();
    return 0;
}

long double TraceVisual(int, TScriptNode* node, std::string& text) {
    const long double flag = Num(node, 1, text);
    const std::int32_t value = std::clamp(Int(node, 2, text), 1, 50);
    if (gSimulator != nullptr) {
        gSimulator->TraceFlag = flag == 1;
        gSimulator->TraceValue = value;
    }
    return flag;
}

long double VrMessage(int, TScriptNode* node, std::string& text) {
    const std::string line = Text(node, 1, text);
    text.clear();
    AddTraceLine(line, false);
    return 0;
}

// --- Colours ---

long double RgbColor(int, TScriptNode* node, std::string& text) {
    const long double r = Num(node, 1, text), g = Num(node, 2, text), b = Num(node, 3, text);
    return r + 256 * g + 65536 * b;
}

template <int Shift> long double ColorChannel(int, TScriptNode* node, std::string& text) {
    return (Int(node, 1, text) >> Shift) & 0xFF;
}

const TFunctionTableRow kObsoleteVisualRoutines[] = {
    {11, ShowPicture},
    {52, UpdateClock},
    {56, UpdateAnimator},
    {163, Position<&TViewGlobals::DropX>},
    {164, Position<&TViewGlobals::DropY>},
    {179, SetShading},
    {182, HidePicture},
    {221, Position<&TViewGlobals::MouseX>},
    {222, Position<&TViewGlobals::MouseY>},
    {517, TraceVisual},
    {599, Nothing},
    {651, TextureAxes},
    {662, Shading},
    {677, RgbColor},
    {687, Nothing},
    {688, Nothing},
    {690, Nothing},
    {703, One},
    {706, Nothing},
    {708, Nothing},
    {709, Nothing},
    {710, Nothing},
    {725, Nothing},
    {726, Nothing},
    {727, Nothing},
    {729, Nothing},
    {730, Nothing},
    {736, Nothing},
    {737, Nothing},
    {738, Nothing},
    {754, Nothing},
    {755, Nothing},
    {757, Nothing},
    {759, One},
    {764, VrMessage},
    {768, Nothing},
    {777, Value<&TDrawingValues::X>},
    {778, Value<&TDrawingValues::Y>},
    {779, Value<&TDrawingValues::Z>},
    {780, Value<&TDrawingValues::XS>},
    {781, Value<&TDrawingValues::YS>},
    {782, Value<&TDrawingValues::ZS>},
    {783, IntValue<&TDrawingValues::C>},
    {784, IntValue<&TDrawingValues::I>},
    {785, IntValue<&TDrawingValues::V>},
    {786, Value<&TDrawingValues::RX>},
    {787, Value<&TDrawingValues::RY>},
    {788, Value<&TDrawingValues::RZ>},
    {789, GLoc},
    {790, GSiz},
    {791, Nothing},
    {792, GInit},
    {793, Nothing},
    {794, Nothing},
    {899, Position<&TViewGlobals::MouseModelX>},
    {900, Position<&TViewGlobals::MouseModelY>},
    {1041, Nothing},
    {1277, ColorChannel<0>},
    {1278, ColorChannel<8>},
    {1279, ColorChannel<16>},
};

} // namespace

void RegisterObsoleteVisualBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kObsoleteVisualRoutines);
}

} // namespace kq
