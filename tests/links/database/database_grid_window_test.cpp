// The database window on the off-screen platform: the grid binds while the window shows, follows
// the rows that scripts read, and its navigator moves, edits, inserts, posts, cancels, deletes and
// refreshes; refusals of the database reach the modeller through the dialog service.

#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QToolButton>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"
#include "links/database/data_set_model.h"
#include "links/database/database_grid_window.h"
#include "links/database/form_database.h"
#include "tests/links/database/database_fixture.h"

namespace kq::links {
namespace {

// Drives the database window against the ten-row parts table and checks the outcome twice: in the
// grid's model, and by SQL on the fixture's own connection. Setup installs a recording dialog
// service, connects the form and keeps its window. A test must show the window first, because the
// model has no rows until then. Navigator and model calls then lead to the database, while
// questions and messages come back into vectors that the tests count; Confirm sets the answer to a
// question.
class TAnsweringEnvironment : public HeadlessEnvironmentServices {
public:
    bool ConfirmOkCancel(const std::string& text) override {
        Questions.push_back(text);
        return Confirm;
    }
    int ShowMessageBox(const std::string& text, int) override {
        Messages.push_back(text);
        return 1;
    }
    bool Confirm = true;
    std::vector<std::string> Questions;
    std::vector<std::string> Messages;
};

class DatabaseGridWindowTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        auto environment = std::make_unique<TAnsweringEnvironment>();
        // Taken before the move, which leaves the local pointer empty. Answers doesn't own the
        // object, so it is of no use once TearDown replaces the service.
        Answers = environment.get();
        InstallEnvironmentServices(std::move(environment));
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use window
        // without a null check.
        ASSERT_TRUE(form.ConnectDatabase(DatabaseName(), "parts", "", false));
        window = static_cast<TDatabaseGridWindow*>(form.Window());
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the form lets go of its data set while the dialog service and
        // the fixture's connection still exist.
        form.CloseDatabase();
        InstallEnvironmentServices(nullptr);
        DatabaseTest::TearDown();
    }
    int GridRow() const { return window->Grid()->currentIndex().row(); }
    // Row and column count from 0, unlike the rows of GetCell: Shown(3, 1) is the name in record
    // 4, "bolt".
    QString Shown(int row, int column) const { return window->Model()->index(row, column).data().toString(); }

    TformDatabase form;
    TDatabaseGridWindow* window = nullptr;
    TAnsweringEnvironment* Answers = nullptr;
};

TEST_P(DatabaseGridWindowTest, GridBindsWhileTheWindowShows) {
    EXPECT_EQ(window->windowTitle(), "Database");
    EXPECT_EQ(window->Model()->rowCount(), 0);
    window->show();
    EXPECT_EQ(window->Model()->rowCount(), 10);
    EXPECT_EQ(window->Model()->columnCount(), 5);
    EXPECT_EQ(window->Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "name");
    EXPECT_EQ(Shown(3, 1), "bolt");
    std::string text;
    // GetCell counts rows from 1, so reading row 7 moves the grid to index 6.
    form.GetCell(7, 2, text);
    EXPECT_EQ(GridRow(), 6);
    window->grab().save(QString(KQ_DATABASE_TEST_DIR) + "/database_window.png");
    window->hide();
    EXPECT_EQ(window->Model()->rowCount(), 0);
    // Hiding also gives up the position that the read left at row 7.
    EXPECT_EQ(form.CurrentRow(), 1);
}

// A statement that gives no rows, run as DbSql runs it with the execute-only flag and without it,
// leaves the grid showing the table with the new row, its navigator usable.
TEST_P(DatabaseGridWindowTest, AStatementLeavesTheTableShown) {
    window->show();
    const std::pair<const char*, bool> statements[] = {
        {"INSERT INTO parts (id, name, qty) VALUES (11, 'cam', 4)", true},
        {"INSERT INTO parts (id, name, qty) VALUES (12, 'gear', 8)", false},
    };
    // Raised before each comparison, so 11 rows are expected after the first statement and 12
    // after the second.
    int rows = 10;
    for (const auto& [sql, executeOnly] : statements) {
        ASSERT_TRUE(form.OpenDataSet(sql, executeOnly, false)) << sql;
        EXPECT_EQ(window->Model()->rowCount(), ++rows) << sql;
        EXPECT_EQ(window->Model()->columnCount(), 5) << sql;
        for (auto button : {TNavigateButton::Next, TNavigateButton::Insert, TNavigateButton::Refresh})
            EXPECT_TRUE(window->Button(button)->isEnabled()) << sql;
    }
    EXPECT_EQ(Shown(11, 1), "gear");
}

TEST_P(DatabaseGridWindowTest, NavigatorMovesThroughTheRows) {
    window->show();
    window->Navigate(TNavigateButton::Last);
    EXPECT_EQ(GridRow(), 9);
    // Already on the last row, so Next has to stay at index 9.
    window->Navigate(TNavigateButton::Next);
    EXPECT_EQ(GridRow(), 9);
    window->Navigate(TNavigateButton::First);
    EXPECT_EQ(GridRow(), 0);
    window->Navigate(TNavigateButton::Next);
    window->Navigate(TNavigateButton::Next);
    window->Navigate(TNavigateButton::Prior);
    // From index 0, two steps forward and one back: 1, 2, 1.
    EXPECT_EQ(GridRow(), 1);
    EXPECT_EQ(window->Button(TNavigateButton::Refresh)->toolTip(), "Refresh data");
}

TEST_P(DatabaseGridWindowTest, EditsInsertsAndDeletesReachTheDatabase) {
    window->show();
    TDataSetModel& model = *window->Model();
    // A cell of an existing row is written at once, without Post; Scalar sees 33 from another
    // connection.
    ASSERT_TRUE(model.setData(model.index(1, 2), "33", Qt::EditRole));
    EXPECT_EQ(Scalar("SELECT qty FROM parts WHERE id = 2"), "33");

    window->Navigate(TNavigateButton::Insert);
    EXPECT_EQ(model.rowCount(), 11);
    EXPECT_EQ(GridRow(), 10);
    // Ends only the cell editor; the row being inserted stays, and the next values go into it.
    window->Grid()->CancelEditor();
    model.setData(model.index(10, 0), "11", Qt::EditRole);
    model.setData(model.index(10, 1), "gear", Qt::EditRole);
    window->Navigate(TNavigateButton::Post);
    EXPECT_EQ(Scalar("SELECT name FROM parts WHERE id = 11"), "gear");
    // Still 11: the posted row takes the place of the pending one.
    EXPECT_EQ(model.rowCount(), 11);

    window->Grid()->setCurrentIndex(model.index(0, 0));
    window->Navigate(TNavigateButton::Delete);
    EXPECT_EQ(Answers->Questions.size(), 1u);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM parts WHERE id = 1"), "0");
    EXPECT_EQ(model.rowCount(), 10);
    Answers->Confirm = false;
    // With Confirm false the delete is dropped, so the count stays at 10 + 1 - 1 = 10.
    window->Navigate(TNavigateButton::Delete);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM parts"), "10");
    EXPECT_TRUE(Answers->Messages.empty());
}

TEST_P(DatabaseGridWindowTest, RefusalsAreShownAndNothingIsWritten) {
    window->show();
    TDataSetModel& model = *window->Model();
    window->Navigate(TNavigateButton::Insert);
    window->Grid()->CancelEditor();
    model.setData(model.index(10, 0), "12", Qt::EditRole); // no name: NOT NULL refuses the row
    window->Navigate(TNavigateButton::Post);
    ASSERT_EQ(Answers->Messages.size(), 1u);
    // A refused post keeps the pending row, so its values can still be corrected or cancelled.
    EXPECT_TRUE(model.Inserting());
    EXPECT_FALSE(model.setData(model.index(10, 2), "lots", Qt::EditRole)); // not a number
    ASSERT_EQ(Answers->Messages.size(), 2u);
    window->Navigate(TNavigateButton::Cancel);
    EXPECT_FALSE(model.Inserting());
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM parts"), "10");

    // An edit in the grid's own editor that the database refuses, posted from the navigator.
    window->Grid()->setCurrentIndex(model.index(2, 2));
    window->Navigate(TNavigateButton::Edit);
    ASSERT_TRUE(window->Grid()->Editing());
    auto* editor = qobject_cast<QLineEdit*>(window->Grid()->Editor());
    ASSERT_NE(editor, nullptr);
    // The table's CHECK (qty >= 0) refuses -5. Post first has to commit the open editor, which
    // closes even though the value is turned down, and the cell shows 5 again.
    editor->setText("-5");
    window->Navigate(TNavigateButton::Post);
    EXPECT_FALSE(window->Grid()->Editing());
    ASSERT_EQ(Answers->Messages.size(), 3u);
    EXPECT_EQ(Scalar("SELECT qty FROM parts WHERE id = 3"), "5");
    EXPECT_EQ(Shown(2, 2), "5");
    // Changed behind the window's back, so the grid can show 50 only by reading the data again.
    Exec("UPDATE parts SET qty = 50 WHERE id = 3");
    window->Navigate(TNavigateButton::Refresh);
    EXPECT_EQ(Shown(2, 2), "50");
}

INSTANTIATE_TEST_SUITE_P(Backends, DatabaseGridWindowTest, ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         BackendName);

} // namespace
} // namespace kq::links
