// The CAD import example from the menus of a plain kq, as docs/cad-import.md walks it: Model > CAD
// import, the example's floor plan with the import script the wizard lists, Import; the machines
// stand in the model and the 2D view shows them.

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "importers/cadimport_window/cad_import_wizard_window.h"
#include "kernel/base/program_folder.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/services/view_services.h"
#include "kernel/atoms/atom.h"
#include "kernel/simulation/simulator.h"
#include "tests/journeys/modeller.h"
#include "tests/journeys/modeller_journey.h"

namespace kq::journey {
namespace {

// The wizard's pages filled in as the modeller fills them: the floor plan and the script the wizard
// lists for it, the routines the script assigns, a model 20 m square; Import.
bool ImportTheFloorPlan(QWidget& dialog) {
    auto* wizard = dynamic_cast<cadimport::TCadImpWizard*>(&dialog);
    if (wizard == nullptr) return false;
    wizard->NextButton()->click();
    const QList<QTreeWidgetItem*> scripts =
        wizard->ScriptList()->findItems(QStringLiteral("cad_import_plan"), Qt::MatchExactly);
    if (scripts.size() != 1) return false;
    scripts.front()->setSelected(true);
    wizard->FileEdit()->setText(QString::fromStdString(ProgramFolder() + "/examples/cad_import_plan.dxf"));
    wizard->NextButton()->click();
    wizard->NextButton()->click();
    wizard->SizeEdit()->setText(QStringLiteral("20"));
    wizard->NextButton()->click();
    return wizard->result() == QDialog::Accepted;
}

std::vector<std::string> AtomsOfTheModel() {
    std::vector<std::string> names;
    for (TAtom* atom = gSimulator->Handler.ModelAtom->FirstChild; atom != nullptr; atom = atom->NextSibling)
        names.push_back(atom->Name);
    return names;
}

TEST_F(ModellerJourney, TheCadImportExampleRunsFromTheMenus) {
    std::vector<std::string> errors;
    const TraceSink previous = SetTraceSink([&errors](const std::string& text, bool isError) {
        if (isError) errors.push_back(text);
    });
    Modeller_.Answer(ImportTheFloorPlan).Then([] { MenuItem("&Model", "&CAD import...").trigger(); });
    Modeller_.Then([] {
        ASSERT_NE(gSimulator->Handler.ModelAtom, nullptr) << "the import made the model";
        EXPECT_EQ(AtomsOfTheModel(), (std::vector<std::string>{"Press 1", "Press 2", "Press 3"}));
        // Where examples/cad_import.app puts it.
        EXPECT_NEAR(Number("xLoc(AtomByName([Press 1], Model))"), 4, 1e-4);
        EXPECT_NEAR(Number("yLoc(AtomByName([Press 1], Model))"), 6, 1e-4);
        MenuItem("&View", "&2D view").trigger();
    });
    Modeller_.Until([] {
        for (IDrawEngine* engine : Views().DrawEngines())
            if (engine != nullptr && engine->DisplayAtom() == gSimulator->Handler.ModelAtom) return true;
        return false;
    }, 30);
    WaitSeconds(2);
    Modeller_.Then([] { TakePicture("cad_import_in_the_2d_view.png"); });
    Modeller_.Then([] { Number("Set(ModelChanged, 0)"); });
    ExitUnasked();
    Journey();
    SetTraceSink(previous);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

} // namespace
} // namespace kq::journey
