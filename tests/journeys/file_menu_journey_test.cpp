// The File menu never loses work: New model, Open, Close and Exit ask before a model with unsaved
// changes goes, and only then; Yes, No and Cancel do what they say; a name typed without extension
// is saved with it; a file that opened with errors is not written over; the open views, the model
// tree and the main window's title follow the model.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "environment/main/main_window.h"
#include "environment/main/qt_environment_services.h"
#include "environment/model/model_tree_window.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/simulation/simulator.h"
#include "tests/journeys/modeller.h"
#include "tests/journeys/modeller_journey.h"
#include "tests/window_stacking.h"

namespace kq::journey {
namespace {

using test::StackedAbove;

const std::string kQuestion = "Save the changes to the model first?";
const QString kProgram = QStringLiteral("Korvantile Velastro 6");

QString Title() {
    return static_cast<TQtEnvironmentServices&>(Environment()).Main().windowTitle();
}

bool NoModel() {
    return gSimulator->Handler.ModelAtom == nullptr;
}

long double Atoms() {
    return Number("Content(Model)");
}

// The name of the atom each open view shows, the views of no atom left out.
std::vector<std::string> ShownAtoms() {
    std::vector<std::string> names;
    for (IDrawEngine* engine : Views().DrawEngines())
        if (engine != nullptr && engine->DisplayAtom() != nullptr) names.push_back(engine->DisplayAtom()->Name);
    std::sort(names.begin(), names.end());
    return names;
}

class FileMenuJourney : public ModellerJourney {
protected:
    // The File menu's Item, answering the question Answer (a QMessageBox button) when given.
    void Command(const char* item, int answer = 0) {
        if (answer != 0) Modeller_.Answer(ClickButton(answer, &Asked_));
        Modeller_.Then([item] { MenuItem("&File", item).trigger(); });
    }
    void CheckAsked(bool asked) {
        Modeller_.Then([this, asked] {
            EXPECT_EQ(Asked_, asked ? kQuestion : std::string());
            Asked_.clear();
        });
    }
    // The model gets one atom more, inserted in the model tree.
    void InsertAtom() {
        Modeller_.Then([] {
            MenuItem("&Model", "Model &tree").trigger();
            auto& tree = static_cast<TformAtomEditor&>(Environment().ModelTree());
            tree.Tree().setCurrentItem(tree.Tree().topLevelItem(0));
            ActionOf(tree, "&Insert New Atom").trigger();
        });
    }
    void UntilTitle(const QString& title) {
        Modeller_.Until([title] { return Title() == title; }, 10);
    }
    // The run control and the clock, windows that stay on top, shown from the menus.
    void ShowTheWindowsThatStayOnTop() {
        Modeller_.Then([] {
            MenuItem("&Run", "Run &control").trigger();
            MenuItem("&View", "&Clock").trigger();
        });
    }
    // Answer, given once the dialog stands above the run control and the clock laid over its
    // middle; a picture of the screen then.
    static TModeller::TAnswer AboveTheWindowsThatStayOnTop(TModeller::TAnswer answer, std::string picture) {
        return [answer = std::move(answer), picture = std::move(picture)](QWidget& dialog) {
            auto& environment = static_cast<TQtEnvironmentServices&>(Environment());
            QWidget& run = environment.RunWindow();
            QWidget& clock = environment.Clock();
            const QPoint middle = dialog.frameGeometry().center();
            run.move(middle - QPoint(run.width() / 2, 0));
            clock.move(middle - QPoint(0, clock.height()));
            EXPECT_TRUE(StackedAbove(dialog, {&run, &clock})) << dialog.windowTitle().toStdString();
            QTest::qWait(500); // the windows drawn where they stand now
            TakePicture(picture);
            return answer(dialog);
        };
    }
    // The demo model as File > Open puts it in place, its file on the disk untouched.
    void ExpectTheDemoOpen() {
        Modeller_.Then([this] {
            EXPECT_EQ(Text("gString(65535)"), Demo_.string());
            EXPECT_GT(Atoms(), 0);
        });
    }
};

// Without changes nothing is asked: New, Open, Close and Exit go on at once.
TEST_F(FileMenuJourney, AModelWithoutChangesGoesWithoutAQuestion) {
    const std::string demo = Contents(Demo_);
    OpenFromFileMenu(Demo_);
    ExpectTheDemoOpen();
    UntilTitle("line.mod");
    Command("&New model");
    Modeller_.Then([] { EXPECT_EQ(Atoms(), 0); });
    UntilTitle("untitled");
    OpenFromFileMenu(Demo_);
    ExpectTheDemoOpen();
    Command("&Close");
    Modeller_.Then([] { EXPECT_TRUE(NoModel()); });
    UntilTitle(kProgram);
    ExitUnasked();
    Journey();
    EXPECT_EQ(Contents(Demo_), demo);
}

// Cancel keeps the changed model as it was, whichever command asked; the title marks the changes.
TEST_F(FileMenuJourney, CancelKeepsTheChangedModel) {
    const std::string demo = Contents(Demo_);
    OpenFromFileMenu(Demo_);
    RunUntil(50);
    UntilTitle("*line.mod");
    Modeller_.Then([] { TakePicture("title_with_changes.png"); });
    for (const char* item : {"&New model", "&Open...", "&Close", "E&xit"}) {
        Command(item, QMessageBox::Cancel);
        CheckAsked(true);
        ExpectTheDemoOpen();
        Modeller_.Then([item] { EXPECT_GE(gSimulator->Time, 50 * kSecondsPerMinute) << item; });
    }
    ExitAnswering(QMessageBox::No);
    Journey();
    EXPECT_EQ(Asked_, kQuestion);
    EXPECT_EQ(Contents(Demo_), demo);
}

// No replaces or closes the changed model without saving it.
TEST_F(FileMenuJourney, NoGoesOnWithoutSaving) {
    const std::string demo = Contents(Demo_);
    OpenFromFileMenu(Demo_);
    RunUntil(50);
    Command("&New model", QMessageBox::No);
    CheckAsked(true);
    Modeller_.Then([] { EXPECT_EQ(Atoms(), 0); });
    InsertAtom();
    Modeller_.Answer(ClickButton(QMessageBox::No, &Asked_));
    OpenFromFileMenu(Demo_);
    CheckAsked(true);
    ExpectTheDemoOpen();
    Modeller_.Then([] { EXPECT_EQ(gSimulator->Time, 0) << "the file as it was saved"; });
    RunUntil(20);
    Command("&Close", QMessageBox::No);
    CheckAsked(true);
    Modeller_.Then([] { EXPECT_TRUE(NoModel()); });
    ExitUnasked();
    Journey();
    EXPECT_EQ(Contents(Demo_), demo);
}

// Yes saves first: into the model's file, or, for a new model, under the name asked for, which gets
// the model files' extension.
TEST_F(FileMenuJourney, YesSavesFirst) {
    const std::string demo = Contents(Demo_);
    const fs::path drawn = Folder_ / "drawn";
    OpenFromFileMenu(Demo_);
    RunUntil(50);
    Command("&New model", QMessageBox::Yes);
    CheckAsked(true);
    Modeller_.Then([this, &demo] {
        EXPECT_NE(Contents(Demo_), demo) << "saved before the new model came";
        EXPECT_EQ(Atoms(), 0);
    });
    InsertAtom();
    Modeller_.Answer(ClickButton(QMessageBox::Yes, &Asked_)).Answer(TypeFileName(drawn.string()));
    OpenFromFileMenu(Demo_);
    CheckAsked(true);
    ExpectTheDemoOpen();
    Modeller_.Then([] { Number("Label([mark], Model) := [closed]"); });
    Command("&Close", QMessageBox::Yes);
    CheckAsked(true);
    Modeller_.Then([] { EXPECT_TRUE(NoModel()); });
    ExitUnasked();
    Journey();

    EXPECT_EQ(FreshKQ(fs::path(drawn.string() + ".mod"), "Trace(String(Content(Model), 0, 0));\n"), "1\n");
    EXPECT_FALSE(fs::exists(drawn));
    EXPECT_EQ(FreshKQ(Demo_, "Trace(Label([mark], Model));\n"), "closed\n") << "saved on Close";
}

// A name typed without extension is saved with ".mod", and File > Open lists it, and offers all files.
TEST_F(FileMenuJourney, ABareNameIsSavedWithItsExtensionAndListedByOpen) {
    const fs::path copy = Folder_ / "copy";
    const fs::path saved = Folder_ / "copy.mod";
    bool listed = false, offersAll = false;
    OpenFromFileMenu(Demo_);
    Modeller_.Answer(TypeFileName(copy.string())).Then([] { MenuItem("&File", "Save &as...").trigger(); });
    Modeller_.Then([&] { EXPECT_EQ(Text("gString(65535)"), saved.string()); });
    UntilTitle("copy.mod");
    Modeller_.Answer([&](QWidget& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (files == nullptr) return false;
        const QRegularExpression masks(QStringLiteral("\\(([^)]*)\\)"));
        const QString shown = masks.match(files->selectedNameFilter()).captured(1);
        listed = QDir::match(shown.split(' '), QStringLiteral("copy.mod"));
        offersAll = files->nameFilters().contains(QStringLiteral("All files (*)"));
        return TypeFileName(saved.string())(dialog);
    });
    Modeller_.Then([] { MenuItem("&File", "&Open...").trigger(); });
    ExitUnasked();
    Journey();

    EXPECT_TRUE(fs::exists(saved));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(listed);
    EXPECT_TRUE(offersAll);
}

// A file one of whose statements fails opens with the rest; Save does not write over it but says
// why and asks for a name, in the file's folder with no name chosen, and the file keeps its text.
// The message and the save dialog come up above the run control and the clock.
TEST_F(FileMenuJourney, AFileThatOpenedWithErrorsIsNotWrittenOver) {
    const fs::path broken = Folder_ / "broken.mod";
    const fs::path repaired = Folder_ / "repaired.mod";
    std::ofstream(broken) << Contents(Demo_) << "\nSetAtt(1, 5, AtomByName([Nowhere], Model));\n";
    const std::string before = Contents(broken);
    std::string told, offeredFolder, offeredName = "(no save dialog)";
    const TModeller::TAnswer typeRepaired = TypeFileName(repaired.string());
    OpenFromFileMenu(broken);
    UntilTitle("*broken.mod");
    ShowTheWindowsThatStayOnTop();
    Modeller_.Answer(AboveTheWindowsThatStayOnTop(ClickButton(QMessageBox::Ok, &told), "refused_save_message.png"))
        .Answer(AboveTheWindowsThatStayOnTop(
            [&](QWidget& dialog) {
                auto* files = qobject_cast<QFileDialog*>(&dialog);
                auto* name = files != nullptr ? files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
                if (name == nullptr) return false;
                offeredFolder = files->directory().absolutePath().toStdString();
                offeredName = name->text().toStdString();
                return typeRepaired(dialog);
            },
            "refused_save_dialog.png"));
    Modeller_.Then([] { MenuItem("&File", "&Save").trigger(); });
    Modeller_.Then([&] { EXPECT_EQ(Text("gString(65535)"), repaired.string()); });
    ExitUnasked();
    Journey();

    EXPECT_EQ(told, "The model did not open without errors from " + broken.string() +
                        ". Saving it there would replace the file by less than it holds: choose a name to save "
                        "it under.");
    EXPECT_EQ(offeredFolder, Folder_.string());
    EXPECT_EQ(offeredName, "");
    EXPECT_EQ(Contents(broken), before);
    const std::string count = "Trace(String(Content(Model), 0, 0));\n";
    EXPECT_EQ(FreshKQ(repaired, count), FreshKQ(Demo_, count));
}

// Save as onto the model's own file asks whether to replace it, in a question that comes up above
// the run control and the clock; Yes replaces it.
TEST_F(FileMenuJourney, TheReplaceQuestionOfSaveAsComesAboveTheRunControlAndTheClock) {
    const std::string demo = Contents(Demo_);
    std::string asked;
    OpenFromFileMenu(Demo_);
    RunUntil(50);
    ShowTheWindowsThatStayOnTop();
    Modeller_.Answer(AboveTheWindowsThatStayOnTop(TypeFileName(Demo_.string()), "save_as_dialog.png"))
        .Answer(AboveTheWindowsThatStayOnTop(ClickButton(QMessageBox::Yes, &asked), "replace_question.png"))
        .Then([] { MenuItem("&File", "Save &as...").trigger(); });
    Modeller_.Then([] { EXPECT_EQ(Number("ModelChanged"), 0) << "saved"; });
    ExitUnasked();
    Journey();

    EXPECT_EQ(asked, "line.mod already exists.\nDo you want to replace it?");
    EXPECT_NE(Contents(Demo_), demo) << "replaced by the model in the middle of its run";
}

// Save with no model says so before it asks for a name.
TEST_F(FileMenuJourney, SaveWithoutAModelSaysSoFirst) {
    std::string told;
    Modeller_.Then([] { ASSERT_TRUE(NoModel()) << "kq starts without a model"; });
    Modeller_.Answer(ClickButton(QMessageBox::Ok, &told)).Then([] { MenuItem("&File", "&Save").trigger(); });
    ExitUnasked();
    Journey();
    EXPECT_EQ(told, "No model is open.");
}

// Views of other atoms follow the atom of their name into the next model and close when it has none;
// the model tree comes to the front when opened, keeps its editor and shows the new model's atom.
TEST_F(FileMenuJourney, ViewsAndTheModelTreeFollowTheModel) {
    OpenFromFileMenu(Demo_);
    Modeller_.Then([] {
        MenuItem("&View", "&3D view").trigger();
        Number("Display2D(AtomByName([Queue], Model))");
        MenuItem("&Model", "&Application variables").trigger();
    });
    Modeller_.Until([] { return QApplication::activeWindow() != nullptr &&
                                QApplication::activeWindow()->windowTitle() == "Application Variables"; }, 10);
    Modeller_.Then([] { MenuItem("&Model", "Model &tree").trigger(); });
    Modeller_.Until([] { return QApplication::activeWindow() == &static_cast<TformAtomEditor&>(Environment().ModelTree()); },
                    10);
    const std::vector<std::string> opened = {"Model", "Queue"};
    Modeller_.Until([&] { return ShownAtoms() == opened; }, 30);
    OpenFromFileMenu(Demo_);
    Modeller_.Until([&] { return ShownAtoms() == opened; }, 30);
    Modeller_.Then([] {
        TAtom* queue = AtomOfValue(Number("AtomByName([Queue], Model)"));
        for (IDrawEngine* engine : Views().DrawEngines()) {
            const TAtom* shown = engine != nullptr ? engine->DisplayAtom() : nullptr;
            if (shown != nullptr && shown->Name == "Queue") {
                EXPECT_EQ(shown, queue) << "the queue of the model opened";
            }
        }
        auto& tree = static_cast<TformAtomEditor&>(Environment().ModelTree());
        EXPECT_TRUE(ActionOf(tree, "&Editor").isChecked()) << "the editor as the modeller left it";
    });
    Command("&New model");
    Modeller_.Until([] { return ShownAtoms() == std::vector<std::string>{"Model"}; }, 30);
    Modeller_.Then([] {
        auto& tree = static_cast<TformAtomEditor&>(Environment().ModelTree());
        EXPECT_TRUE(tree.isVisible());
        EXPECT_TRUE(ActionOf(tree, "&Editor").isChecked()) << "the editor as the modeller left it";
        EXPECT_TRUE(tree.StatusBar().currentMessage().endsWith(
            " " + QString::number(gSimulator->Handler.ModelAtom->ID)))
            << tree.StatusBar().currentMessage().toStdString();
    });
    ExitUnasked();
    Journey();
}

} // namespace
} // namespace kq::journey
