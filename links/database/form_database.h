#pragma once
// The database form (gFormDatabase): one connection and its current data set, a table (optionally
// filtered) or a query, read and written cell by cell with 1-based rows and columns; a second
// connection copies query results for QueryToTable. Its grid window shows the data set.

#include <QSqlDatabase>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/services/link_services.h"
#include "links/database/connection_target.h"
#include "links/database/data_set.h"

class QWidget;

namespace kq::links {

class TDatabaseGridWindow;

class TformDatabase : public DatabaseWindow {
public:
    // Asks the user name and password of Target; false when the user cancelled.
    using TLoginDialog = std::function<bool(TConnectionTarget& target)>;

    TformDatabase();
    ~TformDatabase() override;
    TformDatabase(const TformDatabase&) = delete;
    TformDatabase& operator=(const TformDatabase&) = delete;

    bool ConnectDatabase(const std::string& databaseName, const std::string& tableName,
                         const std::string& sqlOrFilter, bool loginPrompt) override;
    bool ConnectAlias(const std::string& alias, const std::string& tableName, const std::string& sqlOrFilter,
                      const std::string& paramLine1, const std::string& paramLine2) override;
    bool OpenDataSet(const std::string& sqlOrFilter, bool executeOnly, bool readOnly) override;
    void CloseDatabase() override;
    int FieldIndex(const std::string& fieldName) override;
    int FindRecord(int column, const std::string& value) override;
    bool GetCell(int row, int column, std::string& text) override;
    bool SetCell(int row, int column, bool isNumber, long double number, const std::string& text) override;
    int FieldCount() override { return DataSet_.FieldCount(); }
    int RecordCount() override { return DataSet_.RecordCount(); }
    void SetQueryLogin(bool loginPrompt, const std::string& user, const std::string& password) override;
    bool RunQueryToTable(const std::string& databaseName, const std::string& sql, std::vector<std::string>& fieldNames,
                         std::vector<std::vector<std::string>>& rows) override;

    // The grid window, made when first asked for.
    QWidget* Window();
    // Form events of the window: the data set goes to its first row and row moves become absolute.
    void FormShow();
    void FormHide();
    void SetLoginDialog(TLoginDialog dialog) { LoginDialog_ = std::move(dialog); }

    TDataSet& DataSet() { return DataSet_; }
    int CurrentRow() const { return CurrentRow_; }
    int Position() const { return Position_; } // the data set's row, 0-based
    const std::array<std::string, 2>& ParamLines() const { return ParamLines_; }

private:
    void CloseDataSet();
    void CloseConnection();
    // Opens the connection to Target_ when it is closed; an SQLite file is made only when MayCreate.
    void OpenConnection(bool mayCreate);
    void OpenTable(const std::string& filter);
    void Execute(const std::string& sql);
    void RequireOpen() const;
    void RequireColumn(int column) const;
    void MoveToRow(int row);
    void DataSetChanged();

    TConnectionTarget Target_;
    std::string ConnectionName_;
    QSqlDatabase Connection_;
    std::string TableName_;
    bool DatabaseSet_ = false;
    bool LoginPrompt_ = false;
    bool Shown_ = false; // the data source is enabled while the window shows
    int CurrentRow_ = 1;
    int Position_ = 0;
    std::array<std::string, 2> ParamLines_;
    TDataSet DataSet_;
    TLoginDialog LoginDialog_;
    bool QueryLoginPrompt_ = false;
    std::string QueryUser_, QueryPassword_;
    std::unique_ptr<TDatabaseGridWindow> Window_;
};

} // namespace kq::links
