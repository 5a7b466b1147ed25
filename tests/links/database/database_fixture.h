#pragma once
// The database of a test, on SQLite or on the PostgreSQL server of the CTest fixture: a fresh table
// "parts" of ten rows before every test, and the name by which a script connects to it.

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/base/lang_texts.h"
#include "kernel/settings/database_aliases.h"
#include "links/database/connection_target.h"

namespace kq::links {

enum class TBackend { SQLite, PostgreSQL };

inline std::string BackendName(const ::testing::TestParamInfo<TBackend>& info) {
    return info.param == TBackend::SQLite ? "SQLite" : "PostgreSQL";
}

inline std::string ReadFirstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

inline std::string PostgresPassword() {
    return ReadFirstLine(std::string(KQ_POSTGRES_DIR) + "/password");
}

inline int PostgresPort() {
    const std::string port = ReadFirstLine(std::string(KQ_POSTGRES_DIR) + "/port");
    return port.empty() ? -1 : std::stoi(port);
}

inline std::string SqliteFile() {
    return std::string(KQ_DATABASE_TEST_DIR) + "/parts.sqlite";
}

// Rows 4 and 9 hold "bolt"; qty is never negative; name is never NULL.
inline constexpr const char* kPartRows[] = {
    "(1, 'nut', 10, 0.25, 'M6')",     "(2, 'washer', 20, 0.1, NULL)", "(3, 'screw', 5, 0.4, 'long')",
    "(4, 'bolt', 7, 1.5, 'M8')",      "(5, 'pin', 0, 0.05, NULL)",    "(6, 'rivet', 12, 0.2, NULL)",
    "(7, 'spring', 3, 2.75, 'soft')", "(8, 'clip', 9, 0.3, NULL)",    "(9, 'bolt', 1, 1.75, 'M10')",
    "(10, 'key', 2, 4, NULL)",
};

// Base is the test class the database comes to: a plain test, or one that runs scripts.
template <class Base> class DatabaseFixture : public Base, public ::testing::WithParamInterface<TBackend> {
protected:
    void SetUp() override {
        Base::SetUp();
        ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
        if (Postgres()) {
            ASSERT_GT(PostgresPort(), 0) << "the PostgreSQL fixture did not start";
        }
        CreatePartsTable();
    }

    void TearDown() override {
        QSqlDatabase::removeDatabase(kOwnConnection);
        Base::TearDown();
    }

    bool Postgres() const { return this->GetParam() == TBackend::PostgreSQL; }

    // The name a script connects by.
    std::string DatabaseName() const {
        if (!Postgres()) return SqliteFile();
        return "postgresql://kq:" + PostgresPassword() + "@127.0.0.1:" + std::to_string(PostgresPort()) + "/kqtest";
    }

    TDatabaseAlias Alias() const {
        TDatabaseAlias alias;
        if (Postgres()) {
            alias.Driver = "PostgreSQL";
            alias.Database = "kqtest";
            alias.Host = "127.0.0.1";
            alias.Port = PostgresPort();
            alias.User = "kq";
        } else {
            alias.Database = SqliteFile();
        }
        return alias;
    }

    // Runs Sql on a connection of the test's own, beside the link's.
    void Exec(const std::string& sql) {
        QSqlDatabase db = Connection();
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QString::fromStdString(sql))) << sql << ": " << query.lastError().text().toStdString();
    }

    // The first column of the first row of Sql, as text; "<NULL>" for NULL.
    std::string Scalar(const std::string& sql) {
        QSqlDatabase db = Connection();
        QSqlQuery query(db);
        if (!query.exec(QString::fromStdString(sql)) || !query.next()) return "<no row>";
        return query.value(0).isNull() ? "<NULL>" : query.value(0).toString().toStdString();
    }

private:
    static constexpr char kOwnConnection[] = "database test";

    QSqlDatabase Connection() const {
        if (QSqlDatabase::contains(kOwnConnection)) return QSqlDatabase::database(kOwnConnection);
        QSqlDatabase db = QSqlDatabase::addDatabase(Postgres() ? "QPSQL" : "QSQLITE", kOwnConnection);
        if (Postgres()) {
            db.setHostName("127.0.0.1");
            db.setPort(PostgresPort());
            db.setDatabaseName("kqtest");
            db.setUserName("kq");
            db.setPassword(QString::fromStdString(PostgresPassword()));
        } else {
            db.setDatabaseName(QString::fromStdString(SqliteFile()));
        }
        db.open();
        return db;
    }

    void CreatePartsTable() {
        Exec("DROP TABLE IF EXISTS parts");
        const std::string real = Postgres() ? "DOUBLE PRECISION" : "REAL";
        Exec("CREATE TABLE parts (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, qty INTEGER CHECK (qty >= 0), "
             "price " + real + ", note TEXT)");
        for (const char* row : kPartRows) Exec(std::string("INSERT INTO parts VALUES ") + row);
    }
};

using DatabaseTest = DatabaseFixture<::testing::Test>;

} // namespace kq::links
