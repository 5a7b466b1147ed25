/*
 * Converts colours between packed integers and QColor, and fonts between TChartFont and QFont.
 * SeriesColor builds on the colour pair and settles which colour a series gets on a given
 * background.
 */
#include "environment/results/chart_colors.h"

namespace kq {

QColor ToQColor(std::int32_t color, const QColor& fallback) {
    if (color == kChartDefaultColor) return fallback;
    // Red sits in the low byte: 0x000080FF gives red 255, green 128, blue 0.
    const auto bits = static_cast<std::uint32_t>(color);
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

std::int32_t FromQColor(const QColor& color) {
    return color.red() | color.green() << 8 | color.blue() << 16;
}

QColor SeriesColor(std::int32_t color, int position, std::int32_t background) {
    const QColor palette = ToQColor(ChartPaletteColor(position, background));
    const QColor own = ToQColor(color, palette);
    // The comparison uses the packed form, so both sides share one byte order.
    return FromQColor(own) == background ? palette : own;
}

QFont ToQFont(const TChartFont& font) {
    QFont qfont(QString::fromStdString(font.Name));
    qfont.setPointSize(font.Size > 0 ? font.Size : 8);
    qfont.setBold(font.Bold);
    qfont.setItalic(font.Italic);
    qfont.setUnderline(font.Underline);
    qfont.setStrikeOut(font.StrikeOut);
    if (font.Pitch == 2) qfont.setFixedPitch(true);
    return qfont;
}

void FromQFont(const QFont& qfont, TChartFont& font) {
    font.Name = qfont.family().toStdString();
    // A font sized in pixels reports a point size of -1; the old size then stays.
    font.Size = qfont.pointSize() > 0 ? qfont.pointSize() : font.Size;
    font.Bold = qfont.bold();
    font.Italic = qfont.italic();
    font.Underline = qfont.underline();
    font.StrikeOut = qfont.strikeOut();
    font.Pitch = qfont.fixedPitch() ? 2 : font.Pitch;
}

} // namespace kq
