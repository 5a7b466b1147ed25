/*
 * Paints the small pictures of the control palette in code, without loading image files.
 * PalettePicture makes a transparent pixmap and passes a painter on it to DrawKind, which chooses
 * the shapes by the kind. The helpers share that painter and leave their pen, brush and font set
 * on it, so code that draws directly after a helper has to set its own. Later shapes cover earlier
 * ones, which makes the order within a picture matter. Coordinates are fixed pixels and are not
 * scaled to kPalettePictureSize.
 */
#include "guibuilder/qt/design/qt_palette_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include "guibuilder/core/kinds/control_kinds.h"

namespace kq::gui {

// The drawing helpers, in a namespace of their own for the batched build.
namespace palette_drawing {

// kField doubles as the light edge in Raised, and kShadow as the default colour of TextLines.
const QColor kOutline(64, 64, 64);
const QColor kField(255, 255, 255);
const QColor kFace(212, 208, 200);
const QColor kShadow(128, 128, 128);
const QColor kAccent(0, 84, 166);
const QColor kText(32, 32, 32);

// A white field with an outline.
void Field(QPainter& p, const QRect& r, const QColor& fill = kField) {
    p.setPen(kOutline);
    p.setBrush(fill);
    // The outline adds a pixel on the right and below: {1, 7, 21, 10} covers x 1 to 22 and y 7 to
    // 17, whereas Raised stays within its rectangle.
    p.drawRect(r);
}

// A face lit from the top left.
void Raised(QPainter& p, const QRect& r) {
    p.fillRect(r, kFace);
    p.setPen(kField);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    // Drawn after the light edges, so the top right and bottom left corners end up in shadow.
    p.setPen(kShadow);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

void Label(QPainter& p, const QRect& r, const QString& text, int pixels, const QColor& colour = kText,
           bool bold = false) {
    QFont font("DejaVu Sans");
    // A size in pixels keeps the letters the same whatever the screen's dots per inch.
    font.setPixelSize(pixels);
    font.setBold(bold);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

// Horizontal lines of text, one every Step pixels, of the given lengths.
void TextLines(QPainter& p, int left, int top, int step, std::initializer_list<int> lengths,
               const QColor& colour = kShadow) {
    p.setPen(colour);
    int y = top;
    for (int length : lengths) {
        // Both ends are painted, so a length of 8 gives 9 pixels. A length of 0 still moves on one
        // step, which keeps the place of a row taken by a selection bar.
        p.drawLine(left, y, left + length, y);
        y += step;
    }
}

void DownArrow(QPainter& p, int centreX, int top) {
    p.setPen(Qt::NoPen);
    p.setBrush(kText);
    p.drawPolygon(QPolygon({QPoint(centreX - 3, top), QPoint(centreX + 3, top), QPoint(centreX, top + 3)}));
}

void Combo(QPainter& p, const QString& text, const QColor& colour) {
    Field(p, {1, 7, 21, 10});
    // The raised button covers x 15 to 20 inside the field, and the label keeps to the left of it.
    Raised(p, {15, 8, 6, 8});
    DownArrow(p, 18, 11);
    Label(p, {2, 7, 13, 10}, text, 8, colour, true);
}

void Circle(QPainter& p, const QRect& r, const QColor& fill) {
    p.setPen(kOutline);
    p.setBrush(fill);
    p.drawEllipse(r);
}

// A kind without a case of its own draws nothing and its picture stays transparent, so a new kind
// needs a case here besides its ImageIndex.
void DrawKind(QPainter& p, int kind) {
    switch (kind) {
    case kKindButton:
        Raised(p, {2, 6, 20, 12});
        Label(p, {2, 6, 20, 12}, "OK", 8, kText, true);
        break;
    case kKindCheckBox:
        Field(p, {2, 7, 9, 9});
        p.setPen(QPen(kAccent, 2));
        p.drawPolyline(QPolygon({QPoint(4, 11), QPoint(6, 14), QPoint(10, 8)}));
        TextLines(p, 14, 12, 0, {8}, kText);
        break;
    case kKindComboBox:
        Combo(p, "ab", kText);
        break;
    case kKindEdit:
        Field(p, {1, 7, 21, 10});
        Label(p, {2, 7, 14, 10}, "ab", 8);
        p.setPen(kText);
        p.drawLine(17, 9, 17, 15);
        break;
    case kKindImage: {
        Field(p, {2, 3, 19, 17}, QColor(170, 210, 255));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 150, 60));
        p.drawPolygon(QPolygon({QPoint(3, 20), QPoint(9, 11), QPoint(14, 16), QPoint(17, 13), QPoint(21, 18), QPoint(21, 20)}));
        p.setBrush(QColor(255, 210, 0));
        p.drawEllipse(QRect(14, 5, 5, 5));
        break;
    }
    case kKindLabel:
        Label(p, {0, 0, 24, 24}, "A", 18, kText, true);
        break;
    case kKindListBox:
        Field(p, {3, 2, 17, 19});
        p.fillRect(QRect(5, 9, 14, 4), kAccent);
        TextLines(p, 6, 5, 5, {10, 0, 8, 11});
        break;
    case kKindMemo:
        Field(p, {3, 2, 17, 19});
        TextLines(p, 6, 5, 3, {11, 9, 12, 7, 10, 5}, kText);
        break;
    case kKindMultiPage:
        Raised(p, {2, 3, 8, 5});
        // The first tab starts a pixel higher than this one, which puts it in front; both end at y
        // 7, just above the page.
        Raised(p, {10, 4, 8, 4});
        Field(p, {2, 8, 19, 13}, kFace);
        break;
    case kKindPanel:
        Field(p, {1, 4, 21, 15}, kFace);
        Raised(p, {2, 5, 20, 14});
        TextLines(p, 8, 12, 0, {8}, kText);
        break;
    case kKindRadioButton:
        Circle(p, {2, 7, 9, 9}, kField);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(QRect(5, 10, 4, 4));
        TextLines(p, 14, 12, 0, {8}, kText);
        break;
    case kKindRadioGroup:
        p.setPen(kShadow);
        p.setBrush(Qt::NoBrush);
        p.drawRect(1, 4, 21, 18);
        Circle(p, {4, 8, 5, 5}, kField);
        Circle(p, {4, 15, 5, 5}, kAccent);
        TextLines(p, 11, 10, 7, {8, 8}, kText);
        break;
    case kKindStaticText:
        p.fillRect(QRect(1, 6, 22, 12), kFace);
        // Shadow at the top and left only gives a sunken look, the reverse of Raised.
        p.setPen(kShadow);
        p.drawLine(1, 6, 22, 6);
        p.drawLine(1, 6, 1, 17);
        Label(p, {1, 6, 22, 12}, "Ab", 9);
        break;
    case kKindTable:
        Field(p, {1, 3, 21, 18});
        p.fillRect(QRect(2, 4, 20, 4), kFace);
        p.fillRect(QRect(2, 4, 5, 17), kFace);
        p.setPen(kShadow);
        // The lines at x 7 and y 8 run along the shaded first column and heading row, which end at
        // x 6 and y 7.
        for (int x : {7, 14})
            p.drawLine(x, 4, x, 20);
        for (int y : {8, 12, 16})
            p.drawLine(2, y, 21, y);
        break;
    case kKindTimer:
        Circle(p, {3, 3, 17, 17}, kField);
        p.setPen(QPen(kText, 2));
        p.drawLine(12, 12, 12, 6);
        p.drawLine(12, 12, 16, 14);
        break;
    case kKindTabs:
        Field(p, {1, 6, 6, 5}, kFace);
        Field(p, {15, 6, 6, 5}, kFace);
        // Drawn white and 2 pixels higher than its neighbours, the middle tab reads as the
        // selected one.
        Field(p, {8, 4, 6, 7}, kField);
        p.setPen(kOutline);
        p.drawLine(1, 11, 22, 11);
        TextLines(p, 3, 16, 4, {17, 12}, kShadow);
        break;
    case kKindColorPicker:
        p.fillRect(QRect(3, 3, 8, 8), QColor(220, 40, 40));
        p.fillRect(QRect(12, 3, 8, 8), QColor(40, 170, 60));
        p.fillRect(QRect(3, 12, 8, 8), QColor(40, 90, 220));
        p.fillRect(QRect(12, 12, 8, 8), QColor(250, 210, 40));
        p.setPen(kOutline);
        p.setBrush(Qt::NoBrush);
        p.drawRect(2, 2, 18, 18);
        break;
    case kKindScriptEdit:
        Field(p, {1, 7, 21, 10});
        Label(p, {1, 7, 21, 10}, "Q7", 8, kAccent, true);
        break;
    case kKindSyntaxComboBox:
        Combo(p, "Q7", kAccent);
        break;
    case kKindVisualization2D:
        Field(p, {1, 2, 21, 19});
        TextLines(p, 2, 8, 6, {19, 19}, QColor(192, 192, 192));
        p.setPen(QColor(192, 192, 192));
        for (int x : {8, 15})
            p.drawLine(x, 3, x, 20);
        p.setPen(QPen(kAccent, 1));
        // The line goes first, so that the two circles cover its ends.
        p.drawLine(6, 16, 16, 7);
        Circle(p, {3, 13, 5, 5}, QColor(220, 40, 40));
        Circle(p, {14, 4, 5, 5}, QColor(40, 170, 60));
        break;
    case kKindIcon:
        Field(p, {2, 2, 19, 19}, kFace);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 40, 40));
        p.drawPolygon(QPolygon({QPoint(11, 5), QPoint(18, 11), QPoint(11, 18), QPoint(4, 11)}));
        break;
    case kKindCodeEditor:
        Field(p, {1, 2, 21, 19});
        p.fillRect(QRect(2, 3, 4, 18), kFace);
        TextLines(p, 8, 6, 4, {8}, kAccent);
        TextLines(p, 10, 10, 4, {10, 7}, kText);
        TextLines(p, 8, 18, 4, {6}, QColor(40, 140, 40));
        break;
    case kKindSmartEdit:
        Field(p, {1, 7, 21, 10});
        Label(p, {1, 7, 21, 10}, "f(x)", 8, kAccent);
        break;
    case kKindMainMenu:
        p.fillRect(QRect(1, 2, 22, 6), kFace);
        TextLines(p, 3, 5, 0, {4}, kText);
        TextLines(p, 10, 5, 0, {4}, kText);
        Field(p, {2, 8, 12, 13});
        TextLines(p, 4, 11, 3, {7, 6, 8}, kText);
        break;
    case kKindTreeView:
        p.setPen(kShadow);
        p.drawLine(5, 7, 5, 19);
        p.drawLine(5, 13, 10, 13);
        p.drawLine(5, 19, 10, 19);
        Field(p, {2, 3, 6, 5}, kAccent);
        Field(p, {10, 11, 5, 4});
        Field(p, {10, 17, 5, 4});
        TextLines(p, 10, 5, 0, {10}, kText);
        break;
    case kKindStatusBar:
        Field(p, {1, 2, 21, 19}, kField);
        Raised(p, {2, 16, 20, 5});
        p.setPen(kShadow);
        p.drawLine(10, 17, 10, 20);
        p.drawLine(16, 17, 16, 20);
        break;
    case kKindPopupMenu:
        Field(p, {6, 4, 15, 17}, kField);
        p.fillRect(QRect(7, 9, 13, 4), kAccent);
        TextLines(p, 9, 7, 4, {9, 0, 8, 10}, kText);
        p.setPen(kOutline);
        p.setBrush(kField);
        // The pointer comes last because it overlaps the menu's top left corner.
        p.drawPolygon(QPolygon({QPoint(1, 1), QPoint(1, 9), QPoint(3, 7), QPoint(5, 10), QPoint(6, 9), QPoint(4, 6), QPoint(7, 6)}));
        break;
    case kKindVisualization3D: {
        p.setPen(kOutline);
        p.setBrush(QColor(120, 170, 230));
        // The three faces share the corner (14, 8); the top is the lightest and the side the
        // darkest, as if lit from above.
        p.drawPolygon(QPolygon({QPoint(3, 8), QPoint(14, 8), QPoint(14, 20), QPoint(3, 20)}));
        p.setBrush(QColor(170, 205, 245));
        p.drawPolygon(QPolygon({QPoint(3, 8), QPoint(9, 3), QPoint(20, 3), QPoint(14, 8)}));
        p.setBrush(QColor(70, 120, 190));
        p.drawPolygon(QPolygon({QPoint(14, 8), QPoint(20, 3), QPoint(20, 15), QPoint(14, 20)}));
        break;
    }
    case kKindTrackbar:
        p.setPen(kShadow);
        p.drawLine(2, 11, 21, 11);
        // Gives five marks, at x 2, 6, 10, 14 and 18.
        for (int x = 2; x <= 21; x += 4)
            p.drawLine(x, 17, x, 19);
        p.setPen(kOutline);
        p.setBrush(kFace);
        // The thumb covers the groove, and its tip ends at y 16, a pixel above the marks.
        p.drawPolygon(QPolygon({QPoint(9, 5), QPoint(14, 5), QPoint(14, 13), QPoint(11, 16), QPoint(9, 13)}));
        break;
    case kKindProgressbar:
        Field(p, {1, 7, 21, 10});
        // Three blocks at x 3, 7 and 11, each 3 pixels wide with a gap of 1; the rest of the field
        // stays empty.
        for (int x = 3; x < 15; x += 4)
            p.fillRect(QRect(x, 9, 3, 7), QColor(40, 170, 60));
        break;
    default:
        break;
    }
}

} // namespace palette_drawing

QPixmap PalettePicture(const TControlClassInfo& kind) {
    // A negative ImageIndex gives a null pixmap; otherwise the index is not used and the picture
    // follows from Kind alone.
    if (kind.ImageIndex < 0) return {};
    QPixmap picture(kPalettePictureSize, kPalettePictureSize);
    // A new pixmap holds undefined pixels, and DrawKind does not paint over all of them.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    palette_drawing::DrawKind(painter, kind.Kind);
    return picture;
}

} // namespace kq::gui
