/*
 * Presents a data set to Qt's views as text cells, plus at most one extra row after the stored
 * ones that lives only in memory until it is posted. An edit is first converted to its field's
 * type, then goes to that pending row or straight to the data set. Posting, deleting a stored row
 * and refreshing end in a full model reset, which also drops the pending row and the view's
 * current cell.
 */
#include "links/database/data_set_model.h"

#include <exception>

#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "links/database/data_set.h"

namespace kq::links {

namespace {

constexpr int kDataSetMessageError = 3;

} // namespace

void TDataSetModel::Reset(bool enabled) {
    beginResetModel();
    Enabled_ = enabled;
    Pending_.reset();
    endResetModel();
}

void TDataSetModel::CellsChanged() {
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TDataSetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !Enabled_) return 0;
    // With 5 records and an insert under way the count is 6, and the pending row has index 5, the
    // value IsPendingRow compares with.
    return DataSet_.RecordCount() + (Pending_ ? 1 : 0);
}

int TDataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !Enabled_ ? 0 : DataSet_.FieldCount();
}

bool TDataSetModel::IsPendingRow(int row) const {
    return Pending_ && row == DataSet_.RecordCount();
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const QVariant& value = IsPendingRow(index.row()) ? (*Pending_)[static_cast<std::size_t>(index.column())]
                                                      : DataSet_.Value(index.row(), index.column());
    return QString::fromStdString(VariantText(value));
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return IsPendingRow(section) ? QStringLiteral("*") : QVariant(section + 1);
    return section < DataSet_.FieldCount() ? DataSet_.FieldName(section) : QVariant();
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (DataSet_.Editable()) flags |= Qt::ItemIsEditable;
    return flags;
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    try {
        // The conversion comes first, so a text it refuses by raising changes neither the pending
        // row nor the data set.
        const QVariant typed = DataSet_.FieldValue(index.column(), value.toString().toStdString());
        if (IsPendingRow(index.row()))
            (*Pending_)[static_cast<std::size_t>(index.column())] = typed;
        else
            DataSet_.SetValue(index.row(), index.column(), typed);
    } catch (const std::exception& error) {
        Environment().ShowMessageBox(error.what(), kDataSetMessageError);
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

int TDataSetModel::BeginInsert() {
    const int row = DataSet_.RecordCount();
    // A second insert returns the row already pending and keeps the values entered in it.
    if (Pending_) return row;
    beginInsertRows({}, row, row);
    Pending_.emplace(static_cast<std::size_t>(DataSet_.FieldCount()));
    endInsertRows();
    return row;
}

void TDataSetModel::PostInsert() {
    if (!Pending_) return;
    // If this raises, the reset below is not reached and Pending_ keeps its values for another
    // attempt.
    DataSet_.InsertRow(*Pending_);
    Reset(Enabled_);
}

void TDataSetModel::CancelInsert() {
    if (!Pending_) return;
    const int row = DataSet_.RecordCount();
    beginRemoveRows({}, row, row);
    Pending_.reset();
    endRemoveRows();
}

void TDataSetModel::DeleteRow(int row) {
    // The data set does not know the pending row, so deleting that row is the same as cancelling
    // the insert.
    if (IsPendingRow(row)) return CancelInsert();
    DataSet_.DeleteRow(row);
    Reset(Enabled_);
}

void TDataSetModel::Refresh() {
    DataSet_.Refresh();
    Reset(Enabled_);
}

} // namespace kq::links
