#pragma once
// File-dialog filters as the program keeps them ("Text files|*.txt|All|*.*": pairs of a description
// and masks separated by "|", masks by ";") and as Qt's file dialogs read them.

#include <QString>

#include <string>

namespace kq {

// "Text files (*.txt);;All (*.*)".
QString QtFileFilter(const std::string& filter);

} // namespace kq
