#pragma once
// Where the program's top-level windows open. Every window passes here when it is shown for the
// first time: forms made by scripts, the environment's own windows, charts, the Gantt chart, the
// tracers and dialogs alike. A window opens inside the screen's available area and below the main
// window's strip of menus and speed bars. A window without a position of its own (none set, or
// the top left corner) is cascaded beside the side windows, a dialog centred over its owner, a
// window that stays on top put at the top right corner, a side window at the left edge; one with a
// position keeps it unless the window would stand outside the area, and then moves just enough to
// come in. One narrower than its title widens to show it, one larger than the area shrinks to it.
// The main window places itself; menus, tool tips and the splash too.

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>

class QScreen;
class QWidget;

namespace kq {

class TWindowArranger : public QObject {
public:
    // Watches the windows of the application from now on, until destroyed.
    explicit TWindowArranger(const QWidget& mainWindow);
    ~TWindowArranger() override;
    TWindowArranger(const TWindowArranger&) = delete;
    TWindowArranger& operator=(const TWindowArranger&) = delete;

    // The part of the screen's available area that new windows may take: without the main
    // window's strip while that is shown across the top of the area.
    QRect FreeArea(const QScreen& screen) const;
    // Makes Window a side window: it opens at the left edge of the area, and while it is shown
    // there the cascade opens the other windows to its right (those it put there before move).
    static void StandAtTheSide(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool Arranged(const QWidget& window);
    void Arrange(QWidget& window);
    // The frame of the window as it will stand: where Qt or the script put it, or the place its
    // kind of window takes, or the next place of the cascade.
    QRect WantedFrame(QWidget& window, QSize frameSize, const QRect& area);
    static void MoveCascadedBeside(const QRect& side, const QRect& area);
    QRect CascadeArea(const QRect& area) const;
    QPoint NextCascadePlace(const QRect& area, QSize frame, int step);
    // The window system's frame around a window: its own once known, else that of the main window.
    QMargins FrameMargins(const QWidget& window) const;

    const QWidget& Main_;
    int Cascade_ = 0;
};

} // namespace kq
