/*
 * Reads placeable WMF and EMF pictures and plays them into an image through QPainter. Loading
 * checks the header, walks all records once with an empty callback, so that a broken record chain
 * throws before anything is drawn, and takes over frame and natural size. Play walks the same
 * bytes again and hands each record's parameters to PlayWmfRecord or PlayEmfRecord. These work on
 * one TPlayer, which holds mapping, object table and current point, so a record depends on those
 * before it. Record types without a case are skipped.
 */
#include "views/metafile_player.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace kq {

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::uint32_t kEmfSignature = 0x464D4520;
// Bounds the object table, as a record's handle decides how far it grows.
constexpr std::size_t kMaxObjects = 65536;

// Little-endian reads that check their offsets; a read outside gives std::nullopt.
class TReader {
public:
    // The bytes are borrowed and must outlive the reader.
    TReader(const char* data, std::size_t size) : Data_(data), Size_(size) {}
    template <class T> std::optional<T> At(std::size_t offset) const {
        // Subtracting keeps a huge offset from wrapping round. With 10 bytes, a 4-byte read passes
        // at offset 6 and fails at 7.
        if (offset > Size_ || Size_ - offset < sizeof(T)) return std::nullopt;
        T value;
        // Values may lie at any alignment, so they are copied out, not read through a cast
        // pointer.
        std::memcpy(&value, Data_ + offset, sizeof(T));
        return value;
    }
    std::size_t Size() const { return Size_; }
    const char* Data() const { return Data_; }

private:
    const char* Data_;
    std::size_t Size_;
};

// Red sits in the lowest byte: 0x00FF8000 is red 0, green 128, blue 255.
QColor ColorRef(std::uint32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Kind tells which of the values counts; None marks a free slot.
struct TObject {
    enum Kind { None, Pen, Brush, Font } Kind = None;
    QPen PenValue;
    QBrush BrushValue;
    QFont FontValue;
    // In logical units. Apply turns it into pixels, so the mapping in force at selection counts,
    // not the one at creation.
    int FontHeight = 0;
};

// The state of one playing: objects, mapping and the current pen, brush and font.
class TPlayer {
public:
    TPlayer(QPainter& painter, double scaleX, double scaleY, double left, double top)
        : Painter_(painter), BaseX_(scaleX), BaseY_(scaleY), Left_(left), Top_(top) {
        // Width 0 makes a cosmetic pen, one pixel wide at any scale.
        Painter_.setPen(QPen(Qt::black, 0));
        Painter_.setBrush(Qt::white);
    }

    // Turns logical coordinates into target pixels. Framed by a window with origin 0 and extent
    // 200, frame width 100 and base scale 2, x = 50 gives 50 / 200 * 100 * 2 = 50. Without the
    // frame, at view scale 1, Left 10 and base scale 0.5, x = 30 gives (30 - 10) * 0.5 = 10.
    QPointF Map(double x, double y) const {
        // A Windows metafile's window, once set, is the picture's frame (as when it is converted
        // for playing into a rectangle); the viewport records of such a file do not count.
        if (WindowFramesPicture_ && WindowExtSet_)
            return {(x - WindowOrgX_) / WindowExtX_ * Width_ * BaseX_,
                    (y - WindowOrgY_) / WindowExtY_ * Height_ * BaseY_};
        const double vx = (x - WindowOrgX_) * ViewScaleX() + ViewOrgX_;
        const double vy = (y - WindowOrgY_) * ViewScaleY() + ViewOrgY_;
        return {(vx - Left_) * BaseX_, (vy - Top_) * BaseY_};
    }
    // Normalized, because a negative extent or swapped corners would otherwise give a rectangle of
    // negative size.
    QRectF MapRect(double l, double t, double r, double b) const {
        return QRectF(Map(l, t), Map(r, b)).normalized();
    }
    double MapLengthY(double h) const { return std::abs(h * ViewScaleY() * BaseY_); }

    void SetWindowOrg(double x, double y) { WindowOrgX_ = x, WindowOrgY_ = y; }
    void SetWindowExt(double x, double y) {
        // A zero extent is ignored, since the mapping divides by it; the previous one stays in
        // force.
        if (x != 0 && y != 0) WindowExtX_ = x, WindowExtY_ = y, WindowExtSet_ = true;
    }
    void FrameByWindow(double width, double height) {
        WindowFramesPicture_ = true;
        // Play derives the base scale as target size over these, so in Map the two cancel and the
        // window fills the target.
        Width_ = width, Height_ = height;
    }
    void SetViewportOrg(double x, double y) { ViewOrgX_ = x, ViewOrgY_ = y; }
    void SetViewportExt(double x, double y) {
        if (x != 0 && y != 0) ViewExtX_ = x, ViewExtY_ = y;
    }
    // Modes 7 and 8 scale by viewport over window extent; the others map one unit to one.
    void SetMapMode(int mode) { Anisotropic_ = mode == 7 || mode == 8; }

    void Store(std::size_t index, TObject object) {
        if (index >= kMaxObjects) return;
        // Slots skipped over are filled with objects of kind None.
        if (Objects_.size() <= index) Objects_.resize(index + 1);
        Objects_[index] = std::move(object);
    }
    // WMF objects go to the first free slot.
    void StoreFirstFree(TObject object) {
        std::size_t i = 0;
        while (i < Objects_.size() && Objects_[i].Kind != TObject::None)
            ++i;
        Store(i, std::move(object));
    }
    void Select(std::size_t index) {
        // An unknown index leaves pen, brush and font as they are.
        if (index >= Objects_.size()) return;
        Apply(Objects_[index]);
    }
    void SelectStock(std::uint32_t stock) {
        // The top bit only marks a handle as stock and is masked off before the number is looked
        // up.
        switch (stock & 0x7FFFFFFF) {
        case 0:
            Painter_.setBrush(Qt::white);
            break;
        case 4:
            Painter_.setBrush(Qt::black);
            break;
        case 5:
            Painter_.setBrush(Qt::NoBrush);
            break;
        case 6:
            Painter_.setPen(QPen(Qt::white, 0));
            break;
        case 7:
            Painter_.setPen(QPen(Qt::black, 0));
            break;
        case 8:
            Painter_.setPen(Qt::NoPen);
            break;
        default:
            break;
        }
    }
    void Delete(std::size_t index) {
        // The slot is emptied, not erased, so the other indices stay valid. The painter holds its
        // own copy of a selected object and goes on using it.
        if (index < Objects_.size()) Objects_[index] = TObject{};
    }
    void Apply(const TObject& object) {
        switch (object.Kind) {
        case TObject::Pen:
            Painter_.setPen(object.PenValue);
            break;
        case TObject::Brush:
            Painter_.setBrush(object.BrushValue);
            break;
        case TObject::Font: {
            QFont font = object.FontValue;
            // At least 1, because QFont refuses a pixel size of 0.
            font.setPixelSize(std::max(1, static_cast<int>(MapLengthY(object.FontHeight))));
            Painter_.setFont(font);
            break;
        }
        case TObject::None:
            break;
        }
    }

    // Only the low four bits of the style choose the line: 0x0102 gives a dotted one. The width is
    // scaled to pixels, and 0 stays 0, Qt's one-pixel pen.
    QPen MakePen(std::uint16_t style, double width, std::uint32_t color) const {
        if ((style & 0xF) == 5) return Qt::NoPen;
        QPen pen(ColorRef(color), std::max(0.0, width * std::abs(ViewScaleX() * BaseX_)));
        const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                       Qt::DashDotDotLine};
        pen.setStyle((style & 0xF) < 5 ? styles[style & 0xF] : Qt::SolidLine);
        return pen;
    }
    static QBrush MakeBrush(std::uint16_t style, std::uint32_t color) {
        if (style == 1) return Qt::NoBrush;
        // Style 2 is drawn as one diagonal cross pattern, whatever hatch the record asks for.
        return QBrush(ColorRef(color), style == 2 ? Qt::DiagCrossPattern : Qt::SolidPattern);
    }

    QPainter& Painter() { return Painter_; }
    // Already in target pixels, so a change of mapping between a move and a line does not shift
    // the start of the line.
    QPointF Current;
    Qt::FillRule FillRule = Qt::OddEvenFill;
    QColor TextColor = Qt::black;

private:
    // Viewport extent 100 over window extent 400 gives 0.25. The divisor starts at 1 and
    // SetWindowExt never makes it 0.
    double ViewScaleX() const { return Anisotropic_ ? ViewExtX_ / WindowExtX_ : 1; }
    double ViewScaleY() const { return Anisotropic_ ? ViewExtY_ / WindowExtY_ : 1; }

    QPainter& Painter_;
    double BaseX_, BaseY_, Left_, Top_;
    double WindowOrgX_ = 0, WindowOrgY_ = 0, WindowExtX_ = 1, WindowExtY_ = 1;
    double ViewOrgX_ = 0, ViewOrgY_ = 0, ViewExtX_ = 1, ViewExtY_ = 1;
    bool Anisotropic_ = false;
    bool WindowFramesPicture_ = false, WindowExtSet_ = false;
    double Width_ = 1, Height_ = 1;
    // Indexed by handle; a freed slot stays in place as None.
    std::vector<TObject> Objects_;
};

std::string Latin1(const char* data, std::size_t size) {
    // Ends at the first zero or after size bytes, as the text in a record need not be terminated.
    std::string text(data, strnlen(data, size));
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

// A device-independent bitmap (header, palette, rows) as an image; null when a field is out of range
// or the bits run past the record. Bits: where the rows start, or nullptr right after the palette.
QImage DecodeDib(const TReader& r, std::size_t header, std::optional<std::size_t> bitsAt) {
    const auto size = r.At<std::uint32_t>(header);
    const auto width = r.At<std::int32_t>(header + 4), height = r.At<std::int32_t>(header + 8);
    const auto bpp = r.At<std::uint16_t>(header + 14);
    const auto compression = r.At<std::uint32_t>(header + 16), used = r.At<std::uint32_t>(header + 32);
    // A field beyond the record's end, or a header size under 40, gives a null image, which
    // DrawDib leaves out.
    if (!size || *size < 40 || !width || !height || !bpp || !compression || !used) return {};
    const int w = *width, h = std::abs(*height), bits = *bpp;
    // The limits also bound the size sums below: 16384 pixels of 32 bits make 65536 bytes a row,
    // and 16384 such rows 2^30 bytes.
    if (w <= 0 || w > 16384 || h == 0 || h > 16384 || (*compression != 0 && *compression != 3) ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return {};
    // A count of 0 or one too large means the full palette, such as 256 entries at 8 bits. With 24
    // and 32 bits no palette is read.
    const std::size_t colors = bits <= 8 ? (*used && *used <= (1u << bits) ? *used : (1u << bits)) : 0;
    // Compression 3 puts 12 more bytes between header and palette.
    const std::size_t palette = header + *size + (*compression == 3 ? 12 : 0);
    const std::size_t rows = bitsAt ? *bitsAt : palette + colors * 4;
    // Rows are padded to whole 4-byte units: 10 pixels of 24 bits are 240 bits, so 8 units or 32
    // bytes.
    const std::size_t stride = (std::size_t(w) * bits + 31) / 32 * 4;
    // Once this holds, the row pointers below stay inside the record, and they are read without
    // further checks.
    if (rows > r.Size() || stride * h > r.Size() - rows || palette + colors * 4 > r.Size()) return {};
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const std::uint8_t*>(r.Data() + rows + stride * std::size_t(y));
        // With a positive height the bottom row is stored first, with a negative one the top row.
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(*height > 0 ? h - 1 - y : y));
        for (int x = 0; x < w; ++x) {
            if (bits > 8) {
                const std::uint8_t* p = line + std::size_t(x) * (bits / 8);
                // The bytes run blue, green, red; a fourth one at 32 bits is ignored.
                target[x] = qRgb(p[2], p[1], p[0]);
                continue;
            }
            const int perByte = 8 / bits;
            // The leftmost pixel is in the highest bits: at 4 bits, pixel 0 is shifted down by 4
            // and pixel 1 by 0, both masked with 15.
            const int index = (line[x / perByte] >> ((perByte - 1 - x % perByte) * bits)) & ((1 << bits) - 1);
            // Palette entries have blue in the lowest byte, the reverse of ColorRef. An entry past
            // the record's end reads as black.
            const auto entry = r.At<std::uint32_t>(palette + std::size_t(index) * 4).value_or(0);
            target[x] = qRgb((entry >> 16) & 0xFF, (entry >> 8) & 0xFF, entry & 0xFF);
        }
    }
    return image;
}

void DrawDib(TPlayer& p, const QImage& image, QRectF source, const QRectF& target) {
    if (image.isNull() || target.isEmpty()) return;
    // An empty source rectangle stands for the whole image.
    if (source.isEmpty()) source = image.rect();
    p.Painter().drawImage(target, image, source);
}

// Takes the point as the top left of the text, while QPainter expects the baseline, hence the
// added ascent. QPainter draws text in the pen's colour, so the pen is swapped for the call and
// put back.
void DrawText(TPlayer& player, QPointF at, const QString& text) {
    QPainter& painter = player.Painter();
    const QPen pen = painter.pen();
    painter.setPen(player.TextColor);
    painter.drawText(QPointF(at.x(), at.y() + painter.fontMetrics().ascent()), text);
    painter.setPen(pen);
}

// ---- WMF ----------------------------------------------------------------------------------------

std::vector<QPointF> WmfPoints(const TReader& r, TPlayer& p, std::size_t offset, std::size_t count) {
    std::vector<QPointF> points;
    for (std::size_t i = 0; i < count; ++i) {
        const auto x = r.At<std::int16_t>(offset + i * 4), y = r.At<std::int16_t>(offset + i * 4 + 2);
        // Stops at the end of the record, so too large a count gives fewer points, not a read
        // outside.
        if (!x || !y) break;
        points.push_back(p.Map(*x, *y));
    }
    return points;
}

void PlayWmfRecord(const TReader& r, TPlayer& p, std::uint16_t function) {
    // Indices count 16-bit words from the first parameter, so u32(3) covers words 3 and 4. A
    // missing word reads as 0. The parameters are stored last one first, which is why y comes
    // before x.
    auto s = [&](std::size_t i) { return r.At<std::int16_t>(i * 2).value_or(0); };
    auto u = [&](std::size_t i) { return r.At<std::uint16_t>(i * 2).value_or(0); };
    auto u32 = [&](std::size_t i) { return r.At<std::uint32_t>(i * 2).value_or(0); };
    QPainter& painter = p.Painter();
    switch (function) {
    case 0x0103:
        p.SetMapMode(u(0));
        break;
    case 0x020B:
        p.SetWindowOrg(s(1), s(0));
        break;
    case 0x020C:
        p.SetWindowExt(s(1), s(0));
        break;
    case 0x020D:
        p.SetViewportOrg(s(1), s(0));
        break;
    case 0x020E:
        p.SetViewportExt(s(1), s(0));
        break;
    case 0x0106:
        p.FillRule = u(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        break;
    case 0x0209:
        p.TextColor = ColorRef(u32(0));
        break;
    case 0x02FA: { // CreatePenIndirect
        TObject pen;
        pen.Kind = TObject::Pen;
        // The width is a point of two words, of which only x is used; the colour follows at word
        // 3.
        pen.PenValue = p.MakePen(u(0), s(1), u32(3));
        p.StoreFirstFree(pen);
        break;
    }
    case 0x02FC: { // CreateBrushIndirect
        TObject brush;
        brush.Kind = TObject::Brush;
        brush.BrushValue = TPlayer::MakeBrush(u(0), u32(1));
        p.StoreFirstFree(brush);
        break;
    }
    case 0x02FB: { // CreateFontIndirect
        TObject font;
        font.Kind = TObject::Font;
        font.FontHeight = std::abs(s(0));
        // The face name starts at byte 18, after the fixed fields; a shorter record keeps the
        // default font.
        if (r.Size() > 18)
            font.FontValue = QFont(QString::fromStdString(Latin1(r.Data() + 18, r.Size() - 18)));
        font.FontValue.setBold(s(4) >= 600);
        font.FontValue.setItalic(r.At<std::uint8_t>(10).value_or(0) != 0);
        p.StoreFirstFree(font);
        break;
    }
    case 0x012D:
        p.Select(u(0));
        break;
    case 0x01F0:
        p.Delete(u(0));
        break;
    case 0x0324:
    case 0x0325: {
        const std::vector<QPointF> points = WmfPoints(r, p, 2, u(0));
        if (function == 0x0324)
            painter.drawPolygon(points.data(), static_cast<int>(points.size()), p.FillRule);
        else
            painter.drawPolyline(points.data(), static_cast<int>(points.size()));
        break;
    }
    case 0x0538: { // PolyPolygon
        const std::size_t polygons = u(0);
        // The counts follow the number of polygons, and the points follow the counts. Polygons of
        // 3 and 4 points have their points at bytes 6 and 18.
        std::size_t offset = 2 + polygons * 2;
        QPainterPath path;
        path.setFillRule(p.FillRule);
        for (std::size_t i = 0; i < polygons && offset < r.Size(); ++i) {
            const std::size_t count = u(1 + i);
            const std::vector<QPointF> points = WmfPoints(r, p, offset, count);
            path.addPolygon(QPolygonF(QList<QPointF>(points.begin(), points.end())));
            path.closeSubpath();
            // Advances by the stated count, even if fewer points could be read.
            offset += count * 4;
        }
        painter.drawPath(path);
        break;
    }
    case 0x0418:
        // Stored as bottom, right, top, left, so left is word 3.
        painter.drawEllipse(p.MapRect(s(3), s(2), s(1), s(0)));
        break;
    case 0x041B:
        painter.drawRect(p.MapRect(s(3), s(2), s(1), s(0)));
        break;
    case 0x061C: {
        const QRectF rect = p.MapRect(s(5), s(4), s(3), s(2));
        // Subtracting the mapped origin leaves a pure size in pixels. The record gives full corner
        // widths and heights, hence the halving into radii.
        const QPointF corner = p.Map(s(1), s(0)) - p.Map(0, 0);
        painter.drawRoundedRect(rect, std::abs(corner.x()) / 2, std::abs(corner.y()) / 2);
        break;
    }
    case 0x0F43: // StretchDIB: rop, usage, source, destination, then the bitmap
        // The bitmap follows eleven words of parameters. The destination is stored as corner and
        // size, which are added up because MapRect wants two corners.
        DrawDib(p, DecodeDib(r, 22, std::nullopt), QRectF(s(6), s(5), s(4), s(3)),
                p.MapRect(s(10), s(9), s(10) + s(8), s(9) + s(7)));
        break;
    case 0x0B41: // DIBStretchBlt
        // Laid out like the record above but one word shorter, so every index is one lower and the
        // bitmap starts at byte 20.
        DrawDib(p, DecodeDib(r, 20, std::nullopt), QRectF(s(5), s(4), s(3), s(2)),
                p.MapRect(s(9), s(8), s(9) + s(7), s(8) + s(6)));
        break;
    case 0x0214:
        p.Current = p.Map(s(1), s(0));
        break;
    case 0x0213: {
        const QPointF to = p.Map(s(1), s(0));
        painter.drawLine(p.Current, to);
        p.Current = to;
        break;
    }
    case 0x0521: { // TextOut
        // The text is padded to whole words and the position follows it: 5 characters take 3
        // words, so y is word 4 and x word 5.
        const std::size_t length = u(0), words = (length + 1) / 2;
        if (2 + length > r.Size()) break;
        const QString text = QString::fromLatin1(r.Data() + 2, static_cast<qsizetype>(length));
        DrawText(p, p.Map(s(2 + words), s(1 + words)), text);
        break;
    }
    case 0x0A32: { // ExtTextOut
        const std::size_t length = u(2), options = u(3);
        // Either of these option bits puts an 8-byte rectangle before the text, which then starts
        // at byte 16 instead of 8.
        const std::size_t start = 8 + ((options & 6) ? 8 : 0);
        if (start + length > r.Size()) break;
        DrawText(p, p.Map(s(1), s(0)), QString::fromLatin1(r.Data() + start, static_cast<qsizetype>(length)));
        break;
    }
    default:
        break;
    }
}

// Walks the records after the placeable header; Play(function, parameters) for each.
template <class Fn> void WalkWmf(const QByteArray& bytes, Fn play) {
    const TReader file(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const auto headerWords = file.At<std::uint16_t>(2);
    // The header states its own length in words, and the records start right behind it.
    if (!headerWords || *headerWords < 9) throw EMetaFileFormat("records");
    std::size_t offset = std::size_t(*headerWords) * 2;
    while (offset < file.Size()) {
        const auto words = file.At<std::uint32_t>(offset);
        const auto function = file.At<std::uint16_t>(offset + 4);
        // A record's size counts words, its own 3-word head included. A smaller one is refused,
        // and a size of 0 would keep the walk on the same spot for ever.
        if (!words || !function || *words < 3 || *words > (file.Size() - offset) / 2)
            throw EMetaFileFormat("records");
        if (*function == 0) return;
        // Passes on the parameters alone: a record of 5 words is 10 bytes, of which 4 are
        // parameters.
        play(*function, TReader(bytes.constData() + offset + 6, std::size_t(*words) * 2 - 6));
        offset += std::size_t(*words) * 2;
    }
}

// ---- EMF ----------------------------------------------------------------------------------------

template <class Fn> void WalkEmf(const QByteArray& bytes, Fn play) {
    const TReader file(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::size_t offset = 0;
    while (offset < file.Size()) {
        const auto type = file.At<std::uint32_t>(offset);
        const auto size = file.At<std::uint32_t>(offset + 4);
        // Sizes here count bytes and include the 8 of type and size. Refusing anything smaller
        // also makes sure that the walk moves forward.
        if (!type || !size || *size < 8 || *size % 4 != 0 || *size > file.Size() - offset)
            throw EMetaFileFormat("records");
        // The end record stops the walk, and whatever follows it is ignored.
        if (*type == 14) return;
        play(*type, TReader(bytes.constData() + offset + 8, *size - 8));
        offset += *size;
    }
}

std::vector<QPointF> EmfPoints16(const TReader& r, TPlayer& p, std::size_t offset, std::size_t count) {
    // Both formats store these points alike, as 16-bit x and y.
    return WmfPoints(r, p, offset, count);
}

std::vector<QPointF> EmfPoints32(const TReader& r, TPlayer& p, std::size_t offset, std::size_t count) {
    std::vector<QPointF> points;
    for (std::size_t i = 0; i < count; ++i) {
        const auto x = r.At<std::int32_t>(offset + i * 8), y = r.At<std::int32_t>(offset + i * 8 + 4);
        if (!x || !y) break;
        points.push_back(p.Map(*x, *y));
    }
    return points;
}

void PlayEmfRecord(const TReader& r, TPlayer& p, std::uint32_t type) {
    // Indices count 32-bit values after the record's type and size; a missing value reads as 0.
    auto i32 = [&](std::size_t i) { return r.At<std::int32_t>(i * 4).value_or(0); };
    auto u32 = [&](std::size_t i) { return r.At<std::uint32_t>(i * 4).value_or(0); };
    QPainter& painter = p.Painter();
    switch (type) {
    case 17:
        p.SetMapMode(i32(0));
        break;
    case 9:
        p.SetWindowExt(i32(0), i32(1));
        break;
    case 10:
        p.SetWindowOrg(i32(0), i32(1));
        break;
    case 11:
        p.SetViewportExt(i32(0), i32(1));
        break;
    case 12:
        p.SetViewportOrg(i32(0), i32(1));
        break;
    case 19:
        p.FillRule = i32(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        break;
    case 24:
        p.TextColor = ColorRef(u32(0));
        break;
    case 38: { // CreatePen: handle, style, width, color
        TObject pen;
        pen.Kind = TObject::Pen;
        pen.PenValue = p.MakePen(static_cast<std::uint16_t>(u32(1)), i32(2), u32(4));
        // The record names its own handle, so the object goes to that slot and not to the first
        // free one.
        p.Store(u32(0), pen);
        break;
    }
    case 39: {
        TObject brush;
        brush.Kind = TObject::Brush;
        brush.BrushValue = TPlayer::MakeBrush(static_cast<std::uint16_t>(u32(1)), u32(2));
        p.Store(u32(0), brush);
        break;
    }
    case 82: { // ExtCreateFontIndirectW: handle, then the logical font
        TObject font;
        font.Kind = TObject::Font;
        // The handle takes the first 4 bytes, so the logical font starts at index 1.
        font.FontHeight = std::abs(i32(1));
        font.FontValue.setBold(i32(5) >= 600);
        QString face;
        for (std::size_t c = 0; c < 32; ++c) {
            // At most 32 UTF-16 units from byte 32, ending at a zero. An empty name keeps the
            // default family.
            const auto ch = r.At<std::uint16_t>(32 + c * 2);
            if (!ch || *ch == 0) break;
            face += QChar(*ch);
        }
        if (!face.isEmpty()) font.FontValue.setFamily(face);
        p.Store(u32(0), font);
        break;
    }
    case 37: {
        const std::uint32_t handle = u32(0);
        // The top bit tells stock objects from those in the table.
        if (handle & 0x80000000u)
            p.SelectStock(handle);
        else
            p.Select(handle);
        break;
    }
    case 40:
        p.Delete(u32(0));
        break;
    case 86:
    case 87:
    case 3:
    case 4: {
        const bool wide = type == 3 || type == 4;
        // Bounds take 16 bytes and the count 4, so the points start at byte 20.
        const std::vector<QPointF> points =
            wide ? EmfPoints32(r, p, 20, u32(4)) : EmfPoints16(r, p, 20, u32(4));
        if (type == 86 || type == 3)
            painter.drawPolygon(points.data(), static_cast<int>(points.size()), p.FillRule);
        else
            painter.drawPolyline(points.data(), static_cast<int>(points.size()));
        break;
    }
    case 91: { // PolyPolygon16: bounds, polygon count, point count, counts, points
        // Limited by what the record could hold, as the count is a free 32-bit value. Three
        // polygons put the first point at byte 24 + 3 * 4 = 36.
        const std::size_t polygons = std::min<std::size_t>(u32(4), r.Size() / 4);
        std::size_t offset = 24 + polygons * 4;
        QPainterPath path;
        path.setFillRule(p.FillRule);
        for (std::size_t i = 0; i < polygons && offset < r.Size(); ++i) {
            const std::size_t count = u32(6 + i);
            // Only the reading is limited; the offset below still moves by the stated count, and
            // the loop ends once that leaves the record.
            const std::vector<QPointF> points = EmfPoints16(r, p, offset, std::min(count, r.Size() / 4));
            path.addPolygon(QPolygonF(QList<QPointF>(points.begin(), points.end())));
            path.closeSubpath();
            offset += count * 4;
        }
        painter.drawPath(path);
        break;
    }
    case 42:
        painter.drawEllipse(p.MapRect(i32(0), i32(1), i32(2), i32(3)));
        break;
    case 43:
        painter.drawRect(p.MapRect(i32(0), i32(1), i32(2), i32(3)));
        break;
    case 44: {
        const QPointF corner = p.Map(i32(4), i32(5)) - p.Map(0, 0);
        painter.drawRoundedRect(p.MapRect(i32(0), i32(1), i32(2), i32(3)), std::abs(corner.x()) / 2,
                                std::abs(corner.y()) / 2);
        break;
    }
    case 81: { // StretchDIBits: offsets count from the record's start, 8 bytes before the parameters
        const std::uint32_t header = u32(10), bits = u32(12);
        // Offsets under 8 would wrap round to huge values when the 8 is taken off.
        if (header < 8 || bits < 8) break;
        DrawDib(p, DecodeDib(r, header - 8, std::size_t(bits - 8)), QRectF(i32(6), i32(7), i32(8), i32(9)),
                p.MapRect(i32(4), i32(5), i32(4) + i32(16), i32(5) + i32(17)));
        break;
    }
    case 27:
        p.Current = p.Map(i32(0), i32(1));
        break;
    case 54: {
        const QPointF to = p.Map(i32(0), i32(1));
        painter.drawLine(p.Current, to);
        p.Current = to;
        break;
    }
    case 84: { // ExtTextOutW: bounds, mode, scales, then the text record
        const std::size_t chars = u32(9), offString = u32(10);
        // Checks the text's start first, so that the remaining length can be worked out without
        // wrapping and compared with the number of characters.
        if (offString < 8 || offString - 8 > r.Size() || chars > (r.Size() - (offString - 8)) / 2) break;
        QString text;
        for (std::size_t c = 0; c < chars; ++c)
            text += QChar(r.At<std::uint16_t>(offString - 8 + c * 2).value_or(32));
        // The reference point comes at indices 7 and 8, after bounds, mode and the two scales.
        DrawText(p, p.Map(i32(7), i32(8)), text);
        break;
    }
    default:
        break;
    }
}

// Stops at the end of the file but not at a zero: the zeros stay in the text, and the caller
// splits it at them.
std::string Utf16Text(const TReader& file, std::size_t offset, std::size_t chars) {
    QString text;
    for (std::size_t c = 0; c < chars; ++c) {
        const auto ch = file.At<std::uint16_t>(offset + c * 2);
        if (!ch) break;
        text += QChar(*ch);
    }
    return text.toStdString();
}

} // namespace

// XORs the first ten little-endian words. The caller must supply at least 20 bytes; the stored
// checksum follows them at byte 20.
std::uint16_t WmfChecksum(const unsigned char* header) {
    std::uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= static_cast<std::uint16_t>(header[i * 2] | header[i * 2 + 1] << 8);
    return sum;
}

TMetaFilePicture TMetaFilePicture::FromPlaceableWmf(const QByteArray& bytes, int logPixelsY) {
    // With 22 bytes present, each header field read below exists, so the optional values can be
    // taken without a test.
    if (bytes.size() <= 21) throw EMetaFileFormat("short");
    const TReader file(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const auto* header = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (file.At<std::uint32_t>(0) != kPlaceableKey || file.At<std::uint16_t>(20) != WmfChecksum(header))
        throw EMetaFileFormat("header");
    TMetaFilePicture picture;
    picture.Records_ = bytes.mid(22);
    WalkWmf(picture.Records_, [](std::uint16_t, const TReader&) {});
    const int left = *file.At<std::int16_t>(6), top = *file.At<std::int16_t>(8);
    const int right = *file.At<std::int16_t>(10), bottom = *file.At<std::int16_t>(12);
    const int inch = *file.At<std::uint16_t>(14);
    if (inch == 0 || right == left || bottom == top) throw EMetaFileFormat("empty");
    // Multiplies in 64 bits and adds half the divisor to round: 5 * 1 / 2 gives (5 + 1) / 2 = 3.
    auto mulDiv = [](long long a, long long b, long long c) { return static_cast<int>((a * b + c / 2) / c); };
    // Goes from the file's units through hundredths of a millimetre to pixels. A width of 1440 at
    // 1440 units an inch gives 2540, and at 96 pixels an inch 96.
    picture.NaturalWidth_ = std::abs(mulDiv(mulDiv(right - left, 2540, inch), logPixelsY, 2540));
    picture.NaturalHeight_ = std::abs(mulDiv(mulDiv(bottom - top, 2540, inch), logPixelsY, 2540));
    // Width and height keep their sign, so a frame with swapped edges also gets a negative scale
    // in Play, and the two cancel.
    picture.Left_ = left, picture.Top_ = top, picture.Width_ = right - left, picture.Height_ = bottom - top;
    if (picture.NaturalWidth_ == 0 || picture.NaturalHeight_ == 0) throw EMetaFileFormat("empty");
    return picture;
}

TMetaFilePicture TMetaFilePicture::FromEmf(const QByteArray& bytes) {
    const TReader file(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Finding the signature at byte 40 also proves that the bounds read below lie inside the file.
    if (file.At<std::uint32_t>(0) != 1u || file.At<std::uint32_t>(40) != kEmfSignature)
        throw EMetaFileFormat("header");
    TMetaFilePicture picture;
    picture.Enhanced_ = true;
    picture.Records_ = bytes;
    WalkEmf(bytes, [](std::uint32_t, const TReader&) {});
    const int left = *file.At<std::int32_t>(8), top = *file.At<std::int32_t>(12);
    const int right = *file.At<std::int32_t>(16), bottom = *file.At<std::int32_t>(20);
    picture.NaturalWidth_ = right - left;
    picture.NaturalHeight_ = bottom - top;
    // Unlike in a WMF, swapped edges are refused here, not turned round.
    if (picture.NaturalWidth_ <= 0 || picture.NaturalHeight_ <= 0) throw EMetaFileFormat("empty");
    picture.Left_ = left, picture.Top_ = top, picture.Width_ = right - left, picture.Height_ = bottom - top;
    const auto chars = file.At<std::uint32_t>(60), offset = file.At<std::uint32_t>(64);
    if (chars && offset && *chars > 0 && *chars < 65536) {
        const std::string all = Utf16Text(file, *offset, *chars);
        // Author and description are parted by a zero: "A", zero, "B", zero gives author A and
        // description B. Without a zero the whole text is the author.
        const std::size_t zero = all.find('\0');
        picture.Author_ = all.substr(0, zero);
        if (zero != std::string::npos) {
            const std::string rest = all.substr(zero + 1);
            picture.Description_ = rest.substr(0, rest.find('\0'));
        }
    }
    return picture;
}

void TMetaFilePicture::Play(QImage& target, int width, int height) const {
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setClipRect(0, 0, width, height);
    // The scales are target pixels per frame unit; loading has refused frames of zero width or
    // height.
    TPlayer player(painter, width / Width_, height / Height_, Left_, Top_);
    // Only a WMF is framed by its window; an EMF goes by window and viewport.
    if (!Enhanced_) player.FrameByWindow(Width_, Height_);
    if (Enhanced_)
        WalkEmf(Records_, [&](std::uint32_t type, const TReader& r) { PlayEmfRecord(r, player, type); });
    else
        WalkWmf(Records_,
                [&](std::uint16_t function, const TReader& r) { PlayWmfRecord(r, player, function); });
}

} // namespace kq
