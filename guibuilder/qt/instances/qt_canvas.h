#pragma once
// The drawing built-ins' canvas over a Qt paint device: pen and brush colours (0x00BBGGRR) and the
// shapes they draw, painted with a QPainter for as long as the canvas lives.

#include <cstdint>
#include <functional>
#include <memory>

#include <QImage>
#include <QPainter>

#include "kernel/documents/preferences_drawing.h"

namespace kq::gui {

// A picture with the painter of the drawing under way on it. The canvases of drawings nested on one
// picture share it, and it keeps the picture while they draw, whatever becomes of its owner meanwhile.
struct TImagePainting {
    explicit TImagePainting(std::shared_ptr<QImage> image) : Image(std::move(image)), Painter(Image.get()) {}
    std::shared_ptr<QImage> Image;
    QPainter Painter;
};

class TQtCanvas : public TGuiCanvas {
public:
    // Paints on Device for as long as the canvas lives.
    explicit TQtCanvas(QPaintDevice& device);
    // Paints through Painting, with any other canvas open on it; Done runs when the canvas goes,
    // after the painting has ended unless another canvas still draws (to show what was drawn).
    TQtCanvas(std::shared_ptr<TImagePainting> painting, std::function<void()> done);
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
    std::shared_ptr<QPainter> Painter_;
    QRect Area_;
    std::function<void()> Done_;
    std::int32_t PenColor_ = 0;
    int PenWidth_ = 1;
    std::int32_t BrushColor_ = 0xFFFFFF;
};

} // namespace kq::gui
