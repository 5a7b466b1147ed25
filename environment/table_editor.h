#pragma once
// The table editor: one atom's table in a grid. Every edit, paste and cut goes back into the
// atom's table at once; leaving or closing the window writes it back again.

#include <QWidget>

#include "environment/string_grid_view.h"
#include "kernel/documents/string_grid.h"
#include "kernel/services/environment_services.h"

namespace kq {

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
    TStringGridView& View() { return *sgTable_; }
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
    TStringGridView* sgTable_;
    bool Attached_ = false;
    int HeaderRow_ = 0, HeaderCol_ = 0; // the cell of row 0 or column 0 pressed last
};

} // namespace kq
