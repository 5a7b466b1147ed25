// The modeller's journeys through the menus of kq.app, at the real main window under an X server:
// open, edit, run, save, reopen, new, exit. Each journey runs the program once in its own process (the
// program starts once per process); a fresh kq then opens what it saved and runs it.

#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "environment/main/main_window.h"
#include "environment/main/qt_environment_services.h"
#include "environment/model/model_tree_window.h"
#include "kernel/base/program_folder.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/services/view_services.h"
#include "kernel/atoms/atom.h"
#include "kernel/simulation/run_controller.h"
#include "kernel/simulation/simulator.h"
#include "tests/journeys/modeller.h"
#include "tests/journeys/modeller_journey.h"

namespace kq::journey {
namespace {

// The statistics of one working day, run from a reset: what the demo's own script reports.
const char* const kDayStatistics =
    "Reset;\n"
    "FastRun(Mins(480), 60, 1);\n"
    "Trace(Concat([Departures: ], String(Input(AtomByName([Departures], Model)), 0, 0)));\n"
    "Trace(Concat([Queue average: ], String(AvgContent(AtomByName([Queue], Model)), 0, 4)));\n"
    "Trace(Concat([Queue average wait: ], String(AvgStay(AtomByName([Queue], Model)) / Mins(1), 0, 4)));\n"
    "Trace(Concat([Machine 1 busy: ], String(AvgContent(AtomByName([Machine 1], Model)), 0, 4)));\n";

// Names, places and contents of the atoms of the model, one line each, as a script lists them.
const std::string kListAtoms =
    "ForAtomTreeUnder(Model, Trace(Concat(Name(a), [ at ], String(xLoc(a), 0, 3), [ ], String(yLoc(a), 0, 3), "
    "[ holding ], String(Content(a), 0, 0))), 0)";
const std::string kModelAtoms = kListAtoms + ";\n";


// The demo opened, run for a while, saved under a new name, the program ended without saving again:
// a fresh kq opens the new file and runs the day to the results the demo itself gives.
TEST_F(ModellerJourney, SavedAsAfterARunAndReopenedRunsTheSameDay) {
    const fs::path saved = Folder_ / "line saved.mod";
    OpenFromFileMenu(Demo_);
    RunUntil(200);
    Modeller_.Answer(TypeFileName(saved.string())).Then([] { MenuItem("&File", "Save &as...").trigger(); });
    Modeller_.Then([&] { EXPECT_EQ(Text("gString(65535)"), saved.string()) << "the next save goes there"; });
    ExitUnasked();
    Journey();

    const std::string demo = FreshKQ(Demo_, kDayStatistics);
    EXPECT_NE(demo.find("Departures: 168\n"), std::string::npos) << demo;
    EXPECT_EQ(FreshKQ(saved, kDayStatistics), demo);
}

// An attribute added in the atom editor and applied is in the file that Save writes.
TEST_F(ModellerJourney, AnAttributeEditedInTheAtomEditorIsSaved) {
    OpenFromFileMenu(Demo_);
    Modeller_.Then([] {
        MenuItem("&Model", "Model &tree").trigger();
        auto& tree = static_cast<TformAtomEditor&>(Environment().ModelTree());
        ASSERT_TRUE(ActionOf(tree, "&Editor").isChecked()) << "the tree comes with its editor";
        const QList<QTreeWidgetItem*> found =
            tree.Tree().findItems(QStringLiteral("Machine 1"), Qt::MatchContains | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        tree.Tree().setCurrentItem(found.front());
        QLineEdit& count = tree.AttributeCountField();
        count.clear();
        QTest::keyClicks(&count, QStringLiteral("1"));
        QTest::keyClick(&count, Qt::Key_Return);
        QTableWidget& grid = tree.AttributeGrid();
        ASSERT_EQ(grid.rowCount(), 2);
        grid.item(1, 1)->setText(QStringLiteral("speed"));
        grid.item(1, 2)->setText(QStringLiteral("2.5"));
        for (QPushButton* button : tree.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("&Apply")) QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(Number("Att([speed], AtomByName([Machine 1], Model))"), 2.5L) << "applied to the atom";
    });
    Modeller_.Then([] { MenuItem("&File", "&Save").trigger(); });
    ExitUnasked();
    Journey();

    EXPECT_EQ(FreshKQ(Demo_, "Trace(Concat([speed ], String(Att([speed], AtomByName([Machine 1], Model)), 0, 2)));\n"),
              "speed 2.50\n");
}

// File > New model with both views and the model tree open: they show the new, empty model and the
// view menu brings the views forward instead of opening more; an atom inserted in the model tree is
// in the file that the speed bar's Save button writes after asking for its name.
TEST_F(ModellerJourney, NewModelKeepsTheViewsAndSavesWhatIsDrawn) {
    const fs::path saved = Folder_ / "new.mod";
    OpenFromFileMenu(Demo_);
    const auto viewsShowTheModel = [] {
        TAtom* model = gSimulator->Handler.ModelAtom;
        int showing = 0;
        for (IDrawEngine* engine : Views().DrawEngines())
            if (engine != nullptr && engine->DisplayAtom() == model) ++showing;
        return model != nullptr && showing == 2;
    };
    Modeller_.Then([] {
        MenuItem("&View", "&2D view").trigger();
        MenuItem("&View", "&3D view").trigger();
        MenuItem("&Model", "Model &tree").trigger();
    });
    Modeller_.Until(viewsShowTheModel, 30);
    Modeller_.Then([] { MenuItem("&File", "&New model").trigger(); });
    Modeller_.Until(viewsShowTheModel, 30);
    Modeller_.Then([] {
        // The open model tree shows the new, empty model, and a click on it keeps the window.
        auto& tree = static_cast<TformAtomEditor&>(Environment().ModelTree());
        EXPECT_TRUE(tree.isVisible());
        ASSERT_EQ(tree.Tree().topLevelItemCount(), 1);
        EXPECT_EQ(tree.Tree().topLevelItem(0)->childCount(), 0);
        tree.Tree().setCurrentItem(tree.Tree().topLevelItem(0));
        EXPECT_TRUE(tree.isVisible());
        const long double instances = Number("GuiInstances");
        MenuItem("&View", "&2D view").trigger();
        MenuItem("&View", "&3D view").trigger();
        EXPECT_EQ(Number("GuiInstances"), instances) << "the open views come forward";
        EXPECT_EQ(Number("Content(Model)"), 0);
        MenuItem("&Model", "Model &tree").trigger();
        tree.Tree().setCurrentItem(tree.Tree().topLevelItem(0));
        ActionOf(tree, "&Insert New Atom").trigger();
        EXPECT_EQ(Number("Content(Model)"), 1);
    });
    Modeller_.Until(viewsShowTheModel, 30);
    // The windows draw their new model before the picture is taken.
    WaitSeconds(2);
    Modeller_.Then([] { TakePicture("new_model_with_views.png"); });
    Modeller_.Answer(TypeFileName(saved.string())).Then([] {
        auto& main = static_cast<TQtEnvironmentServices&>(Environment()).Main();
        main.Bar().ToolBarOf(1)->actions().at(1)->trigger();
    });
    ExitUnasked();
    Journey();

    const std::string atoms = FreshKQ(saved, kModelAtoms);
    EXPECT_NE(atoms.find(" at 0.000 0.000 holding 0\n"), std::string::npos) << atoms;
    EXPECT_EQ(std::count(atoms.begin(), atoms.end(), '\n'), 1) << atoms;
}

// Exit with Yes saves the model opened from a file into that file: it reopens as it was when the
// program ended, products in the line included.
TEST_F(ModellerJourney, ExitWithYesSavesIntoTheOpenedFile) {
    OpenFromFileMenu(Demo_);
    RunUntil(100);
    std::string atoms;
    Modeller_.Then([&] {
        std::string listed;
        const TraceSink previous = SetTraceSink([&listed](const std::string& text, bool) { listed += text + "\n"; });
        Number(kListAtoms);
        SetTraceSink(previous);
        atoms = listed;
    });
    ExitAnswering(QMessageBox::Yes);
    Journey();

    ASSERT_GT(std::count(atoms.begin(), atoms.end(), '\n'), 5) << "products are in the line: " << atoms;
    EXPECT_EQ(FreshKQ(Demo_, kModelAtoms), atoms);
}

// Save as into a folder that cannot hold the file (its "folder" is a file, which stops root as well):
// a message says so, the model keeps the name it had and its file is left as it was.
TEST_F(ModellerJourney, ASaveThatCannotBeWrittenSaysSoAndKeepsTheFile) {
    const fs::path notAFolder = Folder_ / "not a folder";
    std::ofstream(notAFolder) << "a file";
    const fs::path target = notAFolder / "line.mod";
    const std::string before = Contents(Demo_);
    std::string message;
    OpenFromFileMenu(Demo_);
    RunUntil(50);
    Modeller_.Answer(TypeFileName(target.string()))
        .Answer(ClickButton(QMessageBox::Ok, &message))
        .Then([] { MenuItem("&File", "Save &as...").trigger(); });
    Modeller_.Then([&] { EXPECT_EQ(Text("gString(65535)"), Demo_.string()); });
    ExitAnswering(QMessageBox::No);
    Journey();

    EXPECT_EQ(message, "The model could not be saved as " + target.string() +
                           ". The file was left as it was; the error tracer says why.");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(Contents(Demo_), before);
    EXPECT_EQ(Contents(notAFolder), "a file");
}

} // namespace
} // namespace kq::journey
