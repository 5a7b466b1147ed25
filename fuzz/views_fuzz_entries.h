#pragma once
// Entry functions of the fuzz targets of the views' readers of outside files (metafiles and
// pictures), shared with the test that replays their corpus. Refusing the bytes with the reader's
// exception is a pass; a crash, a sanitizer report or another exception is a finding.

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "views/pictures/metafile_player.h"
#include "views/pictures/picture_file.h"

namespace kq::fuzz {

// The bytes as a placeable WMF or, failing that, an EMF, played into a small picture.
inline int MetaFileEntry(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (bool enhanced : {false, true}) {
        try {
            const TMetaFilePicture picture =
                enhanced ? TMetaFilePicture::FromEmf(bytes) : TMetaFilePicture::FromPlaceableWmf(bytes, 96);
            QImage target(48, 32, QImage::Format_ARGB32);
            target.fill(0);
            picture.Play(target, 48, 32);
        } catch (const EMetaFileFormat&) {
        }
    }
    return 0;
}

// The first byte names the format; the rest is the picture.
inline int PictureEntry(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const formats[] = {"png", "bmp", "gif", "jpg", "ico", "ppm", "tga", "tiff"};
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    try {
        ReadPictureBytes(bytes, formats[data[0] % std::size(formats)]);
    } catch (const EPictureFile&) {
    }
    return 0;
}

} // namespace kq::fuzz
