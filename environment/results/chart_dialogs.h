#pragma once
// The small dialogs of chart windows and the Gantt chart window: titles, series name, series
// style, 3D view point, custom time format and the Gantt view port.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>

#include "kernel/documents/chart_form.h"
#include "kernel/documents/gantt_chart.h"

namespace kq {

// Titles of the chart, its axes and the series names of the legend, one page each.
class TTitlesForm : public QDialog {
public:
    enum : int { kTopPage = 0, kLeftPage = 1, kBottomPage = 2, kLegendPage = 3 };
    explicit TTitlesForm(QWidget* parent = nullptr);
    void Prepare(TChartForm& form);
    void SetPage(int page) { Pages_->setCurrentIndex(page); }
    // What OK does: the dialog's texts, fonts and switches go to the chart.
    void Apply();
    void EditName(); // the selected series name through the series name dialog

    QTabWidget* Pages_;
    QPlainTextEdit* TopText;
    QCheckBox *TopVisible, *LeftVisible, *BottomVisible, *LegendVisible;
    QLineEdit *LeftText, *BottomText;
    QListWidget* SeriesList;
    QPushButton* EditButton;

protected:
    // The control of the page shown takes the focus.
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* Page(QWidget* text, QCheckBox* visible, QWidget* extra = nullptr);
    void FocusPage();
    TChartForm* Form_ = nullptr;
    bool FocusPending_ = false; // shown, not yet activated
};

// Series style: pointer style and size (mode 1), slice colour and explode (mode 2), colour (0).
class TPointerDialog : public QDialog {
public:
    explicit TPointerDialog(QWidget* parent = nullptr);
    void SetMode(int mode);
    int FMode = 1;
    QComboBox* Styles;
    QSpinBox *SizeEdit, *ExplodeEdit;
    QLabel *SizeLabel, *ExplodeLabel;
    QPushButton* ColorButton;
    // The sample point's colour: the caller sets it before showing the dialog, the colour button
    // changes it.
    QColor SampleColor;
    QWidget* Sample; // the sample chart, painted with the colour and pointer being chosen

protected:
    // The control of the mode takes the focus: the colour button, the explode edit or the styles.
    void showEvent(QShowEvent* event) override;
};

// The 3D view of a chart window; closing without OK restores what was noted when it opened.
class TViewPointForm : public QDialog {
public:
    explicit TViewPointForm(TChartForm& form, QWidget* parent = nullptr);
    void done(int result) override;
    QCheckBox *ThreeDCheck, *OrthogonalCheck;
    QSpinBox* PercEdit;
    QScrollBar *RotationScroll, *ElevationScroll;

private:
    void EnableControls();
    bool IsPie() const { return Form_.FKind == kChartPie; }
    TChartForm& Form_;
    bool NotedThreeD_;
    TChartForm::TView3D Noted_;
    std::int32_t NotedPieAngle_ = 0;
};

// An up-down beside an edit: its arrows step the number the edit shows within Minimum..Maximum,
// while the edit itself takes any text.
class TUpDown : public QWidget {
public:
    TUpDown(QLineEdit& buddy, int minimum, int maximum);
    // Shows Position, kept within the range, in the edit.
    void SetPosition(int position);
    // Steps (+1 up, -1 down) from the number the edit shows, from the range's minimum when it shows none.
    void Step(int steps);

private:
    QLineEdit& Buddy_;
    int Minimum_, Maximum_;
};

// The view port of the Gantt chart: horizon width and activity range.
class TViewPortForm : public QDialog {
public:
    explicit TViewPortForm(QWidget* parent = nullptr);
    void Open(TGanttChart& chart);
    // Checks the entries and applies them; false (with a message naming the entry) when one is bad.
    bool ApplySettings();
    QCheckBox *HorizontalCheck, *SmallerCheck, *VerticalCheck, *MarginCheck;
    QLineEdit *WidthEdit, *FirstEdit, *LastEdit;
    TUpDown *FirstUpDown, *LastUpDown;
    QLabel *WidthLabel, *SecondsLabel, *FirstLabel, *LastLabel;
    bool FMarginTick = true;

private:
    void HorizontalChanged();
    void VerticalChanged();
    bool Refuse(QLineEdit* edit, int textId);
    TGanttChart* Chart_ = nullptr;
};

// A series name, with the caller's caption; empty when cancelled.
std::optional<std::string> AskSeriesName(QWidget* parent, const std::string& name);
// The custom time format; empty when cancelled.
std::optional<std::string> AskCustomFormat(QWidget* parent, const std::string& format);

} // namespace kq
