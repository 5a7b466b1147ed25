// DisplayDatabase and DbClose through the Qt environment: the database window is the system window
// "Database" of the window built-ins.

#include <QWidget>

#include <memory>

#include "kernel/services/service_registry.h"
#include "links/live_link_services.h"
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

INSTANTIATE_TEST_SUITE_P(Files, DatabaseSystemWindowTest, ::testing::Values(TBackend::SQLite), BackendName);

} // namespace
} // namespace kq::links
