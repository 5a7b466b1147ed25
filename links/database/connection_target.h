#pragma once
// What a connection reaches: the Qt SQL driver (QSQLITE by default, QPSQL for PostgreSQL), the
// database, the server and the login. A script names it by an alias kept in the settings, by a
// PostgreSQL address ("postgresql://user@host:port/database") or by the path of an SQLite file; a
// folder, or an empty database name with a table path, holds one SQLite file per table.

#include <optional>
#include <string>

namespace kq::links {

inline constexpr char kSqliteDriver[] = "QSQLITE";
inline constexpr char kPostgresDriver[] = "QPSQL";

struct TConnectionTarget {
    std::string Driver = kSqliteDriver;
    std::string Database; // file path for SQLite, database name for PostgreSQL
    std::string Host;
    int Port = -1; // the driver's default
    std::string User;
    std::string Password;    // used to log in only; never stored by the link
    std::string Options;     // the driver's connect options, "NAME=value;..."
};

// The target of alias Name (ASCII case ignored; the aliases of the settings, database_aliases.h),
// its password read from the secret store.
std::optional<TConnectionTarget> AliasTarget(const std::string& name);

// Applies a parameter line "NAME=value" of an alias connect: USER NAME, PASSWORD, HOST (or SERVER
// NAME), PORT and DATABASE NAME set the login and place; any other name is a connect option of the
// driver. An empty line changes nothing.
void ApplyParamLine(const std::string& line, TConnectionTarget& target);

// The target a database name gives: an alias, a PostgreSQL address or an SQLite file.
TConnectionTarget DatabaseTarget(const std::string& databaseName);

// A table that is a file (a folder of tables, or no database name and the table's path): the SQLite
// file and, inside it, the table of the file's base name (or the file's only table).
struct TLocalTable {
    std::string File;
    std::string BaseName;
};
// The local table that Database and Table name, when Database is empty or a folder.
std::optional<TLocalTable> LocalTable(const std::string& database, const std::string& table);

} // namespace kq::links
