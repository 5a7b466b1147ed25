#include "builtins/database.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "builtins/io_guard.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/link_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/builtin_routines.h"
#include "kernel/atoms/matrix.h"
#include "kernel/settings/preferences.h"

namespace kq {

namespace {

TAtomHandler& Atoms() {
    return *gInterpreter->Atoms;
}

DatabaseWindow& Database() {
    return Links().Database();
}

int ParamCount(const TScriptNode* node) {
    return static_cast<int>(node->Params.size());
}

long double DisplayDatabase(int, TScriptNode*, std::string&) {
    Environment().SetSystemWindowShown(TSystemWindow::Database, true);
    return 0;
}

// Database, table, SQL or filter [, login prompt]; or alias, table, SQL or filter, parameter line 1,
// parameter line 2. A connection or data set that does not open is reported here and gives 0, so
// that the statement around the call goes on and can test the result.
long double DbConnect(int, TScriptNode* node, std::string& text) {
    std::string database;
    std::string table;
    std::string sqlOrFilter;
    Text(node, 1, database);
    Text(node, 2, table);
    Text(node, 3, sqlOrFilter);
    const bool alias = ParamCount(node) >= 5;
    const bool loginPrompt = !alias && Int(node, 4, text) == 1;
    std::string line1;
    std::string line2;
    if (alias) {
        Text(node, 4, line1);
        Text(node, 5, line2);
    }
    text.clear();
    return GuardedIo(node, 0, [&]() -> long double {
        const bool connected = alias ? Database().ConnectAlias(database, table, sqlOrFilter, line1, line2)
                                     : Database().ConnectDatabase(database, table, sqlOrFilter, loginPrompt);
        return connected ? 1 : 0;
    });
}

// Row, column [, value kind]: row 0 gives the field name.
long double Db(int, TScriptNode* node, std::string& text) {
    const std::int32_t row = Int(node, 1, text);
    const std::int32_t column = Int(node, 2, text);
    Database().GetCell(row, column, text);
    long double number = 0;
    ConvertByValueKind(node, 3, number, text);
    return number;
}

long double SetDbVal(int, TScriptNode* node, std::string& text) {
    const std::int32_t row = Int(node, 1, text);
    const std::int32_t column = Int(node, 2, text);
    const long double value = Num(node, 3, text);
    text.clear();
    return Database().SetCell(row, column, true, value, "") ? 1 : 0;
}

long double SetDbText(int, TScriptNode* node, std::string& text) {
    const std::int32_t row = Int(node, 1, text);
    const std::int32_t column = Int(node, 2, text);
    std::string value;
    ValueText(node, 3, value);
    text.clear();
    return Database().SetCell(row, column, false, 0, value) ? 1 : 0;
}

long double Field(int, TScriptNode* node, std::string& text) {
    std::string name;
    Text(node, 1, name);
    text.clear();
    return Database().FieldIndex(name);
}

long double Record(int, TScriptNode* node, std::string& text) {
    const std::int32_t column = Int(node, 1, text);
    std::string value;
    ValueText(node, 2, value);
    text.clear();
    return Database().FindRecord(column, value);
}

// SQL text or filter [, execute only [, read only]]. A statement the database refuses is reported
// with the database's text and gives 0, so that the statement around the call can test it.
long double DbSql(int, TScriptNode* node, std::string& text) {
    std::string sqlOrFilter;
    Text(node, 1, sqlOrFilter);
    const bool executeOnly = Int(node, 2, text) == 1;
    const bool readOnly = Int(node, 3, text) == 1;
    text.clear();
    return GuardedIo(node, 0, [&]() -> long double {
        return Database().OpenDataSet(sqlOrFilter, executeOnly, readOnly) ? 1 : 0;
    });
}

long double DbFields(int, TScriptNode*, std::string&) {
    return Database().FieldCount();
}

long double DbRecords(int, TScriptNode*, std::string&) {
    return Database().RecordCount();
}

long double DbClose(int, TScriptNode*, std::string&) {
    Database().CloseDatabase();
    return 0;
}

// The rows of Columns columns that a table may hold under the "Table Cells" setting, headers
// included (the rule of TAtomHandler::TableSizeFits).
std::size_t RowsThatFit(std::size_t columns) {
    const auto cells = static_cast<std::size_t>(std::max<std::int32_t>(gPreferences.TableCells, 0));
    const std::size_t withHeader = cells / (columns + 1);
    return std::min(cells, withHeader > 0 ? withHeader - 1 : 0);
}

// The copied rows go to the atom's table, sized once for all of them (sizing it row by row costs time
// that grows with the square of the rows); the field names are not written. Texts go in as they are:
// an empty field stays empty, it does not become "0". False when the table cannot take all the rows
// (the size is refused and reported): the rows that fit are copied, as far as a copy row by row gets.
bool CopyRowsToTable(TAtom& atom, std::size_t columns, const std::vector<std::vector<std::string>>& rows) {
    if (rows.empty()) return true;
    const auto width = static_cast<long double>(columns);
    std::size_t count = rows.size();
    const bool whole = Atoms().SetTableSize(atom, static_cast<long double>(count), width);
    if (!whole) {
        count = std::min(count, RowsThatFit(columns));
        if (count == 0 || !Atoms().SetTableSize(atom, static_cast<long double>(count), width)) return false;
    }
    for (std::size_t r = 0; r < count; ++r)
        for (std::size_t c = 0; c < columns; ++c)
            atom.Table->SetCell(static_cast<std::int32_t>(c + 1), static_cast<std::int32_t>(r + 1), rows[r][c]);
    return whole;
}

// The first row of a table sized 1 by Columns, emptied: a query without records leaves it so, whatever
// the table held before.
bool StartTable(TAtom& atom, std::size_t columns) {
    if (!Atoms().SetTableSize(atom, 1, 1) || !Atoms().SetTableSize(atom, 1, static_cast<long double>(columns)))
        return false;
    for (std::size_t c = 0; c < columns; ++c) atom.Table->SetCell(static_cast<std::int32_t>(c + 1), 1, "");
    return true;
}

// Database, SQL text, atom [, user name, password]: the login of its own connection, so that a server
// that asks for one can be queried without a login box. The whole result is read before the table is
// touched, so that a query failing part-way leaves the table as it was.
long double QueryToTable(int, TScriptNode* node, std::string& text) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 3, atom)) return 0;
    std::string database;
    std::string sql;
    Text(node, 1, database);
    Text(node, 2, sql);
    std::string user;
    std::string password;
    if (ParamCount(node) >= 5) {
        Text(node, 4, user);
        Text(node, 5, password);
    }
    text.clear();
    DatabaseWindow& window = Database();
    window.SetQueryLogin(false, user, password);
    std::vector<std::string> fieldNames;
    std::vector<std::vector<std::string>> rows;
    const bool read = window.RunQueryToTable(database, sql, fieldNames, rows);
    window.SetQueryLogin(false, "", "");
    if (!read || !StartTable(*atom, fieldNames.size())) return 0;
    return CopyRowsToTable(*atom, fieldNames.size(), rows) ? 1 : 0;
}

const TFunctionTableRow kDatabaseRows[] = {
    {28, DisplayDatabase}, {29, DbConnect},  {30, Db},         {31, SetDbVal},  {32, SetDbText},
    {33, Field},           {34, Record},     {35, DbSql},      {421, DbFields}, {422, DbRecords},
    {584, DbClose},        {1275, QueryToTable},
};

} // namespace

void RegisterDatabaseBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kDatabaseRows);
}

} // namespace kq
