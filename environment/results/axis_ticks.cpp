#include "environment/results/axis_ticks.h"

#include <QValueAxis>

#include <cmath>

namespace kq {

namespace {

// Enough significant digits for any round step, few enough to hide the binary remainders of the
// multiples (0.1 * 3 reads 0.3).
constexpr const char* kShortestLabel = "%.10g";

} // namespace

// Of the round steps around the even division, the one nearest to it by ratio.
double RoundTickStep(double span, int count) {
    if (!(span > 0) || count < 1) return 1;
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double best = power;
    for (double m : {2.0, 5.0, 10.0})
        if (std::abs(std::log(m * power / raw)) < std::abs(std::log(best / raw))) best = m * power;
    return best;
}

void WidenToRoundTicks(QValueAxis& axis, int count) {
    if (!(axis.max() > axis.min())) return;
    const double step = RoundTickStep(axis.max() - axis.min(), count);
    axis.setRange(std::floor(axis.min() / step) * step, std::ceil(axis.max() / step) * step);
}

void UseRoundTicks(QValueAxis& axis, int count) {
    axis.setTickType(QValueAxis::TicksDynamic);
    axis.setTickAnchor(0);
    axis.setTickInterval(RoundTickStep(axis.max() - axis.min(), count));
    if (axis.labelFormat().isEmpty()) axis.setLabelFormat(kShortestLabel);
    QObject::connect(&axis, &QValueAxis::rangeChanged, &axis, [&axis, count](qreal minimum, qreal maximum) {
        axis.setTickInterval(RoundTickStep(maximum - minimum, count));
    });
}

} // namespace kq
