/*
 * Draws the shapes of a 2D scene (lines, rectangles, arcs, pies, arrows, a grid) with
 * immediate-mode OpenGL, either in a window's own context or in an offscreen one handed in by the
 * settings. Initialize has to run first: it makes the context, sets the fixed OpenGL state, sizes
 * the view and takes a share in the fonts common to the screens. A frame then goes from
 * BeginScene, which clears and sets the scene projection, through the drawing calls to EndScene,
 * which draws the gathered quads and swaps buffers. The shape methods rely on the fixed state and
 * put back the capabilities they enable. Round shapes compute their rims into one shared point
 * buffer.
 */
#include "views/2d/screen_2d.h"

#include <QWindow>

#include <GL/glu.h>

#include <cstdio>
#include <string>
#include <vector>

#include "views/gl/anim_globals.h"
#include "views/gl/ogl_globals.h"
#include "views/2d/texture_fonts.h"
#include "views/pictures/screen_picture.h"

namespace kq {

namespace {

// The scratch buffer of the round shapes (circles, ellipses, pies, rounded rectangles): a vertex pair
// for every whole degree with both ends of each quarter (4 x 91 = 364, the rounded rectangle's four
// corners at the finest step). Every rim the steps give fits, so that drawing a shape allocates
// nothing; all drawing happens on the main thread.
std::vector<Vertex2f>& RimPoints() {
    static std::vector<Vertex2f> points = [] {
        std::vector<Vertex2f> buffer;
        buffer.reserve(kRimCapacity);
        return buffer;
    }();
    // The caller gets the one shared buffer, not a copy, so a rim has to be used up before another
    // shape asks for it. Each user here refills it before reading it.
    return points;
}

} // namespace

namespace {

void Color(const Vector3f& c) {
    glColor3f(c.X, c.Y, c.Z);
}

// Belongs between glBegin and glEnd, since it only sends the points; the caller's mode decides how
// they are joined.
void Vertices(const std::vector<Vertex2f>& points) {
    for (const Vertex2f& p : points)
        glVertex2f(p.X, p.Y);
}

// One set of fonts for the screens together, made by the first ShareFonts and destroyed when the
// user count falls to 0.
std::unique_ptr<glTextureFonts> gScreenFonts;
int gScreenFontUsers = 0;

} // namespace

// Gives null before the first screen has taken its share and after the last one has given it back;
// the fonts stay owned here.
IDrawText* glScreen2D::SharedFonts() {
    return gScreenFonts.get();
}

// Call it once per screen until UnshareFonts: a second call would add a user that the single flag
// CountedInFonts_ cannot give back.
void glScreen2D::ShareFonts() {
    if (!gScreenFonts) {
        auto fonts = std::make_unique<glTextureFonts>();
        fonts->AddFont("Arial", 13, false);
        // Stored only after AddFont has returned, so an exception there leaves the pointer null
        // and the user count unchanged.
        gScreenFonts = std::move(fonts);
    }
    ++gScreenFontUsers;
    CountedInFonts_ = true;
}

void glScreen2D::UnshareFonts() {
    // The flag makes a repeated call harmless, as when Initialize fails and the destructor runs
    // later, and keeps a screen that never got its share from lowering the count.
    if (!CountedInFonts_) return;
    CountedInFonts_ = false;
    if (--gScreenFontUsers == 0) gScreenFonts.reset();
}

glScreen2D::~glScreen2D() {
    ForgetScreen(this);
    // The fonts go before the context, so that the last screen destroys them while its own context
    // still exists.
    UnshareFonts();
    ReleaseContext();
}

// Deletes only the window context made by CreateContext. Offscreen_ comes from the settings and is
// not deleted here.
void glScreen2D::ReleaseContext() {
    if (Context_) DeleteContext(Context_);
    Context_ = nullptr;
}

// Without a window Context_ stays null and MakeCurrent falls back to Offscreen_. Any earlier
// context must have been released first, as Open does, because Context_ is simply overwritten.
void glScreen2D::CreateContext(TWindowHandle window) {
    Window_ = window;
    if (window) {
        // The handle is turned back into a QWindow pointer before the cast to QSurface. QWindow
        // has several base classes, so the compiler must adjust the address; reinterpreting the
        // handle directly as a QSurface would point at the wrong part of the object.
        auto* surface = static_cast<QSurface*>(reinterpret_cast<QWindow*>(window));
        try {
            Context_ = CreateSharedContext(surface, true);
        } catch (const EAnimEngine& e) {
            // The OpenGL layer's reason (which context, which error) in place of a last-error number,
            // which the window system here does not keep.
            throw EOGLScreen2D(std::string("Could not create OpenGL context. ") + e.what());
        }
    }
    MakeCurrent();
    SetFixedState();
}

// The state the drawing methods start from: a method that needs blending, smoothing or the alpha
// test enables it and disables it again afterwards.
void glScreen2D::SetFixedState() {
    for (GLenum cap : {GL_ALPHA_TEST, GL_AUTO_NORMAL, GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST,
                       GL_COLOR_MATERIAL, GL_FOG, GL_LIGHTING, GL_TEXTURE_2D, GL_TEXTURE_1D})
        glDisable(cap);
    glColor4f(1, 1, 1, 1);
    // When the alpha test is on, fragments with alpha exactly 0 are dropped.
    glAlphaFunc(GL_NOTEQUAL, 0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glLineWidth(1);
    glShadeModel(GL_FLAT);
}

void glScreen2D::Initialize(const TScreen2DSettings& settings) {
    TActiveScreenGuard guard;
    try {
        AntiAlias_ = settings.AntiAlias;
        ShowFPS_ = settings.ShowFPS;
        DoubleBuffered_ = settings.DoubleBuffered;
        View_.SetArcQuality(settings.ArcQuality);
        Offscreen_ = settings.OffscreenContext;
        CreateContext(settings.Window);
        View_.ViewLeft = settings.ViewLeft;
        View_.ViewTop = settings.ViewTop;
        // A scale outside the range SetScale accepts (a panel's 0) starts at 1: the view's width in
        // units would otherwise be infinite and nothing would be drawn or hit.
        View_.Scale = settings.Scale > 0 && settings.Scale < kMaxScale2D ? settings.Scale : 1;
        SetSize(settings.Width, settings.Height);
        ShareFonts();
        SetBackgroundColor(ColorToVector3f(settings.BackgroundColor));
        glClear(GL_COLOR_BUFFER_BIT);
        CheckScreenStartError<EOGLScreen2D>();
    } catch (...) {
        // CreateContext may already have registered this screen as the active one, so a failed
        // start must take it back; another active screen is left alone. The two releases below
        // work at whichever step the failure came.
        if (GetActiveScreen() == this) SetActiveScreen(nullptr);
        UnshareFonts();
        ReleaseContext();
        throw;
    }
}

void glScreen2D::Open(TWindowHandle window) {
    ReleaseContext();
    CreateContext(window);
    // The clear colour belongs to the context, so a new context needs the stored colour again
    // before it is cleared.
    SetBackgroundColor(BackgroundColor);
    glClear(GL_COLOR_BUFFER_BIT);
}

void glScreen2D::SetPixelProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Y grows downwards and one unit is one pixel. The shift puts coordinate 0 at 0.375 of a pixel
    // inside the window's left and top edges, so whole coordinates stay off the pixel boundaries,
    // where rounding could pick either neighbour.
    glOrtho(-0.375, Width - 0.375, Height - 0.375, -0.375, 1, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    PixelProjection_ = true;
}

// Maps the view rectangle in model units to the viewport. Like SetPixelProjection it resets the
// model-view matrix and leaves it selected, so earlier transformations are lost and later ones act
// on the model.
void glScreen2D::SetSceneProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(View_.ViewLeft, View_.ViewRight, View_.ViewBottom, View_.ViewTop, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    PixelProjection_ = false;
}

// Changes the viewport but not the projection, which takes up the new view at the next
// SetSceneProjection or SetPixelProjection.
void glScreen2D::SetSize(std::uint16_t width, std::uint16_t height) {
    TActiveScreenGuard guard;
    MakeCurrent();
    View_.SetSize(width, height);
    Width = View_.Width;
    Height = View_.Height;
    glViewport(0, 0, Width, Height);
}

void glScreen2D::SetBackgroundColor(const Vector3f& c) {
    TActiveScreenGuard guard;
    MakeCurrent();
    BackgroundColor = c;
    ContrastColor = OverlayColor(c);
    glClearColor(c.X, c.Y, c.Z, 1);
}

void glScreen2D::PushMatrix() {
    glPushMatrix();
}
void glScreen2D::Translate(float x, float y, float z) {
    glTranslatef(x, y, z);
}
void glScreen2D::Rotate(float angle, float x, float y, float z) {
    glRotatef(angle, x, y, z);
}
void glScreen2D::Scale(float x, float y, float z) {
    glScalef(x, y, z);
}
void glScreen2D::PopMatrix() {
    glPopMatrix();
}
// The sixteen values are stored in OpenGL's column-by-column order, the same order LoadMatrix
// sends back, so a saved matrix can be restored unchanged.
void glScreen2D::GetMatrix(Matrix4d& m) {
    glGetDoublev(GL_MODELVIEW_MATRIX, &m.M[0][0]);
}
void glScreen2D::LoadMatrix(const Matrix4d& m) {
    glLoadMatrixd(&m.M[0][0]);
}

void glScreen2D::ApplyTransformations(const TTransformations& list, std::int32_t count) {
    // The count is cut to the length of the list, so a larger one does not read past its end.
    ApplyTransformationList(list.data(),
                            std::min<std::int32_t>(count, static_cast<std::int32_t>(list.size())));
}

void glScreen2D::MakeCurrent() {
    // The window's context comes before the offscreen one. With neither, no context is switched
    // and the screen is only registered as active.
    TGLContext* context = Context_ ? Context_ : Offscreen_;
    if (context && !MakeContextCurrent(context)) {
        // The OpenGL platform's own error number (EGL's; Qt keeps none and gives 0).
        char code[16];
        std::snprintf(code, sizeof code, "0x%x", gGLPlatform ? gGLPlatform->LastError() : 0);
        throw EOGLScreen2D(std::string("oglMakeCurrent failed. GetLastError() = ") + code);
    }
    // Reached only after the switch has succeeded; on failure the previous active screen stays
    // registered.
    SetActiveScreen(this);
    IsCurrent = true;
}

// Passing false only clears the flag; the OpenGL context itself stays current.
void glScreen2D::SetCurrent(bool current) {
    if (current)
        MakeCurrent();
    else
        IsCurrent = false;
}

void glScreen2D::BeginScene() {
    MakeCurrent();
    // Drops quads left from an unfinished frame and makes the batch read the depth buffer's size
    // again, so it has to come after MakeCurrent.
    Batch_.Clear();
    SetSceneProjection();
    glClear(GL_COLOR_BUFFER_BIT);
}

// Hands the commands already issued to OpenGL; quads still gathered in Batch_ are not drawn by
// this.
void glScreen2D::Flush() {
    glFlush();
}

// Counts frames over stretches of at least 1001 ms; the frame that ends a stretch is the first of
// the next. With a frame every 100 ms, the one at 0 sets the counter to 1, those up to 1000 bring
// it to 11, and the one at 1100 stores 11 and starts again at 1.
void glScreen2D::CountFrame() {
    const auto now = std::chrono::steady_clock::now();
    if (now - LastFPSTime_ < std::chrono::milliseconds(1001)) {
        ++FrameCounter_;
        return;
    }
    LastFPSTime_ = now;
    LastFPS_ = static_cast<std::uint32_t>(FrameCounter_);
    FrameCounter_ = 1;
}

void glScreen2D::EndScene() {
    // The gathered quads are drawn first, so that the frame rate lies over them and both are there
    // before the buffers are swapped.
    FlushBatch();
    if (ShowFPS_ && gScreenFonts) {
        CountFrame();
        gScreenFonts->SetPlacement(0, 0, 0, 0);
        gScreenFonts->SetAlignment(0);
        gScreenFonts->SetPosition(View_.ViewLeft, View_.ViewTop);
        gScreenFonts->DrawText(1, FPSText(), ContrastColor, 1, 1, 0, 0, std::nullopt, std::nullopt, 1, false);
    }
    if (DoubleBuffered_ && Context_) Context_->SwapBuffers();
}

std::unique_ptr<TBitmap> glScreen2D::GetBitmap() {
    auto bitmap = std::make_unique<TBitmap>();
    CopyToBitmap(*bitmap);
    return bitmap;
}

void glScreen2D::CopyToBitmap(TBitmap& bitmap) {
    // Quads still waiting in the batch would otherwise be missing from the picture.
    FlushBatch();
    // Rounds a row of three-byte pixels up to a multiple of 4, matching the pack alignment below:
    // a width of 5 gives 15 bytes of pixels and rows of 16.
    const int rowBytes = (Width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(rowBytes) * Height);
    // A double-buffered window is read from its back buffer, a single-buffered one from the front.
    // Without a window context the picture is in the first colour attachment of a framebuffer
    // object.
    if (!Context_ || DoubleBuffered_)
        glReadBuffer(Context_ ? GL_BACK : GL_COLOR_ATTACHMENT0);
    else
        glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_PACK_ROW_LENGTH, Width);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // OpenGL delivers the bottom row first, each pixel as blue, green, red.
    glReadPixels(0, 0, Width, Height, GL_BGR, GL_UNSIGNED_BYTE, rows.data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    bitmap = BitmapOfReadRows(rows.data(), Width, Height, rowBytes);
}

// Applies the scale alone, without the view's origin, as suits lengths. Halves round away from
// zero: 2.5 pixels give 3 and -2.5 give -3.
void glScreen2D::UnitsToPixelsRounded(float lx, float ly, std::int32_t& px, std::int32_t& py) const {
    px = static_cast<std::int32_t>(std::lround(lx * View_.PixelsPerUnitX));
    py = static_cast<std::int32_t>(std::lround(ly * View_.PixelsPerUnitY));
}

void glScreen2D::UnitsToPixelsXY(float lx, float ly, float& px, float& py) const {
    px = UnitsToPixelsX(lx);
    py = UnitsToPixelsY(ly);
}

void glScreen2D::PixelsToUnitsXY(std::int32_t px, std::int32_t py, float& lx, float& ly) const {
    lx = PixelsToUnitsX(px);
    ly = PixelsToUnitsY(py);
}

void glScreen2D::PixelsToUnitsXYf(float px, float py, float& lx, float& ly) const {
    lx = PixelsToUnitsXf(px);
    ly = PixelsToUnitsYf(py);
}

void glScreen2D::SetLineWidth(float pixels) {
    LineWidth_ = pixels;
    glLineWidth(pixels);
}

// Tests the rectangle under the current model-view matrix, so the transformations it will be drawn
// with must already be applied.
bool glScreen2D::RectangleInView(float width, float height) const {
    Matrix4d m;
    glGetDoublev(GL_MODELVIEW_MATRIX, &m.M[0][0]);
    // The qualification reaches the free function; the bare name would find this member instead.
    return kq::RectangleInView(View_, m, width, height);
}

void glScreen2D::Outline(GLenum mode, const std::vector<Vertex2f>& points, const Vector3f& color) {
    // Line smoothing puts its coverage into alpha, so it shows only with blending enabled.
    if (AntiAlias_) {
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_BLEND);
    }
    Color(color);
    glBegin(mode);
    Vertices(points);
    glEnd();
    if (AntiAlias_) {
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_BLEND);
    }
}

// The corners go round the rectangle; a zigzag order would make GL_QUADS cross itself.
void glScreen2D::Quad(GLenum mode, float x1, float y1, float x2, float y2) {
    glBegin(mode);
    glVertex2f(x1, y1);
    glVertex2f(x2, y1);
    glVertex2f(x2, y2);
    glVertex2f(x1, y2);
    glEnd();
}

void glScreen2D::DrawGrid(const Vector3f& color, float spacing) {
    Color(color);
    if (GridIsSolid(View_, spacing)) {
        Quad(GL_QUADS, View_.ViewLeft, View_.ViewTop, View_.ViewRight, View_.ViewBottom);
        return;
    }
    glBegin(GL_LINES);
    Vertices(GridLines(View_, spacing));
    glEnd();
}

void glScreen2D::DrawRectangleOutline(const Vector3f& color, float x, float y, float w, float h) {
    Outline(GL_LINE_LOOP, {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, color);
}

// The segment holds two opposite corners, unlike DrawRectangleOutline, which takes a corner and a
// size.
void glScreen2D::DrawPolygonOutline(const Segment4f& r, const Vector3f& color) {
    Outline(GL_LINE_LOOP, {{r.X1, r.Y1}, {r.X2, r.Y1}, {r.X2, r.Y2}, {r.X1, r.Y2}}, color);
}

void glScreen2D::DrawQuadOutline(const TLine2D& r, const Vector3f& color) {
    if (AntiAlias_) {
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_BLEND);
    }
    Color(color);
    glBegin(GL_LINE_LOOP);
    glVertex2d(r.X1, r.Y1);
    glVertex2d(r.X2, r.Y1);
    glVertex2d(r.X2, r.Y2);
    glVertex2d(r.X1, r.Y2);
    glEnd();
    if (AntiAlias_) {
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_BLEND);
    }
}

void glScreen2D::FillTranslucentRectangle(const Segment4f& r, const Color4f& color) {
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    // The alpha stays in the current colour until the next glColor3f, which sets it back to 1.
    glColor4f(color.R, color.G, color.B, color.A);
    Quad(GL_QUADS, r.X1, r.Y1, r.X2, r.Y2);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
}

void glScreen2D::DrawRectangle(const TLine2D& r, const Vector3f& fill, const Vector3f& outline) {
    Color(fill);
    Quad(GL_QUADS, float(r.X1), float(r.Y1), float(r.X2), float(r.Y2));
    DrawQuadOutline(r, outline);
}

void glScreen2D::FillRectangle(const Vector3f& color, float x, float y, float w, float h) {
    Color(color);
    Quad(GL_QUADS, x, y, x + w, y + h);
}

void glScreen2D::DrawFilledRectangle(const Vector3f& fill, const Vector3f& outline, float x, float y, float w,
                                     float h) {
    FillRectangle(fill, x, y, w, h);
    DrawRectangleOutline(outline, x, y, w, h);
}

void glScreen2D::DrawRotatedRectangle(const TLine2D& r, const Vector3f& outline, const Vector3f& fill,
                                      float angle) {
    // Turns about the current origin, not the rectangle's centre, and stays in the model-view
    // matrix after the return; a caller that needs the old matrix has to save it.
    glRotatef(angle, 0, 0, 1);
    // Here X2 and Y2 are a width and a height: {2, 3, 10, 4} becomes the corners (2, 3) and (12,
    // 7).
    DrawRectangle({r.X1, r.Y1, r.X1 + r.X2, r.Y1 + r.Y2}, fill, outline);
}

void glScreen2D::DrawRoundedRectangle(const TLine2D& r, const Vector3f& outline, double radius,
                                      const Vector3f& fill, float angle) {
    if (angle != 0) {
        glPushMatrix();
        glRotatef(angle, 0, 0, 1);
    }
    // X2 and Y2 are a size here too, and c is the radius the fill uses. A 10 by 6 rectangle at the
    // origin with c = 2 gets the centre quad (2, 2) to (8, 4), the band (2, 0) to (8, 2) and the
    // side (0, 2) to (2, 4), which leaves the corners to the fans.
    const double x = r.X1, y = r.Y1, w = r.X2, h = r.Y2, c = LimitCornerRadius(w, h, radius);
    std::vector<Vertex2f>& rim = RimPoints();
    RoundedRectanglePoints(View_, x, y, w, h, radius, rim);
    Color(fill);
    // The centre and the four side bands as quads, then a fan in each corner.
    Quad(GL_QUADS, float(x + c), float(y + c), float(x + w - c), float(y + h - c));
    Quad(GL_QUADS, float(x + c), float(y), float(x + w - c), float(y + c));
    Quad(GL_QUADS, float(x + c), float(y + h - c), float(x + w - c), float(y + h));
    Quad(GL_QUADS, float(x), float(y + c), float(x + c), float(y + h - c));
    Quad(GL_QUADS, float(x + w - c), float(y + c), float(x + w), float(y + h - c));
    if (c != 0) {
        const std::size_t perQuarter = rim.size() / 4;
        // The centres must follow the order of the quarters in the rim, or a fan would spread from
        // the wrong corner.
        const Vertex2f centres[4] = {{float(x + w - c), float(y + h - c)},
                                     {float(x + w - c), float(y + c)},
                                     {float(x + c), float(y + c)},
                                     {float(x + c), float(y + h - c)}};
        glBegin(GL_TRIANGLES);
        // Pairs are taken within one quarter only, so no triangle spans two corners: 91 points in
        // a quarter give 90 triangles.
        for (std::size_t q = 0; q < 4; ++q)
            for (std::size_t i = q * perQuarter; i + 1 < (q + 1) * perQuarter; ++i) {
                glVertex2f(centres[q].X, centres[q].Y);
                glVertex2f(rim[i].X, rim[i].Y);
                glVertex2f(rim[i + 1].X, rim[i + 1].Y);
            }
        glEnd();
    }
    Outline(GL_LINE_LOOP, rim, outline);
    if (angle != 0) glPopMatrix();
}

void glScreen2D::DrawLine(const TLine2D& line, const Vector3f& color) {
    Color(color);
    glBegin(GL_LINES);
    glVertex2d(line.X1, line.Y1);
    glVertex2d(line.X2, line.Y2);
    glEnd();
}

void glScreen2D::DrawLineXY(const Vector3f& color, float x1, float y1, float x2, float y2) {
    DrawLine({x1, y1, x2, y2}, color);
}

void glScreen2D::DrawWideLine(std::int32_t width, const Vector3f& color, float x1, float y1, float x2,
                              float y2) {
    glLineWidth(static_cast<float>(width));
    DrawLine({x1, y1, x2, y2}, color);
    glLineWidth(1);
}

void glScreen2D::DrawArrow(const TLine2D& line, const Vector3f& color, double headLength, double headWidth,
                           double headPosition, bool filled, double lineWidth) {
    TArrowHead head;
    // When no head can be made, the shaft is not drawn either.
    if (!ArrowHead(line, headLength, headWidth, headPosition, head)) return;
    // The width has to be set before glBegin, as OpenGL does not accept it inside a primitive.
    glLineWidth(static_cast<float>(lineWidth));
    Color(color);
    glBegin(GL_LINES);
    glVertex2d(line.X1, line.Y1);
    glVertex2d(line.X2, line.Y2);
    // An open head is three more line pairs in the shaft's own primitive; a filled one needs
    // triangles and so a second glBegin.
    if (!filled)
        for (const auto& [a, b] :
             {std::pair{head.Tip, head.Left}, {head.Left, head.Right}, {head.Right, head.Tip}}) {
            glVertex2f(a.X, a.Y);
            glVertex2f(b.X, b.Y);
        }
    glEnd();
    if (filled) {
        glBegin(GL_TRIANGLES);
        Vertices({head.Tip, head.Left, head.Right});
        glEnd();
    }
    glLineWidth(1);
}

// The strip alternates centre and rim point, so every other triangle has no area and the rest form
// the fan. The last pair returns to the first point: a rim of 4 sends 10 vertices, making 8
// triangles of which 4 cover area. The rim must not be empty.
void glScreen2D::FillRoundShape(const std::vector<Vertex2f>& rim, float cx, float cy) {
    glBegin(GL_TRIANGLE_STRIP);
    for (const Vertex2f& p : rim) {
        glVertex2f(cx, cy);
        glVertex2f(p.X, p.Y);
    }
    glVertex2f(cx, cy);
    glVertex2f(rim.front().X, rim.front().Y);
    glEnd();
}

void glScreen2D::DrawCircle(const Vector3f& fill, const Vector3f& outline, float x, float y, float radius) {
    DrawEllipse(fill, outline, x, y, radius, radius);
}

void glScreen2D::DrawEllipse(const Vector3f& fill, const Vector3f& outline, float x, float y, float rx,
                             float ry) {
    std::vector<Vertex2f>& rim = RimPoints();
    EllipsePoints(View_, x, y, rx, ry, rim);
    if (rim.empty()) return;
    Color(fill);
    FillRoundShape(rim, x, y);
    Outline(GL_LINE_LOOP, rim, outline);
}

void glScreen2D::DrawArc(const Vector3f& color, float x1, float y1, float x2, float y2) {
    std::vector<Vertex2f>& points = RimPoints();
    QuarterArcPoints(View_, x1, y1, x2, y2, points);
    if (!points.empty()) Outline(GL_LINE_STRIP, points, color);
}

void glScreen2D::DrawArcOutline(const Vector3f& color, double x, double y, double radius, double start,
                                double sweep) {
    std::vector<Vertex2f>& points = RimPoints();
    ArcPoints(View_, x, y, radius, start, sweep, points);
    if (!points.empty()) Outline(GL_LINE_STRIP, points, color);
}

void glScreen2D::DrawPie(const Vector3f& fill, const Vector3f& outline, double x, double y, double radius,
                         double start, double sweep) {
    std::vector<Vertex2f>& rim = RimPoints();
    ArcPoints(View_, x, y, radius, start, sweep, rim);
    if (rim.empty()) return;
    Color(fill);
    glBegin(GL_TRIANGLES);
    // Writing the bound as i + 1 keeps an empty or single-point rim from wrapping round. The last
    // point is not joined to the first, as a pie is open there.
    for (std::size_t i = 0; i + 1 < rim.size(); ++i) {
        glVertex2d(x, y);
        glVertex2f(rim[i].X, rim[i].Y);
        glVertex2f(rim[i + 1].X, rim[i + 1].Y);
    }
    glEnd();
    // The outline runs from the centre round the rim and back, in the same buffer.
    const Vertex2f centre{float(x), float(y)};
    // Only done after the fill, which needs the bare rim. The strip does not close itself, so the
    // centre goes in at both ends to draw the two straight sides.
    rim.insert(rim.begin(), centre);
    rim.push_back(centre);
    Outline(GL_LINE_STRIP, rim, outline);
}

} // namespace kq
