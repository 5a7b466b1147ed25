#pragma once
// A chart window: shows one chart of the registry with QtCharts and offers the kind, display,
// zoom, copy, print and file commands. With 3D on, the view draws the depth behind the series.

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QDialog>
#include <QMainWindow>
#include <QPointF>
#include <QPointer>
#include <QToolBar>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "environment/results/chart_depth.h"
#include "kernel/documents/charts.h"

namespace kq {

class TChartWindow : public QMainWindow {
public:
    TChartWindow(TCharts& charts, TChartForm& form);
    ~TChartWindow() override;

    TChartForm& Form() { return Form_; }
    QChart* Chart() { return View_->chart(); }
    TChartDepthView* View() { return View_; }
    // Rebuilds the drawing and the state of the controls from the chart's data.
    void Refresh();
    // The chart as a picture, for printing and the clipboard.
    QPixmap Picture();

    // Commands of the buttons and menu items.
    void LineButtonClick(bool down);
    void KindButtonClick(QAction* button, int kind);
    void PieButtonClick(bool down);
    void StairButtonClick(bool down);
    void DoSave();
    void DoOpen();
    // The file commands after their dialogs: a failure shows its warning (language text 5862 or
    // 5864) and gives false.
    bool SaveWithName(const std::string& fileName);
    bool OpenWithName(const std::string& fileName);
    void DoPrint();
    void CopyData();
    void ShowTitles(int page);
    void ShowPointerDialog(int series, int point);
    void ZoomBy(double factor);
    void UndoZoom();
    // The titles dialog's page that a double-click at At (chart coordinates) opens: the title's
    // rectangle, the legend's, then the left and the bottom axis title's; -1 for anywhere else.
    int TitlesPageAt(QPointF at);

    std::map<std::string, QAction*> Actions; // by the button's hint
    // Shows the window's modal dialogs (titles, series style, view point) and gives their result;
    // a test answers them here.
    std::function<int(QDialog&)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* AddAction(QToolBar* bar, const char* hint, int image, bool checkable, std::function<void(bool)> handler);
    void BuildControls();
    void BuildMenus();
    void UpdateControls();
    void AddSeriesToChart(const TChartSeries& series, int position, QAbstractAxis* x, QAbstractAxis* y);
    void ShowAxes(QAbstractAxis& bottom, QAbstractAxis& left);
    void NoteZoom();
    TCharts& Charts_;
    TChartForm& Form_;
    TChartDepthView* View_;
    QToolBar *ToolBar_, *ZoomBar_;
    QAction* LineItem_;
    std::map<std::string, QAction*> TypeItems_; // the Type menu's items, by their button's hint
    QAction *LeftTextItem_, *BottomTextItem_, *TopTextItem_, *ThreeDItem_, *TypeMenu_;
    std::array<QAction*, 2> TypeSeparators_{}; // the tool bar's first two, shown with the kind buttons
    bool Refreshing_ = false;
    bool RefreshPending_ = false;
};

// The registry's windows: one per chart, made with the chart and dropped with it.
class TQtChartHost : public TChartHost {
public:
    TQtChartHost() = default;
    TQtChartHost(const TQtChartHost&) = delete;
    TQtChartHost& operator=(const TQtChartHost&) = delete;
    // Deletes the windows still open.
    ~TQtChartHost() override;
    void Created(TChartForm& form) override;
    bool Show(TChartForm& form) override;
    bool Print(TChartForm& form) override;
    TChartWindow* WindowOf(const TChartForm& form);
    void SetRegistry(TCharts* charts) { Charts_ = charts; }
    // Windows of charts made before the registry was set.
    void MakePendingWindows();

private:
    TCharts* Charts_ = nullptr;
    std::vector<TChartForm*> Pending_;
    std::vector<QPointer<TChartWindow>> Windows_;
};

// Prints Picture on the default printer, once per copy asked for; without a printer it goes to
// the PDF file FallbackPdf (see PicturePdfPath), and a message names the file or says that it could
// not be written. False when nothing could be written.
bool PrintPicture(const QPixmap& picture, const QString& title, const QString& fallbackPdf);

// The file of a picture printed without a printer: FallbackPdf when absolute, else that name, its
// slashes made underscores, in the work folder.
QString PicturePdfPath(const QString& fallbackPdf);

// The print command of the windows: a print dialog, then Picture once per copy; without a
// printer the PDF file FallbackPdf, without a dialog, as PrintPicture writes it.
bool PrintWithDialog(QWidget* parent, const QPixmap& picture, const QString& title,
                     const QString& fallbackPdf);

// A warning box with Text and an OK button.
void ShowWarningBox(const std::string& text);

// A file filter of the language texts ("description|pattern|...") as the file dialogs take it.
QString FileDialogFilter(int textId);
QString FileDialogFilterOf(const QString& filter);

} // namespace kq
