#include "links/database/data_set.h"

#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>

#include "kernel/base/text_routines.h"
#include "links/database/database_error.h"

namespace kq::links {

namespace {

[[noreturn]] void Fail(const QSqlError& error) {
    throw EDatabaseError(error.text().toStdString());
}

bool IsIntegerType(int type) {
    switch (type) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool IsFloatType(int type) {
    return type == QMetaType::Double || type == QMetaType::Float;
}

QVariant IntegerValue(const QString& text, bool& ok) {
    const qlonglong whole = text.trimmed().toLongLong(&ok);
    if (ok) return whole;
    const double number = text.trimmed().toDouble(&ok);
    ok = ok && number == static_cast<double>(static_cast<qlonglong>(number));
    return static_cast<qlonglong>(number);
}

QVariant BooleanValue(const QString& text, bool& ok) {
    const QString value = text.trimmed().toLower();
    ok = value == u"true" || value == u"false" || value == u"1" || value == u"0";
    return value == u"true" || value == u"1";
}

// The primary key fields of Table as columns of Record; empty unless Record holds them all.
std::vector<int> KeyColumns(const QSqlDatabase& db, const QString& table, const QSqlRecord& record) {
    const QSqlIndex key = db.primaryIndex(table);
    std::vector<int> columns;
    for (int i = 0; i < key.count(); ++i) {
        const int column = record.indexOf(key.fieldName(i));
        if (column < 0) return {};
        columns.push_back(column);
    }
    return columns;
}

} // namespace

std::string VariantText(const QVariant& value) {
    if (value.isNull()) return "";
    const int type = value.metaType().id();
    if (IsFloatType(type)) return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest).toStdString();
    if (type == QMetaType::QByteArray) return value.toByteArray().toStdString();
    if (type == QMetaType::Bool) return value.toBool() ? "True" : "False";
    return value.toString().toStdString();
}

void TDataSet::Open(const QSqlDatabase& db, const QString& statement, bool prepared) {
    Close();
    QSqlQuery query(db);
    // PostgreSQL names the tables of a result's fields only when the result is read whole.
    query.setForwardOnly(db.driverName() != QLatin1String("QPSQL"));
    const bool done = prepared ? query.prepare(statement) && query.exec() : query.exec(statement);
    if (!done) Fail(query.lastError());
    Db_ = db;
    Statement_ = statement;
    Prepared_ = prepared;
    Record_ = query.record();
    const int fields = Record_.count();
    while (query.next())
        for (int i = 0; i < fields; ++i) Cells_.push_back(query.value(i));
    if (query.lastError().isValid()) Fail(query.lastError());
    Active_ = true;
}

void TDataSet::SetWriteTarget(const QString& table, const QString& plainTable) {
    KeyFields_ = KeyColumns(Db_, plainTable, Record_);
    if (KeyFields_.empty())
        for (int i = 0; i < FieldCount(); ++i) KeyFields_.push_back(i);
    Table_ = table;
}

void TDataSet::UseQueryTarget() {
    const QString table = FieldCount() > 0 ? Record_.field(0).tableName() : QString();
    if (table.isEmpty()) return;
    for (int i = 1; i < FieldCount(); ++i)
        if (Record_.field(i).tableName() != table) return;
    KeyFields_ = KeyColumns(Db_, table, Record_);
    if (!KeyFields_.empty()) Table_ = Db_.driver()->escapeIdentifier(table, QSqlDriver::TableName);
}

void TDataSet::Close() {
    Db_ = QSqlDatabase();
    Statement_.clear();
    Active_ = false;
    Record_.clear();
    Cells_.clear();
    Table_.clear();
    KeyFields_.clear();
}

void TDataSet::Refresh() {
    if (!Active_) return;
    const QSqlDatabase db = Db_;
    const QString statement = Statement_;
    const QString table = Table_;
    const std::vector<int> keys = KeyFields_;
    Open(db, statement, Prepared_);
    Table_ = table;
    KeyFields_ = keys;
}

int TDataSet::FieldIndex(const std::string& name) const {
    for (int i = 0; i < FieldCount(); ++i)
        if (SameTextAscii(FieldName(i).toStdString(), name)) return i;
    return -1;
}

std::string TDataSet::Text(int row, int column) const {
    return VariantText(Value(row, column));
}

QVariant TDataSet::FieldValue(int column, const std::string& text) const {
    const QMetaType type = Record_.field(column).metaType();
    if (text.empty()) return QVariant(type);
    const QString value = QString::fromStdString(text);
    bool ok = true;
    QVariant result = value;
    if (IsIntegerType(type.id()))
        result = IntegerValue(value, ok);
    else if (IsFloatType(type.id()))
        result = value.trimmed().toDouble(&ok);
    else if (type.id() == QMetaType::Bool)
        result = BooleanValue(value, ok);
    if (!ok)
        throw EDatabaseError("'" + text + "' is not a valid value for field " + FieldName(column).toStdString());
    return result;
}

QString TDataSet::Field(int column) const {
    return Db_.driver()->escapeIdentifier(FieldName(column), QSqlDriver::FieldName);
}

QString TDataSet::RowCondition(int row, std::vector<QVariant>& values) const {
    QString condition;
    for (int column : KeyFields_) {
        condition += condition.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
        if (Value(row, column).isNull()) {
            condition += Field(column) + QStringLiteral(" IS NULL");
            continue;
        }
        condition += Field(column) + QStringLiteral(" = ?");
        values.push_back(Value(row, column));
    }
    return condition;
}

void TDataSet::WriteOneRow(const QString& statement, const std::vector<QVariant>& values) {
    if (!Editable()) throw EDatabaseError("Cannot modify a read-only data set");
    const bool ownTransaction = Db_.transaction();
    QSqlQuery query(Db_);
    bool done = query.prepare(statement);
    for (const QVariant& value : values) query.addBindValue(value);
    done = done && query.exec();
    const QSqlError error = query.lastError();
    const int changed = done ? query.numRowsAffected() : 0;
    query.finish();
    if (!done || changed != 1) {
        if (ownTransaction) Db_.rollback();
        if (!done) Fail(error);
        throw EDatabaseError(changed == 0 ? "The row was changed or deleted by another user"
                                          : "The row is not unique in its table: nothing was written");
    }
    if (ownTransaction && !Db_.commit()) Fail(Db_.lastError());
}

void TDataSet::SetValue(int row, int column, const QVariant& value) {
    std::vector<QVariant> values{value};
    const QString statement = QStringLiteral("UPDATE ") + Table_ + QStringLiteral(" SET ") + Field(column) +
                              QStringLiteral(" = ?") + RowCondition(row, values);
    WriteOneRow(statement, values);
    Cells_[Offset(row, column)] = value;
}

void TDataSet::InsertRow(const std::vector<QVariant>& values) {
    QStringList fields;
    QStringList marks;
    std::vector<QVariant> given;
    for (int column = 0; column < FieldCount() && column < static_cast<int>(values.size()); ++column) {
        if (values[static_cast<std::size_t>(column)].isNull()) continue;
        fields << Field(column);
        marks << QStringLiteral("?");
        given.push_back(values[static_cast<std::size_t>(column)]);
    }
    const QString statement =
        fields.isEmpty() ? QStringLiteral("INSERT INTO ") + Table_ + QStringLiteral(" DEFAULT VALUES")
                         : QStringLiteral("INSERT INTO ") + Table_ + QStringLiteral(" (") + fields.join(u',') +
                               QStringLiteral(") VALUES (") + marks.join(u',') + QStringLiteral(")");
    WriteOneRow(statement, given);
    Refresh();
}

void TDataSet::DeleteRow(int row) {
    std::vector<QVariant> values;
    WriteOneRow(QStringLiteral("DELETE FROM ") + Table_ + RowCondition(row, values), values);
    const auto first = Cells_.begin() + static_cast<std::ptrdiff_t>(Offset(row, 0));
    Cells_.erase(first, first + FieldCount());
}

} // namespace kq::links
