#pragma once
// Axes tick at round values, as a modeller reads them: steps of 1, 2 or 5 times a power of ten,
// at the multiples of the step.

class QValueAxis;

namespace kq {

// The round step that divides Span into about Count parts; 1 for a span that is not positive.
double RoundTickStep(double span, int count);

// The axis' range grows to the nearest multiples of the round step for about Count parts of it.
void WidenToRoundTicks(QValueAxis& axis, int count);

// The axis ticks at the multiples of a round step for about Count parts of its range, now and
// whenever the range changes (a zoom). Labels show the values in their shortest form unless the
// axis has a format of its own.
void UseRoundTicks(QValueAxis& axis, int count);

} // namespace kq
