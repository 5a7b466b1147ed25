#pragma once
// The table editor: one atom's table in a grid. Every edit, paste and cut goes back into the
// atom's table at once; leaving or closing the window writes it back again.

#include <QWidget>

#include "environment/results/grid_menu.h"
#include "environment/results/string_grid_view.h"
#include "kernel/documents/string_grid.h"
#include "kernel/services/environment_services.h"

namespace kq {

class TformTableEdit : public QWidget, public TableEditor {
public:
    TformTableEdit();

    bool Visible() const override { return isVisible() && !HeldHidden_; }
    std::int32_t AtomNumber() const override { return TableAtomID_; }
    void SetAtomNumber(std::int32_t atom) override { TableAtomID_ = atom; }
    TStringGrid& Grid() override { return Grid_; }
    void SetCaption(const std::string& caption) override;
    void SetCellEditHandlerAttached(bool attached) override;
    void ShowAndFocus() override;
    void SetShown(bool shown) override;
    void SetGridShown(bool shown) override;
    bool EditingCell() const override { return sgTable_->EditingCell(); }

    void Cut();
    void Copy();
    void Paste();
    TStringGridView& View() { return *sgTable_; }
    TGridMenu& GridMenu() { return *GridMenu_; }
    // The grid's cells into the table of the atom shown, when it still exists and has a table; only
    // the modeller's changes when the table changed since the grid was filled.
    void WriteBack();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The view's current cell and selected cells.
    struct TViewCells {
        int Row = -1, Col = -1;
        TGridRect Selected;
    };
    TViewCells ViewCells() const;
    void Reload();
    void Reload(const TViewCells& cells);

    std::int32_t TableAtomID_ = 0;
    TStringGrid Grid_;
    TStringGridModel Model_{Grid_};
    TStringGridView* sgTable_;
    TGridMenu* GridMenu_;
    bool Attached_ = false;
    // Hidden by SetShown while its native window stays mapped (see SetShown).
    bool HeldHidden_ = false;
};

} // namespace kq
