/*
 * Fits several distribution types to a sample and ranks them by how well they match. Execute takes
 * the statistics first, derives each type's parameters from mean and deviation, scores the valid
 * candidates on classes of equal expected probability, sorts them and writes the best one as
 * script text. Until the sort a candidate's index is its type number; afterwards it is its rank,
 * and only DistType tells the type. The samples are used up by a run, while the ranking stays for
 * later formatting.
 */
#include "kernel/stochastics/distribution_fit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kernel/base/general_routines.h"
#include "kernel/base/lang_texts.h"
#include "kernel/stochastics/distributions.h"

namespace kq {

namespace {

// Given to rejected candidates, so that the ascending sort puts them behind those with lower
// scores.
constexpr double kInvalidScore = 1e6;
constexpr int kMaxBoundarySteps = 100000;
constexpr int kMaxWeibullPasses = 1000; // a mean of 0 never lets the error grow
constexpr int kNoValidFitText = 2108;
constexpr int kShiftNoteText = 2109;
// The types that are fitted, each into the candidate of its own number.
constexpr int kFittedTypes[] = {2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14};

// Ties go to the even neighbour in the default rounding mode: 0.25 gives 2.5, then 2, then 0.2.
double RoundToTenth(double value) {
    return std::nearbyint(10 * value) / 10;
}

// False for NaN as well, so a parameter spoilt by a division by a zero mean fails its range check.
bool Within(double value, double low, double high) {
    return value >= low && value <= high;
}

// The second parameter of a beta-like fit from a mean, standard deviation and maximum.
double BetaShape(double mean, double stdDev, double maximum) {
    // With mean 0.5, deviation 0.25 and maximum 1, l is 1 and the result is (1 / (4 * 0.0625) - 1)
    // / 2 = 1.5.
    const double l = maximum / mean - 1;
    const double spread = stdDev / maximum;
    return RoundToTenth((l / ((l + 1) * (l + 1) * spread * spread) - 1) / (l + 1));
}

bool ParametersValid(const TFitCandidate& c) {
    switch (c.DistType) {
    case 5:
        return Within(c.P2, 1, 10);
    case 6:
        // The test for 0 must stay first, as it guards the division. The deviation may be from a
        // hundredth of the mean up to ten times it, which also rules out a negative mean.
        return c.P1 != 0 && c.P2 / c.P1 >= 0.01 && c.P1 / c.P2 >= 0.1;
    case 10:
    case 11:
        return Within(c.P2, 0.1, 10);
    case 12:
        return Within(c.P2, 0.1, 10) && Within(c.P3, 0.1, 10);
    case 13:
        return Within(c.P2, 2.1, 10);
    case 14:
        return Within(c.P3, 2.1, 10) && Within(c.P2, 0.1, 10);
    case 15:
        return false;
    default:
        return true;
    }
}

} // namespace

// Searches the shape in steps of 0.1 from 2, as there is no closed formula for it. For each shape
// the scale is chosen so that the mean fits exactly, which leaves the variance to compare; the
// walk ends when the error grows.
double WeibullShape(double mean, double variance) {
    double shape = 2.0;
    double lastError = 1e31;
    for (int pass = 0; pass < kMaxWeibullPasses; ++pass) {
        const double g1 = static_cast<double>(GammaFunction(1 / static_cast<long double>(shape)));
        const double g2 = static_cast<double>(GammaFunction(2 / static_cast<long double>(shape)));
        const double beta = mean * shape / g1;
        const double v = beta * beta / shape * (2 * g2 - g1 * g1 / shape);
        const double error = std::fabs(v - variance);
        if (error > lastError) return shape;
        lastError = error;
        // A larger shape narrows the curve, so too much variance moves the shape up.
        shape += v > variance ? 0.1 : -0.1;
    }
    return shape;
}

void TDistributionFit::SetSampleCount(int count) {
    Samples.assign(static_cast<std::size_t>(std::max(count, 0)), 0.0);
    DecimalCount = 2;
    SelectedRow = 1;
}

// With ShiftToZero the smallest sample becomes 0 and Offset keeps the amount, which WriteSyntax
// adds back. The samples are emptied at the end, so another run needs them filled again, else it
// returns false.
bool TDistributionFit::Execute(bool shiftToZero) {
    Offset = 0;
    if (shiftToZero && !Samples.empty()) {
        Offset = *std::min_element(Samples.begin(), Samples.end());
        for (double& value : Samples)
            value -= Offset;
    }
    const bool analysed = Analyse();
    Samples = {};
    return analysed;
}

bool TDistributionFit::Analyse() {
    if (!ComputeStatistics()) return false;
    ResetCandidates();
    for (int type : kFittedTypes)
        FitCandidate(type);
    SortCandidates();
    WriteSyntax();
    return true;
}

// Members are written only after all checks have passed, so a failing sample leaves the earlier
// statistics in place.
bool TDistributionFit::ComputeStatistics() {
    if (Samples.empty()) return false;
    TShiftedSums sumsX, sumsC;
    double minX = Samples.front(), maxX = minX, minC = 0, maxC = 0;
    bool first = true;
    for (double x : Samples) {
        // Maps values from 0 upwards into 0 to 1, as type 14 is fitted through these; -1 would
        // divide by zero.
        const double c = x == -1 ? 0 : x / (x + 1);
        sumsX.Add(x), sumsC.Add(c);
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minC = first ? c : std::min(minC, c), maxC = first ? c : std::max(maxC, c);
        first = false;
    }
    const long double n = static_cast<long double>(Samples.size());
    // A sample of one or two values with spread gives no classes either: nothing to score.
    const int bins = std::min(static_cast<int>(std::nearbyint(static_cast<double>(n) / 5)), kMaxBins);
    if (maxX - minX <= 0 || bins < 1) return false;
    MinX = minX, MaxX = maxX, MinC = minC, MaxC = maxC;
    MeanX = static_cast<double>(sumsX.Mean());
    StdDevX = static_cast<double>(sumsX.StdDev());
    MeanC = static_cast<double>(sumsC.Mean());
    StdDevC = static_cast<double>(sumsC.StdDev());
    Bins = bins;
    BinFraction = 1.0 / Bins;
    Histogram.fill(0);
    const double width = (MaxX - MinX) / Bins;
    for (double x : Samples)
        ++Histogram[static_cast<std::size_t>(std::trunc((x - MinX) / width)) + 1];
    // Slot 0 is no class: it holds the highest count among classes 1 to Bins.
    Histogram[0] = *std::max_element(Histogram.begin() + 1, Histogram.begin() + 1 + Bins);
    return true;
}

// Needed before each fit, because the last sort left the candidates in rank order. Types that are
// not fitted keep this fresh state.
void TDistributionFit::ResetCandidates() {
    for (int i = 1; i <= kCandidateCount; ++i)
        Candidates[static_cast<std::size_t>(i)] = TFitCandidate{i};
}

void TDistributionFit::FitCandidate(int type) {
    TFitCandidate& c = Candidates[static_cast<std::size_t>(type)];
    const double m = MeanX, s = StdDevX, v = s * s;
    c.P1 = m;
    switch (type) {
    case 2:
        // An even spread of width w has variance w * w / 12, so the ends lie sqrt(12 * v) / 2
        // either side of the mean: mean 10 and deviation 3 give about 4.8 and 15.2.
        c.P1 = m - std::sqrt(12 * v) / 2;
        c.P2 = m + std::sqrt(12 * v) / 2;
        break;
    case 3:
    case 6:
    case 9:
        c.P2 = s;
        break;
    case 5:
        // Whole numbers only: mean 10 and deviation 3 give 11.1, so 11, which ParametersValid then
        // rejects as above 10.
        c.P2 = std::nearbyint((m / s) * (m / s));
        break;
    case 10:
        c.P2 = WeibullShape(m, v);
        break;
    case 11:
        c.P2 = RoundToTenth(m * m / v);
        break;
    case 12:
        c.P2 = BetaShape(m, s, MaxX);
        c.P3 = RoundToTenth((MaxX / m - 1) * c.P2);
        break;
    case 13:
        c.P2 = RoundToTenth(m * m / v + 2);
        break;
    case 14:
        c.P2 = BetaShape(MeanC, StdDevC, MaxC);
        c.P3 = RoundToTenth((MaxC / MeanC - 1) * c.P2);
        break;
    default:
        break;
    }
    // Where the integration begins: just below the lower end for type 2, four deviations below the
    // mean for types 3 and 9. Whatever probability lies below the start is not counted.
    const double start = type == 1                  ? MeanX - 1
                         : type == 2                ? c.P1 - 1
                         : (type == 3 || type == 9) ? MeanX - 4 * StdDevX
                                                    : 0;
    c.Valid = StdDevX != 0 && ParametersValid(c);
    if (!c.Valid) {
        c.Score = kInvalidScore;
        return;
    }
    ScoreCandidate(c, start);
}

// Integrates the density from Start until the classes of equal expected probability are bounded,
// then scores the observed class counts against the expected one.
void TDistributionFit::ScoreCandidate(TFitCandidate& c, double start) {
    // A thousandth of the mean, positive also for a negative mean, and kept between a ten-thousandth
    // and a hundredth of the spread: a mean near 0 still reaches the last class within the steps, and a
    // mean far from 0 does not step over the classes.
    const double step = std::clamp(std::fabs(MeanX) / 1000, StdDevX / 10000, StdDevX / 100);
    const double h = step != 0 ? step : 0.01;
    std::vector<double> boundary(static_cast<std::size_t>(Bins) + 2, 0.0);
    double x = start, f = 0;
    int j = 1, steps = 0;
    do {
        // A density whose sum never reaches the last boundary, NaN included, ends here as invalid
        // instead of looping on.
        if (++steps > kMaxBoundarySteps) {
            c.Valid = false;
            c.Score = kInvalidScore;
            return;
        }
        x += h;
        f += DistributionDensity(c.DistType, x, c.P1, c.P2, c.P3) * h;
        // Boundary j + 1 is the first x where the sum passes j / Bins. With 4 classes, boundaries
        // 2, 3 and 4 are set near 0.25, 0.5 and 0.75, and the loop ends.
        if (j * BinFraction < f) boundary[static_cast<std::size_t>(++j)] = x;
    } while (j != Bins);
    boundary[static_cast<std::size_t>(Bins) + 1] = 2e30;

    std::vector<int> observed(static_cast<std::size_t>(Bins) + 1, 0);
    for (double value : Samples) {
        int k = 2;
        // A value on a boundary belongs to the class above it. Values below boundary 2 fall into
        // class 1, and those past the last one leave k at Bins + 1, so class Bins.
        while (k <= Bins && !(value < boundary[static_cast<std::size_t>(k)]))
            ++k;
        ++observed[static_cast<std::size_t>(k - 1)];
    }
    const double expected = static_cast<double>(Samples.size()) * BinFraction;
    c.Score = 0;
    for (int k = 1; k <= Bins; ++k) {
        const double d = observed[static_cast<std::size_t>(k)] - expected;
        // Chi-square sum, lower is better: 20 samples in 4 classes expect 5 each, and counts of 7,
        // 5, 4, 4 score 0.8 + 0 + 0.2 + 0.2 = 1.2.
        c.Score += d * d / expected;
    }
}

void TDistributionFit::SortCandidates() {
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        for (std::size_t i = 1; i < kCandidateCount; ++i) {
            // Strictly greater, so equal scores keep their type order and the passes come to an
            // end.
            if (Candidates[i].Score > Candidates[i + 1].Score) {
                std::swap(Candidates[i], Candidates[i + 1]);
                exchanged = true;
            }
        }
    }
}

std::string TDistributionFit::Fixed(int width, double value) const {
    return FormatFloatWP(width, DecimalCount, value);
}

void TDistributionFit::WriteSyntax() {
    const TFitCandidate& best = Candidates[1];
    if (!best.Valid) {
        Syntax_ = GetLangText(kNoValidFitText);
        return;
    }
    Syntax_ =
        std::string(gDistributionNames[static_cast<std::size_t>(best.DistType)]) + "(" + Fixed(0, best.P1);
    // The test is on the unrounded value: a tiny parameter is still written, even if it prints as
    // zero.
    if (best.P2 != 0) Syntax_ += "," + Fixed(0, best.P2);
    if (best.P3 != 0) Syntax_ += "," + Fixed(0, best.P3);
    Syntax_ += ")";
    // Undoes the shift of Execute: an offset of 3 turns the text into the form
    // +(3.00,Name(4.50,1.20)).
    if (Offset != 0) Syntax_ = "+(" + Fixed(0, Offset) + "," + Syntax_ + ")";
}

void TDistributionFit::SetDecimalCount(int decimals) {
    DecimalCount = std::clamp(decimals, 0, 10);
    // Bins is above 0 once a sample has been analysed; the text is then rebuilt from the kept
    // ranking without the samples.
    if (Bins > 0) WriteSyntax();
}

std::string TDistributionFit::ShiftNote() const {
    return Offset != 0 ? GetLangText(kShiftNoteText) + " " + Fixed(0, Offset) : std::string();
}

std::array<std::string, 6> TDistributionFit::RankingRow(int row) const {
    const TFitCandidate& c = Candidates[static_cast<std::size_t>(std::clamp(row, 1, kCandidateCount))];
    // An invalid candidate gives six empty strings.
    if (!c.Valid) return {};
    return {std::to_string(row), std::string(gDistributionNames[static_cast<std::size_t>(c.DistType)]),
            Fixed(10, c.P1),     Fixed(10, c.P2),
            Fixed(10, c.P3),     FormatFloatWP(0, 0, c.Score)};
}

} // namespace kq
