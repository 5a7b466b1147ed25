#pragma once
// Names and filters that a script hands to the database: a table name is checked against the tables
// the database has and quoted as an identifier of its driver; a filter must be one expression.

#include <QString>
#include <string>

class QSqlDatabase;

namespace kq::links {

struct TTableName {
    QString Plain;  // the database's own spelling
    QString Quoted; // as an identifier of the driver
};

// The table Name of Db; the database's own spelling is taken when it differs from Name only in the
// case of ASCII letters. EDatabaseError when Db has no such table or view.
TTableName TableIdentifier(const QSqlDatabase& db, const std::string& name);

// " ORDER BY" the primary key fields of Table; empty when it has none. A table is read in key order.
QString KeyOrderClause(const QSqlDatabase& db, const TTableName& table);

// EDatabaseError unless Filter is one expression: no ";" or comment outside quotes, every quote
// closed and every parenthesis matched.
void CheckFilter(const std::string& filter);

} // namespace kq::links
