#pragma once
// A canvas that draws nothing: tests that need one give it, and override what they watch.

#include <cstdint>
#include <vector>

#include "kernel/documents/preferences_drawing.h"

namespace kq {

class TBlankCanvas : public TGuiCanvas {
public:
    std::int32_t PenColor() const override { return 0; }
    void SetPenColor(std::int32_t) override {}
    int PenWidth() const override { return 1; }
    void SetPenWidth(int) override {}
    std::int32_t BrushColor() const override { return 0; }
    void SetBrushColor(std::int32_t) override {}
    void Rectangle(int, int, int, int) override {}
    void RoundRect(int, int, int, int, int, int) override {}
    void Polygon(const std::vector<TCanvasPoint>&) override {}
    void Arc(int, int, int, int, TCanvasPoint, TCanvasPoint) override {}
};

} // namespace kq
