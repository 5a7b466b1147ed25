#pragma once
// A window shown modally comes up above every window of the program, also above the tool windows
// that stay on top (the run control, the clock): the program waits for the modeller's answer, so
// the window that asks must be seen whole. This holds for every modal window, whoever made it: the
// message boxes, questions, input, file, colour and print dialogs of the environment, the modal
// forms, presentations and wizards, and the boxes that Qt's own dialogs open (the save dialog's
// question before it replaces a file).

#include <QObject>

class QWidget;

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
};

} // namespace kq
