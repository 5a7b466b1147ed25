// TformDatabase on SQLite and PostgreSQL: connects, tables and queries, reading and writing cells,
// finding fields and rows, refused writes, aliases.

#include <QStringList>

#include <filesystem>

#include "kernel/services/service_registry.h"
#include "kernel/services/settings_services.h"
#include "links/database/database_error.h"
#include "links/database/form_database.h"
#include "tests/links/database/database_fixture.h"

namespace kq::links {
namespace {

// Columns count from one, in the order in which the table declares its fields; id is column 1 and
// has no constant here. The constants hold while the whole table is open. After a query the
// columns follow its SELECT list, so the tests then use plain numbers.
constexpr int kName = 2, kQty = 3, kPrice = 4, kNote = 5;

class FormDatabaseTest : public DatabaseTest {
protected:
    // ASSERT_TRUE leaves just this helper when it fails, not the test that called it, so a test
    // goes on with a closed form. A raised EDatabaseError does end the test. The empty third
    // argument means no query, so the table opens whole.
    void ConnectParts() { ASSERT_TRUE(form.ConnectDatabase(DatabaseName(), "parts", "", false)); }

    // Looks at the text alone. A bad row or column can come back as a message in that text, and an
    // EDatabaseError passes through to the caller, which is what the EXPECT_THROW checks rely on.
    std::string Cell(int row, int column) {
        std::string text;
        form.GetCell(row, column, text);
        return text;
    }

    TformDatabase form;
};

TEST_P(FormDatabaseTest, TableOpensWholeWithItsFieldNames) {
    ConnectParts();
    EXPECT_EQ(form.FieldCount(), 5);
    EXPECT_EQ(form.RecordCount(), 10);
    // Row 0 gives the field names; the records start at row 1.
    EXPECT_EQ(Cell(0, kName), "name");
    EXPECT_EQ(Cell(1, kName), "nut");
    EXPECT_EQ(Cell(2, kPrice), "0.1");
    EXPECT_EQ(Cell(2, kNote), ""); // NULL
    // Reading moves the data set: the last Cell call asked for row 2, so that is now the current
    // row.
    EXPECT_EQ(form.CurrentRow(), 2);
}

// There are three outcomes. A negative row or column 0 gives a message text, a column beyond the
// five fields raises, and a row beyond the ten records gives the last record.
TEST_P(FormDatabaseTest, RowsAndColumnsOutOfRange) {
    ConnectParts();
    EXPECT_EQ(Cell(-1, 1), GetLangText(2304));
    EXPECT_EQ(Cell(1, 0), GetLangText(2304));
    EXPECT_THROW(Cell(1, 6), EDatabaseError);
    // Row 5 and then row 3: a read must be able to step backwards as well as forwards.
    EXPECT_EQ(Cell(5, kName), "pin");
    EXPECT_EQ(Cell(3, kName), "screw");
    // Past the end the data set stays on its last row; the next read is not thrown off by it.
    EXPECT_EQ(Cell(12, kName), "key");
    // Row 11 follows row 12, both past the end, and then row 4 must still be found by its own
    // number and not by the distance from the row asked for before.
    EXPECT_EQ(Cell(11, kName), "key");
    EXPECT_EQ(Cell(4, kName), "bolt");
}

// The name is compared as a whole with the tables that exist, so text after a semicolon makes it
// an unknown name and is not run; the count of 10 shows that the table survived. Case does not
// matter in the comparison.
TEST_P(FormDatabaseTest, TableNameIsOneOfTheDatabasesTables) {
    EXPECT_THROW(form.ConnectDatabase(DatabaseName(), "parts; DROP TABLE parts", "", false), EDatabaseError);
    EXPECT_THROW(form.ConnectDatabase(DatabaseName(), "missing", "", false), EDatabaseError);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM parts"), "10");
    ASSERT_TRUE(form.ConnectDatabase(DatabaseName(), "PARTS", "", false));
    EXPECT_EQ(form.RecordCount(), 10);
}

TEST_P(FormDatabaseTest, QueryOpensInsteadOfTheTable) {
    ASSERT_TRUE(form.ConnectDatabase(DatabaseName(), "parts", "SELECT name, qty FROM parts WHERE qty > 5 ORDER BY id",
                                     false));
    // The query decides the columns now: name is 1 and qty is 2, whatever their place in the
    // table.
    EXPECT_EQ(form.FieldCount(), 2);
    EXPECT_EQ(form.RecordCount(), 5);
    EXPECT_EQ(Cell(2, 1), "washer");
    EXPECT_EQ(Cell(2, 2), "20");
    // A new data set replaces the old one on the same connection. The first flag asks to execute
    // only, the second to open read-only.
    EXPECT_TRUE(form.OpenDataSet("SELECT COUNT(*) AS n FROM parts", false, false));
    EXPECT_EQ(Cell(1, 1), "10");
}

TEST_P(FormDatabaseTest, FieldsAndRecordsAreFound) {
    ConnectParts();
    EXPECT_EQ(form.FieldIndex("QTY"), kQty);
    EXPECT_EQ(form.FieldIndex("weight"), 0);
    // Moves to row 6 first, so that finding "bolt" in row 4 shows that the search does not start
    // at the current row.
    Cell(6, kName);
    EXPECT_EQ(form.FindRecord(kName, "bolt"), 4);
    // The search gives back the row it found but leaves the data set on its first record, which is
    // CurrentRow 1 and Position 0.
    EXPECT_EQ(form.CurrentRow(), 1);
    EXPECT_EQ(form.Position(), 0);
    // Values are compared with their case, unlike field names. No match and a column that does not
    // exist both give 0, where reading such a column could raise.
    EXPECT_EQ(form.FindRecord(kName, "Bolt"), 0);
    EXPECT_EQ(form.FindRecord(kName, "gear"), 0);
    EXPECT_EQ(form.FindRecord(0, "bolt"), 0);
    EXPECT_EQ(form.FindRecord(9, "bolt"), 0);
}

// One write and its two expected results. IsNumber chooses the source: Number when true, Text when
// false; the other one is a filler.
struct TWriteCase {
    const char* Name;
    int Column;
    bool IsNumber;
    long double Number;
    const char* Text;
    const char* Read;   // what Db gives afterwards
    const char* Stored; // what the database holds
};

// An empty text in a field that allows it is stored as NULL, which the form reads as "" and Scalar
// shows as <NULL>. The text with quotes and a semicolon must arrive as plain data.
const TWriteCase kWriteCases[] = {
    {"Fraction", kPrice, true, 2.5L, "", "2.5", "2.5"},
    {"Whole", kQty, true, 42, "", "42", "42"},
    {"NumberAsText", kQty, false, 0, "17", "17", "17"},
    {"Null", kNote, false, 0, "", "", "<NULL>"},
    {"Quotes", kNote, false, 0, "O'Brien said \"hi\"; DROP TABLE parts; --", "O'Brien said \"hi\"; DROP TABLE parts; --",
     "O'Brien said \"hi\"; DROP TABLE parts; --"},
    {"NonAscii", kName, false, 0, "Größe ✓ 日本", "Größe ✓ 日本", "Größe ✓ 日本"},
};

TEST_P(FormDatabaseTest, WrittenCellsAreReadBackAndStored) {
    for (const TWriteCase& write : kWriteCases) {
        SCOPED_TRACE(write.Name);
        // Connecting anew makes each case start from what the database holds. The cases share row
        // 3, so later ones see the values written by earlier ones.
        ConnectParts();
        ASSERT_TRUE(form.SetCell(3, write.Column, write.IsNumber, write.Number, write.Text));
        EXPECT_EQ(Cell(3, write.Column), write.Read);
        // Indexed by the column number, hence the filler at 0: column 3 gives "qty".
        const char* fields[] = {"", "id", "name", "qty", "price", "note"};
        EXPECT_EQ(Scalar(std::string("SELECT ") + fields[write.Column] + " FROM parts WHERE id = 3"), write.Stored);
        ConnectParts(); // read again from the database
        EXPECT_EQ(Cell(3, write.Column), write.Read);
        // The row after the written one must keep its place when the table is read again.
        // PostgreSQL promises no order for rows read without ORDER BY, and an update can move one.
        EXPECT_EQ(Cell(4, kName), "bolt");
    }
}

TEST_P(FormDatabaseTest, RefusedWritesLeaveEverythingAsItWas) {
    ConnectParts();
    EXPECT_THROW(form.SetCell(2, kQty, true, -1, ""), EDatabaseError);      // CHECK
    EXPECT_THROW(form.SetCell(2, kName, false, 0, ""), EDatabaseError);     // NOT NULL
    EXPECT_THROW(form.SetCell(2, kQty, false, 0, "many"), EDatabaseError);  // not a number
    // Row 0 holds the field names and column 7 lies beyond the five fields, so neither can be
    // written.
    EXPECT_THROW(form.SetCell(0, kQty, true, 1, ""), EDatabaseError);
    EXPECT_THROW(form.SetCell(2, 7, true, 1, ""), EDatabaseError);
    // Both sides are checked: the form must drop the refused value from its own rows, and the
    // database must not have taken it.
    EXPECT_EQ(Cell(2, kQty), "20");
    EXPECT_EQ(Cell(2, kName), "washer");
    EXPECT_EQ(Scalar("SELECT qty FROM parts WHERE id = 2"), "20");
    EXPECT_EQ(Scalar("SELECT name FROM parts WHERE id = 2"), "washer");
    // The connection is still usable afterwards: no transaction was left open.
    ASSERT_TRUE(form.SetCell(2, kQty, true, 21, ""));
    EXPECT_EQ(Scalar("SELECT qty FROM parts WHERE id = 2"), "21");
}

TEST_P(FormDatabaseTest, ExecuteOnlyRunsAStatementWithoutMoving) {
    ConnectParts();
    Cell(5, kName);
    EXPECT_TRUE(form.OpenDataSet("UPDATE parts SET qty = qty + 100 WHERE id <= 2", true, false));
    // The two positions part here: CurrentRow goes back to 1, while Position stays at 4, the
    // zero-based place of row 5 read before.
    EXPECT_EQ(form.CurrentRow(), 1);
    EXPECT_EQ(form.Position(), 4);
    EXPECT_EQ(form.FieldCount(), 5); // the table stays, read again
    EXPECT_EQ(Scalar("SELECT qty FROM parts WHERE id = 2"), "120");
    // 20 + 100: the form shows the new value without being connected again.
    EXPECT_EQ(Cell(2, kQty), "120");
    EXPECT_THROW(form.OpenDataSet("UPDATE nowhere SET x = 1", true, false), EDatabaseError);
}

TEST_P(FormDatabaseTest, LiveQueryWritesItsTableUnlessReadOnly) {
    // With no table name the query alone opens the data set. It can be written because its rows
    // can be traced to one table by the key id.
    ASSERT_TRUE(form.ConnectDatabase(DatabaseName(), "", "SELECT id, name FROM parts ORDER BY id", false));
    ASSERT_TRUE(form.SetCell(6, 2, false, 0, "grommet"));
    EXPECT_EQ(Scalar("SELECT name FROM parts WHERE id = 6"), "grommet");
    // The same query with the read-only flag set, so the flag alone accounts for the refusal.
    ASSERT_TRUE(form.OpenDataSet("SELECT id, name FROM parts ORDER BY id", false, true));
    EXPECT_THROW(form.SetCell(6, 2, false, 0, "rivet"), EDatabaseError);
    ASSERT_TRUE(form.OpenDataSet("SELECT name FROM parts", false, false)); // no key: not editable
    EXPECT_THROW(form.SetCell(1, 1, false, 0, "x"), EDatabaseError);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM parts WHERE name = 'x'"), "0");
}

TEST_P(FormDatabaseTest, EmptyDataSetGetsItsFirstRowBySetCell) {
    Exec("DELETE FROM parts");
    ConnectParts();
    EXPECT_EQ(form.RecordCount(), 0);
    // With no records, row 1 reads as empty text and does not raise.
    EXPECT_EQ(Cell(1, kName), "");
    if (Postgres()) {
        // The new row lacks its key, which only SQLite fills in itself.
        EXPECT_THROW(form.SetCell(1, kName, false, 0, "gear"), EDatabaseError);
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM parts"), "0");
        return;
    }
    // Writing to row 1 of an empty data set inserts a record with this one field filled.
    ASSERT_TRUE(form.SetCell(1, kName, false, 0, "gear"));
    EXPECT_EQ(form.RecordCount(), 1);
    EXPECT_EQ(Scalar("SELECT name FROM parts"), "gear");
}

// Questions about a closed data set are answered with 0, but reading or writing a cell raises.
TEST_P(FormDatabaseTest, ClosedDataSetRaisesAndCountsNothing) {
    ConnectParts();
    form.CloseDatabase();
    EXPECT_EQ(form.FieldCount(), 0);
    EXPECT_EQ(form.RecordCount(), 0);
    EXPECT_EQ(form.FieldIndex("name"), 0);
    EXPECT_THROW(Cell(1, 1), EDatabaseError);
    EXPECT_THROW(form.SetCell(1, 1, true, 1, ""), EDatabaseError);
}

TEST_P(FormDatabaseTest, AliasConnectsByNameAndWithParameterLines) {
    // Stored as "KQ Parts" and opened as "kq parts": alias names are found whatever their case.
    StoreDatabaseAlias(Settings(), "KQ Parts", Alias(), Postgres() ? PostgresPassword() : "");
    ASSERT_TRUE(form.ConnectDatabase("kq parts", "parts", "", false));
    EXPECT_EQ(form.RecordCount(), 10);
    // The query wins over the table name here too, so row 1 is the record with id 4. The last two
    // arguments carry parameter lines.
    ASSERT_TRUE(form.ConnectAlias("KQ Parts", "parts", "SELECT name FROM parts WHERE id = 4", "USER NAME=kq", ""));
    EXPECT_EQ(Cell(1, 1), "bolt");
    EXPECT_EQ(form.ParamLines()[0], "USER NAME=kq");
    EXPECT_THROW(form.ConnectAlias("No Such Alias", "parts", "", "", ""), EDatabaseError);
    // The password is not among the settings of the alias.
    for (const std::string& name : Settings().ValueNames("\\Database\\Aliases\\KQ Parts"))
        EXPECT_NE(Settings().ReadValue("\\Database\\Aliases\\KQ Parts", name).value_or(""), PostgresPassword());
    if (!Postgres()) return;
    // A password given as a parameter goes before the stored one: the connection fails although
    // the alias still holds the right one.
    EXPECT_THROW(form.ConnectAlias("KQ Parts", "parts", "", "USER NAME=kq", "PASSWORD=wrong"), EDatabaseError);
    // Storing the alias again with an empty password takes the old one away, so the name alone no
    // longer connects until a parameter line brings the password.
    StoreDatabaseAlias(Settings(), "KQ Parts", Alias(), "");
    EXPECT_THROW(form.ConnectDatabase("KQ Parts", "parts", "", false), EDatabaseError);
    ASSERT_TRUE(form.ConnectAlias("KQ Parts", "parts", "", "PASSWORD=" + PostgresPassword(), ""));
    EXPECT_EQ(form.RecordCount(), 10);
}

TEST_P(FormDatabaseTest, QueryCopyRunsOnItsOwnConnection) {
    ConnectParts();
    std::vector<std::string> fields;
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(form.RunQueryToTable(DatabaseName(), "SELECT name, price FROM parts WHERE id <= 3 ORDER BY id", fields,
                                     rows));
    EXPECT_EQ(fields, (std::vector<std::string>{"name", "price"}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"nut", "0.25"}));
    EXPECT_EQ(form.RecordCount(), 10); // the first connection stays open
    EXPECT_EQ(Cell(4, kName), "bolt");
    fields.clear();
    rows.clear();
    // A query that fails here is reported by the result and does not raise, unlike OpenDataSet.
    EXPECT_FALSE(form.RunQueryToTable(DatabaseName(), "SELECT nothing FROM nowhere", fields, rows));
}

INSTANTIATE_TEST_SUITE_P(Backends, FormDatabaseTest, ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         BackendName);

// Tables that are files: a folder of SQLite files, or no database name and the file's path.
class LocalTableTest : public FormDatabaseTest {};

TEST_P(LocalTableTest, FilteredTableOpensOnlyTheMatchingRows) {
    // Without a database name the third argument is a filter on the file's table, not a statement.
    ASSERT_TRUE(form.ConnectDatabase("", SqliteFile(), "qty > 5 AND name <> 'x'", false));
    EXPECT_EQ(form.RecordCount(), 5);
    // Here the folder stands as the database and the file name as the table.
    ASSERT_TRUE(form.ConnectDatabase(KQ_DATABASE_TEST_DIR, "parts.sqlite", "", false));
    EXPECT_EQ(form.RecordCount(), 10);
    EXPECT_THROW(form.OpenDataSet("name = 'bolt'", false, false), EDatabaseError); // with a database: SQL
    ASSERT_TRUE(form.ConnectDatabase("", SqliteFile(), "", false));
    ASSERT_TRUE(form.OpenDataSet("name = 'bolt'", false, false)); // without one: the filter
    EXPECT_EQ(form.RecordCount(), 2);
}

TEST_P(LocalTableTest, FilterIsOneExpression) {
    // Each text tries to reach past its place as a condition: by a second statement, a comment, a
    // closing parenthesis or an open quote.
    for (const char* filter : {"1=1; DROP TABLE parts", "qty > 5 --", "qty > 5) OR (1=1", "name = 'x", "/* x */ 1=1"})
        EXPECT_THROW(form.ConnectDatabase("", SqliteFile(), filter, false), EDatabaseError) << filter;
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM parts"), "10");
    // The same signs within quotes are ordinary data, so this filter is accepted and simply
    // matches no record.
    ASSERT_TRUE(form.ConnectDatabase("", SqliteFile(), "name = 'a;b' OR note = '--'", false));
    EXPECT_EQ(form.RecordCount(), 0);
}

TEST_P(LocalTableTest, MissingFileIsNotCreatedForATable) {
    const std::string missing = std::string(KQ_DATABASE_TEST_DIR) + "/missing.sqlite";
    // Clears what an interrupted run may have left, or the check that the file is absent would
    // fail.
    std::filesystem::remove(missing);
    EXPECT_THROW(form.ConnectDatabase(missing, "parts", "", false), EDatabaseError);
    EXPECT_FALSE(std::filesystem::exists(missing));
    // A statement may create the file, since it can build the table itself; opening a table may
    // not.
    ASSERT_TRUE(form.ConnectDatabase(missing, "", "CREATE TABLE t (a INTEGER)", false));
    EXPECT_TRUE(std::filesystem::exists(missing));
    // Closed before the file is removed, as some systems refuse to delete a file that is open.
    form.CloseDatabase();
    std::filesystem::remove(missing);
}

// SQLite alone, since these tables are files. The tests of the base class are not run again for
// this suite.
INSTANTIATE_TEST_SUITE_P(Files, LocalTableTest, ::testing::Values(TBackend::SQLite), BackendName);

} // namespace
} // namespace kq::links
