#pragma once
// The current data set of a database connection: the rows of a table (optionally filtered) or of a
// query, read whole when it opens. A data set with a write target (its table and the fields that
// find a row there) writes cells, inserts and deletes rows through prepared statements, each in a
// transaction of its own, so that a write the database refuses leaves nothing half-written.

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <string>
#include <vector>

namespace kq::links {

class TDataSet {
public:
    // Runs Query's prepared or plain statement (Prepared), reads every row and keeps the statement for
    // a refresh. The rows are editable only through SetWriteTarget.
    void Open(const QSqlDatabase& db, const QString& statement, bool prepared);
    // Cells are written to Table (a quoted identifier); rows are found there by the key fields, or by
    // all fields when the table has no primary key.
    void SetWriteTarget(const QString& table, const QString& plainTable);
    // Query results are editable when all their fields come from one table whose primary key they hold.
    void UseQueryTarget();
    void Close();
    void Refresh();

    bool Active() const { return Active_; }
    bool Editable() const { return !Table_.isEmpty(); }
    int FieldCount() const { return Record_.count(); }
    int RecordCount() const { return FieldCount() == 0 ? 0 : static_cast<int>(Cells_.size()) / FieldCount(); }
    QString FieldName(int column) const { return Record_.fieldName(column); }
    // Column of the field Name, ASCII case ignored; -1 when none.
    int FieldIndex(const std::string& name) const;
    const QVariant& Value(int row, int column) const { return Cells_[Offset(row, column)]; }
    // The cell as a script sees it: empty for NULL, numbers with ".".
    std::string Text(int row, int column) const;

    // Text converted to the field's type (an empty text is NULL); EDatabaseError when it is not a
    // value of that type.
    QVariant FieldValue(int column, const std::string& text) const;
    // The writes raise EDatabaseError when the data set is read-only or the database refuses them.
    void SetValue(int row, int column, const QVariant& value);
    void InsertRow(const std::vector<QVariant>& values); // null values are left to the database
    void DeleteRow(int row);

private:
    std::size_t Offset(int row, int column) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(FieldCount()) + static_cast<std::size_t>(column);
    }
    QString Field(int column) const;
    // " WHERE key1 = ? AND ..." for Row, its values appended to Values.
    QString RowCondition(int row, std::vector<QVariant>& values) const;
    // Runs Statement with Values in a transaction; it must change exactly one row.
    void WriteOneRow(const QString& statement, const std::vector<QVariant>& values);

    QSqlDatabase Db_;
    QString Statement_;
    bool Prepared_ = false;
    bool Active_ = false;
    QSqlRecord Record_;
    std::vector<QVariant> Cells_; // row by row
    QString Table_;               // the write target, quoted; empty when read-only
    std::vector<int> KeyFields_;
};

// A value as the script sees it: empty for NULL, numbers in their shortest form with ".".
std::string VariantText(const QVariant& value);

} // namespace kq::links
