#include "guibuilder/qt/instances/qt_image_label.h"

#include <QImage>
#include <QPixmap>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "views/2d/metafile.h"

namespace kq::gui {

namespace {

// A metafile shown larger than this many pixels is played smaller and drawn enlarged, so that a
// picture claiming a huge size cannot exhaust the memory.
constexpr double kMostMetafilePixels = 4096.0 * 4096.0;

std::optional<TMetaFilePicture> ReadImageMetafile(const std::string& bytes) {
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    try {
        if (IsPlaceableMetafile(bytes)) return TMetaFilePicture::FromPlaceableWmf(data, kMetaFileLogPixelsY);
        return TMetaFilePicture::FromEmf(data);
    } catch (const EMetaFileFormat&) {
        return std::nullopt;
    }
}

} // namespace

void TImageLabel::ShowPicture(const TImagePicture& picture) {
    Metafile_.reset();
    if (picture.ClassName == "Metafile") {
        Metafile_ = ReadImageMetafile(picture.Bytes);
        if (Metafile_)
            PlayMetafile();
        else
            setPixmap(QPixmap());
        return;
    }
    QPixmap pixmap;
    pixmap.loadFromData(reinterpret_cast<const uchar*>(picture.Bytes.data()), static_cast<uint>(picture.Bytes.size()));
    setPixmap(pixmap);
}

void TImageLabel::SetStretch(bool on) {
    setScaledContents(on);
    if (Metafile_) PlayMetafile();
}

void TImageLabel::SetCenter(bool on) {
    setAlignment(on ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
}

void TImageLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (Metafile_ && hasScaledContents()) PlayMetafile();
}

// Plays the metafile at the size it is shown at: its own, or the control's when stretched.
void TImageLabel::PlayMetafile() {
    const QSize shown = hasScaledContents() ? contentsRect().size()
                                            : QSize(Metafile_->NaturalWidth(), Metafile_->NaturalHeight());
    if (shown.isEmpty()) {
        setPixmap(QPixmap());
        return;
    }
    const double scale = std::min(1.0, std::sqrt(kMostMetafilePixels / (double(shown.width()) * shown.height())));
    const int width = std::max(1, static_cast<int>(shown.width() * scale));
    const int height = std::max(1, static_cast<int>(shown.height() * scale));
    QImage surface(width, height, QImage::Format_ARGB32);
    surface.fill(Qt::transparent);
    Metafile_->Play(surface, width, height);
    QPixmap pixmap = QPixmap::fromImage(surface);
    pixmap.setDevicePixelRatio(scale);
    setPixmap(pixmap);
}

} // namespace kq::gui
