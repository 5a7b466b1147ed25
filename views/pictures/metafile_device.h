#pragma once
// The drawing state that a metafile's records work on, kept as the system's device context keeps
// it: the object table, the mapping from logical units to pixels, the selected pen, brush, font
// and palette, colours and modes, the clipping region, the current position and an open path.
// Records hand it logical coordinates; it maps them onto the picture being played.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>

#include <cstdint>
#include <optional>
#include <vector>

namespace kq::metafile {

struct TObject {
    enum Kind { None, Pen, Brush, Font, Palette, Region, Other } Kind = None;
    Qt::PenStyle PenStyle = Qt::SolidLine;
    QColor Color = Qt::black;
    double PenWidth = 0; // logical units; 0 draws one pixel wide
    QBrush BrushValue;
    QFont FontValue;
    double FontHeight = 0; // logical units
    int Escapement = 0;    // tenths of a degree, counter-clockwise
    std::vector<QColor> Colors;
    QRegion RegionValue; // picture pixels
};

// What SaveDC keeps and RestoreDC brings back.
struct TDeviceState {
    TObject Pen, Brush, Font;
    std::vector<QColor> Palette;
    int MapMode = 1;
    QPointF WindowOrg{0, 0}, WindowExt{1, 1}, ViewportOrg{0, 0}, ViewportExt{1, 1};
    bool WindowExtSet = false;
    QTransform World;
    bool Opaque = true;
    QColor Background = Qt::white, TextColor = Qt::black;
    std::uint32_t TextAlign = 0;
    Qt::FillRule FillRule = Qt::OddEvenFill;
    bool ArcClockwise = false;
    QPointF Current; // picture pixels
    std::optional<QRegion> Clip; // picture pixels; none: the whole picture
};

// Where the picture's own rectangle (logical units of a placeable header, device units of an
// enhanced header) lies on the target.
struct TFrame {
    double Left = 0, Top = 0, Width = 1, Height = 1;
    int TargetWidth = 1, TargetHeight = 1;
    double PixelsPerMmX = 96 / 25.4, PixelsPerMmY = 96 / 25.4;
};

enum class ArcKind { Arc, ArcTo, Pie, Chord };

// Picture pixels a point may lie from the origin: far beyond any picture, and small enough that
// sums and differences of two stay inside an int and inside the painter's fixed-point range.
constexpr double kMaxCoordinate = 1 << 22;
// Rectangles a region may hold and elements an open path may gather.
constexpr int kMaxRegionRects = 10000;
constexpr int kMaxPathElements = 1 << 16;

// Whether a point or a rectangle lies inside the coordinate caps (NaN does not).
bool Fits(const QPointF& point);
bool Fits(const QRectF& rect);
// The whole pixels a rectangle covers; none when it does not fit.
std::optional<QRect> PixelRect(const QRectF& rect);

class TMetaDevice {
public:
    TMetaDevice(QPainter& painter, const TFrame& frame);

    // A Windows metafile's window, once set, frames the picture (as when it is converted for
    // playing into a rectangle); its viewport records then do not count.
    void FrameByWindow() { WindowFramesPicture_ = true; }

    // --- Mapping ---
    QPointF Map(double x, double y) const;
    QRectF MapRect(double left, double top, double right, double bottom) const;
    // The box of a figure given by its bounding rectangle (rectangle, rounded rectangle, ellipse,
    // arc, chord, pie) as the window system draws it: the figure keeps to the pixels from the left
    // and top to the one before the right and bottom. A thin pen draws a point at the pixel whose
    // area it lies in, so the box runs through the centres of the first and last pixels: a round
    // figure is then as wide on the right as on the left.
    QRectF FigureBox(double left, double top, double right, double bottom) const;
    // A logical length in pixels (along x; along y for heights).
    double MapLength(double length) const;
    double MapHeight(double length) const;
    // Device units of the reference device (enhanced metafiles' regions and bitmaps' bounds).
    QPointF MapDevice(double x, double y) const;
    void SetMapMode(int mode) { State_.MapMode = mode; }
    void SetWindowOrg(double x, double y) { State_.WindowOrg = {x, y}; }
    void SetWindowExt(double x, double y);
    void SetViewportOrg(double x, double y) { State_.ViewportOrg = {x, y}; }
    void SetViewportExt(double x, double y);
    void ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
    void ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
    void SetWorldTransform(const QTransform& transform) { State_.World = transform; }
    // Mode 1 identity, 2 the transform first, 3 the transform after, 4 replace.
    void ModifyWorldTransform(const QTransform& transform, int mode);

    // --- Objects ---
    void Store(std::size_t index, TObject object);
    void StoreFirstFree(TObject object); // Windows metafiles: the first free slot
    void Select(std::size_t index);
    void SelectStock(std::uint32_t stock);
    void Delete(std::size_t index);
    // A colour reference: RGB, or an index into the selected palette.
    QColor Color(std::uint32_t colorRef) const;
    TObject MakePen(std::uint32_t style, double width, std::uint32_t color) const;
    TObject MakeBrush(std::uint32_t style, std::uint32_t color, std::uint32_t hatch) const;
    static TObject MakePatternBrush(const QImage& pattern);
    static TObject MakePalette(std::vector<QColor> colors);
    static TObject MakeRegion(const QRegion& region);
    static TObject Placeholder();

    // --- State ---
    TDeviceState& State() { return State_; }
    void SaveDC();
    // Negative: that many states back; positive: the state of that number.
    void RestoreDC(int which);

    // --- Clipping (picture pixels); mode 1 and, 2 or, 3 xor, 4 difference, 5 copy ---
    void CombineClip(const QRegion& region, int mode);
    void IntersectClipRect(const QRectF& rect) { CombineClipRect(rect, 1); }
    void ExcludeClipRect(const QRectF& rect) { CombineClipRect(rect, 4); }
    void OffsetClip(const QPointF& by);
    void ResetClip() { State_.Clip.reset(); }

    // --- Drawing; while a path is open, the figures go into it instead ---
    void MoveTo(const QPointF& to);
    void LineTo(const QPointF& to);
    void Polyline(const std::vector<QPointF>& points, bool fromCurrent);
    void Polygons(const std::vector<std::vector<QPointF>>& polygons);
    // Cubic Bézier segments: a start point and three points a segment, or three points a segment
    // from the current position.
    void Beziers(const std::vector<QPointF>& points, bool fromCurrent);
    // A closed figure: filled with the brush, outlined with the pen.
    void Shape(const QPainterPath& path);
    void Arc(const QRectF& box, const QPointF& start, const QPointF& end, ArcKind kind);
    // Text at a point after the text alignment; Box: the ExtTextOut rectangle to fill or clip to.
    void Text(const QPointF& at, const QString& text, const std::optional<QRectF>& box, bool opaqueBox,
              bool clipToBox);
    void Bitmap(const QImage& image, QRectF source, const QRectF& target);
    void FillRect(const QRectF& rect, const QBrush& brush);
    // Fills Region with the brush object of that number (a stock one too), or with the selected brush.
    void FillRegion(const QRegion& region, std::optional<std::uint32_t> brush);
    // Fills Rect after the raster operation of a pattern fill (the brush, black or white).
    void PatternFill(const QRectF& rect, std::uint32_t rasterOperation);

    // --- Paths ---
    void BeginPath();
    void EndPath() { InPath_ = false; }
    void AbortPath();
    void CloseFigure();
    void DrawPath(bool fill, bool stroke);
    void ClipToPath(int mode);

private:
    QPointF PageToDevice(const QPointF& page) const;
    QPointF ViewScale() const;
    void Prepare(bool fill, bool stroke);
    void DrawFigure(const QPainterPath& path, bool fill);
    QPen PixelPen() const;
    void CombineClipRect(const QRectF& rect, int mode);
    // Adds Figure to the open path unless the path would grow past its cap.
    void AddToPath(const QPainterPath& figure);

    QPainter& Painter_;
    TFrame Frame_;
    double ScaleX_, ScaleY_; // target pixels a unit of the frame
    bool WindowFramesPicture_ = false;
    TDeviceState State_;
    std::vector<TDeviceState> Saved_;
    std::vector<TObject> Objects_;
    std::size_t FirstFree_ = 0; // no free slot lies before it
    bool InPath_ = false;
    QPainterPath Path_;
};

} // namespace kq::metafile
