#pragma once
// The run control window: reset, run, stop, step and record buttons, the run-type list and the
// speed slider over the core's run controller. Its buttons issue the controller's commands; what
// the controller changes shows here.

#include <QWidget>

#include "kernel/simulation/run_controller.h"

class QComboBox;
class QLineEdit;
class QScrollBar;
class QToolButton;

namespace kq {

class TformRun : public QWidget {
public:
    explicit TformRun(TRunController& controller);
    ~TformRun() override;

    QToolButton& ResetButton() { return *bbReset_; }
    QToolButton& RunButton() { return *sbRun_; }
    QToolButton& StopButton() { return *bbStop_; }
    QToolButton& StepButton() { return *bbStep_; }
    QToolButton& RecordButton() { return *sbRecord_; }
    QComboBox& RunTypes() { return *cbRunType_; }
    QScrollBar& Slider() { return *sbSpeed_; }
    QLineEdit& StatusLine() { return *edRunControl_; }

private:
    void PlaceControls();
    void ShowController();
    void ToggleStayOnTop();
    QToolButton* NewButton(const QIcon& icon, const QString& hint, bool checkable);

    TRunController& Controller_;
    QToolButton* bbReset_;
    QToolButton* sbRun_;
    QToolButton* bbStop_;
    QToolButton* bbStep_;
    QToolButton* sbRecord_;
    QComboBox* cbRunType_;
    QLineEdit* edRunControl_;
    QScrollBar* sbSpeed_;
    bool Showing_ = false;
};

} // namespace kq
