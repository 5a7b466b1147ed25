/*
 * Turns the program's filter text into Qt name filters and runs the save dialog on them, reading
 * the default suffix back out of whichever name filter is selected.
 */
#include "platform/file_filter.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace kq {

namespace {

constexpr char kAnyName[] = "*.*";

QString QtMasks(const QString& masks) {
    QStringList list = masks.split(';');
    for (QString& mask : list)
        if (mask == kAnyName) mask = "*";
    return list.join(' ');
}

} // namespace

QString QtFileFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // A last description without masks is dropped: "A|*.a|B" yields only "A (*.a)", and an empty
    // filter yields an empty string.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // Must match what QtMasks makes of "*.*", or the endsWith test below fails and "All
        // (*.*)|*.*" becomes "All (*) (*)" instead of "All (*)".
        description.replace("(*.*)", "(*)");
        // A description that already shows its patterns ("Model files (*.mod)") keeps them once.
        const QString patterns = "(" + QtMasks(parts[i + 1]) + ")";
        filters << (description.endsWith(patterns) ? description : description + " " + patterns);
    }
    return filters.join(";;");
}

QString FilterExtension(const QString& nameFilter) {
    // The extension must run up to a space, ";" or ")", so "(*.tar.gz)" gives "tar.gz" while
    // "(*.m?d)" gives nothing rather than "m".
    static const QRegularExpression firstMask(QStringLiteral("\\(\\*\\.([^ ;)*?]+)[ ;)]"));
    const QRegularExpressionMatch match = firstMask.match(nameFilter);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString SaveFileName(QWidget* parent, const QString& name, const QString& filters, const QString& extension) {
    // Name may be a folder or a file in one; the dialog opens in the folder with the file chosen.
    const QFileInfo start(name);
    // A path that does not exist yet counts as a file, so its last part becomes the proposed name.
    const bool folder = name.isEmpty() || start.isDir();
    QFileDialog dialog(parent, QString(), folder ? name : start.path(), filters);
    if (!folder) dialog.selectFile(start.fileName());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (!extension.isEmpty()) {
        dialog.setDefaultSuffix(extension);
    } else {
        // The signal below reports only later choices, so the filter selected at the start is read
        // here.
        dialog.setDefaultSuffix(FilterExtension(dialog.selectedNameFilter()));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog](const QString& filter) { dialog.setDefaultSuffix(FilterExtension(filter)); });
    }
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

} // namespace kq
