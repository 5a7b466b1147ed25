/*
 * Shows the outcome of a distribution fit in a small tool window: the best distribution with its
 * syntax, a histogram picture with a density curve, and a ranking table. The constructor builds
 * the widgets, then calls ShowResults, which fills the texts and the table, draws the picture and
 * makes the window visible. Changing the decimals runs ShowResults again, while moving to another
 * ranking row only redraws the picture. Both handlers write their choice into Fit_ first, and the
 * drawing code reads it from there.
 */
#include "environment/results/fit_window.h"
#include "environment/main/window_fit.h"
#include "platform/qt_text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "kernel/base/lang_texts.h"
#include "kernel/stochastics/distributions.h"
#include "platform/form_placement.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

// The 16 rows include the header, so 15 rows of results remain.
constexpr int kRankingRows = 16, kRankingCols = 6, kRankingRowHeight = 16;
constexpr int kTopPanelHeight = 57, kRankingHeight = 120;
// The picture gets what the other two parts leave: 450 - 57 - 120 = 273 pixels.
constexpr int kPictureWidth = 511, kPictureHeight = 450 - kTopPanelHeight - kRankingHeight;
const QColor kPanelColour(243, 244, 221);

} // namespace

// Fit_ is the window's own copy, so changing the decimals or the selected row here leaves the
// caller's fit as it was.
TformFit::TformFit(const TDistributionFit& fit) : Fit_(fit) {
    setWindowTitle(Lang(2102));
    SetHelpContext(*this, 2102);
    // A tool window, centred on the screen.
    setWindowFlags(Qt::Tool);
    CloseOnEscape(*this);
    // Closing deletes the window, so it must be created with new, and a plain pointer to it
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // 511 x 450 client pixels: the top panel of 57, the picture and the ranking of 120, edge to edge.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* topPanel = new QWidget;
    topPanel->setFixedHeight(kTopPanelHeight);
    auto* top = new QGridLayout(topPanel);
    top->setContentsMargins(4, 4, 4, 4);
    top->setSpacing(4);
    bestfitfield_ = new QLineEdit;
    bestfitfield_->setReadOnly(true);
    syntaxfield_ = new QLineEdit;
    syntaxfield_->setReadOnly(true);
    syntaxfield_->setFont(QFont(QStringLiteral("Courier New")));
    Notelabel_ = LabelWithTag({}, 2106);
    decim_ = new QComboBox;
    for (int decimals = 0; decimals <= 10; ++decimals)
        decim_->addItem(QString::number(decimals));
    decim_->setToolTip(QStringLiteral("Set decimals for distribution parameter display"));
    // Items run from 0 to 10 in order, so an item's index equals its number of decimals. The index
    // is set before the signal is connected, so SetDecimals doesn't run while widgets are still
    // missing.
    decim_->setCurrentIndex(Fit_.DecimalCount);
    top->addWidget(LabelWithTag(Lang(2104), 2104), 0, 0);
    top->addWidget(bestfitfield_, 0, 1);
    top->addWidget(syntaxfield_, 0, 2);
    top->addWidget(Notelabel_, 1, 1, 1, 2);
    top->addWidget(LabelWithTag(Lang(2105), 2105), 0, 3);
    top->addWidget(decim_, 0, 4);
    top->setColumnStretch(2, 1); // the syntax, the text to copy, takes the room that is left
    layout->addWidget(topPanel);
    Image1_ = new QLabel;
    Image1_->setFixedSize(kPictureWidth, kPictureHeight);
    layout->addWidget(Image1_);
    // The grid's fixed row 0 is its header, which stays in place while the ranking scrolls; the
    // ranking's row r is the table's row r - 1.
    StringGrid1_ = new QTableWidget(kRankingRows - 1, kRankingCols);
    StringGrid1_->setFixedHeight(kRankingHeight);
    QHeaderView& header = *StringGrid1_->horizontalHeader();
    header.setSectionsClickable(false);
    header.setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header.setFixedHeight(kRankingRowHeight);
    StringGrid1_->verticalHeader()->setVisible(false);
    StringGrid1_->verticalHeader()->setDefaultSectionSize(kRankingRowHeight);
    StringGrid1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1_->setToolTip(
        QStringLiteral("Ranking best results. Score <100 is reasonable. Select field to see density graph"));
    layout->addWidget(StringGrid1_);
    connect(decim_, &QComboBox::currentIndexChanged, this, [this](int index) { SetDecimals(index); });
    // A cell selected by the mouse or by the keyboard.
    connect(StringGrid1_, &QTableWidget::currentCellChanged, this, [this](int row, int) { SelectRow(row + 1); });
    TranslateForm(this);
    // Needs every widget above to exist, as it writes to the fields, the table and the picture
    // label.
    ShowResults();
    CentreOnScreen(*this);
}

void TformFit::SetDecimals(int decimals) {
    // The combo box reports index -1 when nothing is selected; the clamp turns that into 0
    // decimals.
    Fit_.SetDecimalCount(std::clamp(decimals, 0, 10));
    ShowResults();
}

void TformFit::SelectRow(int row) {
    // Candidates count from 1, the best one. The table reports row -1 when no cell is current,
    // which arrives here as 0 and becomes 1; rows past the last candidate select the last.
    Fit_.SelectedRow = std::clamp(row, 1, TDistributionFit::kCandidateCount);
    DrawHistogram();
}

void TformFit::ShowResults() {
    const TFitCandidate& best = Fit_.Candidates[1];
    bestfitfield_->setText(best.Valid ? Q(std::string(gDistributionNames[static_cast<std::size_t>(best.DistType)]))
                                      : QString());
    syntaxfield_->setText(Q(Fit_.Syntax()));
    Notelabel_->setText(Q(Fit_.ShiftNote()));
    // Empty cells are skipped below, so without this an earlier text would remain where the new
    // one is empty.
    StringGrid1_->clearContents();
    // The widths add up to 485 of the 511 pixels, which leaves 26 for the vertical scroll bar.
    const int widths[] = {20, 155, 70, 70, 70, 100};
    QStringList titles{QString()};
    for (int col = 0; col < kRankingCols; ++col) {
        StringGrid1_->setColumnWidth(col, widths[col]);
        // Column 0 keeps an empty title; columns 1 to 5 take the texts 2110 to 2114.
        if (col >= 1) titles.append(Lang(2110 + col - 1));
    }
    StringGrid1_->setHorizontalHeaderLabels(titles);
    for (int row = 1; row < kRankingRows; ++row) {
        const std::array<std::string, 6> cells = Fit_.RankingRow(row);
        for (int col = 0; col < kRankingCols; ++col)
            if (!cells[static_cast<std::size_t>(col)].empty())
                StringGrid1_->setItem(row - 1, col, new QTableWidgetItem(Q(cells[static_cast<std::size_t>(col)])));
    }
    DrawHistogram();
    show();
}

// Positions and heights round to the nearest pixel, a tie to the even one, as the fit itself rounds.
void TformFit::DrawHistogram() {
    const int width = kPictureWidth, height = kPictureHeight;
    QPixmap picture(width, height);
    picture.fill(kPanelColour);
    QPainter painter(&picture);
    // One slot more than there are bars: with 10 bins a slot is 391 / 11 = 35.5 pixels wide, and
    // the last one stays free at the right.
    const double slot = (width - 120.0) / (Fit_.Bins + 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 128, 128));
    // Histogram[0] is the count that fills the full height of 153 pixels; the classes start at 1.
    // Testing it here prevents a division by zero and leaves an empty histogram without bars.
    for (int k = 1; k <= Fit_.Bins && Fit_.Histogram[0] > 0; ++k) {
        const int x = static_cast<int>(std::nearbyint((k - 1) * slot));
        const int barTop = height - 60 -
                           static_cast<int>(std::nearbyint(static_cast<double>(Fit_.Histogram[static_cast<std::size_t>(k)]) /
                                                           Fit_.Histogram[0] * (height - 120)));
        // Both corners belong to the rectangle. With 10 bins the first bar covers x 62 to 92 and
        // the second 98 to 128, a gap of 5 pixels.
        painter.drawRect(QRect(QPoint(x + 62, barTop), QPoint(x + static_cast<int>(std::nearbyint(slot)) + 56, height - 60)));
    }
    const TFitCandidate& selected = Fit_.Candidates[static_cast<std::size_t>(Fit_.SelectedRow)];
    // Without a valid candidate the bars stand alone, because DrawDensity also draws the frame.
    if (selected.Valid) {
        painter.setPen(Qt::black);
        // The text's top, not its baseline, stands at H - 50: below the frame, clear of the bars.
        painter.drawText(60, height - 50 + painter.fontMetrics().ascent(),
                         Lang(2107) + " " + Q(std::string(gDistributionNames[static_cast<std::size_t>(selected.DistType)])));
        DrawDensity(painter, 60, 60, width - 60, height - 60, selected);
    }
    // Painting has to end before the pixmap is handed to the label.
    painter.end();
    Image1_->setPixmap(picture);
}

// The curve shows the expected count per histogram class on the bars' scale.
void TformFit::DrawDensity(QPainter& painter, int left, int top, int right, int bottom, const TFitCandidate& candidate) {
    const double dx = (Fit_.MaxX - Fit_.MinX) / 100;
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygon({QPoint(left, top), QPoint(right, top), QPoint(right, bottom), QPoint(left, bottom),
                                   QPoint(left, top)}));
    // The frame is already drawn; only the curve is dropped, since its scale would divide by zero.
    if (Fit_.Histogram[0] == 0 || Fit_.Bins == 0) return;
    // Below, y is the expected count in a hundredth of the range. The factor 100 / Bins makes that
    // a count per class, and the rest converts it to pixels. With a height of 153, Histogram[0] =
    // 50 and 10 bins, q is 30.6: y = 1 means 10 per class, a fifth of the height.
    const double q = (bottom - top) * 100.0 / (Fit_.Histogram[0] * Fit_.Bins);
    // The sample is gone by now; its size is the sum of the classes (the largest value lies one past).
    double sampleCount = 0;
    for (int k = 1; k <= Fit_.Bins + 1; ++k)
        sampleCount += Fit_.Histogram[static_cast<std::size_t>(k)];
    QPolygon curve;
    // Takes 101 points so that both ends of the range are included.
    for (int i = 0; i <= 100; ++i) {
        const double y = DistributionDensity(candidate.DistType, Fit_.MinX + i * dx, candidate.P1, candidate.P2,
                                             candidate.P3) *
                         sampleCount * dx;
        curve << QPoint(left + static_cast<int>(std::nearbyint(i * (right - left) / 100.0)),
                        bottom - static_cast<int>(std::nearbyint(q * y)));
    }
    painter.setPen(Qt::red);
    painter.drawPolyline(curve);
}

} // namespace kq
