#pragma once
// The table window against the table of the atom it shows: both as text, and one frame of the
// program's main loop, after which the window shows what the table holds.

#include <QAbstractItemModel>

#include <string>

#include "environment/model/table_editor.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/matrix.h"
#include "kernel/simulation/application.h"

namespace kq {

// Every cell of the atom's table, row by row; empty without a table.
inline std::string AtomTableText(const TAtom& atom) {
    std::string text;
    if (!atom.Table) return text;
    for (int row = 0; row < atom.Table->RowCount(); ++row) {
        for (int col = 0; col < atom.Table->ColCount(); ++col)
            text += atom.Table->GetCell(col, row) + ",";
        text += "|";
    }
    return text;
}

// What the window's grid shows, in the form of AtomTableText; empty while the grid is hidden.
inline std::string WindowText(TformTableEdit& window) {
    std::string text;
    if (window.View().isHidden()) return text;
    const QAbstractItemModel& model = *window.View().model();
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int col = 0; col < model.columnCount(); ++col)
            text += model.data(model.index(row, col)).toString().toStdString() + ",";
        text += "|";
    }
    return text;
}

// One frame of the main loop, as kq runs it between two waits.
inline void RunOneFrame() {
    static TKQApplication frames;
    frames.RunFrame();
}

} // namespace kq
