#include "links/database/form_database.h"
#include "platform/qt_text.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>

#include "kernel/base/lang_texts.h"
#include "links/database/database_error.h"
#include "links/database/database_grid_window.h"
#include "links/database/sql_names.h"

namespace kq::links {

namespace {

constexpr int kTextOutOfRange = 2304;
// The connections: the form's own, the same for alias connections, and the one of QueryToTable.
constexpr char kSessionName[] = "sesKQ_2";
constexpr char kAliasDatabaseName[] = "KQDatabase";
constexpr char kQueryTableSession[] = "QueryTableSession";
// A server that does not answer within this time fails the connect.
constexpr char kConnectTimeout[] = "connect_timeout=10";

std::string ConnectOptions(const TConnectionTarget& target) {
    if (target.Driver != kPostgresDriver || target.Options.find("connect_timeout") != std::string::npos)
        return target.Options;
    return target.Options.empty() ? kConnectTimeout : target.Options + ";" + kConnectTimeout;
}

// A relative file name is looked up from the program's folder: the message names the whole path tried.
std::string WholePath(const std::string& file) {
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(file, error);
    return error ? file : whole.lexically_normal().string();
}

QSqlDatabase OpenDatabase(const TConnectionTarget& target, const char* connectionName, bool mayCreate) {
    std::error_code error;
    if (target.Driver == kSqliteDriver && !mayCreate && !std::filesystem::exists(target.Database, error))
        throw EDatabaseError("Database file does not exist: " + WholePath(target.Database));
    QSqlDatabase db = QSqlDatabase::addDatabase(Q(target.Driver), connectionName);
    if (!db.isValid()) throw EDatabaseError("No database driver " + target.Driver);
    db.setDatabaseName(Q(target.Database));
    db.setHostName(Q(target.Host));
    db.setPort(target.Port);
    db.setUserName(Q(target.User));
    db.setPassword(Q(target.Password));
    db.setConnectOptions(Q(ConnectOptions(target)));
    if (!db.open()) {
        const std::string message = db.lastError().text().toStdString();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw EDatabaseError(message.empty() ? "Cannot connect to " + target.Database : message);
    }
    return db;
}

void RemoveDatabase(QSqlDatabase& db, const char* connectionName) {
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
}

// Number as the class library writes a floating-point number: 15 significant digits, ".".
std::string NumberText(long double number) {
    return QString::number(static_cast<double>(number), 'g', 15).toStdString();
}

} // namespace

TformDatabase::TformDatabase() = default;

TformDatabase::~TformDatabase() {
    Window_.reset();
    CloseDataSet();
    CloseConnection();
}

bool TformDatabase::ConnectDatabase(const std::string& databaseName, const std::string& tableName,
                                    const std::string& sqlOrFilter, bool loginPrompt) {
    LoginPrompt_ = loginPrompt;
    CloseDataSet();
    CloseConnection();
    ConnectionName_ = kSessionName;
    if (const std::optional<TLocalTable> local = LocalTable(databaseName, tableName)) {
        Target_ = TConnectionTarget{};
        Target_.Database = local->File;
        TableName_ = local->BaseName;
    } else {
        Target_ = DatabaseTarget(databaseName);
        TableName_ = tableName;
    }
    DatabaseSet_ = !databaseName.empty();
    OpenDataSet(sqlOrFilter, false, false);
    ParamLines_ = {};
    return true;
}

bool TformDatabase::ConnectAlias(const std::string& alias, const std::string& tableName,
                                 const std::string& sqlOrFilter, const std::string& paramLine1,
                                 const std::string& paramLine2) {
    LoginPrompt_ = false;
    CloseDataSet();
    CloseConnection();
    ConnectionName_ = kAliasDatabaseName;
    std::optional<TConnectionTarget> target = AliasTarget(alias);
    if (!target && !alias.empty()) throw EDatabaseError("Unknown alias: " + alias);
    Target_ = target.value_or(TConnectionTarget{});
    TableName_ = tableName;
    DatabaseSet_ = !alias.empty();
    ApplyParamLine(paramLine1, Target_);
    ApplyParamLine(paramLine2, Target_);
    OpenDataSet(sqlOrFilter, false, false);
    ParamLines_ = {paramLine1, paramLine2};
    try {
        OpenConnection(false);
    } catch (const EDatabaseError&) {
        // Opening the data set has connected already, or raised.
    }
    return true;
}

bool TformDatabase::OpenDataSet(const std::string& sqlOrFilter, bool executeOnly, bool readOnly) {
    const bool queryMode = DatabaseSet_ && !sqlOrFilter.empty();
    if (queryMode && executeOnly) {
        Execute(sqlOrFilter);
        return true;
    }
    // A statement that gives no rows (an INSERT run without the execute-only flag) leaves the data set
    // that was shown, read again, rather than an empty one.
    TDataSet shown = std::move(DataSet_);
    CloseDataSet();
    try {
        if (!queryMode) {
            OpenTable(sqlOrFilter);
        } else {
            OpenConnection(true);
            DataSet_.Open(Connection_, Q(sqlOrFilter), false);
            if (DataSet_.FieldCount() == 0 && shown.Active()) {
                DataSet_ = std::move(shown);
                DataSet_.Refresh();
            } else if (!readOnly) {
                DataSet_.UseQueryTarget();
            }
        }
    } catch (const std::exception&) {
        // A statement or filter the database refuses leaves the data set that was shown: closed, it
        // would stay closed through the statements that follow, which read it again.
        DataSet_ = std::move(shown);
        DataSetChanged();
        throw;
    }
    CurrentRow_ = 1;
    Position_ = 0;
    DataSetChanged();
    return true;
}

// Runs a statement without a result; the data set stays where it is and is read again, so that it
// (and the grid window) shows what the statement changed.
void TformDatabase::Execute(const std::string& sql) {
    OpenConnection(true);
    QSqlQuery statement(Connection_);
    if (!statement.exec(Q(sql))) throw EDatabaseError(statement.lastError().text().toStdString());
    statement.finish();
    DataSet_.Refresh();
    CurrentRow_ = 1;
    DataSetChanged();
}

void TformDatabase::OpenTable(const std::string& filter) {
    if (TableName_.empty()) throw EDatabaseError("No table name is given");
    OpenConnection(false);
    TTableName table;
    try {
        table = TableIdentifier(Connection_, TableName_);
    } catch (const EDatabaseError&) {
        // A table file of another name holds its one table under that table's name.
        const QStringList tables = Connection_.tables();
        if (DatabaseSet_ || tables.size() != 1) throw;
        table = TableIdentifier(Connection_, tables.front().toStdString());
    }
    QString statement = QStringLiteral("SELECT * FROM ") + table.Quoted;
    if (!filter.empty()) {
        CheckFilter(filter);
        statement += QStringLiteral(" WHERE (") + Q(filter) + QStringLiteral(")");
    }
    statement += KeyOrderClause(Connection_, table);
    DataSet_.Open(Connection_, statement, true);
    DataSet_.SetWriteTarget(table.Quoted, table.Plain);
}

void TformDatabase::CloseDatabase() {
    if (Window_) Window_->hide();
    CloseDataSet();
    CloseConnection();
}

void TformDatabase::CloseDataSet() {
    DataSet_.Close();
    DataSetChanged();
}

void TformDatabase::CloseConnection() {
    if (!ConnectionName_.empty()) RemoveDatabase(Connection_, ConnectionName_.c_str());
}

void TformDatabase::OpenConnection(bool mayCreate) {
    if (Connection_.isOpen()) return;
    TConnectionTarget target = Target_;
    if (LoginPrompt_ && target.Driver == kPostgresDriver && LoginDialog_ && !LoginDialog_(target))
        throw EDatabaseError("Login was cancelled");
    Connection_ = OpenDatabase(target, ConnectionName_.c_str(), mayCreate);
}

void TformDatabase::RequireOpen() const {
    if (!DataSet_.Active()) throw EDatabaseError("Cannot perform this operation on a closed data set");
}

void TformDatabase::RequireColumn(int column) const {
    if (column < 1 || column > DataSet_.FieldCount())
        throw EDatabaseError("Column " + std::to_string(column) + " is out of range (1 to " +
                             std::to_string(DataSet_.FieldCount()) + ")");
}

int TformDatabase::FieldIndex(const std::string& fieldName) {
    return DataSet_.FieldIndex(fieldName) + 1;
}

int TformDatabase::FindRecord(int column, const std::string& value) {
    if (column < 1 || column > DataSet_.FieldCount()) return 0;
    int found = 0;
    for (int row = 0; row < DataSet_.RecordCount() && found == 0; ++row)
        if (DataSet_.Text(row, column - 1) == value) found = row + 1;
    CurrentRow_ = 1;
    Position_ = 0;
    if (Window_) Window_->ShowRow(Position_);
    return found;
}

// Rows past the end stay on the last row, as a move past the end of the data set does. Every move
// is counted from the first row: counting from the current row would drift after such a move.
void TformDatabase::MoveToRow(int row) {
    Position_ = std::clamp(row - 1, 0, std::max(0, DataSet_.RecordCount() - 1));
    CurrentRow_ = row;
    if (Window_ && Shown_) Window_->ShowRow(Position_);
}

bool TformDatabase::GetCell(int row, int column, std::string& text) {
    if (row < 0 || column < 1) {
        text = GetLangText(kTextOutOfRange);
        return false;
    }
    RequireOpen();
    RequireColumn(column);
    if (row == 0) {
        text = DataSet_.FieldName(column - 1).toStdString();
        return true;
    }
    MoveToRow(row);
    text = DataSet_.RecordCount() == 0 ? "" : DataSet_.Text(Position_, column - 1);
    return true;
}

bool TformDatabase::SetCell(int row, int column, bool isNumber, long double number, const std::string& text) {
    RequireOpen();
    RequireColumn(column);
    // A row past the end is refused as a row below 1 is: moving there would stay on the last row and
    // overwrite it. An empty data set takes its first row.
    if (row < 1 || row > std::max(1, DataSet_.RecordCount()))
        throw EDatabaseError("Row " + std::to_string(row) + " is out of range");
    const QVariant value = DataSet_.FieldValue(column - 1, isNumber ? NumberText(number) : text);
    if (DataSet_.RecordCount() == 0) {
        // Editing an empty data set inserts its first row.
        std::vector<QVariant> values(static_cast<std::size_t>(DataSet_.FieldCount()));
        values[static_cast<std::size_t>(column - 1)] = value;
        DataSet_.InsertRow(values);
        MoveToRow(1);
    } else {
        MoveToRow(row);
        DataSet_.SetValue(Position_, column - 1, value);
    }
    if (Window_) Window_->CellsChanged();
    return true;
}

void TformDatabase::SetQueryLogin(bool loginPrompt, const std::string& user, const std::string& password) {
    QueryLoginPrompt_ = loginPrompt;
    QueryUser_ = user;
    QueryPassword_ = password;
}

namespace {

// Runs Sql on Db and reads its field names and rows as texts; false when the database refused it.
bool ReadQuery(const QSqlDatabase& db, const std::string& sql, std::vector<std::string>& fieldNames,
               std::vector<std::vector<std::string>>& rows) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(Q(sql))) return false;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) fieldNames.push_back(record.fieldName(i).toStdString());
    while (query.next()) {
        std::vector<std::string>& row = rows.emplace_back();
        for (int i = 0; i < record.count(); ++i) row.push_back(VariantText(query.value(i)));
    }
    return !query.lastError().isValid();
}

} // namespace

bool TformDatabase::RunQueryToTable(const std::string& databaseName, const std::string& sql,
                                    std::vector<std::string>& fieldNames,
                                    std::vector<std::vector<std::string>>& rows) {
    TConnectionTarget target = DatabaseTarget(databaseName);
    if (!QueryUser_.empty() || !QueryPassword_.empty()) {
        target.User = QueryUser_;
        target.Password = QueryPassword_;
    }
    if (QueryLoginPrompt_ && target.Driver == kPostgresDriver && LoginDialog_ && !LoginDialog_(target)) return false;
    QSqlDatabase db;
    try {
        db = OpenDatabase(target, kQueryTableSession, false);
    } catch (const EDatabaseError&) {
        return false;
    }
    const bool done = ReadQuery(db, sql, fieldNames, rows);
    RemoveDatabase(db, kQueryTableSession);
    return done;
}

QWidget* TformDatabase::Window() {
    if (!Window_) Window_ = std::make_unique<TDatabaseGridWindow>(*this);
    return Window_.get();
}

void TformDatabase::FormShow() {
    Position_ = 0;
    CurrentRow_ = 1;
    Shown_ = true;
    DataSetChanged();
}

void TformDatabase::FormHide() {
    Position_ = 0;
    CurrentRow_ = 1;
    Shown_ = false;
    DataSetChanged();
}

void TformDatabase::DataSetChanged() {
    if (Window_) Window_->DataSetReset(Shown_);
}

} // namespace kq::links
