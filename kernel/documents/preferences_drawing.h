#pragma once
// The canvas that a GUI panel lends to its paint script, and the two shapes the core draws on it.

#include <cstdint>
#include <vector>

namespace kq {

struct TCanvasPoint {
    int X = 0, Y = 0;
    bool operator==(const TCanvasPoint&) const = default;
};

// A drawing surface in pixels; colours are integer colours (red in the low byte). The GUI builder
// implements it over its panel.
class TGuiCanvas {
public:
    virtual ~TGuiCanvas() = default;
    virtual std::int32_t PenColor() const = 0;
    virtual void SetPenColor(std::int32_t color) = 0;
    virtual int PenWidth() const = 0;
    virtual void SetPenWidth(int width) = 0;
    virtual std::int32_t BrushColor() const = 0;
    virtual void SetBrushColor(std::int32_t color) = 0;
    // Outlined with the pen and filled with the brush.
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) = 0;
    virtual void Polygon(const std::vector<TCanvasPoint>& points) = 0;
    // The arc of the ellipse inside (x1, y1)-(x2, y2), with the pen, clockwise on screen from the
    // ray through From to the ray through To.
    virtual void Arc(int x1, int y1, int x2, int y2, TCanvasPoint from, TCanvasPoint to) = 0;
};

// A rectangle from (X, Y) of Width x Height: rounded with corner ellipses of 2 * CornerRadius when
// CornerRadius is not 0, else turned by Angle degrees about (X, Y) when Angle is not 0. When
// PenColor + FillColor is 0 it is white with a black outline.
void DrawBoxShape(int x, int y, int width, int height, int cornerRadius, std::int32_t penColor,
                  std::int32_t fillColor, double angle, TGuiCanvas& canvas);

// The arc of the circle of Radius around (X, Y) from StartAngle over Sweep degrees (0 degrees up,
// growing clockwise), half a degree longer at each end, in Color with PenWidth; the canvas keeps its
// pen width. Nothing when Radius is 2000 or more.
void DrawArcShape(int x, int y, int radius, double startAngle, double sweep, std::int32_t color, int penWidth,
                  TGuiCanvas& canvas);

} // namespace kq
