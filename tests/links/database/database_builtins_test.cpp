// The database built-ins run from script on SQLite and PostgreSQL: value kinds of Db, writes refused
// by the database (0 and a traced message), connects that fail, DbSql, DbClose and QueryToTable into
// an atom's table.

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "kernel/base/lang_texts.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/preferences.h"
#include "kernel/atoms/atom_handler.h"
#include "links/live_link_services.h"
#include "tests/builtins/atom_script_fixture.h"
#include "tests/links/database/database_fixture.h"

namespace kq::links {
namespace {

class DatabaseBuiltinsTest : public DatabaseFixture<AtomScriptTest> {
protected:
    void SetUp() override {
        DatabaseFixture<AtomScriptTest>::SetUp();
        InstallLinkServices(std::make_unique<TLiveLinkServices>());
        Table = Make(Model, "Table");
        BindAtomVariable(interpreter, "tbl", Table);
    }
    void TearDown() override {
        InstallLinkServices(nullptr);
        DatabaseFixture<AtomScriptTest>::TearDown();
    }
    std::string Connect() { return "DbConnect([" + DatabaseName() + "], [parts], [])"; }
    std::string TableCell(int row, int column) { return interpreter.Atoms->GetCell(*Table, row, column); }

    TAtom* Table = nullptr;
};

TEST_P(DatabaseBuiltinsTest, CellsReadByValueKind) {
    ASSERT_EQ(Value(Connect()), 1);
    EXPECT_EQ(Value("DbFields"), 5);
    EXPECT_EQ(Value("DbRecords"), 10);
    EXPECT_EQ(Run("Db(0, 2)").Text, "name");
    EXPECT_EQ(Value("Db(2, 3)"), 20);
    EXPECT_EQ(Run("Db(2, 3)").Text, "");
    EXPECT_EQ(Run("Db(2, 3, 2)").Text, "20");
    EXPECT_EQ(Value("Db(2, 2, 1)"), 0); // "washer" as a number
    EXPECT_EQ(Run("Db(-1, 1)").Text, GetLangText(2304));
    EXPECT_EQ(Value("Field([QTY])"), 3);
    EXPECT_EQ(Value("Record(2, [bolt])"), 4);
    EXPECT_EQ(Value("Record(9, [bolt])"), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_P(DatabaseBuiltinsTest, WritesAndRefusedWrites) {
    ASSERT_EQ(Value(Connect()), 1);
    EXPECT_EQ(Value("SetDbVal(3, 4, 2.5)"), 1);
    EXPECT_EQ(Run("Db(3, 4, 2)").Text, "2.5");
    EXPECT_EQ(Value("SetDbText(3, 5, [it's ok])"), 1);
    EXPECT_EQ(Scalar("SELECT note FROM parts WHERE id = 3"), "it's ok");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Value("SetDbVal(2, 3, -1)"), 0);
    EXPECT_FALSE(errors.empty());
    EXPECT_EQ(Scalar("SELECT qty FROM parts WHERE id = 2"), "20");
    EXPECT_EQ(Run("Db(2, 3, 2)").Text, "20");
}

// A row outside the data set is refused, past its end as below its start: nothing is written, the
// last row least of all.
TEST_P(DatabaseBuiltinsTest, RowsOutsideTheDataSetAreRefused) {
    ASSERT_EQ(Value(Connect()), 1);
    for (const char* call : {"SetDbVal(99, 3, 1)", "SetDbText(11, 2, [gone])", "SetDbVal(0, 3, 1)"}) {
        errors.clear();
        EXPECT_EQ(Value(call), 0) << call;
        ASSERT_EQ(errors.size(), 1u) << call;
        EXPECT_NE(errors.front().find("is out of range"), std::string::npos) << errors.front();
    }
    EXPECT_EQ(Scalar("SELECT qty FROM parts WHERE id = 10"), "2");
    EXPECT_EQ(Scalar("SELECT name FROM parts WHERE id = 10"), "key");
    EXPECT_EQ(Value("SetDbVal(10, 3, 4)"), 1);
    EXPECT_EQ(Scalar("SELECT qty FROM parts WHERE id = 10"), "4");
}

TEST_P(DatabaseBuiltinsTest, DbSqlAndDbClose) {
    ASSERT_EQ(Value(Connect()), 1);
    EXPECT_EQ(Value("DbSql([UPDATE parts SET qty = 99 WHERE id = 1], 1)"), 1);
    EXPECT_EQ(Scalar("SELECT qty FROM parts WHERE id = 1"), "99");
    EXPECT_EQ(Value("DbSql([SELECT name FROM parts WHERE qty > 10 ORDER BY id], 0, 1)"), 1);
    EXPECT_EQ(Value("DbRecords"), 3);
    EXPECT_EQ(Run("Db(1, 1)").Text, "nut");
    EXPECT_EQ(Value("DbClose"), 0);
    EXPECT_EQ(Value("DbRecords"), 0);
    EXPECT_EQ(Value("DbConnect([" + DatabaseName() + "], [nothere], [])"), 0);
    EXPECT_FALSE(errors.empty());
}

// A statement the database refuses gives 0, so that the model can test it, and the database's own
// text in the error; the data set shown before stays, so that the statements after it read the table.
TEST_P(DatabaseBuiltinsTest, RefusedStatementsGiveZeroAndTheDatabasesText) {
    ASSERT_EQ(Value(Connect()), 1);
    EXPECT_EQ(Value("DbSql([INSERT INTO parts (id, name, qty) VALUES (11, 'cam', 4)], 1)"), 1);
    EXPECT_EQ(Value("DbRecords"), 11);
    const std::pair<std::string, std::string> cases[] = {
        {"DbSql([INSERT INTO nowhere VALUES (1)], 1)", "nowhere"},
        {"DbSql([SELECT x FROM nowhere])", "nowhere"},
        {"DbSql([SELEC name FROM parts])", "SELEC"},
    };
    for (const auto& [call, reason] : cases) {
        errors.clear();
        EXPECT_EQ(Value("If(" + call + " = 1, 1, 2)"), 2) << call;
        ASSERT_EQ(errors.size(), 1u) << call;
        EXPECT_NE(errors.front().find("DbSql"), std::string::npos) << errors.front();
        EXPECT_NE(errors.front().find(reason), std::string::npos) << errors.front();
        EXPECT_EQ(Value("DbRecords"), 11) << call;
        EXPECT_EQ(Run("Db(11, 2)").Text, "cam") << call;
    }
    EXPECT_EQ(Value("DbSql([INSERT INTO parts (id, name, qty) VALUES (12, 'pin', 6)], 1)"), 1);
    EXPECT_EQ(Value("DbRecords"), 12);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM parts"), "12");
}

// A port of 127.0.0.1 where no server listens.
int ClosedPort() {
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    close(holder);
    return ntohs(address.sin_port);
}

// Each row connects in a way that fails: DbConnect reports why and gives 0, and the statement around
// it goes on.
TEST_P(DatabaseBuiltinsTest, EveryFailedConnectGivesZeroAndItsMessage) {
    const std::string database = "[" + DatabaseName() + "]";
    const std::string refused = "[postgresql://kq:x@127.0.0.1:" + std::to_string(ClosedPort()) + "/kqtest]";
    const std::pair<std::string, std::string> cases[] = {
        {"[" + std::string(KQ_DATABASE_TEST_DIR) + "/no such file.sqlite], [parts], []", "does not exist"},
        // A relative name is looked up from the working folder: the message names the whole path.
        {"[no such file.sqlite], [parts], []",
         "does not exist: " + (std::filesystem::current_path() / "no such file.sqlite").string()},
        {database + ", [nothere], []", "nothere"},
        {database + ", [], [SELEC name FROM parts]", "SELEC"},
        {refused + ", [parts], []", "127.0.0.1"},
        {"[no such alias], [parts], [], [], []", "Unknown alias: no such alias"},
    };
    for (const auto& [arguments, reason] : cases) {
        errors.clear();
        EXPECT_EQ(Value("If(DbConnect(" + arguments + ") = 1, 1, 2)"), 2) << arguments;
        ASSERT_EQ(errors.size(), 1u) << arguments;
        EXPECT_NE(errors.front().find("DbConnect"), std::string::npos) << errors.front();
        EXPECT_NE(errors.front().find(reason), std::string::npos) << errors.front();
    }
}

TEST_P(DatabaseBuiltinsTest, QueryToTableCopiesRecordsIntoRows) {
    const std::string database = "[" + DatabaseName() + "]";
    ASSERT_EQ(Value("QueryToTable(" + database + ", [SELECT name, qty FROM parts WHERE id <= 3 ORDER BY id], tbl)"), 1);
    EXPECT_EQ(Value("nRows(tbl)"), 3);
    EXPECT_EQ(Value("nCols(tbl)"), 2);
    EXPECT_EQ(TableCell(1, 1), "nut");
    EXPECT_EQ(TableCell(3, 2), "5");
    ASSERT_EQ(Value("QueryToTable(" + database + ", [SELECT note FROM parts WHERE id = 2], tbl)"), 1);
    EXPECT_EQ(TableCell(1, 1), ""); // NULL stays empty
    ASSERT_EQ(Value("QueryToTable(" + database + ", [SELECT name, qty, note FROM parts WHERE id < 0], tbl)"), 1);
    EXPECT_EQ(Value("nRows(tbl)"), 1);
    EXPECT_EQ(Value("nCols(tbl)"), 3);
    EXPECT_EQ(TableCell(1, 1), "");
    errors.clear();
    EXPECT_EQ(Value("QueryToTable(" + database + ", [SELECT nothing FROM nowhere], tbl)"), 0);
    EXPECT_TRUE(errors.empty());
}

// A table that the Table Cells setting keeps from taking the next row ends the copy there: the size
// is refused with its message, and the call answers 0, not 1 for a copy that is not whole.
TEST_P(DatabaseBuiltinsTest, QueryToTableThatTheTableCannotHoldGivesZero) {
    const std::int32_t saved = gPreferences.TableCells;
    gPreferences.TableCells = 9; // headers included: 2 rows of 2 columns, not 3
    const std::string database = "[" + DatabaseName() + "]";
    const long double answer =
        Value("QueryToTable(" + database + ", [SELECT name, qty FROM parts WHERE id <= 3 ORDER BY id], tbl)");
    gPreferences.TableCells = saved;
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(Value("nRows(tbl)"), 2);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front().find(GetLangText(3782).substr(0, 15)), std::string::npos) << errors.front();
}

INSTANTIATE_TEST_SUITE_P(Backends, DatabaseBuiltinsTest, ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         BackendName);

} // namespace
} // namespace kq::links
