#pragma once
// The clock window: the elapsed simulated time, and optionally the date, a digital clock and an
// analog clock of the run's wall-clock start plus the simulated time. Stays on top.

#include <QWidget>

#include "kernel/services/environment_services.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kq {

class TformClock : public QWidget, public ClockWindow {
public:
    TformClock();

    bool Visible() const override { return isVisible(); }
    int RefreshInterval() const override { return RefreshInterval_; }
    int RefreshRateIndex() const override;
    void SetRefreshRateIndex(int index) override;
    void OnChangeProc() override;
    void ShowClock(bool digital, bool date, int refreshRate, bool analog, double baseTimeDays) override;
    void UpdateClock(double time, double wallClockStart) override;

    // The settings: expanded shows them (350 x 260), collapsed gives the compact size.
    void Expand();
    void Collapse();
    QLineEdit& ElapsedField() { return *edElapsedTime_; }
    QLineEdit& DateField() { return *edDate_; }
    QLineEdit& DigitalField() { return *edDigitalClock_; }
    QLabel& AnalogClock() { return *imgClock_; }
    QComboBox& TimeFormats() { return *cbShowTimeFormat_; }
    QPushButton& ExpandButton() { return *cmdExpand_; }

private:
    void Draw(double start, double now);
    void DrawAnalog(double seconds);

    int RefreshInterval_ = 1;
    QLineEdit* edElapsedTime_ = nullptr;
    QPushButton *cmdExpand_ = nullptr, *cmdCollapse_ = nullptr;
    QWidget* pnClockValues_ = nullptr;
    QWidget* pnSettings_ = nullptr;
    QLabel* imgClock_ = nullptr;
    QLineEdit *edDigitalClock_ = nullptr, *edDate_ = nullptr;
    QComboBox *cbShowTimeFormat_ = nullptr, *cbRefreshRate_ = nullptr;
    QCheckBox *chkDate_ = nullptr, *chkDigitalClock_ = nullptr, *chkAnalogClock_ = nullptr;
};

} // namespace kq
