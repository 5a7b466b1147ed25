#pragma once
// Our player of Windows metafiles: placeable .wmf and enhanced .emf files are checked record by
// record when read and played on a QPainter, as the system's drawing interface would play them:
// lines, polygons, Bézier curves, arcs, pies and chords, rectangles and ellipses, paths, text with
// its alignment and background, pens, brushes (hatched and pattern ones too), fonts, palettes,
// bitmaps, clipping regions, saved states, every mapping mode and the world transform. Records
// that draw nothing on a picture (escapes, comments, colour management) are skipped.

#include <QByteArray>
#include <QImage>

#include <stdexcept>
#include <string>

namespace kq {

// Raised with the reason a metafile cannot be read; the caller adds the file name.
class EMetaFileFormat : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TMetaFilePicture {
public:
    // A placeable metafile; raises EMetaFileFormat("header") for a short file, a wrong key or
    // checksum, and EMetaFileFormat("records") for records that run outside the file.
    static TMetaFilePicture FromPlaceableWmf(const QByteArray& bytes, int logPixelsY);
    // An enhanced metafile; raises EMetaFileFormat.
    static TMetaFilePicture FromEmf(const QByteArray& bytes);

    // The picture's own size in screen pixels.
    int NaturalWidth() const { return NaturalWidth_; }
    int NaturalHeight() const { return NaturalHeight_; }
    bool IsEnhanced() const { return Enhanced_; }
    const std::string& Author() const { return Author_; }
    const std::string& Description() const { return Description_; }
    // Plays the picture into (0, 0, Width, Height) of Target (ARGB, untouched pixels stay as they are).
    void Play(QImage& target, int width, int height) const;

private:
    QByteArray Records_;
    bool Enhanced_ = false;
    int NaturalWidth_ = 0, NaturalHeight_ = 0;
    // The logical rectangle the picture spans (for WMF from the header, for EMF its bounds).
    double Left_ = 0, Top_ = 0, Width_ = 1, Height_ = 1;
    // Device pixels a millimetre of the device the picture was made for (the metric mapping modes).
    double PixelsPerMmX_ = 96 / 25.4, PixelsPerMmY_ = 96 / 25.4;
    std::string Author_, Description_;
};

// The XOR of the ten 16-bit words before the checksum of a placeable header.
std::uint16_t WmfChecksum(const unsigned char* header);

} // namespace kq
