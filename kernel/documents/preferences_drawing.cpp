/*
 * Draws a box and an arc through the abstract canvas, working in whole pixels with y growing
 * downwards. Angles are in degrees, and computed corners and ray points are rounded to pixels only
 * at the end. Both shapes leave their pen and brush colours set on the canvas.
 */
#include "kernel/documents/preferences_drawing.h"

#include <cmath>
#include <numbers>

namespace kq {

namespace {

constexpr double kDegree = std::numbers::pi / 180;

int Round(double value) {
    // In the default rounding mode halves go to the even number: 2.5 becomes 2 and 3.5 becomes 4.
    return static_cast<int>(std::nearbyint(value));
}

TCanvasPoint ArcPoint(int x, int y, int radius, double degrees) {
    double angle = degrees * kDegree;
    // Sine for x and minus cosine for y put 0 degrees at the top: around (0, 0) with radius 100,
    // 90 degrees gives (100, 0).
    return {Round(x + radius * std::sin(angle)), Round(y - radius * std::cos(angle))};
}

} // namespace

void DrawBoxShape(int x, int y, int width, int height, int cornerRadius, std::int32_t penColor,
                  std::int32_t fillColor, double angle, TGuiCanvas& canvas) {
    // The sum is tested, so 1 and -1 count as well as two zeros.
    if (penColor + fillColor == 0) {
        fillColor = 0xFFFFFF;
        penColor = 0;
    }
    canvas.SetBrushColor(fillColor);
    canvas.SetPenColor(penColor);
    if (cornerRadius != 0) {
        canvas.RoundRect(x, y, x + width, y + height, 2 * cornerRadius, 2 * cornerRadius);
    } else if (angle != 0) {
        double c = std::cos(angle * kDegree);
        double s = std::sin(angle * kDegree);
        // At (0, 0) with width 10, height 4 and 90 degrees, the corners are (0, 0), (0, 10), (-4,
        // 10) and (-4, 0).
        canvas.Polygon({{x, y},
                        {Round(x + width * c), Round(y + width * s)},
                        {Round(x + width * c - height * s), Round(y + width * s + height * c)},
                        {Round(x - height * s), Round(y + height * c)}});
    } else {
        canvas.Rectangle(x, y, x + width, y + height);
    }
}

void DrawArcShape(int x, int y, int radius, double startAngle, double sweep, std::int32_t color, int penWidth,
                  TGuiCanvas& canvas) {
    // Returns before the canvas is changed.
    if (radius >= 2000) return;
    int previousWidth = canvas.PenWidth();
    canvas.SetPenColor(color);
    canvas.SetPenWidth(penWidth);
    canvas.SetBrushColor(color);
    canvas.Arc(x - radius, y - radius, x + radius, y + radius, ArcPoint(x, y, radius, startAngle - 0.5),
               ArcPoint(x, y, radius, startAngle + sweep + 0.5));
    canvas.SetPenWidth(previousWidth);
}

} // namespace kq
