/*
 * Draws shapes, texts and pictures for scripts, and moves the coordinate system they are drawn in.
 * A typical built-in fetches the current 2D engine, returns 0 if there is none, evaluates its
 * parameters into locals and then calls the engine's screen. WithLineWidth and PixelExact wrap a
 * drawing call in a temporary screen state and undo it even when the call throws. Some go
 * elsewhere: DrawTextBuiltin falls back on the 3D engine, DiArcLine draws on the canvas of the GUI
 * builder, and the coordinate functions use whichever engine is current.
 */
#include "builtins/draw_2d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "builtins/font_cache.h"
#include "kernel/base/text_routines.h"
#include "kernel/documents/preferences_drawing.h"
#include "kernel/documents/resource_lists.h"
#include "kernel/script/builtin_support.h"
#include "kernel/script/interpreter.h"
#include "kernel/script/script_node.h"
#include "kernel/services/guibuilder_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"

namespace kq {

namespace {

// Null when no 2D engine is current. Callers test for that themselves or through dynamic_cast,
// which turns null into null.
IDrawEngine* Drawing2D() { return Views().Engines().Current2D; }

double D(TScriptNode* node, int index, std::string& text) { return static_cast<double>(Num(node, index, text)); }
Vector3f Colour(TScriptNode* node, int index, std::string& text) { return ColorToVector3f(Int(node, index, text)); }

// Sets the line width of parameter Index (when given and not 0) around Draw, and 1 again afterwards.
template <class Draw> long double WithLineWidth(IScreen2D& screen, TScriptNode* node, int index, std::string& text,
                                                Draw draw) {
    // Evaluated outside the try block: if this throws, the line width has not been touched yet. A
    // missing parameter counts as 0, which keeps the width in force for the drawing.
    const float width = Params(node) >= index ? F(node, index, text) : 0;
    if (width != 0) screen.SetLineWidth(width);
    // The width belongs to the screen and outlives this call, so it is set back on the failing
    // path too before the exception goes on; later lines would otherwise come out wide.
    try {
        draw();
    } catch (...) {
        screen.SetLineWidth(1);
        throw;
    }
    screen.SetLineWidth(1);
    return 0;
}

// X rounded to the nearest integer, a tie to the even one, as every rounding of the built-ins goes.
int RoundHalfEven(long double x) { return static_cast<int>(std::lrint(x)); }

// The pixel height of a text of Height model units in the view; 0 draws nothing.
int TextPixels(const IDrawEngine& engine, double height) {
    const auto* view = dynamic_cast<const T2DEngine*>(&engine);
    // An engine that is not a T2DEngine has no zoom to ask for and counts as scale 1.
    const double scale = view != nullptr ? view->GetScale() : 1;
    // Rounding comes before the conversion to pixels: height 3 at scale 1.5 is 4.5, which goes to
    // the even neighbour, 4 points.
    return Views().PointsToPixels(RoundHalfEven(scale * height));
}

long double DiScale(int, TScriptNode*, std::string&) {
    auto* view = dynamic_cast<T2DEngine*>(Drawing2D());
    return view != nullptr ? view->GetScale() : 1;
}

long double DiOnScale(int, TScriptNode* node, std::string& text) {
    auto* view = dynamic_cast<T2DEngine*>(Drawing2D());
    if (view == nullptr) return 0;
    // Parameter 2 is script code that runs only when the scale is strictly above the limit, so it
    // must not be evaluated beforehand. With limit 2, a scale of 2 skips it and 2.5 runs it.
    if (view->GetScale() > Num(node, 1, text)) gInterpreter->EvalParam(node, 2);
    text.clear();
    return 0;
}

long double DiText(int, TScriptNode* node, std::string& text) {
    IDrawEngine* engine = Drawing2D();
    IDrawText* fonts = Views().TextureFonts();
    if (engine == nullptr || fonts == nullptr) return 0;
    const float x = F(node, 1, text), y = F(node, 2, text);
    const std::string shown = Text(node, 3, text);
    const std::int32_t colourValue = Int(node, 4, text), backgroundValue = Int(node, 5, text);
    const double height = D(node, 6, text);
    std::string face = Params(node) >= 7 ? Text(node, 7, text) : std::string();
    std::optional<IDrawText::TSize> maximum;
    // The maximum size needs both parameters 8 and 9; with only 8 given, the text is drawn without
    // a limit.
    if (Params(node) >= 9) maximum = IDrawText::TSize{F(node, 8, text), F(node, 9, text)};
    text.clear();
    const int pixels = TextPixels(*engine, height);
    // Tested after all parameters are evaluated, so their side effects happen even when there is
    // nothing to draw.
    if (shown.empty() || pixels == 0) return 0;
    if (face.empty()) face = "MS Sans Serif";
    const Vector3f colour = ColorToVector3f(colourValue);
    // With both colour values 0, text and background would have the same colour, so white is used
    // as the background. A background of 0 behind any other text colour is taken as given.
    const Vector3f background =
        colourValue == 0 && backgroundValue == 0 ? Vector3f{1, 1, 1} : ColorToVector3f(backgroundValue);
    // The cache key includes the window, so a font made for one window is not handed to another.
    // The pixel height is passed negated, as DrawTextBuiltin does for 2D text.
    const int font = CachedTextureFont({face, -pixels, false, height, engine->WindowKey(), false});
    fonts->SetPlacement(x, y, 0, 0); // the box of an earlier DrawText would place the text inside it
    fonts->SetPosition(x, y);
    fonts->DrawText(font, shown, colour, 1, 1, 0, 0, maximum, background, 1, false);
    return 0;
}

long double DiShape(int, TScriptNode* node, std::string& text) {
    IDrawEngine* engine = Drawing2D();
    if (engine == nullptr) return 0;
    // Inside braces the evaluation runs from left to right. As plain function arguments the order
    // would be open, which matters because the script expressions may have side effects and share
    // the scratch text.
    const TLine2D box{D(node, 1, text), D(node, 2, text), D(node, 3, text), D(node, 4, text)};
    const double radius = D(node, 5, text);
    // The outline comes before the fill here; DrawRectangle and DrawRoundedRectangle take the fill
    // first.
    const Vector3f outline = Colour(node, 6, text), fill = Colour(node, 7, text);
    const float angle = F(node, 8, text);
    text.clear();
    IScreen2D& screen = *engine->Screen2D();
    // A radius of exactly 0 selects the plain rectangle; any other value goes to the rounded one,
    // which needs no matrix bracket here.
    if (radius == 0) {
        // The screen turns the matrix for this rectangle and leaves restoring it to its caller.
        screen.PushMatrix();
        screen.DrawRotatedRectangle(box, outline, fill, angle);
        screen.PopMatrix();
    } else
        screen.DrawRoundedRectangle(box, outline, radius, fill, angle);
    return 0;
}

long double DiLine(int, TScriptNode* node, std::string& text) {
    IDrawEngine* engine = Drawing2D();
    if (engine == nullptr) return 0;
    const double x = D(node, 1, text), y = D(node, 2, text);
    // Parameters 3 and 4 are offsets from the start, not an end point: 10, 20, 5, -5 gives a line
    // from (10, 20) to (15, 15).
    const TLine2D line{x, y, x + D(node, 3, text), y + D(node, 4, text)};
    const Vector3f colour = Colour(node, 5, text);
    IScreen2D& screen = *engine->Screen2D();
    // Five parameters make a plain line; a sixth turns it into an arrow.
    if (Params(node) <= 5) {
        text.clear();
        screen.DrawLine(line, colour);
        return 0;
    }
    // The script value is doubled to give the head length, so 3 becomes 6, while the head width
    // stays at 1.0. DrawArrow passes both as given.
    const double head = 2 * D(node, 6, text);
    const double position = D(node, 7, text);
    const double width = Params(node) >= 8 ? D(node, 8, text) : 1;
    text.clear();
    screen.DrawArrow(line, colour, head, 1.0, position, false, width);
    return 0;
}

long double DiArc(int, TScriptNode* node, std::string& text) {
    IDrawEngine* engine = Drawing2D();
    if (engine == nullptr) return 0;
    const double x = D(node, 1, text), y = D(node, 2, text), radius = D(node, 3, text);
    const double start = D(node, 4, text), sweep = D(node, 5, text);
    const Vector3f line = Colour(node, 6, text);
    IScreen2D& screen = *engine->Screen2D();
    // Giving a fill colour turns the arc into a filled pie; without it only the curve is drawn.
    // The number of parameters decides, so a fill of 0 still makes a pie.
    if (Params(node) >= 7) {
        const Vector3f fill = Colour(node, 7, text);
        text.clear();
        screen.DrawPie(fill, line, x, y, radius, start, sweep);
    } else {
        text.clear();
        screen.DrawArcOutline(line, x, y, radius, start, sweep);
    }
    return 0;
}

// The arc of the GUI builder: it draws on that builder's canvas in whole pixels and does nothing
// while no canvas is set.
long double DiArcLine(int, TScriptNode* node, std::string& text) {
    TGuiDrawContext& context = GuiBuilder().DrawContext();
    if (context.Canvas == nullptr) return 0;
    // Scaled and rounded first, then shifted by the whole offset: 10.2 at scale 2 with offset 5
    // gives 20 + 5 = 25. The radius below is a length and is therefore scaled but not shifted.
    const int x = RoundHalfEven(Num(node, 1, text) * context.Scale) + context.OffsetX;
    const int y = RoundHalfEven(Num(node, 2, text) * context.Scale) + context.OffsetY;
    const int radius = RoundHalfEven(Num(node, 3, text) * context.Scale);
    const double start = D(node, 4, text), sweep = D(node, 5, text);
    const std::int32_t colour = Int(node, 6, text);
    const int pen = Int(node, 7, text);
    text.clear();
    DrawArcShape(x, y, radius, start, sweep, colour, pen, *context.Canvas);
    return 0;
}

// Keeps number 1043 callable: it evaluates no parameter, draws nothing and returns 0.
long double Nothing(int, TScriptNode*, std::string&) { return 0; }

long double DrawRectangle(int, TScriptNode* node, std::string& text) {
    IDrawEngine* engine = Drawing2D();
    if (engine == nullptr) return 0;
    const TLine2D corners{D(node, 1, text), D(node, 2, text), D(node, 3, text), D(node, 4, text)};
    const Vector3f fill = Colour(node, 5, text), outline = Colour(node, 6, text);
    IScreen2D& screen = *engine->Screen2D();
    // The lambda refers to locals of this function, which works because WithLineWidth calls it
    // before returning. The other shape functions use it in the same way.
    return WithLineWidth(screen, node, 7, text, [&] { screen.DrawRectangle(corners, fill, outline); });
}

long double DrawRoundedRectangle(int, TScriptNode* node, std::string& text) {
    IDrawEngine* engine = Drawing2D();
    if (engine == nullptr) return 0;
    const TLine2D box{D(node, 1, text), D(node, 2, text), D(node, 3, text), D(node, 4, text)};
    const double radius = D(node, 5, text);
    const Vector3f fill = Colour(node, 6, text), outline = Colour(node, 7, text);
    IScreen2D& screen = *engine->Screen2D();
    // The last argument is the angle: this built-in has no parameter for it and always draws
    // upright, whereas DiShape can turn the box.
    return WithLineWidth(screen, node, 8, text, [&] { screen.DrawRoundedRectangle(box, outline, radius, fill, 0); });
}

long double DrawCircle(int, TScriptNode* node, std::string& text) {
    IDrawEngine* engine = Drawing2D();
    if (engine == nullptr) return 0;
    const float x = F(node, 1, text), y = F(node, 2, text), radius = F(node, 3, text);
    const Vector3f fill = Colour(node, 4, text), outline = Colour(node, 5, text);
    IScreen2D& screen = *engine->Screen2D();
    // The screen takes the colours before the geometry, the reverse of the script's parameter
    // order.
    return WithLineWidth(screen, node, 6, text, [&] { screen.DrawCircle(fill, outline, x, y, radius); });
}

long double DrawEllipse(int, TScriptNode* node, std::string& text) {
    IDrawEngine* engine = Drawing2D();
    if (engine == nullptr) return 0;
    const float x = F(node, 1, text), y = F(node, 2, text), rx = F(node, 3, text), ry = F(node, 4, text);
    const Vector3f fill = Colour(node, 5, text), outline = Colour(node, 6, text);
    IScreen2D& screen = *engine->Screen2D();
    return WithLineWidth(screen, node, 7, text, [&] { screen.DrawEllipse(fill, outline, x, y, rx, ry); });
}

// Takes two coordinate pairs, unlike DiArc, which takes a centre, a radius and two angles.
long double DrawArc(int, TScriptNode* node, std::string& text) {
    IDrawEngine* engine = Drawing2D();
    if (engine == nullptr) return 0;
    const float x1 = F(node, 1, text), y1 = F(node, 2, text), x2 = F(node, 3, text), y2 = F(node, 4, text);
    const Vector3f colour = Colour(node, 5, text);
    IScreen2D& screen = *engine->Screen2D();
    return WithLineWidth(screen, node, 6, text, [&] { screen.DrawArc(colour, x1, y1, x2, y2); });
}

long double DrawLine(int, TScriptNode* node, std::string& text) {
    IDrawEngine* engine = Drawing2D();
    if (engine == nullptr) return 0;
    // The third and fourth values are the end point itself, whereas DiLine reads them as offsets.
    const TLine2D line{D(node, 1, text), D(node, 2, text), D(node, 3, text), D(node, 4, text)};
    const Vector3f colour = Colour(node, 5, text);
    IScreen2D& screen = *engine->Screen2D();
    return WithLineWidth(screen, node, 6, text, [&] { screen.DrawLine(line, colour); });
}

long double DrawArrow(int, TScriptNode* node, std::string& text) {
    IDrawEngine* engine = Drawing2D();
    if (engine == nullptr) return 0;
    const TLine2D line{D(node, 1, text), D(node, 2, text), D(node, 3, text), D(node, 4, text)};
    const double length = D(node, 5, text), width = D(node, 6, text);
    const Vector3f colour = Colour(node, 7, text);
    const bool filled = Params(node) >= 8 && Num(node, 8, text) > 0;
    // Without parameter 9 the position is 50. A missing line width and an explicit 0 both end up
    // as 1 below.
    const double position = Params(node) >= 9 ? D(node, 9, text) : 50;
    double lineWidth = Params(node) >= 10 ? D(node, 10, text) : 0;
    text.clear();
    if (lineWidth == 0) lineWidth = 1;
    // The line width travels as an argument, so the screen's own setting needs no reset as in
    // WithLineWidth.
    engine->Screen2D()->DrawArrow(line, colour, length, width, position, filled, lineWidth);
    return 0;
}

long double DrawTextBuiltin(int, TScriptNode* node, std::string& text) {
    IDrawEngine* engine = Drawing2D();
    const bool twoD = engine != nullptr;
    // Without a 2D engine the text goes to the current 3D one. The flag remembers which case
    // applies, because the size is worked out differently.
    if (!twoD) engine = Views().Engines().Current3D;
    IDrawText* fonts = Views().TextureFonts();
    if (engine == nullptr || fonts == nullptr) return 0;
    const int count = Params(node);
    const float x = F(node, 1, text), y = F(node, 2, text), w = F(node, 3, text), h = F(node, 4, text);
    const std::string shown = Text(node, 5, text);
    const Vector3f colour = Colour(node, 6, text);
    const double height = count >= 7 ? D(node, 7, text) : 1;
    const std::string face = count >= 8 ? Text(node, 8, text) : std::string("Arial");
    const bool bold = count >= 9 && Num(node, 9, text) > 0;
    const float slant = count >= 10 ? F(node, 10, text) : 0;
    const float rotation = count >= 11 ? F(node, 11, text) : 0;
    // Only the lowest byte counts, and it is capped at 8: 258 becomes 2, and 20 becomes 8.
    const int alignment = std::min(count >= 12 ? Int(node, 12, text) & 0xFF : 0, 8);
    // Stays empty below 13 parameters, so having no background is distinct from a background
    // colour of 0.
    std::optional<Vector3f> background;
    if (count >= 13) background = Colour(node, 13, text);
    float scaleX = count >= 14 ? F(node, 14, text) : 1;
    float scaleY = count >= 15 ? F(node, 15, text) : 1;
    text.clear();
    // Without a box the text starts at (p1, p2) in the drawing atom's plane, not where the last
    // text drawn with the shared fonts ended.
    fonts->SetPosition3f(x, y, 0);
    fonts->SetPlacement(x, y, w, h);
    // In 2D the font is made at the pixel height that fits the zoom. In 3D one size of 50 is used
    // and the scale does the rest: height 5 with scale 1 gives 1 / 50 * 5 = 0.1.
    int pixels = 50;
    if (twoD) {
        pixels = TextPixels(*engine, height);
        if (pixels == 0) return 0;
    } else {
        scaleX = scaleX / 50 * float(height);
        scaleY = scaleY / 50 * float(height);
    }
    const int font = CachedTextureFont({face, twoD ? -pixels : pixels, bold, height, engine->WindowKey(), true});
    // The alignment is a state of the shared fonts, so it has to be set before DrawText is called.
    fonts->SetAlignment(alignment);
    fonts->DrawText(font, shown, colour, scaleX, scaleY, rotation, slant, std::nullopt, background, 1, false);
    return 0;
}

bool IsDxf(const R2DIcon& icon) {
    // The kind of picture is told by the extension of its file name; the content is not looked at.
    const std::string extension = FileExtension(icon.FileName);
    return SameTextAscii(extension, ".dxf");
}

// Draws a picture 1:1 in pixels at the window pixel of the current atom's origin plus (X, Y).
template <class Draw> void PixelExact(IScreen2D& screen, double x, double y, Draw draw) {
    // Without a current atom the origin is (0, 0), so X and Y are then taken as they are.
    TAtom* atom = gInterpreter->Atoms != nullptr ? gInterpreter->Atoms->CurrentAtom : nullptr;
    const float ox = atom != nullptr ? atom->DrawOrigin2D.X : 0, oy = atom != nullptr ? atom->DrawOrigin2D.Y : 0;
    screen.PushMatrix();
    screen.SetPixelProjection();
    const std::int32_t column = screen.UnitToWindowX(ox + float(x)), row = screen.UnitToWindowY(oy + float(y));
    // Both ways out restore the scene projection and then pop the matrix, undoing the setup in
    // reverse order. The caller's later drawing depends on this even after an exception.
    try {
        draw(column, row);
    } catch (...) {
        screen.SetSceneProjection();
        screen.PopMatrix();
        throw;
    }
    screen.SetSceneProjection();
    screen.PopMatrix();
}

// The common body of DiBmp and DiBmpRotation. With rotating set, the picture follows the rotation
// of the view; without it, parameter 8 can give an angle of its own.
long double IconPicture(TScriptNode* node, std::string& text, bool rotating) {
    IDrawEngine* engine = Drawing2D();
    auto* view = dynamic_cast<T2DEngine*>(engine);
    if (view == nullptr) return 0;
    const int count = Params(node);
    const double x = D(node, 1, text), y = D(node, 2, text);
    const std::int32_t id = Int(node, 3, text);
    const float size = F(node, 4, text);
    const double minimum = D(node, 5, text);
    Vertex2d part;
    if (count >= 7) part = {D(node, 6, text), D(node, 7, text)};
    // A part of (0, 0) stands for the whole picture; one value other than 0 is enough to select a
    // part.
    const bool hasPart = part.X != 0 || part.Y != 0;
    // The rotating variant takes no angle, so an eighth parameter is not even evaluated there.
    const bool hasAngle = !rotating && count >= 8;
    const float angle = hasAngle ? F(node, 8, text) : 0;
    text.clear();
    const R2DIcon* icon = Views().Icons2D().Get(id);
    // The picture is hidden while the scale is below the minimum: with minimum 1, a scale of 0.5
    // draws nothing and 1 draws it. An unknown id draws nothing either.
    if (view->GetScale() < minimum || icon == nullptr) return 0;
    IScreen2D& screen = *engine->Screen2D();
    // Remembers whether icon rotation was switched on just for this picture, so that it is
    // suspended again at the end only in that case.
    const bool suspended = rotating && view->AxisAlignedMatrix();
    if (suspended) view->ResumeIconRotation();
    const Vertex2d position{x, y};
    // The pictures move the matrix to their place; the draw code's own matrix stays as it was.
    screen.PushMatrix();
    // A vector image takes precedence over a sprite. An icon with neither draws nothing, but the
    // matrix is still pushed and popped in balance.
    if (IVectorImage* image = icon->VectorImage) {
        // DXF images have their own drawing call, which takes no part, so a given part has no
        // effect on them.
        if (IsDxf(*icon))
            image->DrawSizedRotated(float(x), float(y), size, size, angle);
        else if (!hasPart)
            image->DrawAtPointRotated(position, size, size, angle);
        else
            image->DrawPartAtPoint(position, part, size, size, angle);
    } else if (ISprite* sprite = icon->Sprite) {
        // With an axis-aligned view and no wish to rotate, the sprite is placed by window pixel
        // instead of through the matrix.
        if (!rotating && view->AxisAlignedMatrix()) {
            PixelExact(screen, x, y, [&](std::int32_t column, std::int32_t row) {
                if (hasPart) {
                    const Vertex2d pixels{screen.UnitsToPixelsX(float(part.X)), screen.UnitsToPixelsX(float(part.Y))};
                    sprite->DrawPartScaledRotated(column, row, size, size, angle, pixels, true);
                } else if (hasAngle) {
                    sprite->DrawScaledRotated(column, row, size, size, angle, true);
                } else {
                    sprite->DrawScaled(column, row, size, size, true);
                }
            });
        } else if (hasPart) {
            sprite->DrawPartAtPoint(position, part, size, size, angle, true);
        } else if (hasAngle) {
            // Chosen by the presence of parameter 8, not by its value: an angle of 0 still comes
            // here, and the call without an angle is for scripts that gave none.
            sprite->DrawAtPoint(position, true, size, size, angle);
        } else {
            sprite->DrawAtPointScaled(position, true, size, size);
        }
    }
    screen.PopMatrix();
    if (suspended) view->SuspendIconRotation();
    return 0;
}

long double DiBmp(int, TScriptNode* node, std::string& text) { return IconPicture(node, text, false); }
long double DiBmpRotation(int, TScriptNode* node, std::string& text) { return IconPicture(node, text, true); }

long double DrawIcon(int, TScriptNode* node, std::string& text) {
    // The id is evaluated before the position, and all three before the engine test, so their side
    // effects happen even without a 2D engine.
    const std::int32_t id = Int(node, 3, text);
    const double x = D(node, 1, text), y = D(node, 2, text);
    IDrawEngine* engine = Drawing2D();
    if (engine == nullptr) return 0;
    float scaleX = F(node, 4, text), scaleY = F(node, 5, text);
    const float angle = F(node, 6, text);
    text.clear();
    // A scale of 0 means unscaled. It is replaced before the test for pixel-exact drawing, so 0, 0
    // takes that path as well.
    if (scaleX == 0) scaleX = 1;
    if (scaleY == 0) scaleY = 1;
    const R2DIcon* icon = Views().Icons2D().Get(id);
    if (icon == nullptr) return 0;
    IScreen2D& screen = *engine->Screen2D();
    screen.PushMatrix();
    if (IVectorImage* image = icon->VectorImage) {
        image->DrawSizedRotated(float(x), float(y), scaleX, scaleY, angle);
    } else if (ISprite* sprite = icon->Sprite) {
        // Only a sprite that is neither scaled nor turned can be shown 1:1 in pixels; any other
        // goes through the matrix at its model position.
        if (scaleX == 1 && scaleY == 1 && angle == 0)
            PixelExact(screen, x, y, [&](std::int32_t column, std::int32_t row) {
                sprite->DrawScaledRotated(column, row, 1, 1, 0, true);
            });
        else
            sprite->DrawAtPoint({x, y}, true, scaleX, scaleY, angle);
    }
    screen.PopMatrix();
    return 0;
}

// The coordinate stack of whichever engine draws.
IDrawEngine* DrawingEngine() { return Views().Engines().Current; }

long double PushCoords(int, TScriptNode*, std::string&) {
    if (IDrawEngine* engine = DrawingEngine()) {
        engine->Screen()->PushMatrix();
        // The engine's count follows each push and pop, so it shows how many pushes of the draw
        // code are still open.
        ++engine->OpenPushCount();
    }
    return 0;
}

// Undoes the translations and rotations made since the matching PushCoords; pairing the two is up
// to the script.
long double PopCoords(int, TScriptNode*, std::string&) {
    if (IDrawEngine* engine = DrawingEngine()) {
        engine->Screen()->PopMatrix();
        --engine->OpenPushCount();
    }
    return 0;
}

long double TranslateCoords(int, TScriptNode* node, std::string& text) {
    IDrawEngine* engine = DrawingEngine();
    if (engine == nullptr) return 0;
    // The third offset is there because the current engine may be a 3D one.
    const float dx = F(node, 1, text), dy = F(node, 2, text), dz = F(node, 3, text);
    text.clear();
    engine->Screen()->Translate(dx, dy, dz);
    return 0;
}

long double RotateCoords(int, TScriptNode* node, std::string& text) {
    IDrawEngine* engine = DrawingEngine();
    if (engine == nullptr) return 0;
    const float angle = F(node, 1, text);
    Vector3f axis{0, 0, 1};
    // Without an axis the turn is about z, which keeps it in the drawing plane. From the second
    // parameter on, all three components are read, so an axis has to be given whole.
    if (Params(node) >= 2) axis = {F(node, 2, text), F(node, 3, text), F(node, 4, text)};
    text.clear();
    engine->Screen()->Rotate(angle, axis.X, axis.Y, axis.Z);
    return 0;
}

const TFunctionTableRow kDraw2DRoutines[] = {
    {358, DiScale},          {22, DiOnScale},          {359, DiText},
    {360, DiShape},          {361, DiLine},            {362, DiBmp},
    {938, DiBmpRotation},    {640, DiArc},             {969, DiArcLine},
    {1043, Nothing},         {1140, DrawRectangle},    {1141, DrawRoundedRectangle},
    {1142, DrawCircle},      {1143, DrawEllipse},      {1144, DrawArc},
    {1145, DrawLine},        {1146, DrawArrow},        {1147, DrawTextBuiltin},
    {1177, DrawIcon},        {1148, PushCoords},       {1149, PopCoords},
    {1150, TranslateCoords}, {1151, RotateCoords},
};

} // namespace

// Until this has run, the numbers above are not bound to the functions of this group.
void Register2DDrawingBuiltins(TFunctionTable& table) { ApplyRoutineRows(table, kDraw2DRoutines); }

} // namespace kq
