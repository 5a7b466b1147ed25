#pragma once
// The distribution fitting window: the ranking of the fits, a histogram of the sample with the
// density of the chosen fit, and the best fit as a script expression.

#include <QWidget>

#include "kernel/stochastics/distribution_fit.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace kq {

class TformFit : public QWidget {
public:
    explicit TformFit(const TDistributionFit& fit);

    void ShowResults();
    // The histogram and, for a valid selected row, the density curve.
    void DrawHistogram();
    void SetDecimals(int decimals);
    void SelectRow(int row);

    QLineEdit& BestFitField() { return *bestfitfield_; }
    QLineEdit& SyntaxField() { return *syntaxfield_; }
    QLabel& NoteLabel() { return *Notelabel_; }
    // The ranking: table row r - 1 holds ranking row r; the header is the fixed row 0.
    QTableWidget& Ranking() { return *StringGrid1_; }
    QLabel& Picture() { return *Image1_; }

private:
    void DrawDensity(QPainter& painter, int left, int top, int right, int bottom, const TFitCandidate& candidate);

    TDistributionFit Fit_;
    QLineEdit *bestfitfield_ = nullptr, *syntaxfield_ = nullptr;
    QLabel* Notelabel_ = nullptr;
    QComboBox* decim_ = nullptr;
    QLabel* Image1_ = nullptr;
    QTableWidget* StringGrid1_ = nullptr;
};

} // namespace kq
