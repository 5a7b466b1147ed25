#pragma once
// The status bar of the 2D and 3D views: one sunken panel for each panel of the status bar layout.

#include <QStatusBar>

#include <string>
#include <vector>

#include "kernel/services/draw_engine_base.h"

class QLabel;

namespace kq {

// The right edges of the layout's panels in pixels: 27 a code, 8 a character of literal text,
// summed from the first panel; the last panel ends at the right edge (-1).
std::vector<int> StatusPanelEdges(const std::vector<TStatusPanel>& panels);

// Each panel is as wide as its edges make it, widened to hold its whole text (the edges were
// measured for the small fonts of old, and a coordinate far from the origin is longer than its 27
// pixels); the last panel takes the rest of the bar. Where the bar is narrower than the panels want
// (the last one its text), they share its width in proportion: a text is cut at its own panel's
// edge, never written over the next.
class TViewStatusBar : public QStatusBar {
public:
    explicit TViewStatusBar(QWidget* parent);
    void SetPanels(const std::vector<int>& edges);
    void SetTexts(const std::vector<std::string>& texts);
    std::vector<std::string> Texts() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Arrange();
    std::vector<QLabel*> Panels_;
    std::vector<int> LayoutWidths_; // of every panel but the last
};

} // namespace kq
