// Reads an SQLite table of N rows cell by cell and sums it, the way a model does it, and prints what
// that cost.
//
//   kq_database_read <n> [file]
//
// Makes the table parts (id INTEGER PRIMARY KEY, value REAL) of N rows in File (a temporary one when
// none is given; value = id / 4), then runs through the interpreter with the link services of the
// program: DbConnect(File, [parts], []), and Db(r, 2) for r = 1 .. N added up. Printed: the sum, the
// milliseconds of the connect (the table read whole) and of the N reads by the steady clock, and the
// nanoseconds per cell. Then QueryToTable copies the whole table (SELECT id, value) into the table of
// an atom: printed are its result and milliseconds. The same file is left for the command-line tool of
// SQLite when File is given.

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "builtins/function_table.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/headless_link_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/simulation/core_startup.h"
#include "links/database/form_database.h"

namespace {

// The link services of a run, with the database link of the program.
class TDatabaseLinks : public kq::HeadlessLinkServices {
public:
    kq::DatabaseWindow& Database() override { return Form_; }

private:
    kq::links::TformDatabase Form_;
};

bool MakeTable(const std::string& file, long rows) {
    std::filesystem::remove(file);
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench");
        db.setDatabaseName(QString::fromStdString(file));
        QSqlQuery query(db);
        done = db.open() && query.exec("CREATE TABLE parts (id INTEGER PRIMARY KEY, value REAL)") &&
               db.transaction() && query.prepare("INSERT INTO parts VALUES (?, ?)");
        for (long i = 1; done && i <= rows; ++i) {
            query.bindValue(0, static_cast<qlonglong>(i));
            query.bindValue(1, static_cast<double>(i) / 4);
            done = query.exec();
        }
        done = done && db.commit();
    }
    QSqlDatabase::removeDatabase("bench");
    return done;
}

double Milliseconds(const std::string& command) {
    std::string ignored;
    const auto start = std::chrono::steady_clock::now();
    kq::gInterpreter->ExecuteCommand(command, ignored);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <n> [file]\n", argv[0]);
        return 2;
    }
    QCoreApplication application(argc, argv);
    const long rows = std::atol(argv[1]);
    std::string folder = (std::filesystem::temp_directory_path() / "kq_bench_XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string file = argc == 3 ? std::string(argv[2]) : folder + "/parts.sqlite";
    if (!MakeTable(file, rows)) {
        std::fprintf(stderr, "cannot make the table in %s\n", file.c_str());
        return 1;
    }
    kq::InitializeCore(kq::InitFunctionTable, folder);
    kq::InstallLinkServices(std::make_unique<TDatabaseLinks>());
    std::string ignored;
    kq::gInterpreter->ExecuteCommand("Dim([n], vbValue, " + std::to_string(rows) + ")", ignored);
    kq::gInterpreter->ExecuteCommand("Dim([s], vbValue, 0)", ignored);
    kq::gInterpreter->ExecuteCommand("Dim([r], vbValue, 0)", ignored);
    const double connectMs = Milliseconds("DbConnect([" + file + "], [parts], [])");
    const double readMs = Milliseconds("Repeat(n, Do(r := r + 1, s := s + Db(r, 2)))");
    std::printf("sum %.2f\n", static_cast<double>(kq::gInterpreter->FindVariable("s")->Number));
    std::printf("connect ms %.1f\nread ms %.1f\nns/cell %.1f\n", connectMs, readMs,
                readMs * 1e6 / static_cast<double>(rows));
    kq::gInterpreter->ExecuteCommand("Dim([lib], vbAtom, CreateLibrary)", ignored);
    kq::gInterpreter->ExecuteCommand("Dim([model], vbAtom, CreateModel)", ignored);
    kq::gInterpreter->ExecuteCommand("Dim([tbl], vbAtom, CreateAtomCopy(lib, model, [Copy], 1))", ignored);
    kq::gInterpreter->ExecuteCommand("Dim([copied], vbValue, 0)", ignored);
    const double copyMs = Milliseconds("copied := QueryToTable([" + file + "], [SELECT id, value FROM parts], tbl)");
    std::printf("query to table result %.0f\nquery to table ms %.1f\n",
                static_cast<double>(kq::gInterpreter->FindVariable("copied")->Number), copyMs);
    kq::InstallLinkServices(nullptr);
    kq::FinalizeCore();
    std::filesystem::remove_all(folder);
    return 0;
}
