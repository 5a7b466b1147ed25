#pragma once
// A window shown modally comes up above every window of the program, also above the tool windows
// that stay on top (the run control, the clock): the program waits for the modeller's answer, so
// the window that asks must be seen whole. This holds for every modal window, whoever made it: the
// message boxes, questions, input, file, colour and print dialogs of the environment, the modal
// forms, presentations and wizards, and the boxes that Qt's own dialogs open (the save dialog's
// question before it replaces a file).
// When such a window closes, the window that was active before it takes the keyboard again: without
// a window manager (a kiosk panel, an X server of its own) nothing else would give it back, and the
// keys would go nowhere.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

namespace kq {

class TModalWindowsOnTop : public QObject {
public:
    // Watches the windows of the application from now on, until destroyed.
    TModalWindowsOnTop();
    ~TModalWindowsOnTop() override;
    TModalWindowsOnTop(const TModalWindowsOnTop&) = delete;
    TModalWindowsOnTop& operator=(const TModalWindowsOnTop&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void Shown(QWidget& window);
    void Hidden(QWidget& window);

    // Each modal window shown and the window that was active before it.
    std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> ActiveBefore_;
};

} // namespace kq
