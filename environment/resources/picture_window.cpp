/*
 * Reads a picture file and shows it in one reused window. ShowPictureWindow makes the window if
 * needed, and ReadWindowPicture chooses between the metafile player and Qt's image readers by the
 * file's extension. The window deletes itself when closed, by the user too; the QPointer then
 * turns null and the next show makes a new one.
 */
#include "environment/resources/picture_window.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScreen>

#include <filesystem>

#include "views/pictures/metafile_player.h"

namespace kq {

namespace {

constexpr int kScreenPixelsPerInch = 96;

QImage ReadMetafile(const QString& path, bool enhanced) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    try {
        const TMetaFilePicture picture = enhanced ? TMetaFilePicture::FromEmf(bytes)
                                                  : TMetaFilePicture::FromPlaceableWmf(bytes, kScreenPixelsPerInch);
        // At least 1 x 1, because a QImage without width or height is null and cannot be painted
        // on.
        QImage image(std::max(picture.NaturalWidth(), 1), std::max(picture.NaturalHeight(), 1),
                     QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the metafile need not cover them all.
        image.fill(Qt::white);
        picture.Play(image, image.width(), image.height());
        return image;
    } catch (const EMetaFileFormat&) {
        return {};
    }
}

} // namespace

QPixmap ReadWindowPicture(const std::string& fileName) {
    const QString path = QString::fromStdString(fileName);
    const QString extension = QFileInfo(path).suffix().toUpper();
    if (extension == "WMF" || extension == "EMF") return QPixmap::fromImage(ReadMetafile(path, extension == "EMF"));
    return QPixmap::fromImage(QImage(path));
}

TformUser::TformUser() {
    setWindowTitle("Image");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setScaledContents(true);
}

TPictureWindow::~TPictureWindow() {
    delete gFormUser_;
}

// The frame lies outside the client area here, so the client area takes the picture's size.
void TPictureWindow::ShowPictureWindow(const std::string& fileName) {
    // Remembered so that only a new window is centred; a reused one stays where the user put it.
    const bool made = gFormUser_ == nullptr;
    if (made) {
        gFormUser_ = new TformUser;
        gFormUser_->setWindowTitle(QString());
    }
    std::error_code error;
    // The error_code overload does not throw. For a missing file the window is still shown, with
    // the picture it had before.
    if (std::filesystem::is_regular_file(fileName, error)) {
        const QPixmap picture = ReadWindowPicture(fileName);
        gFormUser_->setPixmap(picture);
        const QString extension = "." + QFileInfo(QString::fromStdString(fileName)).suffix().toUpper();
        static const QStringList kSizedExtensions = {".JPG", ".BMP", ".ICO", ".WMF"};
        // For other extensions the window keeps its size and the label stretches the picture to
        // fit it.
        if (!picture.isNull() && kSizedExtensions.contains(extension)) gFormUser_->resize(picture.size());
    }
    if (made) {
        if (const QScreen* screen = gFormUser_->screen())
            gFormUser_->move(screen->availableGeometry().center() - gFormUser_->rect().center());
    }
    gFormUser_->show();
    gFormUser_->repaint();
}

void TPictureWindow::ClosePictureWindow() {
    // With WA_DeleteOnClose the deletion is deferred to the event loop, so the pointer is cleared
    // by hand; otherwise a show straight after would reuse the dying window.
    if (gFormUser_ != nullptr) gFormUser_->close();
    gFormUser_ = nullptr;
}

} // namespace kq
