#pragma once
// The current data set as an item model for the grid: field names as column headers, the cells as
// their texts; edits go to the database through the data set. Nothing here raises into Qt's code. A row being inserted is held here
// until it is posted or cancelled.

#include <QAbstractTableModel>

#include <optional>
#include <vector>

namespace kq::links {

class TDataSet;

class TDataSetModel : public QAbstractTableModel {
public:
    explicit TDataSetModel(TDataSet& dataSet) : DataSet_(dataSet) {}

    // Whether the grid sees the data set (the data source is enabled while the window shows).
    void Reset(bool enabled);
    void CellsChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // False, with the database's message shown, when the database refuses the value.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    bool Inserting() const { return Pending_.has_value(); }
    int BeginInsert(); // the row of the new record
    void PostInsert(); // raises EDatabaseError; the row stays pending then
    void CancelInsert();
    void DeleteRow(int row);
    void Refresh();

private:
    bool IsPendingRow(int row) const;

    TDataSet& DataSet_;
    bool Enabled_ = false;
    std::optional<std::vector<QVariant>> Pending_;
};

} // namespace kq::links
