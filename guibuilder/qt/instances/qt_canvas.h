#pragma once
// The drawing built-ins' canvas over a Qt paint device: pen and brush colours (0x00BBGGRR) and the
// shapes they draw, painted with a QPainter for as long as the canvas lives.

#include <cstdint>
#include <functional>

#include <QImage>
#include <QPainter>

#include "kernel/documents/preferences_drawing.h"

namespace kq::gui {

class TQtCanvas : public TGuiCanvas {
public:
    // Done runs when the canvas goes, after its painter has ended (to show what was drawn).
    explicit TQtCanvas(QPaintDevice& device, std::function<void()> done = {});
    ~TQtCanvas() override;
    TQtCanvas(const TQtCanvas&) = delete;
    TQtCanvas& operator=(const TQtCanvas&) = delete;

    std::int32_t PenColor() const override { return PenColor_; }
    void SetPenColor(std::int32_t color) override { PenColor_ = color; }
    int PenWidth() const override { return PenWidth_; }
    void SetPenWidth(int width) override { PenWidth_ = width; }
    std::int32_t BrushColor() const override { return BrushColor_; }
    void SetBrushColor(std::int32_t color) override { BrushColor_ = color; }
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) override;
    void Polygon(const std::vector<TCanvasPoint>& points) override;
    void Arc(int x1, int y1, int x2, int y2, TCanvasPoint from, TCanvasPoint to) override;
    // Image stretched over the whole device.
    void DrawImage(const QImage& image);

private:
    void UseTools();
    QPainter Painter_;
    QRect Area_;
    std::function<void()> Done_;
    std::int32_t PenColor_ = 0;
    int PenWidth_ = 1;
    std::int32_t BrushColor_ = 0xFFFFFF;
};

} // namespace kq::gui
