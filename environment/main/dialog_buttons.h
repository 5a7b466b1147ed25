#pragma once
// The "&OK" (default) and "&Cancel" buttons of a modal dialog, wired to its accept and reject.

#include <QDialog>
#include <QDialogButtonBox>

namespace kq {

QDialogButtonBox* OkCancelButtons(QDialog& dialog);

} // namespace kq
