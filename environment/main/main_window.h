#pragma once
// The main window: a strip across the top of the screen whose menu bar and speed bars the
// application script builds, with a close question that script may answer. Its title is the
// script's caption, marked with a leading "*" while the open model has unsaved changes.

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "environment/main/floating_bar_view.h"
#include "kernel/services/environment_services.h"

namespace kq {

class TformMain : public QMainWindow, public MainWindow {
public:
    // CloseScriptRunner runs the close script; false when it reported an error.
    explicit TformMain(std::function<bool(const std::string&)> closeScriptRunner);

    std::string Title() const override;
    void SetTitle(const std::string& caption) override;
    int Height() const override { return height(); }
    void SetHeight(int height) override { resize(width(), height); }
    int MaxHeight() const override { return maximumHeight(); }
    void SetMaxHeight(int height) override { setMaximumHeight(height); }
    int FrameHeight() const override { return FrameHeight_; }
    void SetFrameHeight(int height) override { FrameHeight_ = height; }
    void ShowMainWindow(const std::string& caption, int windowState, int formStyle) override;
    void SetCloseScript(const std::string& script) override { CloseScript_ = script; }
    std::string CloseScript() const override { return CloseScript_; }
    void WaitCursor() override;
    void NormalCursor() override;
    void UpdateMainFormHeight() override;
    bool CreateMainMenuBar(const std::string& caption,
                           std::function<void(const std::string& script)> clickHandler) override;
    TQtFloatingBar& Bar() override { return *Bar_; }
    // The speed-bar menu, the context menu of the bar area; nullptr without speed bars.
    QMenu* createPopupMenu() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // A window at its fitted height fits its bar area again when that changes under the modeller's
    // hands: a speed bar floated off, docked again or moved to another row.
    bool event(QEvent* event) override;

private:
    void WaitUntilExposed();
    void FitFrameToDesktopWidth();
    void ShowChangeMark();
    void RetireBar();
    void FreeRetiredBar(const TQtFloatingBar* bar);

    std::function<bool(const std::string&)> CloseScriptRunner_;
    std::unique_ptr<TQtFloatingBar> Bar_;
    std::vector<std::unique_ptr<TQtFloatingBar>> Retired_; // replaced while their click runs
    QTimer ChangeWatch_;
    std::string CloseScript_;
    std::string Caption_;
    int FrameHeight_ = 0;
};

// The form style that keeps a window above the others.
inline constexpr int kFormStayOnTop = 3;

} // namespace kq
