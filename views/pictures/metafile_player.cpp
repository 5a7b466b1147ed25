/*
 * Loads two kinds of metafile and plays them onto an image. FromPlaceableWmf and FromEmf check the
 * header, walk all records once with an empty callback, so that a broken chain throws before
 * anything is drawn, and work out the natural size. Play walks the records again and hands them to
 * PlayWmfRecord or PlayEmfRecord, which read the parameters, map coordinates with the mapping in
 * force and call the TMetaDevice that holds all state between records. Record order therefore
 * matters. Reads past a record's end give zero or end a list, so a short record mostly draws less
 * instead of failing.
 */
#include "views/pictures/metafile_player.h"

#include <QFont>
#include <QPainter>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "views/pictures/metafile_device.h"

namespace kq {

namespace {

using metafile::ArcKind;
using metafile::TMetaDevice;
using metafile::TObject;

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::uint32_t kEmfSignature = 0x464D4520;
// ExtTextOut options: fill the rectangle with the background colour, clip the text to it.
constexpr std::uint32_t kTextOpaque = 2, kTextClipped = 4;

// Little-endian reads that check their offsets; a read outside gives std::nullopt.
class TReader {
public:
    // The reader just points at the bytes; the buffer must outlive it.
    TReader(const char* data, std::size_t size) : Data_(data), Size_(size) {}
    template <class T> std::optional<T> At(std::size_t offset) const {
        // The offset is compared first, so the subtraction cannot wrap below zero. With 10 bytes,
        // four bytes at offset 8 are refused because 2 are left.
        if (offset > Size_ || Size_ - offset < sizeof(T)) return std::nullopt;
        T value;
        // A copy works at any alignment. The bytes keep the machine's own order, which matches the
        // files on a little-endian machine.
        std::memcpy(&value, Data_ + offset, sizeof(T));
        return value;
    }
    std::size_t Size() const { return Size_; }
    const char* Data() const { return Data_; }

private:
    const char* Data_;
    std::size_t Size_;
};

// Takes the bytes up to the first zero, or all of them when there is none, and returns them as
// UTF-8.
std::string Latin1(const char* data, std::size_t size) {
    std::string text(data, strnlen(data, size));
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

// Stops at the end of the record but keeps zero characters, so callers with padded or joined
// strings must cut at them.
QString Utf16(const TReader& r, std::size_t offset, std::size_t chars) {
    QString text;
    for (std::size_t c = 0; c < chars; ++c) {
        const auto ch = r.At<std::uint16_t>(offset + c * 2);
        if (!ch) break;
        text += QChar(*ch);
    }
    return text;
}

// A device-independent bitmap (header, palette, rows) as an image; null when a field is out of range
// or the bits run past the record. Bits: where the rows start, or nullptr right after the palette.
QImage DecodeDib(const TReader& r, std::size_t header, std::optional<std::size_t> bitsAt) {
    const auto size = r.At<std::uint32_t>(header);
    const auto width = r.At<std::int32_t>(header + 4), height = r.At<std::int32_t>(header + 8);
    const auto bpp = r.At<std::uint16_t>(header + 14);
    const auto compression = r.At<std::uint32_t>(header + 16), used = r.At<std::uint32_t>(header + 32);
    // Headers shorter than 40 bytes lack some of these fields and give a null image, which Bitmap
    // skips and MakePatternBrush turns into black.
    if (!size || *size < 40 || !width || !height || !bpp || !compression || !used) return {};
    // The height's sign gives the row order; its size is taken in 64 bits, where the lowest int has one.
    const std::int64_t lines = std::abs(static_cast<std::int64_t>(*height));
    const int bits = *bpp;
    // The limit of 16384 each way bounds the image: at 32 bits a pixel a row takes at most 65536
    // bytes and all rows 1 GiB, so the products below do not overflow.
    if (*width <= 0 || *width > 16384 || lines == 0 || lines > 16384 || (*compression != 0 && *compression != 3) ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return {};
    const int w = *width, h = static_cast<int>(lines);
    // A count of zero, or one larger than the depth can address, means a full palette: at 8 bits,
    // 16 stays 16 and 0 becomes 256. Deeper images have no palette here.
    const std::size_t colors = bits <= 8 ? (*used && *used <= (1u << bits) ? *used : (1u << bits)) : 0;
    const std::size_t palette = header + *size + (*compression == 3 ? 12 : 0);
    const std::size_t rows = bitsAt ? *bitsAt : palette + colors * 4;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which take 16 bytes.
    const std::size_t stride = (std::size_t(w) * bits + 31) / 32 * 4;
    // Testing the start of the rows first keeps the subtraction from wrapping. After this check
    // the rows can be read by plain pointer.
    if (rows > r.Size() || stride * h > r.Size() - rows || palette + colors * 4 > r.Size()) return {};
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const std::uint8_t*>(r.Data() + rows + stride * std::size_t(y));
        // A positive height means the bottom row is stored first, so row 0 goes to line h - 1.
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(*height > 0 ? h - 1 - y : y));
        for (int x = 0; x < w; ++x) {
            if (bits > 8) {
                const std::uint8_t* p = line + std::size_t(x) * (bits / 8);
                // The bytes lie in the order blue, green, red; the fourth byte of a 32-bit pixel
                // is ignored.
                target[x] = qRgb(p[2], p[1], p[0]);
                continue;
            }
            const int perByte = 8 / bits;
            // The leftmost pixel sits in the highest bits. At 4 bits, a byte 0xA7 gives 0xA for
            // the even pixel (shift 4) and 7 for the odd one (shift 0).
            const int index = (line[x / perByte] >> ((perByte - 1 - x % perByte) * bits)) & ((1 << bits) - 1);
            // Bitmap palettes keep blue in the lowest byte, the reverse of a colour reference. An
            // entry past the record is black.
            const auto entry = r.At<std::uint32_t>(palette + std::size_t(index) * 4).value_or(0);
            target[x] = qRgb((entry >> 16) & 0xFF, (entry >> 8) & 0xFF, entry & 0xFF);
        }
    }
    return image;
}

// Count palette entries of four bytes (red, green, blue, flags) from Offset.
std::vector<QColor> PaletteEntries(const TReader& r, std::size_t offset, std::size_t count) {
    std::vector<QColor> colors;
    for (std::size_t i = 0; i < count; ++i) {
        const auto entry = r.At<std::uint32_t>(offset + i * 4);
        // The list ends with the record, so an overstated count costs no more than the data
        // present.
        if (!entry) break;
        colors.emplace_back(*entry & 0xFF, (*entry >> 8) & 0xFF, (*entry >> 16) & 0xFF);
    }
    return colors;
}

// Replaces entries of the selected palette from Start on.
void SetPaletteEntries(TMetaDevice& d, std::size_t start, const std::vector<QColor>& colors) {
    // This is the copy in the drawing state; the palette object in the table keeps its colours.
    std::vector<QColor>& palette = d.State().Palette;
    // Entries past the end are dropped, as the palette does not grow.
    for (std::size_t i = 0; i < colors.size() && start + i < palette.size(); ++i)
        palette[start + i] = colors[i];
}

TObject MakeFont(double height, int escapement, int weight, bool italic, bool underline, bool strikeOut,
                 const QString& face) {
    TObject font;
    font.Kind = TObject::Font;
    // The sign of the height is dropped, so -12 and 12 give the same font.
    font.FontHeight = std::abs(height);
    font.Escapement = escapement;
    // Without a name the font keeps Qt's default family.
    if (!face.isEmpty()) font.FontValue.setFamily(face);
    // Weights from 600 up count as bold: 700 is, 400 is not.
    font.FontValue.setBold(weight >= 600);
    font.FontValue.setItalic(italic);
    font.FontValue.setUnderline(underline);
    font.FontValue.setStrikeOut(strikeOut);
    return font;
}

// ---- WMF ----------------------------------------------------------------------------------------

std::vector<QPointF> Points16(const TReader& r, const TMetaDevice& d, std::size_t offset, std::size_t count) {
    std::vector<QPointF> points;
    for (std::size_t i = 0; i < count; ++i) {
        const auto x = r.At<std::int16_t>(offset + i * 4), y = r.At<std::int16_t>(offset + i * 4 + 2);
        // A count larger than the record yields the points that are there, with no gap and no
        // error.
        if (!x || !y) break;
        points.push_back(d.Map(*x, *y));
    }
    return points;
}

// Adds a rectangle of picture pixels to Region; false when it lies beyond the coordinate caps or the
// region would pass its cap of rectangles.
bool AddRegionRect(QRegion& region, const QRectF& rect) {
    const std::optional<QRect> pixels = metafile::PixelRect(rect);
    // False makes the callers give up the whole region: WmfRegion returns a placeholder and
    // RegionData nothing.
    if (!pixels || region.rectCount() >= metafile::kMaxRegionRects) return false;
    region += *pixels;
    return true;
}

// A region of scans in logical units: a scan is a count of x coordinates, its top and bottom, the
// pairs of left and right, and the count again.
TObject WmfRegion(const TReader& r, const TMetaDevice& d) {
    const std::size_t scans = r.At<std::uint16_t>(10).value_or(0);
    QRegion region;
    std::size_t offset = 22;
    for (std::size_t scan = 0; scan < scans; ++scan) {
        const auto count = r.At<std::uint16_t>(offset);
        const auto top = r.At<std::int16_t>(offset + 2), bottom = r.At<std::int16_t>(offset + 4);
        // A scan takes 8 bytes besides its coordinates: the count twice, the top and the bottom. A
        // count of 4 is two pairs in 16 bytes. The reads above succeeded, so the offset lies
        // inside the record and the subtraction does not wrap.
        if (!count || !top || !bottom || std::size_t(*count) * 2 + 8 > r.Size() - offset) break;
        for (std::size_t pair = 0; pair + 1 < *count; pair += 2) {
            // The check above covers these reads, so the values can be taken without a test.
            const int left = *r.At<std::int16_t>(offset + 6 + pair * 2);
            const int right = *r.At<std::int16_t>(offset + 8 + pair * 2);
            // The placeholder still takes a slot, which keeps the numbers of later objects right.
            if (!AddRegionRect(region, d.MapRect(left, *top, right, *bottom))) return TMetaDevice::Placeholder();
        }
        offset += 8 + std::size_t(*count) * 2;
    }
    return TMetaDevice::MakeRegion(region);
}

// ExtTextOut: position, length, options, an optional rectangle, then the bytes of the text.
void WmfExtTextOut(const TReader& r, TMetaDevice& d) {
    // Indexes count 16-bit words. The position comes as y, then x.
    auto s = [&](std::size_t i) { return r.At<std::int16_t>(i * 2).value_or(0); };
    const std::size_t length = r.At<std::uint16_t>(4).value_or(0), options = r.At<std::uint16_t>(6).value_or(0);
    const bool hasBox = (options & (kTextOpaque | kTextClipped)) != 0;
    // The text starts at byte 8, or at byte 16 after the four words of a rectangle.
    const std::size_t start = 8 + (hasBox ? 8 : 0);
    // Text that claims to run past the record is dropped whole.
    if (start + length > r.Size()) return;
    std::optional<QRectF> box;
    if (hasBox) box = d.MapRect(s(4), s(5), s(6), s(7));
    d.Text(d.Map(s(1), s(0)), QString::fromLatin1(r.Data() + start, static_cast<qsizetype>(length)), box,
           options & kTextOpaque, options & kTextClipped);
}

// DIBBitBlt: with a bitmap it copies it unscaled; without one it fills with the brush.
void WmfBitBlt(const TReader& r, TMetaDevice& d) {
    auto s = [&](std::size_t i) { return r.At<std::int16_t>(i * 2).value_or(0); };
    const std::uint32_t rop = r.At<std::uint32_t>(0).value_or(0);
    if (r.Size() <= 18) {
        d.PatternFill(d.MapRect(s(6), s(5), s(6) + s(4), s(5) + s(3)), rop);
        return;
    }
    // Source and destination share one width and height, and the bitmap starts after eight words,
    // at byte 16.
    d.Bitmap(DecodeDib(r, 16, std::nullopt), QRectF(s(3), s(2), s(5), s(4)),
             d.MapRect(s(7), s(6), s(7) + s(5), s(6) + s(4)));
}

void WmfCreateFont(const TReader& r, TMetaDevice& d) {
    auto s = [&](std::size_t i) { return r.At<std::int16_t>(i * 2).value_or(0); };
    auto byte = [&](std::size_t i) { return r.At<std::uint8_t>(i).value_or(0) != 0; };
    // The name takes the rest of the record from byte 18 and ends at a zero; a record without one
    // gives an empty name.
    const QString face = r.Size() > 18 ? QString::fromStdString(Latin1(r.Data() + 18, r.Size() - 18)) : QString();
    d.StoreFirstFree(MakeFont(s(0), s(2), s(4), byte(10), byte(11), byte(12), face));
}

void PlayWmfRecord(const TReader& r, TMetaDevice& d, std::uint16_t function) {
    // All three readers count in 16-bit words, even for 32-bit values: u32(3) reads four bytes
    // from byte 6. The parameters mostly lie in the reverse of the drawing call's order, so y
    // comes before x and the bottom before the top.
    auto s = [&](std::size_t i) { return r.At<std::int16_t>(i * 2).value_or(0); };
    auto u = [&](std::size_t i) { return r.At<std::uint16_t>(i * 2).value_or(0); };
    auto u32 = [&](std::size_t i) { return r.At<std::uint32_t>(i * 2).value_or(0); };
    // A reference to the live state; RestoreDC assigns into the same object, so it stays valid.
    metafile::TDeviceState& state = d.State();
    switch (function) {
    case 0x001E: d.SaveDC(); break;
    case 0x0127: d.RestoreDC(s(0)); break;
    case 0x0102: state.Opaque = u(0) == 2; break;
    case 0x0103: d.SetMapMode(u(0)); break;
    case 0x0106: state.FillRule = u(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
    case 0x012E: state.TextAlign = u(0); break;
    case 0x0201: state.Background = d.Color(u32(0)); break;
    case 0x0209: state.TextColor = d.Color(u32(0)); break;
    case 0x020B: d.SetWindowOrg(s(1), s(0)); break;
    case 0x020C: d.SetWindowExt(s(1), s(0)); break;
    case 0x020D: d.SetViewportOrg(s(1), s(0)); break;
    case 0x020E: d.SetViewportExt(s(1), s(0)); break;
    // The stored origin moves by the given amounts, in the window's logical units.
    case 0x020F: d.SetWindowOrg(state.WindowOrg.x() + s(1), state.WindowOrg.y() + s(0)); break;
    case 0x0211: d.SetViewportOrg(state.ViewportOrg.x() + s(1), state.ViewportOrg.y() + s(0)); break;
    // From the last word back: the x numerator and denominator, then those of y.
    case 0x0410: d.ScaleWindowExt(s(3), s(2), s(1), s(0)); break;
    case 0x0412: d.ScaleViewportExt(s(3), s(2), s(1), s(0)); break;
    case 0x0415: d.ExcludeClipRect(d.MapRect(s(3), s(2), s(1), s(0))); break;
    case 0x0416: d.IntersectClipRect(d.MapRect(s(3), s(2), s(1), s(0))); break;
    // A distance is wanted, not a point, so the mapped origin is subtracted and the window and
    // viewport origins drop out.
    case 0x0220: d.OffsetClip(d.Map(s(1), s(0)) - d.Map(0, 0)); break;
    case 0x012C: // SelectClipRegion: a region object, or the whole picture
        // The reset must come first: Select sets the clip just when the slot holds a region, so
        // otherwise the old clip would remain.
        d.ResetClip();
        d.Select(u(0));
        break;
    // The width is the first word of a pair; the second is skipped, and the colour follows at byte
    // 6.
    case 0x02FA: d.StoreFirstFree(d.MakePen(u(0), s(1), u32(3))); break;
    case 0x02FC: d.StoreFirstFree(d.MakeBrush(u(0), u32(1), u(3))); break;
    case 0x0142: d.StoreFirstFree(TMetaDevice::MakePatternBrush(DecodeDib(r, 4, std::nullopt))); break;
    case 0x01F9: d.StoreFirstFree(TMetaDevice::Placeholder()); break; // an old device-dependent pattern
    case 0x02FB: WmfCreateFont(r, d); break;
    case 0x00F7: d.StoreFirstFree(TMetaDevice::MakePalette(PaletteEntries(r, 4, u(1)))); break;
    case 0x0037: SetPaletteEntries(d, u(0), PaletteEntries(r, 4, u(1))); break;
    case 0x06FF: d.StoreFirstFree(WmfRegion(r, d)); break;
    // Palettes share the object table with pens, brushes and fonts, so both records select in the
    // same way, by the kind found in the slot.
    case 0x0234:
    case 0x012D: d.Select(u(0)); break;
    case 0x01F0: d.Delete(u(0)); break;
    case 0x0324: d.Polygons({Points16(r, d, 2, u(0))}); break;
    case 0x0325: d.Polyline(Points16(r, d, 2, u(0)), false); break;
    case 0x0538: { // PolyPolygon: the counts, then the points
        // A count takes two bytes, so more polygons than half the record's bytes cannot be real.
        const std::size_t polygons = std::min<std::size_t>(u(0), r.Size() / 2);
        // With two polygons of 3 and 4 points, the points start at byte 6 and those of the second
        // at byte 18.
        std::size_t offset = 2 + polygons * 2;
        std::vector<std::vector<QPointF>> all;
        for (std::size_t i = 0; i < polygons && offset < r.Size(); ++i) {
            all.push_back(Points16(r, d, offset, u(1 + i)));
            // The offset moves by the stated count even when fewer points were read; the loop then
            // stops at the end of the record.
            offset += std::size_t(u(1 + i)) * 4;
        }
        d.Polygons(all);
        break;
    }
    case 0x0418: {
        QPainterPath path;
        path.addEllipse(d.FigureBox(s(3), s(2), s(1), s(0)));
        d.Shape(path);
        break;
    }
    case 0x041B: {
        QPainterPath path;
        path.addRect(d.FigureBox(s(3), s(2), s(1), s(0)));
        d.Shape(path);
        break;
    }
    case 0x061C: {
        // The record gives the full width and height of the corner's ellipse, so the halves are
        // its radii: 20 by 10 pixels gives 10 and 5.
        const QPointF corner = d.Map(s(1), s(0)) - d.Map(0, 0);
        QPainterPath path;
        path.addRoundedRect(d.FigureBox(s(5), s(4), s(3), s(2)), std::abs(corner.x()) / 2, std::abs(corner.y()) / 2);
        d.Shape(path);
        break;
    }
    case 0x0817:
    case 0x081A:
    case 0x0830: {
        const ArcKind kind = function == 0x0817 ? ArcKind::Arc : function == 0x081A ? ArcKind::Pie : ArcKind::Chord;
        // The words run end, start, then the box, each with y first; the start point must be
        // passed before the end point, as their order sets the sweep.
        d.Arc(d.FigureBox(s(7), s(6), s(5), s(4)), d.Map(s(3), s(2)), d.Map(s(1), s(0)), kind);
        break;
    }
    // The point is mapped, but its size is fixed at one target pixel at any scale.
    case 0x041F: d.FillRect(QRectF(d.Map(s(3), s(2)), QSizeF(1, 1)), d.Color(u32(0))); break;
    case 0x061D: d.PatternFill(d.MapRect(s(5), s(4), s(5) + s(3), s(4) + s(2)), u32(0)); break;
    case 0x0940: WmfBitBlt(r, d); break;
    case 0x0F43: // StretchDIB: rop, usage, source, destination, then the bitmap
        d.Bitmap(DecodeDib(r, 22, std::nullopt), QRectF(s(6), s(5), s(4), s(3)),
                 d.MapRect(s(10), s(9), s(10) + s(8), s(9) + s(7)));
        break;
    case 0x0B41: // DIBStretchBlt
        // There is no usage word as in the record above, so sizes, positions and bitmap all lie
        // one word earlier.
        d.Bitmap(DecodeDib(r, 20, std::nullopt), QRectF(s(5), s(4), s(3), s(2)),
                 d.MapRect(s(9), s(8), s(9) + s(7), s(8) + s(6)));
        break;
    case 0x0214: d.MoveTo(d.Map(s(1), s(0))); break;
    case 0x0213: d.LineTo(d.Map(s(1), s(0))); break;
    case 0x0521: { // TextOut: length, the bytes padded to words, then y and x
        // Five bytes of text fill three words, so y is word 4 and x is word 5.
        const std::size_t length = u(0), words = (length + 1) / 2;
        if (2 + length > r.Size()) break;
        const QString text = QString::fromLatin1(r.Data() + 2, static_cast<qsizetype>(length));
        d.Text(d.Map(s(2 + words), s(1 + words)), text, std::nullopt, false, false);
        break;
    }
    case 0x0A32: WmfExtTextOut(r, d); break;
    default: break;
    }
}

// Walks the records after the placeable header; Play(function, parameters) for each.
template <class Fn> void WalkWmf(const QByteArray& bytes, Fn play) {
    const TReader file(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const auto headerWords = file.At<std::uint16_t>(2);
    // The header's size is counted in words: at least 9, or 18 bytes.
    if (!headerWords || *headerWords < 9) throw EMetaFileFormat("records");
    std::size_t offset = std::size_t(*headerWords) * 2;
    while (offset < file.Size()) {
        const auto words = file.At<std::uint32_t>(offset);
        const auto function = file.At<std::uint16_t>(offset + 4);
        // The size counts words and includes the three of the record's own head. A smaller value
        // could stop the walk from advancing, and comparing with the words left avoids an
        // overflowing product.
        if (!words || !function || *words < 3 || *words > (file.Size() - offset) / 2)
            throw EMetaFileFormat("records");
        // Function 0 ends the walk; what follows it is not looked at. A file without it is
        // accepted if its records end exactly at the last byte.
        if (*function == 0) return;
        // The handler sees the parameters alone: a record of 5 words gives it 4 bytes.
        play(*function, TReader(bytes.constData() + offset + 6, std::size_t(*words) * 2 - 6));
        offset += std::size_t(*words) * 2;
    }
}

// ---- EMF ----------------------------------------------------------------------------------------

template <class Fn> void WalkEmf(const QByteArray& bytes, Fn play) {
    const TReader file(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // The header is the first record of the chain, so the walk starts at 0 and the callback sees
    // it too; PlayEmfRecord ignores its type.
    std::size_t offset = 0;
    while (offset < file.Size()) {
        const auto type = file.At<std::uint32_t>(offset);
        const auto size = file.At<std::uint32_t>(offset + 4);
        // Sizes count bytes, include the 8 of type and size, and must be multiples of four. The
        // lower limit also makes sure that the walk advances.
        if (!type || !size || *size < 8 || *size % 4 != 0 || *size > file.Size() - offset)
            throw EMetaFileFormat("records");
        if (*type == 14) return;
        // The reader starts after type and size, so an offset counted from the record's start must
        // be lowered by 8 before use.
        play(*type, TReader(bytes.constData() + offset + 8, *size - 8));
        offset += *size;
    }
}

std::vector<QPointF> Points32(const TReader& r, const TMetaDevice& d, std::size_t offset, std::size_t count) {
    std::vector<QPointF> points;
    for (std::size_t i = 0; i < count; ++i) {
        const auto x = r.At<std::int32_t>(offset + i * 8), y = r.At<std::int32_t>(offset + i * 8 + 4);
        if (!x || !y) break;
        points.push_back(d.Map(*x, *y));
    }
    return points;
}

// The points of a poly record after its bounds and count, in 16- or 32-bit coordinates.
std::vector<QPointF> PolyPoints(const TReader& r, const TMetaDevice& d, bool wide) {
    // The bounds fill the first 16 bytes and are not used. The count needs no cap, as the point
    // readers stop at the end of the record.
    const std::size_t count = r.At<std::uint32_t>(16).value_or(0);
    return wide ? Points32(r, d, 20, count) : Points16(r, d, 20, count);
}

// PolyPolygon and PolyPolyline: bounds, figure count, point count, the counts, then the points.
std::vector<std::vector<QPointF>> PolyFigures(const TReader& r, const TMetaDevice& d, bool wide) {
    // A figure's count takes four bytes, so a quarter of the record's size is the most that can be
    // real.
    const std::size_t figures = std::min<std::size_t>(r.At<std::uint32_t>(16).value_or(0), r.Size() / 4);
    // With two figures the counts fill bytes 24 to 31 and the points start at 32.
    std::size_t offset = 24 + figures * 4;
    std::vector<std::vector<QPointF>> all;
    for (std::size_t i = 0; i < figures && offset < r.Size(); ++i) {
        // A point takes at least four bytes, so this cap does not shorten a list that fits in the
        // record.
        const std::size_t count = std::min<std::size_t>(r.At<std::uint32_t>(24 + i * 4).value_or(0), r.Size() / 4);
        all.push_back(wide ? Points32(r, d, offset, count) : Points16(r, d, offset, count));
        offset += count * (wide ? 8 : 4);
    }
    return all;
}

// A region's data: a header of 32 bytes (its size, kind, rectangle count, ...) and the rectangles
// in device units; none when a rectangle or their number passes the caps.
std::optional<QRegion> RegionData(const TReader& r, std::size_t offset, const TMetaDevice& d) {
    const std::size_t count = r.At<std::uint32_t>(offset + 8).value_or(0);
    QRegion region;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = offset + 32 + i * 16;
        const auto left = r.At<std::int32_t>(at), top = r.At<std::int32_t>(at + 4);
        const auto right = r.At<std::int32_t>(at + 8), bottom = r.At<std::int32_t>(at + 12);
        // Data that ends early leaves a region of the rectangles read so far.
        if (!left || !top || !right || !bottom) break;
        // The rectangles are in device units already, so world transform, window and viewport are
        // passed over.
        if (!AddRegionRect(region, QRectF(d.MapDevice(*left, *top), d.MapDevice(*right, *bottom)).normalized()))
            return std::nullopt;
    }
    return region;
}

// The six floats lie in the order of QTransform's constructor: the four matrix parts by rows, then
// the x and y shift. Missing ones read as zero.
QTransform Transform(const TReader& r, std::size_t offset) {
    auto f = [&](std::size_t i) { return static_cast<double>(r.At<float>(offset + i * 4).value_or(0)); };
    return QTransform(f(0), f(1), f(2), f(3), f(4), f(5));
}

// ExtTextOutA and ExtTextOutW: bounds, graphics mode, scales, then the text record with its
// reference point, length, offset of the characters, options and rectangle.
void EmfExtTextOut(const TReader& r, TMetaDevice& d, bool wide) {
    auto i32 = [&](std::size_t i) { return r.At<std::int32_t>(i * 4).value_or(0); };
    const std::size_t chars = r.At<std::uint32_t>(36).value_or(0), offString = r.At<std::uint32_t>(40).value_or(0);
    const std::uint32_t options = r.At<std::uint32_t>(44).value_or(0);
    const std::size_t bytes = wide ? 2 : 1;
    // The offset of the text counts from the record's start: 76 means byte 68 here. The first two
    // tests keep the subtractions from wrapping, and dividing the space left avoids an overflowing
    // product of the length.
    if (offString < 8 || offString - 8 > r.Size() || chars > (r.Size() - (offString - 8)) / bytes) return;
    const QString text = wide ? Utf16(r, offString - 8, chars)
                              : QString::fromLatin1(r.Data() + offString - 8, static_cast<qsizetype>(chars));
    std::optional<QRectF> box;
    // Without either option the rectangle's fields have no use and are not read.
    if (options & (kTextOpaque | kTextClipped)) box = d.MapRect(i32(12), i32(13), i32(14), i32(15));
    d.Text(d.Map(i32(7), i32(8)), text, box, options & kTextOpaque, options & kTextClipped);
}

void EmfCreateFont(const TReader& r, TMetaDevice& d) {
    auto i32 = [&](std::size_t i) { return r.At<std::int32_t>(i * 4).value_or(0); };
    auto byte = [&](std::size_t i) { return r.At<std::uint8_t>(i).value_or(0) != 0; };
    // The face name is a fixed field of 32 characters; section cuts it at the first zero, since
    // what follows may be leftovers. The object goes into the slot named by the record, not the
    // first free one.
    d.Store(r.At<std::uint32_t>(0).value_or(0), MakeFont(i32(1), i32(3), i32(5), byte(24), byte(25), byte(26),
                                                         Utf16(r, 32, 32).section(QChar(0), 0, 0)));
}

// BitBlt and StretchBlt: a source bitmap copied (and stretched), or without one a pattern fill.
void EmfBlt(const TReader& r, TMetaDevice& d, bool stretch) {
    auto i32 = [&](std::size_t i) { return r.At<std::int32_t>(i * 4).value_or(0); };
    auto u32 = [&](std::size_t i) { return r.At<std::uint32_t>(i * 4).value_or(0); };
    // Adding in double keeps the position plus the size from overflowing an int.
    const QRectF target = d.MapRect(i32(4), i32(5), double(i32(4)) + i32(6), double(i32(5)) + i32(7));
    const std::uint32_t header = u32(19), bits = u32(21);
    // A bitmap header of size zero means no source. An offset below 8 would point into the
    // record's head, before the reader's first byte.
    if (u32(20) == 0 || header < 8 || bits < 8) {
        d.PatternFill(target, u32(8));
        return;
    }
    // The unstretched record has no source size of its own, so the destination's is used.
    const QRectF source(i32(9), i32(10), stretch ? i32(23) : i32(6), stretch ? i32(24) : i32(7));
    d.Bitmap(DecodeDib(r, header - 8, std::size_t(bits - 8)), source, target);
}

// Unlike the Windows metafile records, the fields run forwards: the box from the left and top, the
// start point, the end point.
void EmfArc(const TReader& r, TMetaDevice& d, ArcKind kind) {
    auto i32 = [&](std::size_t i) { return r.At<std::int32_t>(i * 4).value_or(0); };
    d.Arc(d.FigureBox(i32(0), i32(1), i32(2), i32(3)), d.Map(i32(4), i32(5)), d.Map(i32(6), i32(7)), kind);
}

// AngleArc: a line from the current position to the start of an arc about a centre.
void EmfAngleArc(const TReader& r, TMetaDevice& d) {
    auto i32 = [&](std::size_t i) { return r.At<std::int32_t>(i * 4).value_or(0); };
    // The radius is unsigned and held as a double, so the box's edges are not limited to the int
    // range; Fits then rejects a box beyond the caps.
    const double radius = r.At<std::uint32_t>(8).value_or(0);
    const double start = r.At<float>(12).value_or(0), sweep = r.At<float>(16).value_or(0);
    const QRectF box = d.MapRect(i32(0) - radius, i32(1) - radius, i32(0) + radius, i32(1) + radius);
    if (!metafile::Fits(box)) return;
    // This path just works out the curves and is not drawn itself.
    QPainterPath path(d.State().Current);
    path.arcTo(box, start, sweep);
    if (path.elementCount() < 2) return; // an empty box or a non-finite angle adds no arc
    d.LineTo(path.elementAt(1));
    std::vector<QPointF> rest;
    for (int i = 2; i < path.elementCount(); ++i)
        rest.push_back(path.elementAt(i));
    // Passing the parts through LineTo and Beziers lets an open path take them and moves the
    // current position to the end of the arc.
    d.Beziers(rest, true);
}

void EmfShape(const TReader& r, TMetaDevice& d, std::uint32_t type) {
    auto i32 = [&](std::size_t i) { return r.At<std::int32_t>(i * 4).value_or(0); };
    const QRectF box = d.FigureBox(i32(0), i32(1), i32(2), i32(3));
    QPainterPath path;
    if (type == 42) path.addEllipse(box);
    if (type == 43) path.addRect(box);
    if (type == 44) {
        // Half the mapped ellipse on each axis is the corner radius; the absolute value covers
        // mirrored axes.
        const QPointF corner = d.Map(i32(4), i32(5)) - d.Map(0, 0);
        path.addRoundedRect(box, std::abs(corner.x()) / 2, std::abs(corner.y()) / 2);
    }
    d.Shape(path);
}

void PlayEmfRecord(const TReader& r, TMetaDevice& d, std::uint32_t type) {
    // Both readers count in 32-bit words after the record's head, and x comes before y. A missing
    // value reads as zero.
    auto i32 = [&](std::size_t i) { return r.At<std::int32_t>(i * 4).value_or(0); };
    auto u32 = [&](std::size_t i) { return r.At<std::uint32_t>(i * 4).value_or(0); };
    metafile::TDeviceState& state = d.State();
    switch (type) {
    // The poly records come in pairs: 2 to 8 hold 32-bit coordinates, 85 to 91 the same figures in
    // 16 bits. The last argument tells whether the figure starts at the current position.
    case 2: d.Beziers(PolyPoints(r, d, true), false); break;
    case 85: d.Beziers(PolyPoints(r, d, false), false); break;
    case 5: d.Beziers(PolyPoints(r, d, true), true); break;
    case 88: d.Beziers(PolyPoints(r, d, false), true); break;
    case 3: d.Polygons({PolyPoints(r, d, true)}); break;
    case 86: d.Polygons({PolyPoints(r, d, false)}); break;
    case 4: d.Polyline(PolyPoints(r, d, true), false); break;
    case 87: d.Polyline(PolyPoints(r, d, false), false); break;
    case 6: d.Polyline(PolyPoints(r, d, true), true); break;
    case 89: d.Polyline(PolyPoints(r, d, false), true); break;
    case 7:
    case 90:
        // The lines are drawn one by one, since they are neither filled nor joined.
        for (const std::vector<QPointF>& line : PolyFigures(r, d, type == 7))
            d.Polyline(line, false);
        break;
    case 8: d.Polygons(PolyFigures(r, d, true)); break;
    case 91: d.Polygons(PolyFigures(r, d, false)); break;
    case 9: d.SetWindowExt(i32(0), i32(1)); break;
    case 10: d.SetWindowOrg(i32(0), i32(1)); break;
    case 11: d.SetViewportExt(i32(0), i32(1)); break;
    case 12: d.SetViewportOrg(i32(0), i32(1)); break;
    case 15: d.FillRect(QRectF(d.Map(i32(0), i32(1)), QSizeF(1, 1)), d.Color(u32(2))); break;
    case 17: d.SetMapMode(i32(0)); break;
    case 18: state.Opaque = i32(0) == 2; break;
    case 19: state.FillRule = i32(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
    case 22: state.TextAlign = u32(0); break;
    case 24: state.TextColor = d.Color(u32(0)); break;
    case 25: state.Background = d.Color(u32(0)); break;
    case 26: d.OffsetClip(d.Map(i32(0), i32(1)) - d.Map(0, 0)); break;
    case 27: d.MoveTo(d.Map(i32(0), i32(1))); break;
    case 29: d.ExcludeClipRect(d.MapRect(i32(0), i32(1), i32(2), i32(3))); break;
    case 30: d.IntersectClipRect(d.MapRect(i32(0), i32(1), i32(2), i32(3))); break;
    case 31: d.ScaleViewportExt(i32(0), i32(1), i32(2), i32(3)); break;
    case 32: d.ScaleWindowExt(i32(0), i32(1), i32(2), i32(3)); break;
    case 33: d.SaveDC(); break;
    case 34: d.RestoreDC(i32(0)); break;
    case 35: d.SetWorldTransform(Transform(r, 0)); break;
    // The mode follows the six floats of the matrix.
    case 36: d.ModifyWorldTransform(Transform(r, 0), i32(6)); break;
    case 37:
    case 48: {
        const std::uint32_t handle = u32(0);
        // The top bit separates stock objects from slots of the table: 0x80000005 is stock object
        // 5, while 5 is slot 5.
        if (handle & 0x80000000u)
            d.SelectStock(handle);
        else
            d.Select(handle);
        break;
    }
    case 38: d.Store(u32(0), d.MakePen(u32(1), i32(2), u32(4))); break;
    case 95: // ExtCreatePen: a cosmetic pen is one pixel wide, a geometric one as wide as mapped
        // Brush style 1 is hollow, so the pen becomes style 5, which draws no line. Bit 0x10000
        // marks a geometric pen; for others the width is set to 0, which draws one pixel at any
        // scale.
        d.Store(u32(0), u32(7) == 1 ? d.MakePen(5, 0, 0)
                                    : d.MakePen(u32(5), (u32(5) & 0x10000) ? i32(6) : 0, u32(8)));
        break;
    case 39: d.Store(u32(0), d.MakeBrush(u32(1), u32(2), u32(3))); break;
    case 94: {
        const std::uint32_t header = u32(2), bits = u32(4);
        // An offset below 8 gives no image, and the brush stored is then black; the slot is filled
        // in both cases.
        const QImage pattern = header >= 8 && bits >= 8 ? DecodeDib(r, header - 8, std::size_t(bits - 8)) : QImage();
        d.Store(u32(0), TMetaDevice::MakePatternBrush(pattern));
        break;
    }
    case 40: d.Delete(u32(0)); break;
    case 41: EmfAngleArc(r, d); break;
    case 42:
    case 43:
    case 44: EmfShape(r, d, type); break;
    case 45: EmfArc(r, d, ArcKind::Arc); break;
    case 46: EmfArc(r, d, ArcKind::Chord); break;
    case 47: EmfArc(r, d, ArcKind::Pie); break;
    case 55: EmfArc(r, d, ArcKind::ArcTo); break;
    case 49: // CreatePalette: handle, version, count, entries
        d.Store(u32(0), TMetaDevice::MakePalette(PaletteEntries(r, 8, r.At<std::uint16_t>(6).value_or(0))));
        break;
    // The start index and count come before the entries at byte 12.
    case 50: SetPaletteEntries(d, u32(1), PaletteEntries(r, 12, u32(2))); break;
    case 54: d.LineTo(d.Map(i32(0), i32(1))); break;
    // Arc reads this when it picks the sign of the sweep, so it affects later arcs alone.
    case 57: state.ArcClockwise = i32(0) == 2; break;
    case 59: d.BeginPath(); break;
    // Ending keeps the gathered path for the records below, while figures that follow are painted
    // at once again.
    case 60: d.EndPath(); break;
    case 61: d.CloseFigure(); break;
    // The flags are fill and stroke: 62 fills, 63 does both and 64 draws the outline.
    case 62: d.DrawPath(true, false); break;
    case 63: d.DrawPath(true, true); break;
    case 64: d.DrawPath(false, true); break;
    case 67: d.ClipToPath(i32(0)); break;
    case 68: d.AbortPath(); break;
    case 71: // bounds, data size, brush, data
        // The brush number comes before the region data, which therefore starts at byte 24, four
        // later than in record 74. A region over the caps is skipped whole.
        if (const std::optional<QRegion> region = RegionData(r, 24, d)) d.FillRegion(*region, u32(5));
        break;
    case 74: // bounds, data size, data
        if (const std::optional<QRegion> region = RegionData(r, 20, d)) d.FillRegion(*region, std::nullopt);
        break;
    case 75: { // ExtSelectClipRgn: data size, mode, region data; none with copy: the whole picture
        // An empty region with mode 5 must not be combined: it would replace the clip by nothing
        // and hide all that follows.
        if (u32(0) == 0 && i32(1) == 5)
            d.ResetClip();
        else if (const std::optional<QRegion> region = RegionData(r, 8, d))
            d.CombineClip(*region, i32(1));
        break;
    }
    case 76: EmfBlt(r, d, false); break;
    case 77: EmfBlt(r, d, true); break;
    case 80: { // SetDIBitsToDevice: the bitmap unscaled at the destination
        const std::uint32_t header = u32(10), bits = u32(12);
        if (header < 8 || bits < 8) break;
        // The destination takes its size from the source, in logical units, so the mapping can
        // still scale the bitmap.
        d.Bitmap(DecodeDib(r, header - 8, std::size_t(bits - 8)), QRectF(i32(6), i32(7), i32(8), i32(9)),
                 d.MapRect(i32(4), i32(5), double(i32(4)) + i32(8), double(i32(5)) + i32(9)));
        break;
    }
    case 81: { // StretchDIBits: offsets count from the record's start, 8 bytes before the parameters
        const std::uint32_t header = u32(10), bits = u32(12);
        if (header < 8 || bits < 8) break;
        // This record has a destination size of its own, further on in words 16 and 17.
        d.Bitmap(DecodeDib(r, header - 8, std::size_t(bits - 8)), QRectF(i32(6), i32(7), i32(8), i32(9)),
                 d.MapRect(i32(4), i32(5), double(i32(4)) + i32(16), double(i32(5)) + i32(17)));
        break;
    }
    case 82: EmfCreateFont(r, d); break;
    case 83: EmfExtTextOut(r, d, false); break;
    case 84: EmfExtTextOut(r, d, true); break;
    default: break;
    }
}

} // namespace

// Combines the first ten little-endian words by exclusive or. The caller must supply at least 20
// bytes; the stored checksum is the word after them.
std::uint16_t WmfChecksum(const unsigned char* header) {
    std::uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= static_cast<std::uint16_t>(header[i * 2] | header[i * 2 + 1] << 8);
    return sum;
}

TMetaFilePicture TMetaFilePicture::FromPlaceableWmf(const QByteArray& bytes, int logPixelsY) {
    // At least 22 bytes are needed, the whole placeable header. The unchecked reads below rely on
    // it.
    if (bytes.size() <= 21) throw EMetaFileFormat("short");
    const TReader file(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const auto* header = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (file.At<std::uint32_t>(0) != kPlaceableKey || file.At<std::uint16_t>(20) != WmfChecksum(header))
        throw EMetaFileFormat("header");
    TMetaFilePicture picture;
    picture.Records_ = bytes.mid(22);
    // Playing is checked in advance: a bad record size throws here and not halfway through a
    // drawing.
    WalkWmf(picture.Records_, [](std::uint16_t, const TReader&) {});
    const int left = *file.At<std::int16_t>(6), top = *file.At<std::int16_t>(8);
    const int right = *file.At<std::int16_t>(10), bottom = *file.At<std::int16_t>(12);
    const int inch = *file.At<std::uint16_t>(14);
    // The unit count divides below, and the frame's size divides in TMetaDevice. A right edge left
    // of the left one is allowed and gives a mirrored picture.
    if (inch == 0 || right == left || bottom == top) throw EMetaFileFormat("empty");
    // Adding half the divisor rounds a positive result to the nearest whole number, and the
    // product is formed in 64 bits.
    auto mulDiv = [](long long a, long long b, long long c) { return static_cast<int>((a * b + c / 2) / c); };
    // The size goes through hundredths of a millimetre. At 1440 units an inch, a width of 2880
    // becomes 5080 and, at 96 pixels an inch, 192 pixels.
    picture.NaturalWidth_ = std::abs(mulDiv(mulDiv(right - left, 2540, inch), logPixelsY, 2540));
    picture.NaturalHeight_ = std::abs(mulDiv(mulDiv(bottom - top, 2540, inch), logPixelsY, 2540));
    // The signs are kept here, unlike in the natural size, because the device's scale needs the
    // direction.
    picture.Left_ = left, picture.Top_ = top, picture.Width_ = right - left, picture.Height_ = bottom - top;
    picture.PixelsPerMmX_ = picture.PixelsPerMmY_ = logPixelsY / 25.4;
    // A tiny frame can round to nothing: one unit at 1440 an inch becomes 2 hundredths of a
    // millimetre and then 0 pixels.
    if (picture.NaturalWidth_ == 0 || picture.NaturalHeight_ == 0) throw EMetaFileFormat("empty");
    return picture;
}

TMetaFilePicture TMetaFilePicture::FromEmf(const QByteArray& bytes) {
    const TReader file(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // A missing value differs from both constants, so a file too short for them is refused here.
    // The unchecked reads of the bounds below end at byte 24 and rely on this.
    if (file.At<std::uint32_t>(0) != 1u || file.At<std::uint32_t>(40) != kEmfSignature)
        throw EMetaFileFormat("header");
    TMetaFilePicture picture;
    picture.Enhanced_ = true;
    // All bytes are kept, header included, because WalkEmf starts at the header record.
    picture.Records_ = bytes;
    WalkEmf(bytes, [](std::uint32_t, const TReader&) {});
    const std::int64_t left = *file.At<std::int32_t>(8), top = *file.At<std::int32_t>(12);
    const std::int64_t right = *file.At<std::int32_t>(16), bottom = *file.At<std::int32_t>(20);
    // In 64 bits the difference of two ints cannot overflow. Empty and reversed bounds are both
    // refused, so the frame's size is positive.
    if (right - left <= 0 || bottom - top <= 0) throw EMetaFileFormat("empty");
    if (right - left > std::numeric_limits<int>::max() || bottom - top > std::numeric_limits<int>::max())
        throw EMetaFileFormat("size");
    picture.NaturalWidth_ = static_cast<int>(right - left);
    picture.NaturalHeight_ = static_cast<int>(bottom - top);
    picture.Left_ = left, picture.Top_ = top, picture.Width_ = right - left, picture.Height_ = bottom - top;
    // The reference device: its size in pixels and in millimetres.
    const auto pixelsX = file.At<std::int32_t>(72), pixelsY = file.At<std::int32_t>(76);
    const auto mmX = file.At<std::int32_t>(80), mmY = file.At<std::int32_t>(84);
    // With missing or non-positive values the picture keeps its initial resolution, and no
    // division by zero can occur.
    if (pixelsX && pixelsY && mmX && mmY && *pixelsX > 0 && *pixelsY > 0 && *mmX > 0 && *mmY > 0) {
        picture.PixelsPerMmX_ = double(*pixelsX) / *mmX;
        picture.PixelsPerMmY_ = double(*pixelsY) / *mmY;
    }
    const auto chars = file.At<std::uint32_t>(60), offset = file.At<std::uint32_t>(64);
    // The length is capped, so a wrong header cannot ask for a very long text.
    if (chars && offset && *chars > 0 && *chars < 65536) {
        // One text holds both strings with a zero between them. A part that is missing comes back
        // empty.
        const QStringList parts = Utf16(file, *offset, *chars).split(QChar(0));
        picture.Author_ = parts.value(0).toStdString();
        picture.Description_ = parts.value(1).toStdString();
    }
    return picture;
}

void TMetaFilePicture::Play(QImage& target, int width, int height) const {
    QPainter painter(&target);
    // Without smoothing, edges fall on whole pixels, which FigureBox's half-pixel shift counts on.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    // The values fill TFrame by position, so their order must follow its fields.
    metafile::TFrame frame{Left_, Top_, Width_, Height_, width, height, PixelsPerMmX_, PixelsPerMmY_};
    TMetaDevice device(painter, frame);
    if (Enhanced_) {
        WalkEmf(Records_, [&](std::uint32_t type, const TReader& r) { PlayEmfRecord(r, device, type); });
        return;
    }
    // This must come before the records are played, since the first mapped point depends on it.
    // Enhanced files keep their own viewport and go without it.
    device.FrameByWindow();
    WalkWmf(Records_, [&](std::uint16_t function, const TReader& r) { PlayWmfRecord(r, device, function); });
}

} // namespace kq
