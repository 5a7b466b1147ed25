// The database built-ins through the Qt environment: DisplayDatabase and DbClose, whose window is the
// system window "Database" of the window built-ins, and QueryToTable into the table that the table
// window shows.

#include <QWidget>

#include <memory>
#include <string>

#include "kernel/services/service_registry.h"
#include "kernel/simulation/simulator.h"
#include "links/live_link_services.h"
#include "tests/environment/table_window_check.h"
#include "tests/environment/window_script_fixture.h"
#include "tests/links/database/database_fixture.h"

namespace kq::links {
namespace {

class DatabaseSystemWindowTest : public DatabaseFixture<WindowScriptTest> {
protected:
    void SetUp() override {
        DatabaseFixture<WindowScriptTest>::SetUp();
        InstallLinkServices(std::make_unique<TLiveLinkServices>());
    }
    void TearDown() override {
        InstallLinkServices(nullptr);
        DatabaseFixture<WindowScriptTest>::TearDown();
    }
};

TEST_P(DatabaseSystemWindowTest, DisplayDatabaseShowsTheGridAndDbCloseHidesIt) {
    ASSERT_EQ(Run("DbConnect([" + DatabaseName() + "], [parts], [])"), 1);
    EXPECT_EQ(Run("DisplayDatabase"), 0);
    auto* window = reinterpret_cast<QWidget*>(Env().SystemWindowHandle(TSystemWindow::Database));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Database");
    EXPECT_TRUE(Env().WindowPlacement(TSystemWindow::Database)->Visible);
    EXPECT_EQ(Run("DbClose"), 0);
    EXPECT_FALSE(window->isVisible());
}

// The table window shows the records at the next frame, and leaving or closing it keeps them.
TEST_P(DatabaseSystemWindowTest, QueryToTableShowsInTheTableWindowAndStaysInTheTable) {
    Run("CreateModel");
    Run("SetTable(1, 1, Model)");
    Run("SetCell(1, 1, [before], Model)");
    ASSERT_EQ(Run("EditTable(Model)"), 1);
    const TAtom& model = *gSimulator->Handler.ModelAtom;
    ASSERT_EQ(Run("QueryToTable([" + DatabaseName() +
                  "], [SELECT name, qty FROM parts WHERE id <= 3 ORDER BY id], Model)"),
              1);
    const std::string records = AtomTableText(model);
    EXPECT_EQ(records, ",1,2,|1,nut,10,|2,washer,20,|3,screw,5,|");
    RunOneFrame();
    EXPECT_EQ(WindowText(Env().TableEdit()), records);
    Env().TableEdit().close();
    EXPECT_EQ(AtomTableText(model), records);
}

INSTANTIATE_TEST_SUITE_P(Files, DatabaseSystemWindowTest, ::testing::Values(TBackend::SQLite), BackendName);

} // namespace
} // namespace kq::links
