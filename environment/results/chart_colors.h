#pragma once
// Colours of charts and the Gantt chart between the core's 0x00BBGGRR values and Qt.

#include <QColor>
#include <QFont>

#include <cstdint>

#include "kernel/documents/chart_form.h"

namespace kq {

// The default colour stands for Fallback (a series' own colour).
QColor ToQColor(std::int32_t color, const QColor& fallback = Qt::black);
std::int32_t FromQColor(const QColor& color);
// The colour a series is drawn with: its own, or the palette entry of its position; never the
// chart's Background, which would hide it.
QColor SeriesColor(std::int32_t color, int position, std::int32_t background = kChartWhite);

QFont ToQFont(const TChartFont& font);
void FromQFont(const QFont& qfont, TChartFont& font);

} // namespace kq
