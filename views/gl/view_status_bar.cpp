/*
 * Turns a status bar layout into pixel edges and shows it as a row of sunken labels. SetPanels
 * replaces the labels and turns edges into widths, SetTexts fills the labels, and both end in
 * Arrange, which also runs on each resize. Texts live only in the labels, so they must be set
 * again after SetPanels.
 */
#include "views/gl/view_status_bar.h"

#include <QLabel>
#include <QResizeEvent>

#include <algorithm>
#include <numeric>

namespace kq {

namespace {

constexpr int kStatusCodeWidth = 27;
constexpr int kStatusCharWidth = 8;
constexpr int kMargin = 2; // round the panels, and between them

} // namespace

std::vector<int> StatusPanelEdges(const std::vector<TStatusPanel>& panels) {
    std::vector<int> edges;
    int edge = 0;
    for (const TStatusPanel& panel : panels) {
        for (const TStatusItem& item : panel)
            edge += item.Kind == TStatusItem::Code ? kStatusCodeWidth : kStatusCharWidth * static_cast<int>(item.Text.size());
        edges.push_back(edge);
    }
    // Panels of one code, three literal characters and one code give 27, 51 and -1.
    if (!edges.empty()) edges.back() = -1;
    return edges;
}

TViewStatusBar::TViewStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName("statusbar1001");
    setSizeGripEnabled(false);
}

void TViewStatusBar::SetPanels(const std::vector<int>& edges) {
    // Deleting a child widget also takes it out of its parent.
    for (QLabel* panel : Panels_)
        delete panel;
    Panels_.clear();
    LayoutWidths_.clear();
    int left = 0;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("panel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->show();
        Panels_.push_back(panel);
        // Edges 27, 51, -1 become widths 27 and 24. Falling edges give width 0, not a negative
        // one.
        if (i + 1 < edges.size()) LayoutWidths_.push_back(std::max(edges[i] - left, 0));
        left = edges[i];
    }
    Arrange();
}

void TViewStatusBar::SetTexts(const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < Panels_.size() && i < texts.size(); ++i)
        Panels_[i]->setText(QString::fromStdString(texts[i]));
    Arrange();
}

std::vector<std::string> TViewStatusBar::Texts() const {
    std::vector<std::string> texts;
    for (const QLabel* panel : Panels_)
        texts.push_back(panel->text().toStdString());
    return texts;
}

QSize TViewStatusBar::sizeHint() const {
    // Without panels the font height stands in for a label's height.
    const int text = Panels_.empty() ? fontMetrics().height() + 2 : Panels_.front()->sizeHint().height();
    return {QStatusBar::sizeHint().width(), text + 2 * kMargin};
}

void TViewStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    Arrange();
}

void TViewStatusBar::Arrange() {
    if (Panels_.empty()) return;
    const int panelHeight = std::max(height() - 2 * kMargin, 1);
    // There is one margin more than there are panels.
    const int room = std::max(width() - kMargin * static_cast<int>(Panels_.size() + 1), 0);
    std::vector<int> wanted;
    for (std::size_t i = 0; i < Panels_.size(); ++i) {
        const int layout = i < LayoutWidths_.size() ? LayoutWidths_[i] : 0;
        wanted.push_back(std::max(layout, Panels_[i]->sizeHint().width()));
    }
    const int total = std::accumulate(wanted.begin(), wanted.end(), 0);
    int x = kMargin;
    for (std::size_t i = 0; i < Panels_.size(); ++i) {
        // Widths 100 and 200 wanted in a room of 150 become 50 and 100. The product is formed in
        // 64 bits, and total is above 0 whenever the division runs.
        int w = total > room ? static_cast<int>(static_cast<long long>(wanted[i]) * room / total) : wanted[i];
        // This also takes up the pixels lost to rounding.
        if (i + 1 == Panels_.size()) w = std::max(width() - kMargin - x, 0); // the rest
        Panels_[i]->setGeometry(x, kMargin, w, panelHeight);
        x += w + kMargin;
    }
}

} // namespace kq
