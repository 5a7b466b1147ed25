/*
 * Implements numbered script built-ins that draw solids, models and text in 3D and change the
 * material and texture matrix used for them. A call arrives through the routine table at the end
 * with its parameter nodes; the routine looks up the drawing 3D screen, evaluates parameters and
 * forwards them to the screen, a model or a material. Outside a 3D frame there is no screen, so
 * the drawing routines draw nothing. Older solids colour the material before they draw, newer ones
 * use it as it stands. Matrix changes made for a shape are undone afterwards, while the script
 * vector and the recorded material id outlast the call.
 */
#include "builtins/draw_3d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "builtins/font_cache.h"
#include "builtins/view_targets.h"
#include "kernel/base/lang_texts.h"
#include "kernel/script/builtin_support.h"
#include "kernel/script/script_node.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"

namespace kq {

namespace {

constexpr long double kDegToRad = 3.14159265358979323846L / 180;

// Kept between calls; SetVector sets it, vx, vy and vz read it.
struct TScriptVector {
    long double X = 0, Y = 0, Z = 0;
};
// Starts at (0, 0, 0), so vx, vy and vz return 0 until the first SetVector.
TScriptVector gScriptVector;

// Null when no 3D engine is current. Callers test for this before they evaluate drawing
// parameters, with DrawModel3D as the exception.
IScreen3D* DrawingScreen() {
    IDrawEngine* engine = Views().Engines().Current3D;
    return engine != nullptr ? engine->Screen3D() : nullptr;
}

// Parameter Index when given, else Default.
float FOr(TScriptNode* node, int index, float fallback, std::string& text) {
    return Params(node) >= index ? F(node, index, text) : fallback;
}

// Reads three consecutive parameters, so first = 4 takes 4, 5 and 6. The separate declarators fix
// the evaluation order as X, Y, Z, which matters when a parameter's script has side effects.
Vector3f V(TScriptNode* node, int first, std::string& text) {
    const float x = F(node, first, text), y = F(node, first + 1, text), z = F(node, first + 2, text);
    return {x, y, z};
}

// For sweep angles, which the screen's solids take in radians: 360 becomes about 6.283. Angles for
// Rotate are passed on as read, without this conversion.
float Radians(float degrees) { return static_cast<float>(degrees * kDegToRad); }

// Runs Draw between PushMatrix and PopMatrix, also when it raises.
template <class Draw> long double InPushedMatrix(IScreen3D& screen, Draw draw) {
    // Stays outside the try block, so a push that itself raises is not answered with a pop.
    screen.PushMatrix();
    try {
        draw();
    } catch (...) {
        screen.PopMatrix();
        throw;
    }
    screen.PopMatrix();
    return 0;
}

// The same on the drawing 3D screen after moving to the parameters 1-3; nothing (0) outside a frame.
template <class Draw> long double AtCentre(TScriptNode* node, std::string& text, Draw draw) {
    IScreen3D* screen = DrawingScreen();
    if (!screen) return 0;
    // Read before the push, so the centre is evaluated under the caller's matrix and not under the
    // moved one.
    const Vector3f centre = V(node, 1, text);
    return InPushedMatrix(*screen, [&] {
        screen->Translate(centre.X, centre.Y, centre.Z);
        draw(*screen);
    });
}

// --- Newer solids ---

long double DrawCube(int, TScriptNode* node, std::string& text) {
    return AtCentre(node, text, [&](IScreen3D& screen) {
        screen.DrawBox(F(node, 4, text), F(node, 5, text), F(node, 6, text));
    });
}

long double DrawPlane(int, TScriptNode* node, std::string& text) {
    return AtCentre(node, text, [&](IScreen3D& screen) {
        const Vector3f a = V(node, 4, text), b = V(node, 7, text);
        screen.DrawPlane(a, b, nullptr);
    });
}

long double DrawTriangle(int, TScriptNode* node, std::string& text) {
    // Pushes no matrix, because the three corners are passed as given and nothing is moved.
    // PointsTriangle differs: its second and third points are relative to the first.
    IScreen3D* screen = DrawingScreen();
    if (!screen) return 0;
    const Vector3f p1 = V(node, 1, text), p2 = V(node, 4, text), p3 = V(node, 7, text);
    screen->DrawTriangle(p1, p2, p3, nullptr);
    return 0;
}

std::uint8_t Mode(TScriptNode* node, int index, std::string& text) {
    // The mask keeps the low three bits, so the result lies in 0 to 7: 9 becomes 1 and -1 becomes
    // 7. A missing parameter gives 1.
    return Params(node) >= index ? static_cast<std::uint8_t>(Int(node, index, text) & 7) : 1;
}

// 0 X, 1 Y, any other value Z.
std::uint8_t Axis(TScriptNode* node, int index, std::string& text) {
    // A missing parameter means the X axis, whereas an out-of-range one such as 5 or -1 ends up as
    // Z.
    if (Params(node) < index) return 0;
    const int axis = Int(node, index, text);
    return axis == 0 || axis == 1 ? static_cast<std::uint8_t>(axis) : 2;
}

long double DrawCone(int, TScriptNode* node, std::string& text) {
    return AtCentre(node, text, [&](IScreen3D& screen) {
        const float height = F(node, 4, text), r1 = F(node, 5, text), r2 = F(node, 6, text);
        const float sweep = Radians(FOr(node, 7, 360, text));
        const std::uint8_t axis = Axis(node, 8, text), mode = Mode(node, 9, text);
        // A round cone is an elliptic one with equal radii, so r1 and r2 are each passed twice, as
        // the X and Y radius of their end.
        screen.DrawCone(mode, axis, height, r1, r1, r2, r2, sweep);
    });
}

long double DrawEllipseCone(int, TScriptNode* node, std::string& text) {
    return AtCentre(node, text, [&](IScreen3D& screen) {
        const float height = F(node, 4, text), r1x = F(node, 5, text), r1y = F(node, 6, text);
        // Four radii take parameters 5 to 8, which moves the optional sweep, axis and mode to 9,
        // 10 and 11, two places later than in DrawCone.
        const float r2x = F(node, 7, text), r2y = F(node, 8, text);
        const float sweep = Radians(FOr(node, 9, 360, text));
        const std::uint8_t axis = Axis(node, 10, text), mode = Mode(node, 11, text);
        screen.DrawCone(mode, axis, height, r1x, r1y, r2x, r2y, sweep);
    });
}

long double DrawCylinder(int, TScriptNode* node, std::string& text) {
    return AtCentre(node, text, [&](IScreen3D& screen) {
        const float height = F(node, 4, text), rx = F(node, 5, text), ry = F(node, 6, text);
        const float sweep = Radians(FOr(node, 7, 360, text));
        const std::uint8_t axis = Axis(node, 8, text), mode = Mode(node, 9, text);
        screen.DrawCylinder(mode, axis, height, rx, ry, sweep);
    });
}

long double DrawSphere(int, TScriptNode* node, std::string& text) {
    return AtCentre(node, text, [&](IScreen3D& screen) {
        const Vector3f radii = V(node, 4, text);
        const float latitude = Radians(FOr(node, 7, 180, text));
        const float longitude = Radians(FOr(node, 8, 360, text));
        // The script gives latitude (parameter 7, default 180) before longitude (parameter 8,
        // default 360), but the screen takes longitude first. Both are floats, so the compiler
        // would not notice a swap.
        screen.DrawSphere(radii.X, radii.Y, radii.Z, longitude, latitude);
    });
}

// Null both for an unknown id and for a record that holds no model, so callers need a single test.
IModel3D* Model(std::int32_t id) {
    const R3DModel* record = Views().Models3D().Get(id);
    return record != nullptr ? record->Model : nullptr;
}

// The model id is evaluated before the drawing view is looked for, also when none draws.
long double DrawModel3D(int, TScriptNode* node, std::string& text) {
    IModel3D* model = Model(Int(node, 1, text));
    IScreen3D* screen = DrawingScreen();
    if (!screen || !model) return 0;
    const int count = Params(node);
    // With the id alone the model is drawn under the current matrix, so no push is needed. Two to
    // four parameters add the move, and from five on parameters 5 to 7 scale the model as well.
    if (count == 1) {
        model->Draw();
        return 0;
    }
    screen->PushMatrix();
    try {
        const Vector3f position = V(node, 2, text);
        screen->Translate(position.X, position.Y, position.Z);
        if (count >= 5)
            model->DrawScaled(F(node, 5, text), F(node, 6, text), F(node, 7, text));
        else
            model->Draw();
    } catch (...) {
        screen->PopMatrix();
        throw;
    }
    screen->PopMatrix();
    return 0;
}

// --- Older solids: colour into the material, optional icon texture, fixed rotations ---

void RotateIf(IScreen3D& screen, float angle, float x, float y, float z) {
    // A zero angle would leave the matrix unchanged, so the call is skipped.
    if (angle != 0) screen.Rotate(angle, x, y, z);
}

// Colour (parameter ColorIndex) as ambient and diffuse; the icon texture of parameter IconIndex
// when its id is above 0 (IconIndex 0: none).
void ColourMaterial(TScriptNode* node, int colorIndex, int iconIndex, std::string& text) {
    // Without a material the colour and icon parameters are not evaluated at all, so side effects
    // in their scripts do not happen either.
    IMaterial* material = PrivateMaterial();
    if (!material) return;
    material->SetAmbientAndDiffuse(ColorToVector3f(Int(node, colorIndex, text)));
    if (iconIndex == 0) return;
    const std::int32_t icon = Int(node, iconIndex, text);
    // An id of 0 or less leaves the material's texture as it is; it does not remove one.
    if (icon <= 0) return;
    // Two lookups: the icon id gives a texture id, and that gives the texture record. If the
    // record is missing, the solid is still drawn with its colour.
    if (const RTexture* texture = Views().Textures().Get(Views().GetIconTexture(icon)))
        material->SetTexture(texture->Texture);
}

// Rz0 (before the move), the move to parameters 1-3, then Rz, Ry, Rx from parameters RzIndex on.
void PlaceOldSolid(IScreen3D& screen, TScriptNode* node, float rz0, int rzIndex, float xSign, std::string& text) {
    RotateIf(screen, rz0, 0, 0, 1);
    const Vector3f p = V(node, 1, text);
    screen.Translate(p.X, p.Y, p.Z);
    RotateIf(screen, F(node, rzIndex, text), 0, 0, 1);
    RotateIf(screen, -F(node, rzIndex + 1, text), 0, 1, 0);
    RotateIf(screen, xSign * F(node, rzIndex + 2, text), 1, 0, 0);
}


// Parameters: 1 to 3 corner, 4 to 6 size, 7 colour, 8 turn before the move, 9 turn after it, 10
// icon.
long double Di3DBox(int, TScriptNode* node, std::string& text) {
    IScreen3D* screen = DrawingScreen();
    if (!screen) return 0;
    ColourMaterial(node, 7, 10, text);
    return InPushedMatrix(*screen, [&] {
        const Vector3f corner = V(node, 1, text), size = V(node, 4, text);
        RotateIf(*screen, F(node, 8, text), 0, 0, 1);
        // Corner and half size go into one move: corner 10 with size 4 moves to 12. The second
        // turn follows this move, so it pivots differently from the first.
        screen->Translate(corner.X + size.X / 2, corner.Y + size.Y / 2, corner.Z + size.Z / 2);
        RotateIf(*screen, F(node, 9, text), 0, 0, 1);
        screen->DrawBox(size.X, size.Y, size.Z);
    });
}

long double Box(int, TScriptNode* node, std::string& text) {
    IScreen3D* screen = DrawingScreen();
    if (!screen) return 0;
    ColourMaterial(node, 10, 12, text);
    return InPushedMatrix(*screen, [&] {
        PlaceOldSolid(*screen, node, F(node, 11, text), 7, -1, text);
        const Vector3f size = V(node, 4, text);
        // The half-size shift comes after the three turns, while Di3DBox makes it before its last
        // turn. Swapping the order here would change the point the box turns about.
        screen->Translate(size.X / 2, size.Y / 2, size.Z / 2);
        screen->DrawBox(size.X, size.Y, size.Z);
    });
}

long double Cylinder(int, TScriptNode* node, std::string& text) {
    IScreen3D* screen = DrawingScreen();
    if (!screen) return 0;
    ColourMaterial(node, 10, 0, text);
    return InPushedMatrix(*screen, [&] {
        PlaceOldSolid(*screen, node, F(node, 11, text), 7, -1, text);
        // Parameter 5 is the sweep in degrees, so the radius sits at 6. The sweep has no default
        // here, unlike in DrawCylinder.
        const float length = F(node, 4, text), radius = F(node, 6, text);
        // The solid runs along X (axis 0); the shift by half its length moves a length of 10 by 5,
        // after the turns. Cone and EllipseCone do the same.
        screen->Translate(length / 2, 0, 0);
        screen->DrawCylinder(1, 0, length, radius, radius, Radians(F(node, 5, text)));
    });
}

long double Cone(int, TScriptNode* node, std::string& text) {
    IScreen3D* screen = DrawingScreen();
    if (!screen) return 0;
    ColourMaterial(node, 10, 0, text);
    return InPushedMatrix(*screen, [&] {
        // The turn before the move is negated for Cone and EllipseCone, but not for Box, Cylinder,
        // Ball and Plane.
        PlaceOldSolid(*screen, node, -F(node, 11, text), 7, -1, text);
        // Parameter 6 is the radius passed as the first end and parameter 5 the one passed as the
        // second, the reverse of their order in the call.
        const float length = F(node, 4, text), second = F(node, 5, text), first = F(node, 6, text);
        screen->Translate(length / 2, 0, 0);
        screen->DrawCone(1, 0, length, first, first, second, second, Radians(360));
    });
}

long double EllipseCone(int, TScriptNode* node, std::string& text) {
    IScreen3D* screen = DrawingScreen();
    if (!screen) return 0;
    ColourMaterial(node, 13, 0, text);
    return InPushedMatrix(*screen, [&] {
        PlaceOldSolid(*screen, node, -F(node, 14, text), 10, -1, text);
        const float length = F(node, 4, text);
        screen->Translate(length / 2, 0, 0);
        // Within each pair the radii are swapped: parameters 7 and 6 form the first end, 9 and 8
        // the second. The sweep is parameter 5, in degrees.
        screen->DrawCone(1, 0, length, F(node, 7, text), F(node, 6, text), F(node, 9, text), F(node, 8, text),
                         Radians(F(node, 5, text)));
    });
}

long double Ball(int, TScriptNode* node, std::string& text) {
    IScreen3D* screen = DrawingScreen();
    if (!screen) return 0;
    ColourMaterial(node, 10, 0, text);
    return InPushedMatrix(*screen, [&] {
        PlaceOldSolid(*screen, node, F(node, 11, text), 7, -1, text);
        const float radius = F(node, 4, text);
        // Parameter 6 is passed as longitude and 5 as latitude, matching the argument order used
        // in DrawSphere. Neither has a default.
        screen->DrawSphere(radius, radius, radius, Radians(F(node, 6, text)), Radians(F(node, 5, text)));
    });
}

long double Plane(int, TScriptNode* node, std::string& text) {
    IScreen3D* screen = DrawingScreen();
    if (!screen) return 0;
    ColourMaterial(node, 10, 12, text);
    return InPushedMatrix(*screen, [&] {
        PlaceOldSolid(*screen, node, F(node, 11, text), 7, 1, text);
        // The first vector lies along X with the length of parameter 4; the second has parameters
        // 5 and 6 as its Y and Z parts, so the plane can lean before the turns are applied.
        screen->DrawPlane({F(node, 4, text), 0, 0}, {0, F(node, 5, text), F(node, 6, text)}, nullptr);
    });
}

long double PointsPlane(int, TScriptNode* node, std::string& text) {
    IScreen3D* screen = DrawingScreen();
    if (!screen) return 0;
    ColourMaterial(node, 10, 12, text);
    return InPushedMatrix(*screen, [&] {
        // The turn comes before the move to the corner, as in PlaceOldSolid, but there are no
        // further turns: the two vectors already give the direction.
        RotateIf(*screen, F(node, 11, text), 0, 0, 1);
        const Vector3f corner = V(node, 1, text);
        screen->Translate(corner.X, corner.Y, corner.Z);
        const Vector3f a = V(node, 4, text), b = V(node, 7, text);
        screen->DrawPlane(a, b, nullptr);
    });
}

long double PointsTriangle(int, TScriptNode* node, std::string& text) {
    IScreen3D* screen = DrawingScreen();
    if (!screen) return 0;
    ColourMaterial(node, 10, 12, text);
    return InPushedMatrix(*screen, [&] {
        RotateIf(*screen, F(node, 11, text), 0, 0, 1);
        const Vector3f corner = V(node, 1, text);
        screen->Translate(corner.X, corner.Y, corner.Z);
        const Vector3f b = V(node, 4, text), c = V(node, 7, text);
        // The move has made the first corner the origin, so b and c are offsets from it: without a
        // turn, corner X 10 and b X 5 put the second vertex at X 15.
        screen->DrawTriangle({0, 0, 0}, b, c, nullptr);
    });
}

long double DrawVRIcon(int, TScriptNode* node, std::string& text) {
    IScreen3D* screen = DrawingScreen();
    if (!screen) return 0;
    // Evaluated before the model lookup, so these scripts run even when the model id turns out to
    // be unknown.
    const float rz = F(node, 8, text), ry = F(node, 9, text), rx = F(node, 10, text);
    IModel3D* model = Model(Int(node, 1, text));
    if (!model) return 0;
    const Vector3f extent = model->BoundsSize;
    // The extents are divisors below. A flat model with one zero extent is reported as a script
    // fault, before anything is pushed.
    if (extent.X == 0 || extent.Y == 0 || extent.Z == 0)
        return ReportBuiltinFault(node, GetLangText(kDivisionByZeroText));
    return InPushedMatrix(*screen, [&] {
        const Vector3f position = V(node, 2, text), size = V(node, 5, text);
        screen->Translate(position.X, position.Y, position.Z);
        // Scales the model's bounds to the requested size: an extent of 4 and a size of 20 give a
        // factor of 5. Position and size do not pass through AtCentre because the model id comes
        // first and shifts them by one.
        screen->Scale(size.X / extent.X, size.Y / extent.Y, size.Z / extent.Z);
        RotateIf(*screen, rz, 0, 0, 1);
        RotateIf(*screen, -ry, 0, 1, 0);
        RotateIf(*screen, -rx, 1, 0, 0);
        model->Draw();
    });
}

// --- The script vector ---

long double SetVector(int, TScriptNode* node, std::string& text) {
    // The three values are evaluated before the assignment, so they can still read the old vector.
    // Parameters 4 to 6 are evaluated after it and see the new one.
    gScriptVector = {Num(node, 1, text), Num(node, 2, text), Num(node, 3, text)};
    if (Params(node) < 4) return 0;
    const long double length = Num(node, 4, text);
    const long double azimuth = Num(node, 5, text) * kDegToRad, elevation = Num(node, 6, text) * kDegToRad;
    // Adds a polar offset to the base point: base (1, 2, 3), length 10, azimuth 90 and elevation 0
    // give about (1, 12, 3). An elevation of 90 puts the whole length on Z. The length is
    // returned, while the short form returns 0.
    gScriptVector.X += length * std::cos(azimuth) * std::cos(elevation);
    gScriptVector.Y += length * std::sin(azimuth) * std::cos(elevation);
    gScriptVector.Z += length * std::sin(elevation);
    return length;
}

long double VectorX(int, TScriptNode*, std::string&) { return gScriptVector.X; }
long double VectorY(int, TScriptNode*, std::string&) { return gScriptVector.Y; }
long double VectorZ(int, TScriptNode*, std::string&) { return gScriptVector.Z; }
long double BoxVisible(int, TScriptNode*, std::string&) { return 1; }

// --- Material of the drawing 3D view ---

IMaterial* ReadMaterial() {
    IScreen3D* screen = DrawingScreen();
    return screen != nullptr ? screen->CurrentMaterial() : nullptr;
}

long double SetMaterialColor(int, TScriptNode* node, std::string& text) {
    IMaterial* material = PrivateMaterial();
    if (!material) return 0;
    const Vector3f colour = ColorToVector3f(Int(node, 1, text));
    // Without a second parameter both ambient and diffuse are set. A selector outside 0 to 5
    // leaves the material alone.
    switch (Params(node) >= 2 ? Int(node, 2, text) : 0) {
    case 0:
    case 5: material->SetAmbientAndDiffuse(colour); break;
    case 1: material->SetDiffuse(colour); break;
    case 2: material->SetAmbient(colour); break;
    case 3: material->SetSpecular(colour); break;
    case 4: material->SetEmission(colour); break;
    default: break;
    }
    return 0;
}

long double MaterialColor(int, TScriptNode* node, std::string& text) {
    IMaterial* material = ReadMaterial();
    // -2 means there is no material and -1 an unknown selector. Selectors 0 and 5 of
    // SetMaterialColor stand for two colours at once and so also give -1 here.
    if (!material) return -2;
    switch (Int(node, 1, text)) {
    case 1: return Vector3fToColor(material->Diffuse());
    case 2: return Vector3fToColor(material->Ambient());
    case 3: return Vector3fToColor(material->Specular());
    case 4: return Vector3fToColor(material->Emission());
    default: return -1;
    }
}

// One body for the plain float properties; the table picks the setter. The parameter is not
// evaluated when there is no material.
template <void (IMaterial::*Setter)(float)> long double SetMaterialValue(int, TScriptNode* node, std::string& text) {
    if (IMaterial* material = PrivateMaterial()) (material->*Setter)(F(node, 1, text));
    return 0;
}

template <float (IMaterial::*Getter)() const> long double MaterialValue(int, TScriptNode*, std::string&) {
    IMaterial* material = ReadMaterial();
    return material != nullptr ? (material->*Getter)() : -1;
}

// Returns 2 when no 3D view draws, 1 for an unknown texture id and 0 otherwise.
long double SetMaterialTexture(int, TScriptNode* node, std::string& text) {
    if (!DrawingScreen()) return 2;
    const RTexture* texture = Views().Textures().Get(Int(node, 1, text));
    if (!texture) return 1;
    if (IMaterial* material = PrivateMaterial()) material->SetTexture(texture->Texture);
    return 0;
}

long double MaterialTexture(int, TScriptNode*, std::string&) {
    IMaterial* material = ReadMaterial();
    if (!material || !material->Texture()) return 0;
    // The material holds the texture object, not its id, so the id is searched for by object. 0
    // stands for no material or no texture.
    return Views().Textures().IndexOfObject(material->Texture());
}

long double SetMaterialWireFrame(int, TScriptNode* node, std::string& text) {
    // The script's flag is the opposite of the material's: wire frame 1 sets solid to false, and 0
    // or less sets it to true. MaterialWireFrame turns it back when reading.
    if (IMaterial* material = PrivateMaterial()) material->SetSolid(Num(node, 1, text) <= 0);
    return 0;
}

long double MaterialWireFrame(int, TScriptNode*, std::string&) {
    IMaterial* material = ReadMaterial();
    return material != nullptr ? (material->Solid() ? 0 : 1) : -1;
}

long double SetMaterialTwoSided(int, TScriptNode* node, std::string& text) {
    // Inverted like the wire frame flag: two-sided means that faces are not culled.
    if (IMaterial* material = PrivateMaterial()) material->SetCullFaces(Num(node, 1, text) <= 0);
    return 0;
}

long double MaterialTwoSided(int, TScriptNode*, std::string&) {
    IMaterial* material = ReadMaterial();
    return material != nullptr ? (material->CullFaces() ? 0 : 1) : -1;
}

long double SetCurrentMaterial(int, TScriptNode* node, std::string& text) {
    IScreen3D* screen = DrawingScreen();
    if (!screen) return 0;
    const std::int32_t id = Int(node, 1, text);
    const RMaterial* record = Views().Materials().Get(id);
    if (!record || !record->Material) return 0;
    screen->SetMaterial(record->Material);
    // Recorded after the material has been set, so an unknown id leaves both the screen and the
    // recorded id as they were.
    Views().Globals().CurrentMaterial = id;
    return 0;
}

// Returns the recorded id without asking the screen, so it also answers outside a frame.
long double CurrentMaterial(int, TScriptNode*, std::string&) { return Views().Globals().CurrentMaterial; }

// Takes the complement of what routine 1155 takes: Glass with 0.3 stores a transparency of 0.7.
// Without a parameter it stores 1, the same as Glass with 0.
long double Glass(int, TScriptNode* node, std::string& text) {
    if (IMaterial* material = PrivateMaterial())
        material->SetTransparency(Params(node) >= 1 ? 1 - F(node, 1, text) : 1);
    return 0;
}

long double VrEmission(int, TScriptNode* node, std::string& text) {
    if (IMaterial* material = PrivateMaterial()) material->SetEmission(ColorToVector3f(Int(node, 1, text)));
    return 0;
}

long double VrMaterial(int, TScriptNode* node, std::string& text) {
    if (IMaterial* material = PrivateMaterial()) {
        // Read first although it is stored last, which keeps the parameters evaluated in the order
        // 1, 2.
        const std::int32_t colour = Int(node, 1, text);
        material->SetShininess(F(node, 2, text));
        material->SetSpecular(ColorToVector3f(colour));
    }
    return 0;
}

long double VrShading(int, TScriptNode*, std::string&) {
    IMaterial* material = ReadMaterial();
    // No material gives 0 here and in the two routines below, not the -1 of the newer getters.
    return material != nullptr && material->ShadeModel() == 1 ? 1 : 0;
}

long double VrSolid(int, TScriptNode*, std::string&) {
    IMaterial* material = ReadMaterial();
    return material != nullptr && material->Solid() ? 1 : 0;
}

long double VrBackFaceCulling(int, TScriptNode*, std::string&) {
    IMaterial* material = ReadMaterial();
    // Needs both flags, so it can return 0 while MaterialTwoSided, which looks at CullFaces alone,
    // also returns 0.
    return material != nullptr && material->CullingEnabled() && material->CullFaces() ? 1 : 0;
}

// --- Texture matrix ---

template <void (IScreen3D::*Change)(float, float)> long double TextureTwo(int, TScriptNode* node, std::string& text) {
    if (IScreen3D* screen = DrawingScreen()) {
        const float s = F(node, 1, text), t = F(node, 2, text);
        (screen->*Change)(s, t);
    }
    return 0;
}

long double RotateTextureCoords(int, TScriptNode* node, std::string& text) {
    if (IScreen3D* screen = DrawingScreen()) screen->RotateTexture(F(node, 1, text));
    return 0;
}

// Pushes or pops, as chosen in the table. Nothing here pairs the two, so the script has to balance
// them itself.
template <void (IScreen3D::*Change)()> long double TextureStack(int, TScriptNode*, std::string&) {
    if (IScreen3D* screen = DrawingScreen()) (screen->*Change)();
    return 0;
}

// --- Text ---

// Text drawn with a 50-pixel texture font scaled to the sizes p5 (X) and p6 (Y). Parameters: p1 X,
// p2 Y, p3 Z, p4 text, p5 size X, p6 size Y, p7 face name (Arial when empty), p8 rotation in the
// text's plane, p9 colour, p10 background colour, p11 slant, p12 to p14 turns about Z, Y and X.
long double DrawVRText(int, TScriptNode* node, std::string& text) {
    IScreen3D* screen = DrawingScreen();
    IDrawText* fonts = Views().TextureFonts();
    if (!screen || !fonts) return 0;
    const Vector3f at = V(node, 1, text);
    const std::string words = Text(node, 4, text);
    const long double sizeX = Num(node, 5, text), sizeY = Num(node, 6, text);
    std::string face = Text(node, 7, text);
    if (face.empty()) face = "Arial";
    const float rotation = F(node, 8, text);
    const Vector3f color = ColorToVector3f(Int(node, 9, text));
    std::optional<Vector3f> background;
    // The presence of the parameter decides, not its value, so a background colour of 0 still
    // counts as one.
    if (Params(node) >= 10) background = ColorToVector3f(Int(node, 10, text));
    const float slant = F(node, 11, text);
    // The evaluations above may leave text in the shared result string, and this built-in returns
    // none.
    text.clear();
    const IDrawEngine* engine = Views().Engines().Current;
    const int font =
        CachedTextureFont({face, 50, false, static_cast<double>(sizeY), engine ? engine->WindowKey() : 0, true});
    // 0.02 is 1/50 and belongs to the font height of 50 requested above: a size of 25 gives a
    // scale of 0.5. Change both together.
    const auto scaleX = static_cast<float>(sizeX * 0.02L), scaleY = static_cast<float>(sizeY * 0.02L);
    const auto draw = [&] {
        fonts->SetPosition3f(at.X, at.Y, at.Z);
        fonts->DrawText(font, words, color, scaleX, scaleY, rotation, slant, std::nullopt, background, 1, false);
    };
    if (Params(node) < 12) {
        draw();
        return 0;
    }
    // The turns are read before the push and applied unconditionally and without sign changes,
    // unlike in PlaceOldSolid. The position is set inside draw, after them.
    const float turnZ = F(node, 12, text), turnY = F(node, 13, text), turnX = F(node, 14, text);
    text.clear();
    return InPushedMatrix(*screen, [&] {
        screen->Rotate(turnZ, 0, 0, 1);
        screen->Rotate(turnY, 0, 1, 0);
        screen->Rotate(turnX, 1, 0, 0);
        draw();
    });
}

// Binds script function numbers to routines. The routines are local to this namespace, so a new
// one can be reached from outside only through a row here. Template rows share one body and differ
// in the member they call.
const TFunctionTableRow k3DDrawingRoutines[] = {
    {707, DrawVRText},
    {19, Di3DBox},
    {611, VectorX},
    {612, VectorY},
    {613, VectorZ},
    {614, SetVector},
    {615, Cylinder},
    {616, PointsPlane},
    {617, PointsTriangle},
    {618, Cone},
    {619, Box},
    {620, Plane},
    {621, Glass},
    {622, EllipseCone},
    {623, Ball},
    {624, BoxVisible},
    {674, DrawVRIcon},
    {689, VrShading},
    {691, VrBackFaceCulling},
    {692, VrSolid},
    {753, VrEmission},
    {756, VrMaterial},
    {1133, DrawPlane},
    {1134, DrawTriangle},
    {1135, DrawCone},
    {1136, DrawEllipseCone},
    {1137, DrawSphere},
    {1138, DrawCube},
    {1139, DrawCylinder},
    {1153, SetMaterialColor},
    {1154, MaterialColor},
    {1155, SetMaterialValue<&IMaterial::SetTransparency>},
    {1156, MaterialValue<&IMaterial::Transparency>},
    {1157, SetMaterialValue<&IMaterial::SetShininess>},
    {1158, MaterialValue<&IMaterial::Shininess>},
    {1159, SetMaterialTexture},
    {1160, MaterialTexture},
    {1161, CurrentMaterial},
    {1162, SetCurrentMaterial},
    {1170, TextureTwo<&IScreen3D::ScaleTexture>},
    {1171, RotateTextureCoords},
    {1172, DrawModel3D},
    {1261, SetMaterialWireFrame},
    {1262, MaterialWireFrame},
    {1263, SetMaterialTwoSided},
    {1264, MaterialTwoSided},
    {1269, TextureTwo<&IScreen3D::TranslateTexture>},
    {1270, TextureStack<&IScreen3D::PushTextureMatrix>},
    {1271, TextureStack<&IScreen3D::PopTextureMatrix>},
};

} // namespace

void Register3DDrawingBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, k3DDrawingRoutines);
}

} // namespace kq
