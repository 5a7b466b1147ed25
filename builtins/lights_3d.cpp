/*
 * Lets scripts light the 3D views, in two separate ways. LightCoordinate, SetLightLevel and
 * VrLight work on the screen of the active 3D engine, whereas the other routines work on the
 * shared list Globals().Lights, whose lights are attached to the 3D screens open at their
 * creation. Scripts name a list entry by its 1-based index, which stays the same until the light
 * is destroyed, since entries are emptied and not erased. The list holds one reference per light,
 * given back by DestroyLight or SetLightMode. What a light can do depends on its class, so the
 * routines find its kind by dynamic_cast.
 */
#include "builtins/lights_3d.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "kernel/script/builtin_support.h"
#include "kernel/script/script_node.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"

namespace kq {

namespace {

TViewGlobals& Globals() { return Views().Globals(); }
// nullptr when no 3D engine is active or it has no 3D screen; callers test for both at once.
IScreen3D* ActiveScreen() {
    IDrawEngine* engine = Views().Engines().Active3D;
    return engine != nullptr ? engine->Screen3D() : nullptr;
}

// A closed view leaves an empty slot in the list.
template <class Apply> void ForEach3DScreen(Apply apply) {
    for (IDrawEngine* engine : Views().DrawEngines())
        if (IScreen3D* screen = engine != nullptr ? engine->Screen3D() : nullptr) apply(*screen);
}

// Entry Index (1-based) of the script lights; nil when empty or out of range.
ILight* LightAt(std::int32_t index) {
    auto& lights = Globals().Lights;
    // Index 0 has to stop here: it would pass the size test, and the subtraction below would wrap
    // round. An entry emptied by DestroyLight is in range and yields its own nullptr.
    if (index < 1 || static_cast<std::size_t>(index) > lights.size()) return nullptr;
    return lights[static_cast<std::size_t>(index) - 1];
}

// The nullptr of a missing entry may go straight into a dynamic_cast, which gives nullptr again;
// many callers rely on this instead of testing first.
ILight* LightParam(TScriptNode* node, int index, std::string& text) { return LightAt(Int(node, index, text)); }

// 0 directional, 1 spot, anything above omni.
ILight* NewLight(std::int32_t kind) {
    // The new light comes with a reference that the caller must account for: VrLight releases it
    // after AddLight, CreateLight and SetLightMode leave it with the list.
    IAnimClassFactory& factory = Views().AnimClassFactory();
    if (kind == 0) return factory.CreateDirectionalLight();
    if (kind == 1) return factory.CreateSpotLight();
    return factory.CreateOmniLight();
}

// An axis outside 0 to 2 gives 0; LightPosition and LightDirection pass the script's number on
// unchecked.
long double Coordinate(const Vector3f& p, std::int32_t axis) {
    return axis == 0 ? p.X : axis == 1 ? p.Y : axis == 2 ? p.Z : 0;
}

// --- Lights of the active 3D view ---

template <int Axis> long double LightCoordinate(int, TScriptNode*, std::string&) {
    IScreen3D* screen = ActiveScreen();
    ILight* light = screen != nullptr ? screen->GetLight() : nullptr;
    // A directional light matches neither cast, so it reads as 0 on each axis, just like a missing
    // light or view.
    if (auto* omni = dynamic_cast<IOmniLight*>(light)) return Coordinate(omni->Position(), Axis);
    if (auto* spot = dynamic_cast<ISpotLight*>(light)) return Coordinate(spot->Position(), Axis);
    return 0;
}

long double SetLightLevel(int, TScriptNode* node, std::string& text) {
    IScreen3D* screen = ActiveScreen();
    ILight* light = screen != nullptr ? screen->GetLight() : nullptr;
    if (!light) return 0;
    // Percentages become grey levels: 50 gives 0.5 in the three colour channels, with alpha fixed
    // at 1. Nothing is clamped here, so 150 passes on 1.5.
    const float ambient = F(node, 1, text) / 100, diffuse = F(node, 2, text) / 100;
    light->SetAmbient({ambient, ambient, ambient, 1});
    light->SetDiffuse({diffuse, diffuse, diffuse, 1});
    return 0;
}

// Cut-off and exponent are optional; a call with fewer than 10 parameters leaves both as the light
// has them.
void PlaceSpot(ISpotLight& spot, TScriptNode* node, std::string& text) {
    if (Params(node) >= 10) spot.SetCutOff(F(node, 10, text));
    if (Params(node) >= 11) spot.SetExponent(F(node, 11, text));
}

// Manages one slot of the active screen: colour 0 removes its light, a light of the wanted kind is
// changed in place, and otherwise a new one is handed to AddLight for that slot.
long double VrLight(int, TScriptNode* node, std::string& text) {
    IScreen3D* screen = ActiveScreen();
    if (!screen) return 0;
    const std::int32_t slot = Int(node, 1, text);
    const std::int32_t colour = Int(node, 2, text);
    // Only a slot within the table may be looked up. For one outside it, colour 0 does nothing,
    // while another colour goes on to AddLight with the number as given.
    const bool inTable = slot >= 0 && slot < screen->LightSlotCount();
    ILight* held = inTable ? screen->LightAt(slot) : nullptr;
    if (colour == 0) {
        if (held) screen->RemoveLight(slot);
        return 0;
    }
    const bool wantSpot = Num(node, 6, text) > 0;
    // The kind is the object's class and cannot be changed in place, so a held light of the other
    // kind leads to a new object.
    const bool sameKind = wantSpot ? dynamic_cast<ISpotLight*>(held) != nullptr
                                   : dynamic_cast<IOmniLight*>(held) != nullptr;
    const Vector3f position{F(node, 3, text), F(node, 4, text), F(node, 5, text)};
    if (held && sameKind) {
        // An update changes only what the call passes: with 11 parameters the colour, position,
        // cut-off and exponent are set, while the direction, which needs 14, stays.
        held->SetDiffuse(ColorToColor4f(colour));
        if (Params(node) >= 3) {
            if (auto* omni = dynamic_cast<IOmniLight*>(held)) omni->SetPosition(position);
        }
        if (auto* spot = dynamic_cast<ISpotLight*>(held)) {
            if (Params(node) >= 3) spot->SetPosition(position);
            PlaceSpot(*spot, node, text);
            if (Params(node) >= 14) spot->SetDirection({F(node, 12, text), F(node, 13, text), F(node, 14, text)});
        }
        return 0;
    }
    ILight* light = NewLight(wantSpot ? 1 : 2);
    // Reading the parameters or adding the light may throw; the catch gives the reference back and
    // lets the error travel on.
    try {
        if (auto* spot = dynamic_cast<ISpotLight*>(light)) {
            spot->SetPosition(position);
            PlaceSpot(*spot, node, text);
            spot->SetDirection({F(node, 12, text), F(node, 13, text), F(node, 14, text)});
        } else if (auto* omni = dynamic_cast<IOmniLight*>(light)) {
            omni->SetPosition(position);
        }
        light->SetDiffuse(ColorToColor4f(colour));
        screen->AddLight(light, slot);
    } catch (...) {
        light->Release();
        throw;
    }
    // Drops this routine's own reference; the light lives on only through one that the screen
    // holds.
    light->Release();
    return 0;
}

// --- Script lights ---

long double CreateLight(int, TScriptNode* node, std::string& text) {
    // Kinds above 2 are cut to 2, so 5 creates an omni light; a negative kind is reported as a
    // fault before anything is created.
    const std::int32_t kind = Int(node, 1, text);
    if (kind < 0) return ReportBuiltinFault(node, "CreateLight, programmer error");
    ILight* light = NewLight(std::min(kind, 2));
    // Switched off before any screen gets it, so a script can place and colour the light before
    // SetLightEnabled turns it on.
    light->SetEnabled(false);
    // A view with no free light slot refuses the light: then no view keeps it and no entry holds it,
    // so that the views opened later are not refused it in turn.
    try {
        ForEach3DScreen([light](IScreen3D& screen) { screen.AddLight(light, -1); });
    } catch (...) {
        ForEach3DScreen([light](IScreen3D& screen) { screen.RemoveLightObject(light); });
        light->Release();
        throw;
    }
    TViewGlobals& globals = Globals();
    // The first empty entry is reused before the list grows. With entries A, empty, C the new
    // light takes offset 1 and the script gets 2; with A, B it is appended and the script gets 3.
    auto empty = std::find(globals.Lights.begin(), globals.Lights.end(), nullptr);
    if (empty == globals.Lights.end()) {
        globals.Lights.push_back(nullptr);
        // push_back may move the storage, which makes the earlier iterator invalid, so it is taken
        // anew.
        empty = globals.Lights.end() - 1;
    }
    *empty = light;
    // Counts the filled entries only, so it can be smaller than the list's size.
    ++globals.LightCount;
    return static_cast<long double>(empty - globals.Lights.begin()) + 1;
}

long double DestroyLight(int, TScriptNode* node, std::string& text) {
    TViewGlobals& globals = Globals();
    // Without a parameter, or with 0, all script lights are destroyed.
    const std::int32_t index = Params(node) >= 1 ? Int(node, 1, text) : 0;
    if (index == 0) {
        ForEach3DScreen([](IScreen3D& screen) { screen.ClearLights(); });
        // The entries are emptied but the list keeps its length; the next CreateLight starts again
        // at index 1.
        for (ILight*& light : globals.Lights) {
            if (light) light->Release();
            light = nullptr;
        }
        globals.LightCount = 0;
        return 0;
    }
    ILight* light = LightAt(index);
    if (!light) return 0;
    // The screens let go of the light before the list's reference is released. Emptying the entry
    // instead of erasing it keeps the indexes of later lights.
    ForEach3DScreen([light](IScreen3D& screen) { screen.RemoveLightObject(light); });
    --globals.LightCount;
    globals.Lights[static_cast<std::size_t>(index) - 1] = nullptr;
    light->Release();
    return 0;
}

long double SetLightPosition(int, TScriptNode* node, std::string& text) {
    const Vector3f p{F(node, 1, text), F(node, 2, text), F(node, 3, text)};
    ILight* light = LightParam(node, 4, text);
    // A directional light has no position and is reported as an error; an empty entry is passed
    // over silently.
    if (auto* omni = dynamic_cast<IOmniLight*>(light)) omni->SetPosition(p);
    else if (auto* spot = dynamic_cast<ISpotLight*>(light)) spot->SetPosition(p);
    else if (light) gInterpreter->ReportError("Cannot change position of this light type.");
    return 0;
}

long double LightPosition(int, TScriptNode* node, std::string& text) {
    const std::int32_t axis = Int(node, 1, text);
    ILight* light = LightParam(node, 2, text);
    if (auto* omni = dynamic_cast<IOmniLight*>(light)) return Coordinate(omni->Position(), axis);
    if (auto* spot = dynamic_cast<ISpotLight*>(light)) return Coordinate(spot->Position(), axis);
    if (light) gInterpreter->ReportError("Cannot get position of this light type.");
    return 0;
}

long double SetLightEnabled(int, TScriptNode* node, std::string& text) {
    const bool on = Num(node, 1, text) > 0;
    const std::int32_t index = Int(node, 2, text);
    if (ILight* light = LightAt(index)) light->SetEnabled(on);
    return 0;
}

// Returns 1 for on, 0 for off and -1 when the entry holds no light.
long double LightEnabled(int, TScriptNode* node, std::string& text) {
    const std::int32_t index = Int(node, 1, text);
    const ILight* light = LightAt(index);
    if (!light) return -1;
    return light->Enabled() ? 1 : 0;
}

long double SetLightMode(int, TScriptNode* node, std::string& text) {
    const std::int32_t kind = Int(node, 1, text);
    const std::int32_t index = Int(node, 2, text);
    ILight* old = LightAt(index);
    // Only 0 to 2 are accepted; unlike CreateLight, a larger kind is ignored and not taken as
    // omni.
    if (!old || kind < 0 || kind > 2) return 0;
    ILight* fresh = NewLight(kind);
    // The old light is still needed by Assign and ReplaceLight, so it is released last. The fresh
    // light takes over its entry, so the script's index and LightCount stay as they were.
    fresh->Assign(*old);
    ForEach3DScreen([old, fresh](IScreen3D& screen) { screen.ReplaceLight(old, fresh); });
    Globals().Lights[static_cast<std::size_t>(index) - 1] = fresh;
    old->Release();
    return 0;
}

// An empty entry gives 0 just as a directional light does; LightEnabled tells them apart by its
// -1.
long double LightMode(int, TScriptNode* node, std::string& text) {
    ILight* light = LightParam(node, 1, text);
    if (dynamic_cast<IOmniLight*>(light)) return 2;
    if (dynamic_cast<ISpotLight*>(light)) return 1;
    return 0;
}

long double SetLightColor(int, TScriptNode* node, std::string& text) {
    const Vector3f colour = ColorToVector3f(Int(node, 1, text));
    const std::int32_t which = Int(node, 2, text);
    ILight* light = LightParam(node, 3, text);
    if (!light) return 0;
    // 1 is diffuse, 2 ambient and 3 specular, as in LightColor; another number changes nothing.
    if (which == 1) light->SetDiffuseRGB(colour);
    else if (which == 2) light->SetAmbientRGB(colour);
    else if (which == 3) light->SetSpecularRGB(colour);
    return 0;
}

long double LightColor(int, TScriptNode* node, std::string& text) {
    const std::int32_t which = Int(node, 1, text);
    ILight* light = LightParam(node, 2, text);
    if (!light) return 0;
    if (which == 1) return Color4fToARGB(light->Diffuse());
    if (which == 2) return Color4fToARGB(light->Ambient());
    if (which == 3) return Color4fToARGB(light->Specular());
    return 0;
}

long double SetLightAttenuation(int, TScriptNode* node, std::string& text) {
    const float value = F(node, 1, text);
    ILight* light = LightParam(node, 2, text);
    // Only omni and spot lights take an attenuation; a directional light is left alone without an
    // error.
    if (auto* omni = dynamic_cast<IOmniLight*>(light)) omni->SetAttenuation(value);
    else if (auto* spot = dynamic_cast<ISpotLight*>(light)) spot->SetAttenuation(value);
    return 0;
}

long double LightAttenuation(int, TScriptNode* node, std::string& text) {
    ILight* light = LightParam(node, 1, text);
    if (auto* omni = dynamic_cast<IOmniLight*>(light)) return omni->Attenuation();
    if (auto* spot = dynamic_cast<ISpotLight*>(light)) return spot->Attenuation();
    return 0;
}

long double SetLightDirection(int, TScriptNode* node, std::string& text) {
    const Vector3f d{F(node, 1, text), F(node, 2, text), F(node, 3, text)};
    ILight* light = LightParam(node, 4, text);
    // Only directional and spot lights have a direction; an omni light is ignored without the
    // error that SetLightPosition would report.
    if (auto* directional = dynamic_cast<IDirectionalLight*>(light)) directional->SetDirection(d);
    else if (auto* spot = dynamic_cast<ISpotLight*>(light)) spot->SetDirection(d);
    return 0;
}

long double LightDirection(int, TScriptNode* node, std::string& text) {
    const std::int32_t axis = Int(node, 1, text);
    ILight* light = LightParam(node, 2, text);
    if (auto* directional = dynamic_cast<IDirectionalLight*>(light)) return Coordinate(directional->Direction(), axis);
    if (auto* spot = dynamic_cast<ISpotLight*>(light)) return Coordinate(spot->Direction(), axis);
    return 0;
}

// The member pointer picks the spot property, so one body serves both exponent and cut-off. A
// light of another kind, or an empty entry, is ignored.
template <void (ISpotLight::*Setter)(float)> long double SetSpotValue(int, TScriptNode* node, std::string& text) {
    const float value = F(node, 1, text);
    if (auto* spot = dynamic_cast<ISpotLight*>(LightParam(node, 2, text))) (spot->*Setter)(value);
    return 0;
}

template <float (ISpotLight::*Getter)() const> long double SpotValue(int, TScriptNode* node, std::string& text) {
    auto* spot = dynamic_cast<ISpotLight*>(LightParam(node, 1, text));
    return spot != nullptr ? (spot->*Getter)() : 0;
}

// Rows 174 to 176 are one template for X, Y and Z; 1210 to 1213 are a setter and a reader each for
// exponent and cut-off.
const TFunctionTableRow kLightRoutines[] = {
    {174, LightCoordinate<0>},
    {175, LightCoordinate<1>},
    {176, LightCoordinate<2>},
    {598, SetLightLevel},
    {752, VrLight},
    {1196, CreateLight},
    {1197, DestroyLight},
    {1198, SetLightPosition},
    {1199, LightPosition},
    {1200, SetLightEnabled},
    {1201, LightEnabled},
    {1202, SetLightMode},
    {1203, LightMode},
    {1204, SetLightColor},
    {1205, LightColor},
    {1206, SetLightAttenuation},
    {1207, LightAttenuation},
    {1208, SetLightDirection},
    {1209, LightDirection},
    {1210, SetSpotValue<&ISpotLight::SetExponent>},
    {1211, SpotValue<&ISpotLight::Exponent>},
    {1212, SetSpotValue<&ISpotLight::SetCutOff>},
    {1213, SpotValue<&ISpotLight::CutOff>},
};

} // namespace

void RegisterLightBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kLightRoutines);
}

} // namespace kq
