#include "platform/file_filter.h"

#include <QStringList>

namespace kq {

QString QtFileFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // A description that already shows its patterns ("Model files (*.mod)") keeps them once.
        const QString patterns = "(" + QString(parts[i + 1]).replace(';', ' ') + ")";
        filters << (parts[i].endsWith(patterns) ? parts[i] : parts[i] + " " + patterns);
    }
    return filters.join(";;");
}

} // namespace kq
