// Every modal window comes up above the windows that stay on top (the run control and the clock):
// its native window stays on top and, modal for the whole program, belongs to the program's group
// rather than to an owner that those tool windows would stand above. A box that a modal window opens
// keeps that window as its owner; a window shown modally once is a plain window again when it is
// shown without modality.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "environment/main/qt_environment_services.h"
#include "kernel/base/program_folder.h"
#include "kernel/base/restore_on_exit.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/preferences.h"
#include "kernel/simulation/run_controller.h"
#include "kernel/simulation/simulator.h"
#include "tests/environment/close_windows.h"
#include "tests/kernel/script/interpreter_fixture.h"

namespace kq {
namespace modal_windows_test {

// The native window of a modal window as the window system gets it.
struct TSeen {
    std::string Kind; // the widget's class
    bool OnTop = false;
    const QWindow* Owner = nullptr;
};

TSeen SeenNow(const QWidget& window) {
    const QWindow* native = window.windowHandle();
    return {window.metaObject()->className(), native != nullptr && native->flags().testFlag(Qt::WindowStaysOnTopHint),
            native != nullptr ? native->transientParent() : nullptr};
}

void Dismiss(QWidget& window) {
    if (auto* dialog = qobject_cast<QDialog*>(&window))
        dialog->reject();
    else
        window.close();
}

class ModalWindowsTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        saved_ = InstallEnvironmentServices(std::make_unique<TQtEnvironmentServices>());
        simulator_ = std::make_unique<TSimulator>(interpreter);
        gSimulator = simulator_.get();
        Environment().CreateWindows();
        Environment().SetSystemWindowShown(TSystemWindow::RunControl, true);
        Environment().SetSystemWindowShown(TSystemWindow::Clock, true);
        ASSERT_TRUE(Env().RunWindow().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        ASSERT_TRUE(Env().Clock().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
    void TearDown() override {
        CloseTopLevelWindows();
        gSimulator = nullptr;
        simulator_.reset();
        InstallEnvironmentServices(std::move(saved_));
        InterpreterTest::TearDown();
    }
    TQtEnvironmentServices& Env() { return static_cast<TQtEnvironmentServices&>(Environment()); }

    // Runs Open, which shows modal windows and waits for them; each one that comes up is noted as
    // the window system gets it and answered by Answer (by default dismissed).
    std::vector<TSeen> Watch(const std::function<void()>& open,
                             const std::function<void(QWidget&)>& answer = Dismiss) {
        std::vector<TSeen> seen;
        QPointer<QWidget> last;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible() || modal == last) return;
            last = modal;
            seen.push_back(SeenNow(*modal));
            answer(*modal);
        });
        watcher.start(10);
        open();
        return seen;
    }

private:
    std::unique_ptr<EnvironmentServices> saved_;
    std::unique_ptr<TSimulator> simulator_;
};

struct TBoxCase {
    const char* Name;
    std::function<void(EnvironmentServices&)> Open;
};

TEST_F(ModalWindowsTest, EveryBoxOfTheEnvironmentComesUpAboveTheWindowsThatStayOnTop) {
    std::string text = "typed";
    std::int32_t color = 0;
    int choice = 0;
    const TBoxCase cases[] = {
        {"message box", [](EnvironmentServices& env) { env.ShowMessageBox("A message", 2); }},
        {"information", [](EnvironmentServices& env) { env.ShowInformation("Ready"); }},
        {"error", [](EnvironmentServices& env) { env.ShowError("Something went wrong"); }},
        {"warning question", [](EnvironmentServices& env) { env.AskWarning("Save first?", TQuestionButtons::YesNoCancel); }},
        {"information question", [](EnvironmentServices& env) { env.AskInformation("Go on?", TQuestionButtons::YesNo); }},
        {"confirmation", [](EnvironmentServices& env) { env.AskConfirmation("Remove it?", TQuestionButtons::YesNo); }},
        {"OK or Cancel", [](EnvironmentServices& env) { env.ConfirmOkCancel("Replace the file?"); }},
        {"information or abort", [](EnvironmentServices& env) { env.InformOrAbort("Few colours"); }},
        {"input box", [&text](EnvironmentServices& env) { env.InputQuery("Name", "The product's name:", text); }},
        {"number input of the run control",
         [](EnvironmentServices& env) { static_cast<TRunController&>(env.Run()).doRunChangeTo(TRunController::kSeconds); }},
        {"open dialog", [](EnvironmentServices& env) { env.ExecuteOpenDialog("", "Models|*.mod", false, false); }},
        {"picture open dialog", [](EnvironmentServices& env) { env.ExecuteOpenDialog("", "Pictures|*.bmp", false, true); }},
        {"save dialog", [](EnvironmentServices& env) { env.ExecuteSaveDialog("", "Models|*.mod"); }},
        {"colour dialog", [&color](EnvironmentServices& env) { env.ExecuteColorDialog(color); }},
        {"folder dialog", [](EnvironmentServices& env) { env.BrowseForFolder("Work folder"); }},
        {"atom selection", [&choice](EnvironmentServices& env) { env.SelectAtom(nullptr, nullptr, choice, "Choose", false); }},
        {"printer setup", [](EnvironmentServices& env) { env.PrinterSetup(); }},
    };
    for (const TBoxCase& box : cases) {
        const std::vector<TSeen> seen = Watch([&] { box.Open(Environment()); });
        ASSERT_EQ(seen.size(), 1u) << box.Name;
        EXPECT_TRUE(seen[0].OnTop) << box.Name << " (" << seen[0].Kind << ")";
        EXPECT_EQ(seen[0].Owner, nullptr) << box.Name << " (" << seen[0].Kind << ")";
    }
}

// The question of a modal dialog stands above that dialog: it keeps the dialog as its owner.
TEST_F(ModalWindowsTest, ABoxOfAModalDialogKeepsTheDialogAsItsOwner) {
    const QWindow* dialog = nullptr;
    const std::vector<TSeen> seen = Watch([] { Environment().ExecuteSaveDialog("", "Models|*.mod"); },
                                          [&dialog](QWidget& window) {
                                              if (dialog != nullptr) return Dismiss(window);
                                              dialog = window.windowHandle();
                                              // Once the watcher is free to answer the box.
                                              QTimer::singleShot(0, &window, [&window] {
                                                  Environment().ShowError("The folder cannot be written");
                                                  Dismiss(window);
                                              });
                                          });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].Kind, "QMessageBox");
    EXPECT_TRUE(seen[1].OnTop);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(seen[1].Owner, dialog);
}

// A form shown modally, then without modality, is a plain window of its own kind again.
TEST_F(ModalWindowsTest, AWindowShownModallyOnceIsPlainWhenShownWithoutModality) {
    QWidget owner;
    owner.show();
    QWidget form(&owner, Qt::Window);
    form.setWindowModality(Qt::ApplicationModal);
    form.show();
    ASSERT_NE(form.windowHandle(), nullptr);
    EXPECT_TRUE(form.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form.windowHandle()->transientParent(), nullptr);
    form.hide();
    form.setWindowModality(Qt::NonModal);
    form.show();
    EXPECT_EQ(form.windowHandle()->flags(), form.windowFlags());
    EXPECT_EQ(form.windowHandle()->transientParent(), owner.windowHandle());
}

// The open and save dialogs start in the work folder while the current folder is the program's own
// (where the program's files lie and an installed program cannot write), else in the current folder.
TEST_F(ModalWindowsTest, FileDialogsStartInTheWorkFolderRatherThanTheProgramsOwn) {
    QTemporaryDir work, other;
    const TRestoreOnExit<std::string> workFolder(gPreferences.WorkDirectory, work.path().toStdString() + "/");
    const std::filesystem::path started = std::filesystem::current_path();
    const struct {
        bool Save;
        std::string Name, Current;
        QString Start;
    } cases[] = {
        {false, "", ProgramFolder(), work.path()},
        {true, "", ProgramFolder(), work.path()},
        {true, "model.mod", ProgramFolder(), work.path()},
        {false, "model.mod", other.path().toStdString(), other.path()},
        {true, "model.mod", other.path().toStdString(), other.path()},
    };
    for (const auto& c : cases) {
        std::filesystem::current_path(c.Current);
        QString start;
        Watch(
            [&c] {
                if (c.Save)
                    Environment().ExecuteSaveDialog(c.Name, "Models|*.mod");
                else
                    Environment().ExecuteOpenDialog(c.Name, "Models|*.mod", false, false);
            },
            [&start](QWidget& window) {
                if (auto* dialog = qobject_cast<QFileDialog*>(&window)) start = dialog->directory().absolutePath();
                Dismiss(window);
            });
        EXPECT_EQ(QDir(start).canonicalPath(), QDir(c.Start).canonicalPath()) << c.Save << " " << c.Name << " in " << c.Current;
    }
    std::filesystem::current_path(started);
}

} // namespace modal_windows_test
} // namespace kq
