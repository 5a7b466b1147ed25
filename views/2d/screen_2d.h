/*
 * Couples a block of plain view arithmetic with an OpenGL context and a quad batch behind one
 * screen interface. Pan, zoom, scale and the inline unit conversions go straight to View_, so they
 * need no current context, while the drawing and matrix methods are declared here and defined
 * elsewhere. Batch_ is built on the same View_, and quads handed to it wait there until
 * FlushBatch. Width and height changes both pass through SetSize, and a screen without a window
 * context of its own counts as off screen.
 */
#pragma once
// glScreen2D: the OpenGL 2D screen. One context on one window (or, with no window, the context of
// an off-screen buffer, which keeps its framebuffer bound), the view rectangle of TView2D, and the
// 2D primitives drawn in immediate mode.

#include <GL/gl.h>

#include <chrono>
#include <cstdint>

#include "views/gl/engine_errors.h"
#include "views/gl/gl_context.h"
#include "views/2d/quad_batch.h"
#include "views/2d/screen_2d_view.h"

namespace kq {

// Start values for Initialize. The background is one packed integer here, whereas
// SetBackgroundColor takes three separate components.
struct TScreen2DSettings {
    std::uint16_t Width = 0, Height = 0;
    std::int32_t BackgroundColor = 0xFFFFFF; // 0x00BBGGRR
    // The view origin is in model units and Scale is in pixels per unit: a Width of 800 at Scale 2
    // shows 400 units.
    float ViewLeft = 0, ViewTop = 0, Scale = 1;
    float ArcQuality = 1; // 0..1
    bool AntiAlias = false;
    bool ShowFPS = false;
    TWindowHandle Window = 0;               // a QWindow; 0 draws off screen on OffscreenContext
    TGLContext* OffscreenContext = nullptr; // not owned: the context of an off-screen buffer
    bool DoubleBuffered = false;
};

// View, Batch, FlushBatch and the FPS and anti-alias accessors do not override anything, so code
// that uses them needs this class and not just an IScreen2D.
class glScreen2D : public IScreen2D {
public:
    ~glScreen2D() override;

    // Raises EOGLScreen2D; a failure leaves no context behind.
    void Initialize(const TScreen2DSettings& settings) override;
    void Open(TWindowHandle window) override;

    void SetPixelProjection() override;
    void SetSceneProjection() override;
    // Passes the other side on unchanged. The cast keeps the low 16 bits, so callers have to stay
    // within 0..65535: 65536 would arrive as 0.
    void SetWidth(std::int32_t width) override { SetSize(static_cast<std::uint16_t>(width), Height); }
    void SetHeight(std::int32_t height) override { SetSize(Width, static_cast<std::uint16_t>(height)); }
    void SetSize(std::uint16_t width, std::uint16_t height) override;
    void SetBackgroundColor(const Vector3f& c) override;
    void PushMatrix() override;
    void Translate(float x, float y, float z) override;
    void Rotate(float angle, float x, float y, float z) override;
    void Scale(float x, float y, float z) override;
    void PopMatrix() override;
    void GetMatrix(Matrix4d& m) override;
    void LoadMatrix(const Matrix4d& m) override;
    void ApplyTransformations(const TTransformations& list, std::int32_t count) override;
    void MakeCurrent() override;
    void SetCurrent(bool current) override;
    void BeginScene() override;
    void Flush() override;
    void EndScene() override;
    std::unique_ptr<TBitmap> GetBitmap() override;
    void CopyToBitmap(TBitmap& bitmap) override;

    // In model units, not pixels: the viewport width divided by the scale, so it shrinks as the
    // user zooms in.
    float VisibleWidth() const override { return View_.ViewWidth; }
    float VisibleHeight() const override { return View_.ViewHeight; }
    // Throws EOGLScreen2D for a value outside 0..1 before anything is stored, so the former
    // quality stays in force.
    void SetArcQuality(float quality) override { View_.SetArcQuality(quality); }
    // The distances are pixels. A positive dx moves the view rectangle to the right, which makes
    // the picture appear to move left.
    void Pan(std::int16_t dx, std::int16_t dy) override { View_.Pan(dx, dy); }
    // The step is added to the scale and the point is in model units, so a mouse position has to
    // be converted before it is passed in.
    void ZoomAt(float step, float x, float y) override { View_.ZoomAt(step, x, y); }
    void SetScale(float scale) override { View_.SetScale(scale); }
    // Moves the view without changing its size or the scale; the right edge follows the left one.
    void SetViewX(float x) override { View_.SetViewX(x); }
    void SetViewY(float y) override { View_.SetViewY(y); }
    // Converts a length, not a position: the view origin plays no part. At Scale 2 a length of 5
    // units gives 10 pixels wherever it lies.
    float UnitsToPixelsY(float length) const override { return length * View_.PixelsPerUnitY; }
    float UnitsToPixelsX(float length) const override { return length * View_.PixelsPerUnitX; }
    void UnitsToPixelsRounded(float lx, float ly, std::int32_t& px, std::int32_t& py) const override;
    void UnitsToPixelsXY(float lx, float ly, float& px, float& py) const override;
    float PixelsToUnitsX(std::int32_t p) const override { return p * View_.UnitsPerPixelX; }
    float PixelsToUnitsY(std::int32_t p) const override { return p * View_.UnitsPerPixelY; }
    void PixelsToUnitsXY(std::int32_t px, std::int32_t py, float& lx, float& ly) const override;
    float PixelsToUnitsXf(float p) const override { return p * View_.UnitsPerPixelX; }
    float PixelsToUnitsYf(float p) const override { return p * View_.UnitsPerPixelY; }
    void PixelsToUnitsXYf(float px, float py, float& lx, float& ly) const override;
    // Converts a position: the view's left edge is subtracted first and the result is rounded to a
    // whole pixel. With ViewLeft 100 and Scale 2, x = 110 lands on pixel 20.
    std::int32_t UnitToWindowX(float x) const override { return View_.UnitToWindowX(x); }
    std::int32_t UnitToWindowY(float y) const override { return View_.UnitToWindowY(y); }
    void SetLineWidth(float pixels) override;
    bool RectangleInView(float width, float height) const override;

    void DrawGrid(const Vector3f& color, float spacing) override;
    void DrawRectangleOutline(const Vector3f& color, float x, float y, float w, float h) override;
    void DrawPolygonOutline(const Segment4f& rect, const Vector3f& color) override;
    void DrawQuadOutline(const TLine2D& rect, const Vector3f& color) override;
    void FillTranslucentRectangle(const Segment4f& rect, const Color4f& color) override;
    void DrawRectangle(const TLine2D& rect, const Vector3f& fill, const Vector3f& outline) override;
    void FillRectangle(const Vector3f& color, float x, float y, float w, float h) override;
    void DrawFilledRectangle(const Vector3f& fill, const Vector3f& outline, float x, float y, float w,
                             float h) override;
    void DrawRotatedRectangle(const TLine2D& rect, const Vector3f& outline, const Vector3f& fill,
                              float angle) override;
    void DrawRoundedRectangle(const TLine2D& rect, const Vector3f& outline, double radius,
                              const Vector3f& fill, float angle) override;
    void DrawLine(const TLine2D& line, const Vector3f& color) override;
    void DrawLineXY(const Vector3f& color, float x1, float y1, float x2, float y2) override;
    void DrawWideLine(std::int32_t width, const Vector3f& color, float x1, float y1, float x2,
                      float y2) override;
    void DrawArrow(const TLine2D& line, const Vector3f& color, double headLength, double headWidth,
                   double headPosition, bool filled, double lineWidth) override;
    void DrawCircle(const Vector3f& fill, const Vector3f& outline, float x, float y, float radius) override;
    void DrawEllipse(const Vector3f& fill, const Vector3f& outline, float x, float y, float rx,
                     float ry) override;
    void DrawArc(const Vector3f& color, float x1, float y1, float x2, float y2) override;
    void DrawArcOutline(const Vector3f& color, double x, double y, double radius, double start,
                        double sweep) override;
    void DrawPie(const Vector3f& fill, const Vector3f& outline, double x, double y, double radius,
                 double start, double sweep) override;

    // Read-only, so that the scale, edges and conversion factors are changed through the screen's
    // methods and stay consistent with each other.
    const TView2D& View() const { return View_; }
    // Icons and glyphs the 2D view gathers during a frame; drawn by FlushBatch, at the latest when
    // the scene ends or the picture is read.
    glQuadBatch& Batch() { return Batch_; }
    void FlushBatch() { Batch_.Flush(); }
    // The text object all 2D screens share (font 1: "Arial", 13); nil while no screen is initialised.
    static IDrawText* SharedFonts();
    bool PixelProjection() const { return PixelProjection_; }
    // Tests the owned window context, so it is also true before a window context has been created.
    bool Offscreen() const { return Context_ == nullptr; }
    bool ShowFPS() const { return ShowFPS_; }
    // Stores the flag and draws nothing itself.
    void SetShowFPS(bool on) { ShowFPS_ = on; }
    bool AntiAlias() const { return AntiAlias_; }
    void SetAntiAlias(bool on) { AntiAlias_ = on; }
    std::uint32_t LastFPS() const { return LastFPS_; }
    // The read-out text of EndScene.
    std::string FPSText() const { return " FPS: " + std::to_string(LastFPS_); }

private:
    void CreateContext(TWindowHandle window);
    void ReleaseContext();
    void SetFixedState();
    void CountFrame();
    void ShareFonts();
    void UnshareFonts();
    void FillRoundShape(const std::vector<Vertex2f>& rim, float cx, float cy);
    void Outline(GLenum mode, const std::vector<Vertex2f>& points, const Vector3f& color);
    void Quad(GLenum mode, float x1, float y1, float x2, float y2);

    TView2D View_;
    // Must stay declared after View_: members are constructed in the order of declaration, and the
    // batch is given View_ when it is built.
    glQuadBatch Batch_{View_};
    TGLContext* Context_ = nullptr;   // the window's context, owned
    // Kept apart from Context_ because ownership differs: this context belongs to the off-screen
    // buffer and must not be freed by the screen.
    TGLContext* Offscreen_ = nullptr; // without a window: the off-screen buffer's context
    TWindowHandle Window_ = 0;
    bool ShowFPS_ = false;
    bool DoubleBuffered_ = false;
    bool AntiAlias_ = false;
    bool PixelProjection_ = false;
    float LineWidth_ = 1;
    std::int32_t FrameCounter_ = 0;
    std::uint32_t LastFPS_ = 0;
    // A steady clock does not jump when the system time is set, so the interval between two
    // readings cannot turn negative.
    std::chrono::steady_clock::time_point LastFPSTime_{};
    bool CountedInFonts_ = false;
};

} // namespace kq
