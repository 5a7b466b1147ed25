#pragma once
// The table editor: one atom's table in a grid. Every edit, paste and cut goes back into the
// atom's table at once; leaving or closing the window writes it back again.

#include <QAbstractTableModel>
#include <QWidget>

#include "kernel/services/environment_services.h"
#include "kernel/string_grid.h"

class QTableView;

namespace kq {

// A text grid as a table model: fixed rows and columns are shown but not edited.
class TStringGridModel : public QAbstractTableModel {
public:
    explicit TStringGridModel(TStringGrid& grid) : Grid_(grid) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The grid was changed behind the model's back.
    void Reload();
    // Called after the user edited a cell.
    std::function<void()> CellEdited;

private:
    bool Fixed(const QModelIndex& index) const;
    // The script may have resized the grid before the view was told.
    bool InGrid(const QModelIndex& index) const;
    TStringGrid& Grid_;
};

class TformTableEdit : public QWidget, public TableEditor {
public:
    TformTableEdit();

    bool Visible() const override { return isVisible(); }
    std::int32_t AtomNumber() const override { return TableAtomID_; }
    void SetAtomNumber(std::int32_t atom) override { TableAtomID_ = atom; }
    TStringGrid& Grid() override { return Grid_; }
    void SetCaption(const std::string& caption) override;
    void SetCellEditHandlerAttached(bool attached) override;
    void ShowAndFocus() override;
    void SetShown(bool shown) override;
    void SetGridShown(bool shown) override;

    void Cut();
    void Copy();
    void Paste();
    // The grid's context menu at Position of the view: header cell, column width, copy, paste, clear.
    void ShowGridMenu(const QPoint& position);
    QTableView& View() { return *sgTable_; }
    // The grid's cells into the table of the atom shown, when it still exists and has a table.
    void WriteBack();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TGridRect Selection() const;
    void Reload();
    void EditHeaderCell();
    void EditColumnWidth();

    std::int32_t TableAtomID_ = 0;
    TStringGrid Grid_;
    TStringGridModel Model_{Grid_};
    QTableView* sgTable_;
    bool Attached_ = false;
    int HeaderRow_ = 0, HeaderCol_ = 0; // the cell of row 0 or column 0 pressed last
};

} // namespace kq
