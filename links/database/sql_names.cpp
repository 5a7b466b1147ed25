#include "links/database/sql_names.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlIndex>
#include <QStringList>

#include "links/database/database_error.h"

namespace kq::links {

namespace {

// The table of Db named Name: exactly, or else the one that differs only in ASCII case.
QString ExistingTable(const QSqlDatabase& db, const QString& name) {
    const QStringList tables = db.tables(QSql::AllTables);
    if (tables.contains(name)) return name;
    QString found;
    for (const QString& table : tables) {
        if (table.compare(name, Qt::CaseInsensitive) != 0) continue;
        if (!found.isEmpty()) return {}; // two spellings: the name is ambiguous
        found = table;
    }
    return found;
}

// A closing quote of the same kind ends a quoted part; a doubled one stands for itself.
std::size_t SkipQuoted(const std::string& text, std::size_t start) {
    const char quote = text[start];
    for (std::size_t i = start + 1; i < text.size(); ++i) {
        if (text[i] != quote) continue;
        if (i + 1 < text.size() && text[i + 1] == quote) {
            ++i;
            continue;
        }
        return i;
    }
    return std::string::npos;
}

[[noreturn]] void BadFilter(const std::string& filter, const char* why) {
    throw EDatabaseError("Filter \"" + filter + "\" is not one expression: " + why);
}

} // namespace

TTableName TableIdentifier(const QSqlDatabase& db, const std::string& name) {
    const QString table = ExistingTable(db, QString::fromStdString(name));
    if (table.isEmpty()) throw EDatabaseError("Table does not exist: " + name);
    // The driver leaves a name that already looks quoted as it is: such names are not taken.
    if (table.contains(u'"') || table.contains(u'[') || table.contains(u']') || table.contains(u'`'))
        throw EDatabaseError("Table name cannot be quoted: " + name);
    return {table, db.driver()->escapeIdentifier(table, QSqlDriver::TableName)};
}

QString KeyOrderClause(const QSqlDatabase& db, const TTableName& table) {
    const QSqlIndex key = db.primaryIndex(table.Plain);
    QStringList fields;
    for (int i = 0; i < key.count(); ++i) fields << db.driver()->escapeIdentifier(key.fieldName(i), QSqlDriver::FieldName);
    return fields.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + fields.join(QStringLiteral(", "));
}

void CheckFilter(const std::string& filter) {
    int depth = 0;
    for (std::size_t i = 0; i < filter.size(); ++i) {
        const char c = filter[i];
        const char next = i + 1 < filter.size() ? filter[i + 1] : '\0';
        if (c == '\'' || c == '"') {
            i = SkipQuoted(filter, i);
            if (i == std::string::npos) BadFilter(filter, "a quote is not closed");
        } else if (c == ';') {
            BadFilter(filter, "\";\" ends a statement");
        } else if ((c == '-' && next == '-') || (c == '/' && next == '*')) {
            BadFilter(filter, "comments are not allowed");
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth < 0) {
            BadFilter(filter, "\")\" without \"(\"");
        }
    }
    if (depth != 0) BadFilter(filter, "\"(\" without \")\"");
}

} // namespace kq::links
