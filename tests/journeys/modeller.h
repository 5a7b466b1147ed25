#pragma once
// A modeller at kq's real windows: the program runs in this process as kq runs it (app/program.h),
// with its main window built by kq.app, and the steps of a journey run one after the other from
// Qt's event loop while the program's frames run between them. Menu items are triggered as a click
// triggers them; the file dialogs get the file name in their name field and a click on their Open or
// Save button, the message boxes a click on their button, from a watcher that answers each modal
// dialog as it comes up.

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kq::journey {

class TModeller {
public:
    // Answers the next modal dialog; false when the dialog is not of the kind it answers.
    using TAnswer = std::function<bool(QWidget& dialog)>;

    // A step done at once.
    TModeller& Then(std::function<void()> action);
    // A step that waits until Condition holds, at most Seconds, the frames running meanwhile.
    TModeller& Until(std::function<bool()> condition, double seconds = 60);
    // The next modal dialog gets Answer.
    TModeller& Answer(TAnswer answer);

    // Runs the steps from the program's start; the program is asked to end when a step fails, when
    // a dialog has no answer or one is left unused, or after Seconds in all.
    void Start(double seconds);
    // After the program: the watchers go.
    void Stop();
    bool Finished() const { return Finished_; }
    const std::vector<std::string>& Failures() const { return Failures_; }

private:
    void RunSteps();
    void AnswerDialog();
    void Fail(const std::string& text);

    struct TStep {
        std::function<bool()> Done;
        double Seconds;
    };
    std::deque<TStep> Steps_;
    std::deque<TAnswer> Answers_;
    std::vector<std::string> Failures_;
    std::unique_ptr<QTimer> StepTimer_, DialogTimer_;
    // Cleared when the dialog goes: the next one may be made at the same address.
    QPointer<QWidget> Answered_;
    double StepStarted_ = 0;
    bool Busy_ = false;
    bool Finished_ = false;
};

// The menu item Item of the main window's menu Menu, as kq.app named them.
QAction& MenuItem(const QString& menu, const QString& item);
// An action with the text Text anywhere in Window.
QAction& ActionOf(QWidget& window, const QString& text);

// Answers: the file name put into a file dialog, which takes it; a click on Button of a message box,
// its text noted in Shown when given.
TModeller::TAnswer TypeFileName(const std::string& path);
TModeller::TAnswer ClickButton(int standardButton, std::string* shown = nullptr);

// The number and text results of Script run as the program runs command code.
long double Number(const std::string& script);
std::string Text(const std::string& script);

// Runs kq (kq.app as its first script) with Modeller's journey, started once the program has
// started; the program's exit status.
int RunKQ(TModeller& modeller, double seconds);

} // namespace kq::journey
