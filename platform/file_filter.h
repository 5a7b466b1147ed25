#pragma once
// File-dialog filters as the program keeps them ("Text files|*.txt|All|*.*": pairs of a description
// and masks separated by "|", masks by ";") and as Qt's file dialogs read them, and the save dialog
// that gives a name typed without extension the extension of its kind.

#include <QString>

#include <string>

class QWidget;

namespace kq {

// "Text files (*.txt);;All (*)". The mask "*.*" reads "*": a file whose name has no dot is a file too.
QString QtFileFilter(const std::string& filter);

// The extension named by the first mask of a Qt name filter: "mod" for "Model files (*.mod)"; empty
// for a mask that names none ("*", "*.*").
QString FilterExtension(const QString& nameFilter);

// The save dialog (overwrite question included) starting at Name, with the Qt filters Filters. A name
// typed without extension gets Extension, or, when Extension is empty, the extension of the filter
// chosen in the dialog. The chosen path; empty when cancelled.
QString SaveFileName(QWidget* parent, const QString& name, const QString& filters, const QString& extension = {});

} // namespace kq
