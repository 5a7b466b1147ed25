/*
 * Extends Qt's file dialog with a box that previews the file under the cursor. The constructor
 * places a fixed-size label in the dialog's own grid and connects currentChanged to ShowPreview,
 * which reads the file on the spot and either replaces the label's picture or empties it.
 */
#include "environment/resources/picture_open_dialog.h"

#include <QGridLayout>
#include <QImageReader>
#include <QLabel>

namespace kq {

namespace {

constexpr int kPreviewSide = 160;

} // namespace

// The preview needs the dialog's own widgets, so the platform's dialog is not used.
TPictureOpenDialog::TPictureOpenDialog(QWidget* parent, const QString& fileName, const QString& filter,
                                       bool multiSelect)
    : QFileDialog(parent, QString(), fileName, filter) {
    // Comes before layout() is asked for below, because the grid belongs to Qt's own dialog and
    // not to the platform's.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    Preview_ = new QLabel(this);
    Preview_->setFixedSize(kPreviewSide, kPreviewSide);
    Preview_->setFrameShape(QFrame::StyledPanel);
    Preview_->setAlignment(Qt::AlignCenter);
    // columnCount() is the first free column, so the box stands right of everything else and spans
    // rows 1 and 2.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(Preview_, 1, grid->columnCount(), 2, 1);
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& file) { ShowPreview(file); });
}

void TPictureOpenDialog::ShowPreview(const QString& file) {
    QImageReader reader(file);
    QImage picture;
    if (reader.canRead()) picture = reader.read();
    if (picture.isNull()) {
        Preview_->clear();
        return;
    }
    // Pictures are only ever shrunk: 640 x 320 becomes 160 x 80, while 100 x 50 stays as it is.
    if (picture.width() > kPreviewSide || picture.height() > kPreviewSide)
        picture = picture.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    Preview_->setPixmap(QPixmap::fromImage(picture));
}

} // namespace kq
