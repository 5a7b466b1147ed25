/*
 * Drives the program's own windows with two timers: one works through a queue of steps, the other
 * gives queued answers to modal dialogs as they appear. The second is needed because a step that
 * opens a dialog does not return until that dialog closes. Steps and answers are taken in the
 * order they were queued, so an answer has to be queued before the step that opens its dialog. A
 * failure in either is noted, ends the journey and asks the program to terminate.
 */
#include "tests/journeys/modeller.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest/QTest>

#include <chrono>
#include <clocale>
#include <exception>

#include "app/program.h"
#include "environment/main/main_window.h"
#include "environment/main/qt_environment_services.h"
#include "kernel/base/program_folder.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/service_registry.h"
#include "kernel/simulation/application.h"

namespace kq::journey {

namespace {

constexpr int kStepIntervalMs = 30;
constexpr int kDialogIntervalMs = 50;

// Steady, so that a change of the system's time cannot stretch or cut a wait.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

TModeller& TModeller::Then(std::function<void()> action) {
    // The wrapper returns true after the action, so the limit of 0 seconds is never looked at.
    Steps_.push_back({[action = std::move(action)] {
                          action();
                          return true;
                      },
                      0});
    return *this;
}

TModeller& TModeller::Until(std::function<bool()> condition, double seconds) {
    Steps_.push_back({std::move(condition), seconds});
    return *this;
}

TModeller& TModeller::Answer(TAnswer answer) {
    // The answer joins the queue only when its turn among the steps comes, so an earlier,
    // unexpected dialog cannot use it up. With Answer(a).Answer(b).Then(open), both wait when open
    // runs: a takes the first dialog, b the second.
    return Then([this, answer = std::move(answer)] { Answers_.push_back(answer); });
}

void TModeller::Start(double seconds) {
    StepTimer_ = std::make_unique<QTimer>();
    DialogTimer_ = std::make_unique<QTimer>();
    QObject::connect(StepTimer_.get(), &QTimer::timeout, [this] { RunSteps(); });
    QObject::connect(DialogTimer_.get(), &QTimer::timeout, [this] { AnswerDialog(); });
    StepTimer_->start(kStepIntervalMs);
    DialogTimer_->start(kDialogIntervalMs);
    StepStarted_ = Now();
    // 240 seconds become 240000 ms. The step timer is the context object: destroying it in Stop
    // cancels this limit, but stopping it does not, so the limit also covers the program's ending
    // after the last step.
    QTimer::singleShot(static_cast<int>(seconds * 1000), StepTimer_.get(),
                       [this, seconds] { Fail("the journey took longer than " + std::to_string(seconds) + " s"); });
}

void TModeller::Stop() {
    StepTimer_.reset();
    DialogTimer_.reset();
}

// A step that opens a dialog runs on in the dialog's own event loop, where this timer fires too.
void TModeller::RunSteps() {
    // The modeller starts once the program runs its frames, as a person cannot be quicker.
    if (Busy_ || Finished_ || gKQApplication == nullptr || !gKQApplication->InMainLoop()) return;
    // The running step is still at the front of the queue; without this flag a tick in a nested
    // event loop could run it again.
    Busy_ = true;
    // MenuItem and ActionOf throw when they find nothing; caught here, that becomes a failure and
    // does not pass through Qt's event loop.
    try {
        while (!Steps_.empty() && !Finished_) {
            TStep& step = Steps_.front();
            // The condition is tested before the time, so one that holds late still passes.
            // Otherwise the step stays in front for the next tick.
            if (!step.Done()) {
                if (Now() - StepStarted_ > step.Seconds) Fail("a step waited in vain");
                break;
            }
            Steps_.pop_front();
            StepStarted_ = Now();
        }
    } catch (const std::exception& error) {
        Fail(std::string("a step failed: ") + error.what());
    }
    Busy_ = false;
    if (Steps_.empty() && !Finished_) {
        Finished_ = true;
        if (!Answers_.empty()) Fail("a dialog that was to be answered never came up");
        StepTimer_->stop();
        DialogTimer_->stop();
    }
}

void TModeller::AnswerDialog() {
    QWidget* dialog = QApplication::activeModalWidget();
    // An answered dialog may stay visible for some ticks, for instance until its delayed click; it
    // must not use up the next answer.
    if (dialog == nullptr || dialog == Answered_ || !dialog->isVisible()) return;
    if (Answers_.empty()) {
        const auto* box = qobject_cast<const QMessageBox*>(dialog);
        return Fail("a dialog came up that nobody answers: " + dialog->windowTitle().toStdString() +
                    (box != nullptr ? ", \"" + box->text().toStdString() + "\"" : std::string()));
    }
    // Taken off the queue and marked before it runs, because an answer may itself run the event
    // loop, where this timer fires again.
    const TAnswer answer = Answers_.front();
    Answers_.pop_front();
    Answered_ = dialog;
    if (!answer(*dialog)) Fail("a dialog came up of another kind: " + std::string(dialog->metaObject()->className()));
}

// The program ends; the test reads the failures after it.
void TModeller::Fail(const std::string& text) {
    Failures_.push_back(text);
    Finished_ = true;
    if (StepTimer_) StepTimer_->stop();
    if (DialogTimer_) DialogTimer_->stop();
    // Closing the dialog lets the step that is blocked in it return, so that the program can end.
    if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
    RequestTerminate();
}

// Texts must match exactly, the & included, and submenus are not searched.
QAction& MenuItem(const QString& menu, const QString& item) {
    auto& main = static_cast<TQtEnvironmentServices&>(Environment()).Main();
    for (QAction* title : main.menuBar()->actions()) {
        if (title->text() != menu || title->menu() == nullptr) continue;
        for (QAction* action : title->menu()->actions())
            if (action->text() == item) return *action;
    }
    throw std::runtime_error("no menu item " + menu.toStdString() + " > " + item.toStdString());
}

QAction& ActionOf(QWidget& window, const QString& text) {
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == text) return *action;
    throw std::runtime_error("no action " + text.toStdString() + " in " + window.windowTitle().toStdString());
}

TModeller::TAnswer TypeFileName(const std::string& path) {
    return [path](QWidget& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        auto* name = files != nullptr ? files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (name == nullptr) return false;
        auto* buttons = files->findChild<QDialogButtonBox*>();
        QPushButton* accept = nullptr;
        if (buttons != nullptr)
            for (QAbstractButton* button : buttons->buttons())
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) accept = qobject_cast<QPushButton*>(button);
        if (accept == nullptr) return false;
        // The name is put in whole: typed, it would open the completion list, which takes the click. A
        // file the dialog came with stays chosen until another is: as typing does, the choice goes.
        files->selectFile(QString::fromStdString(path));
        // The field holds the full path, whatever selectFile left in it.
        name->setText(QString::fromStdString(path));
        // Clicked once this answer has returned: the click may bring the dialog's own question
        // (replace the file?), which the next answer takes.
        QTimer::singleShot(0, accept, [accept] { QTest::mouseClick(accept, Qt::LeftButton); });
        return true;
    };
}

TModeller::TAnswer ClickButton(int standardButton, std::string* shown) {
    return [standardButton, shown](QWidget& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        QAbstractButton* button =
            box != nullptr ? box->button(static_cast<QMessageBox::StandardButton>(standardButton)) : nullptr;
        if (button == nullptr) return false;
        // Read before the click, which may close the box. The string must outlive the journey.
        if (shown != nullptr) *shown = box->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    };
}

long double Number(const std::string& script) {
    std::string text;
    return gInterpreter->ExecuteCommand(script, text);
}

std::string Text(const std::string& script) {
    std::string text;
    gInterpreter->ExecuteCommand(script, text);
    return text;
}

int RunKQ(TModeller& modeller, double seconds) {
    // QApplication keeps references to argc and argv, so they are static.
    static int argc = 2;
    static std::string program = ProgramFolder() + "/kq";
    static std::string script = ProgramFolder() + "/kq.app";
    static char* argv[] = {program.data(), script.data(), nullptr};
    ProvideRuntimeFolder();
    QApplication host(argc, argv);
    // QApplication takes the locale from the environment on Unix; set back after it, numbers keep
    // the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    const int status = RunProgram(host, argc, argv, [&modeller, seconds] { modeller.Start(seconds); });
    // The modeller outlives host, so its timers are destroyed while the application still exists.
    modeller.Stop();
    return status;
}

} // namespace kq::journey
