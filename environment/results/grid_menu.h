#pragma once
// The context menu of a text grid on screen: edit the header cell pressed last, set a column's
// width, and copy, paste or clear the selected cells through the clipboard. The grid's cells are
// reached through two calls, so that any table view can carry the menu.

#include <QObject>
#include <QPoint>

#include <functional>

#include "kernel/documents/string_grid.h"

class QMenu;
class QTableView;
class QTableWidget;

namespace kq {

class TGridMenu : public QObject {
public:
    // Cells gives the grid's cells as they stand now; Changed is called after a command changed
    // cells or a column width in that grid.
    TGridMenu(QTableView& view, std::function<TStringGrid&()> cells, std::function<void()> changed);
    // The menu on a table widget: its cells are read for each command and the cells a command
    // changed are written back into the widget's items (which reports them as changed cells).
    static TGridMenu* OnTableWidget(QTableWidget& table);

    // The six items, in order, for a menu opening at Position of the view's viewport.
    QMenu* NewMenu(const QPoint& position);
    TGridRect Selection() const;
    void CopySelection();
    void PasteClipboard();
    void ClearSelectedCells();
    void EditHeaderCell();
    void EditColumnWidth();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RememberHeaderCell(const QPoint& position);

    QTableView& View_;
    std::function<TStringGrid&()> Cells_;
    std::function<void()> Changed_;
    int HeaderRow_ = 0, HeaderCol_ = 0;
};

} // namespace kq
