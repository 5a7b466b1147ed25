/*
 * Turns uniform random numbers into samples of many distributions, evaluates the matching
 * densities, and finds normal and Student t critical values by adding up the density step by step.
 * Samplers work by inversion, by summing or counting draws, or by rejection; the beta and both
 * Pearson samplers build on SampleGamma, and the negative binomial and geometric ones share
 * CountFailures. Densities are reached through a table indexed by type, and they read their
 * parameters as a mean followed by shapes, a spread or bounds wherever that fits the type. How
 * many uniforms a sampler takes, and in which order, decides every later value of that stream, so
 * an added or moved draw changes results for the same seeds. The only state kept here is the set
 * of angles that SetVectorAngles stores for VectorFromAngles.
 */
#include "kernel/stochastics/distributions.h"

#include "kernel/services/trace.h"
#include "kernel/stochastics/random_streams.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace kq {

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Gamma(4.0), Gamma(4.1), ..., Gamma(5.0), each rounded to 8 decimals.
constexpr std::array<long double, 11> kGammaTable = {
    6,           6.81262286L,  7.75668954L,  8.85534336L, 10.13610185L, 11.63172839L, 13.38128587L,
    15.4314116L, 17.83786198L, 20.66738596L, 24};

// The largest Poisson mean whose samples surely fit an integer.
constexpr long double kMaxPoissonMean = 1e9L;

// Only writes the trace line; the result of 0 that the text announces must be returned by the
// caller itself.
void ReportSamplerError(std::string_view sampler, std::string_view problem) {
    AddTraceLine(std::string(sampler) + " Error: " + std::string(problem) + ", result = 0.", true);
}

// The rejection loops of the gamma draws end only for a positive finite shape; a Weibull shape
// outside it gives no number either.
bool CheckShape(long double shape, std::string_view sampler) {
    if (std::isfinite(shape) && shape > 0) return true;
    ReportSamplerError(sampler, "The shape must be a positive number");
    return false;
}

// Ahrens and Dieter's rejection for a shape below 1.
long double GammaDrawBelowOne(int stream, long double alpha) {
    // The uniform is stretched to 0..b, where the part up to 1 covers small x and the rest covers
    // the tail. For alpha = 0.5, b is about 1.18, so some 84 % of the proposals fall in the first
    // part.
    const long double b = (2.71L + alpha) / 2.71L;
    for (;;) {
        const long double p = b * RandomUniform(stream);
        if (p > 1) {
            // Tail proposal, starting near x = 1 and accepted with probability x^(alpha - 1),
            // which is below 1 for larger x because alpha - 1 is negative.
            const long double x = -std::log((b - p) / alpha);
            if (RandomUniform(stream) <= PowerPositive(x, alpha - 1)) return x;
        } else {
            // Proposal between 0 and 1 that follows x^(alpha - 1); the missing factor e^-x of the
            // gamma density is then the acceptance probability.
            const long double x = PowerPositive(p, 1 / alpha);
            if (RandomUniform(stream) <= ExpBounded(-x)) return x;
        }
    }
}

// Cheng's rejection for a shape above 1.
long double GammaDrawAboveOne(int stream, long double alpha) {
    const long double a = 1 / std::sqrt(2 * alpha - 1);
    const long double b = alpha - std::log(4.0L);
    const long double q = alpha + 1 / a;
    const long double h = 1 + std::log(4.5L);
    for (;;) {
        const long double u1 = RandomUniform(stream);
        const long double u2 = RandomUniform(stream);
        const long double v = a * std::log(u1 / (1 - u1));
        const long double y = alpha * ExpBounded(v);
        const long double z = u1 * u1 * u2;
        const long double w = b + q * v - y;
        // The first test is a shortcut: 4.5 z - h is a tangent to ln z and never lies below it, so
        // w + h - 4.5 z >= 0 already implies ln z <= w. It saves a logarithm and does not alter
        // which y is accepted.
        if (w + h - 4.5L * z >= 0 || std::log(z) <= w) return y;
    }
}

// A gamma draw of unit scale; Alpha must be positive and finite.
long double GammaDraw(int stream, long double alpha) {
    if (alpha < 1) return GammaDrawBelowOne(stream, alpha);
    // Shape 1 is the plain exponential, which inversion gives from one uniform without any
    // rejection.
    if (alpha == 1) return -std::log(RandomUniform(stream));
    return GammaDrawAboveOne(stream, alpha);
}

// Hoermann's transformed rejection with squeeze. It serves the means above 70, where the product
// method's threshold e^-Mean falls outside ExpBounded's range.
int PoissonTransformedRejection(int stream, long double mean) {
    const long double logMean = std::log(mean);
    const long double b = 0.931L + 2.53L * std::sqrt(mean);
    const long double a = -0.059L + 0.02483L * b;
    const long double logInvAlpha = std::log(1.1239L + 1.1328L / (b - 3.4L));
    const long double vr = 0.9277L - 3.6224L / (b - 2);
    for (;;) {
        const long double u = RandomUniform(stream) - 0.5L;
        const long double v = RandomUniform(stream);
        // The distance of u from the nearer end of -0.5..0.5; small values mean a proposal far out
        // in a tail.
        const long double us = 0.5L - std::fabs(u);
        const long double k = std::floor((2 * a / us + b) * u + mean + 0.43L);
        // Quick acceptance without logarithms. For mean 100, b = 26.23, a = 0.592 and vr = 0.778;
        // u = 0.1 gives us = 0.4 and k = floor(2.92 + 100.43) = 103, returned when v <= 0.778. No
        // test for k < 0 is needed yet, since |u| <= 0.43 here keeps k positive for means above
        // 70.
        if (us >= 0.07L && v <= vr) return static_cast<int>(k);
        // A negative k is no Poisson count and must be dropped before the lgamma below sees it.
        if (k < 0 || (us < 0.013L && v > us)) continue;
        // The exact test compares logarithms, with lgamma(k + 1) for ln k!, because the factorial
        // and the power of the mean would overflow for large k.
        if (std::log(v) + logInvAlpha - std::log(a / (us * us) + b) <=
            -mean + k * logMean - std::lgamma(k + 1))
            return static_cast<int>(k);
    }
}

// The failures before the Successes-th success of Bernoulli draws; Successes >= 1 and Percentage > 0.
// A count that would leave the integer range is reported and gives 0.
int CountFailures(int stream, double percentage, long long successes, std::string_view sampler) {
    // Trials are drawn one by one: when the expected number of them is beyond the integer range, the
    // draw is refused at once instead of after billions of trials.
    if (!(static_cast<long double>(successes) * 100 / percentage <= INT_MAX)) {
        // One success at 1e-6 percent expects 1e8 trials and is drawn; at 1e-8 percent it expects
        // 1e10 and is refused. The negated comparison also refuses NaN, and an infinite geometric
        // mean, which arrives as percentage 0, makes the quotient infinite and ends here too.
        ReportSamplerError(sampler, "The number of failures exceeds the integer range");
        return 0;
    }
    long long found = 0;
    int failures = 0;
    do {
        if (SampleBernoulli(stream, percentage, 1, 0) == 1) {
            ++found;
        } else if (failures == INT_MAX) {
            // Tested before the increment, because raising an int beyond INT_MAX is undefined. A
            // success is still accepted when failures stands at INT_MAX.
            ReportSamplerError(sampler, "The number of failures exceeds the integer range");
            return 0;
        } else {
            ++failures;
        }
    } while (found < successes);
    return failures;
}

// Densities of the distribution types, by type.

using Density = long double (*)(long double x, long double p1, long double p2, long double p3);

// The densities work with real numbers, so the argument is rounded to the nearest integer before
// the product is formed.
long double Factorial(long double x) {
    return CalcFactorial(std::llrint(x));
}

// Fills the table slots of types 7 and 17, for which no density is computed.
long double DensityZero(long double, long double, long double, long double) {
    return 0;
}
long double DensityOne(long double, long double, long double, long double) {
    return 1;
}

long double DensityConstant(long double x, long double p1, long double, long double) {
    // Both sides are rounded, so x = 3.2 matches a constant of 3.4.
    return std::llrint(x) == std::llrint(p1) ? 1 : 0;
}

long double DensityUniform(long double x, long double p1, long double p2, long double) {
    return p1 <= x && x <= p2 ? 1 / (p2 - p1) : 0;
}

long double DensityNormal(long double x, long double p1, long double p2, long double) {
    // ExpBounded cuts the exponent at -70, so the density is exactly 0 beyond about 11.8 standard
    // deviations from the mean.
    return ExpBounded(-(x - p1) * (x - p1) / (2 * p2 * p2)) / std::sqrt(2 * kPi * p2 * p2);
}

long double DensityNegExp(long double x, long double p1, long double, long double) {
    // P1 is the mean, not the rate.
    return x >= 0 ? ExpBounded(-x / p1) / p1 : 0;
}

long double DensityErlang(long double x, long double p1, long double p2, long double) {
    if (x < 0) return 0;
    return PowerPositive(p2 / p1, p2) / Factorial(std::nearbyint(p2) - 1) * PowerPositive(x, p2 - 1) *
           ExpBounded(-x * p2 / p1);
}

long double DensityLogNormal(long double x, long double p1, long double p2, long double) {
    if (!(x > 0)) return 0;
    const long double m2 = p1 * p1;
    // P1 and P2 are the mean and standard deviation of x itself; mu and sigma are those of ln x.
    // Mean 4 and deviation 3 give mu = ln(16 / 5) = 1.163 and sigma = sqrt(ln(25 / 16)) = 0.668.
    // SampleLogNormal converts the same way, and the two must stay in step.
    const long double mu = std::log(m2 / std::sqrt(m2 + p2 * p2));
    const long double sigma = std::sqrt(std::log((m2 + p2 * p2) / m2));
    const long double d = std::log(x) - mu;
    return ExpBounded(-d * d / (2 * sigma * sigma)) / (x * std::sqrt(2 * kPi * sigma * sigma));
}

long double DensityTriangular(long double x, long double p1, long double p2, long double p3) {
    if (!(p2 < x && x < p3)) return 0;
    // P1 is the mean, P2 the minimum and P3 the maximum, and the mean of a triangle is a third of
    // minimum + mode + maximum. Mean 4 on 2..7 puts the mode at 3, with a peak of 2 / 5 = 0.4. As
    // x lies strictly inside the bounds, neither branch below can divide by zero, even with the
    // mode on a bound.
    const long double mode = 3 * p1 - p2 - p3;
    if (x <= mode) return 2 * (x - p2) / ((p3 - p2) * (mode - p2));
    return 2 * (p3 - x) / ((p3 - p2) * (p3 - mode));
}

long double DensityLogistic(long double x, long double p1, long double p2, long double) {
    // A logistic variable of scale s has variance s^2 pi^2 / 3, so s is about 0.5513 times the
    // standard deviation P2, the same factor as in SampleLogistic.
    const long double s = std::sqrt(3 * p2 * p2 / (kPi * kPi));
    if (!(s > 0)) return 1;
    const long double w = std::exp(-(x - p1) / s);
    const long double denominator = s * (1 + w) * (1 + w);
    return denominator == 0 ? 1 : w / denominator;
}

// A shape or scale that is not positive describes no distribution: no density anywhere.
long double DensityWeibull(long double x, long double p1, long double p2, long double) {
    if (!(x >= 0 && p2 > 0)) return 0;
    // The mean of a Weibull variable is beta * Gamma(1 / shape) / shape, solved here for the scale
    // beta. Mean 1 and shape 2 give 2 / Gamma(0.5), about 1.13. SampleWeibull scales its draws by
    // the same expression.
    const long double beta = p1 * p2 / GammaFunction(1 / p2);
    if (!(beta > 0)) return 0;
    return p2 * PowerPositive(beta, -p2) * PowerPositive(x, p2 - 1) *
           ExpBounded(-PowerPositive(x / beta, p2));
}

long double DensityGamma(long double x, long double p1, long double p2, long double) {
    if (!(x >= 0 && p2 > 0)) return 0;
    const long double theta = p1 / p2;
    if (!(theta > 0)) return 0;
    return PowerPositive(theta, -p2) * PowerPositive(x, p2 - 1) * ExpBounded(-x / theta) / GammaFunction(p2);
}

long double DensityBeta(long double x, long double p1, long double p2, long double p3) {
    // The upper end of the range: a beta variable on 0..1 has mean P2 / (P2 + P3), and b stretches
    // it to mean P1. Mean 2 with shapes 1 and 3 gives b = 2 / 0.25 = 8. The final division by b
    // keeps the total probability at 1 after the stretch.
    const long double b = p1 / (p2 / (p2 + p3));
    const long double w = x / b;
    if (!(0 < w && w < 1)) return 0;
    return PowerPositive(w, p2 - 1) * PowerPositive(1 - w, p3 - 1) / BetaFunction(p2, p3) / b;
}

long double DensityPearsonT5(long double x, long double p1, long double p2, long double) {
    if (!(x > 0)) return 0;
    // The mean is beta / (P2 - 1), so a finite mean needs P2 above 1. Mean 2 with shape 3 gives
    // beta = 4.
    const long double beta = (p2 - 1) * p1;
    return PowerPositive(x, -(p2 + 1)) * ExpBounded(-beta / x) /
           (GammaFunction(p2) * PowerPositive(beta, -p2));
}

long double DensityPearsonT6(long double x, long double p1, long double p2, long double p3) {
    if (!(x >= 0)) return 0;
    // The mean is beta * P2 / (P3 - 1), solved for beta: mean 2 with shapes 4 and 3 gives beta =
    // 1. SamplePearsonT6 uses the same scale.
    const long double beta = (p3 - 1) * p1 / p2;
    return PowerPositive(x / beta, p2 - 1) /
           (BetaFunction(p2, p3) * beta * PowerPositive(x / beta + 1, p2 + p3));
}

// The discrete types give 0 from 26 on, where the factorials grow too large.
constexpr long double kDiscreteLimit = 26;

long double DensityPoisson(long double x, long double p1, long double, long double) {
    if (x >= kDiscreteLimit) return 0;
    return PowerPositive(p1, x) * ExpBounded(-p1) / Factorial(x);
}

long double DensityBinomial(long double x, long double p1, long double p2, long double) {
    if (x >= kDiscreteLimit) return 0;
    // P1 is the mean and P2 the number of trials, so mean 3 in 10 trials gives a success
    // probability of 0.3.
    const long double p = p1 / p2;
    return Factorial(p2) / (Factorial(p2 - x) * Factorial(x)) * PowerPositive(p, x) *
           PowerPositive(1 - p, p2 - x);
}

long double DensityNegBinomial(long double x, long double p1, long double p2, long double) {
    if (x >= kDiscreteLimit) return 0;
    // P1 is the mean number of failures and P2 the number of successes: 6 failures on average
    // before 2 successes gives p = 0.25.
    const long double p = p2 / (p1 + p2);
    return Factorial(x + p2 - 1) / (Factorial(p2 - 1) * Factorial(x)) * PowerPositive(p, p2) *
           PowerPositive(1 - p, x);
}

long double DensityGeometric(long double x, long double p1, long double, long double) {
    if (x >= kDiscreteLimit) return 0;
    // P1 is the mean number of failures, so mean 3 gives p = 0.25, as in SampleGeometric.
    const long double p = 1 / (p1 + 1);
    return p * PowerPositive(1 - p, x);
}

// Indexed by type - 1.
constexpr std::array<Density, kDistributionTypeCount> kDensities = {
    DensityConstant,  DensityUniform, DensityNormal,     DensityNegExp,      DensityErlang,
    DensityLogNormal, DensityZero,    DensityTriangular, DensityLogistic,    DensityWeibull,
    DensityGamma,     DensityBeta,    DensityPearsonT5,  DensityPearsonT6,   DensityOne,
    DensityPoisson,   DensityZero,    DensityBinomial,   DensityNegBinomial, DensityGeometric};

// The types whose density is taken at 0.0001 instead of at 0.
constexpr std::array<int, 8> kTypesAvoidingZero = {5, 6, 10, 11, 12, 13, 14, 19};

// A two-sided probability becomes the one-sided one of its upper bound.
long double OneSided(int sides, long double p) {
    // The excluded probability is split evenly over both tails: 0.95 two-sided becomes 0.975.
    return sides == 2 ? p + (1 - p) / 2 : p;
}

// The angles that VectorFromAngles uses.
struct VectorAngles {
    long double sinA = 0, cosA = 1, sinB = 0, cosB = 1;
};

// One set of angles for all callers, so each SetVectorAngles call replaces what later
// VectorFromAngles calls use. Before the first such call both angles count as 0 and the vector
// points along X.
VectorAngles& CurrentVectorAngles() {
    static VectorAngles angles;
    return angles;
}

} // namespace

// Numeric routines

long double LogBase10(long double x) {
    return std::log(x) / 2.302585093L;
}

// The result jumps at the bounds: just below 70 it is about 2.5e30 and above it 1e32, and around
// -70 it drops from about 4e-31 to 0.
long double ExpBounded(long double x) {
    if (x > 70) return 1e32L;
    if (x < -70) return 0;
    return std::exp(x);
}

// A base of 0 or less gives 1 whatever the exponent, so 0 to a positive power is 1 here, not 0.
// Densities that need the true limit must keep x = 0 away from this function.
long double PowerPositive(long double base, long double exponent) {
    return base > 0 ? ExpBounded(std::log(base) * exponent) : 1;
}

long double GammaFunction(long double x) {
    // The negated comparison also sends NaN to std::tgamma, so the conversion to an int index
    // below sees only finite fractions.
    if (!(x > 0) || !std::isfinite(x)) return std::tgamma(x);
    const long double whole = std::trunc(x);
    const long double fraction = x - whole;
    // For a fraction just below 1 the product can round up to 10; the limit of 9 keeps k + 1
    // inside the table.
    const int k = std::min(static_cast<int>(10 * fraction), 9);
    const long double w = (10 * fraction - k) * 10;
    // w runs from 0 to 10 between two neighbouring table entries. For x = 2.35, k = 3 and w = 5,
    // so g is the midpoint of Gamma(4.3) and Gamma(4.4), 9.4957.
    long double g = ((10 - w) * kGammaTable[k] + w * kGammaTable[k + 1]) / 10;
    // The signed number of unit steps from the table's range to x. For x = 6.5 it is 2, and g is
    // multiplied by 4.5 and 5.5.
    long double n = whole - 4;
    // Once g has passed the bound the remaining steps leave it unchanged.
    for (long double m = fraction + 4; n > 0 && g < 1e30L; n -= 1, m += 1)
        g *= m;
    // Steps down for x below 4: x = 2.35 divides by 3.35 and 2.35, giving about 1.206.
    for (long double m = fraction + 3; n < 0 && g > 1e-30L; n += 1, m -= 1)
        g /= m;
    return g;
}

long double BetaFunction(long double a, long double b) {
    return GammaFunction(a) * GammaFunction(b) / GammaFunction(a + b);
}

long double CalcFactorial(long long n) {
    long double result = 1;
    // Past 1754! the value is infinite and stays so.
    for (long long i = 2; i <= n && std::isfinite(result); ++i)
        result *= static_cast<long double>(i);
    return result;
}

long double ArcTan2Deg(long double x, long double y) {
    // std::atan2 takes y first, while this function takes x first: (0, 1) gives 90.
    return std::atan2(y, x) * 180 / kPi;
}

long double Tangent(long double a) {
    return std::tan(a);
}

void SetVectorAngles(long double a, long double b, long double) {
    CurrentVectorAngles() = {std::sin(a), std::cos(a), std::sin(b), std::cos(b)};
}

void VectorFromAngles(Vector3d& v, long double length) {
    const VectorAngles& angles = CurrentVectorAngles();
    // A turns the vector about the Z axis and B raises it out of the XY plane: A = 90 degrees with
    // B = 0 gives (0, Length, 0).
    v.X = static_cast<double>(length * angles.cosA * angles.cosB);
    v.Y = static_cast<double>(length * angles.sinA * angles.cosB);
    v.Z = static_cast<double>(length * angles.sinB);
}

// Samplers

double SampleNormal(int stream, double mean, double stdDev) {
    // Box-Muller: u1 sets the radius and u2 the angle. The two draws are separate statements
    // because the order of calls inside one expression is not fixed, and swapping them would
    // change the samples. The sine partner is not kept, so each sample costs two uniforms and
    // carries nothing over to the next call.
    const long double u1 = RandomUniform(stream);
    const long double u2 = RandomUniform(stream);
    // 1 - u1 keeps the logarithm finite for a uniform of exactly 0.
    return static_cast<double>(std::sqrt(-2 * std::log(1 - u1)) * stdDev * std::cos(2 * kPi * u2) + mean);
}

double SampleNegExp(int stream, double mean) {
    return static_cast<double>(-std::log(RandomUniform(stream)) * mean);
}

// The sum of k exponential draws scaled by mean / k, so that the samples have the mean asked for.
// The older sampler multiplied every draw by 1 + 0.0391 / (Shape * Mean^2) and divided by the
// unrounded shape: both moved the mean away from Mean (by 3.9 % at mean 1), a fault kept out here.
double SampleErlang(int stream, double mean, double shape) {
    if (mean == 0) return 0;
    // Only an exact 0 is read as shape 1; a shape of 0.4 rounds to k = 0 and yields 0 on the next
    // line.
    const long long k = shape == 0 ? 1 : std::llrint(shape);
    if (k <= 0) return 0;
    long double sum = 0;
    for (long long i = 0; i < k; ++i)
        sum += -std::log(1 - RandomUniform(stream));
    return static_cast<double>(mean * sum / k);
}

// e^x also where the normal draw x is exactly 0. The older sampler gave 0 there, so a log-normal with
// mean 1 and no spread drew 0 instead of its mean 1; that fault is kept out here.
double SampleLogNormal(int stream, double mean, double stdDev) {
    const long double m2 = static_cast<long double>(mean) * mean;
    const long double v = m2 + static_cast<long double>(stdDev) * stdDev;
    const long double mu = std::log(m2 / std::sqrt(v));
    const long double sigma = std::sqrt(std::log(v / m2));
    const double x = SampleNormal(stream, static_cast<double>(mu), static_cast<double>(sigma));
    return static_cast<double>(std::exp(static_cast<long double>(x)));
}

double SampleTriangular(int stream, double mean, double min, double max) {
    const long double mode = 3.0L * mean - min - max;
    // The position of the mode within the range, 0 to 1, which is also the probability of a value
    // below the mode.
    long double r = 0;
    if (max == min) {
        AddTraceLine(
            "Triangular or TriangularTop Error: The minimum and maximum value cause a division by 0.", true);
    } else {
        r = (mode - min) / (static_cast<long double>(max) - min);
    }
    // Drawn even when Max = Min, so the stream advances by one uniform in either case; the zero
    // width then reduces the result to Min.
    const long double u = RandomUniform(stream);
    // Inverts the two halves of the distribution function. Mean 4 on 2..7 has its mode at 3 and r
    // = 0.2; u = 0.05 gives sqrt(0.01) = 0.1 and the sample 2 + 5 * 0.1 = 2.5.
    const long double part = u <= r ? std::sqrt(u * r) : 1 - std::sqrt((1 - r) * (1 - u));
    return static_cast<double>(min + (static_cast<long double>(max) - min) * part);
}

double SampleWeibull(int stream, double mean, double shape) {
    if (!CheckShape(shape, "Weibull")) return 0;
    const long double u = RandomUniform(stream);
    const long double inverse = 1.0L / shape;
    return static_cast<double>(PowerPositive(-std::log(u), inverse) * shape * mean / GammaFunction(inverse));
}

double SampleGamma(int stream, double mean, double shape) {
    if (!CheckShape(shape, "Gamma")) return 0;
    // A unit-scale draw has mean Shape, so Mean / Shape brings it to the mean asked for.
    return static_cast<double>(GammaDraw(stream, shape) * mean / shape);
}

double SampleBeta(int stream, double mean, double shape1, double shape2) {
    if (!CheckShape(shape1, "Beta") || !CheckShape(shape2, "Beta")) return 0;
    // Passing the shape as the mean too makes SampleGamma's factor Mean / Shape equal to 1, which
    // yields the unit-scale draws whose ratio g1 / (g1 + g2) is beta distributed on 0..1.
    const long double g1 = SampleGamma(stream, shape1, shape1);
    const long double g2 = SampleGamma(stream, shape2, shape2);
    return static_cast<double>(g1 / (g1 + g2) * mean * (static_cast<long double>(shape1) + shape2) / shape1);
}

double SamplePearsonT5(int stream, double mean, double shape) {
    // Returns without a trace line and without drawing, as the mean is not finite for such shapes.
    // NaN passes this comparison and is caught by CheckShape.
    if (shape <= 1) return 0;
    if (!CheckShape(shape, "PearsonT5")) return 0;
    // The sample is the reciprocal of a gamma draw with scale 1 / beta, where beta = (Shape - 1) *
    // Mean. Mean 2 and shape 3 give beta = 4 and a gamma mean of 3 / 4.
    const long double gammaMean = shape / ((shape - 1.0L) * mean);
    return static_cast<double>(1.0L / SampleGamma(stream, static_cast<double>(gammaMean), shape));
}

double SamplePearsonT6(int stream, double mean, double shape1, double shape2) {
    if (shape2 <= 1) return 0;
    if (!CheckShape(shape1, "PearsonT6") || !CheckShape(shape2, "PearsonT6")) return 0;
    const long double beta = (shape2 - 1.0L) * mean / shape1;
    const long double g1 = SampleGamma(stream, static_cast<double>(shape1 * beta), shape1);
    const long double g2 = SampleGamma(stream, static_cast<double>(shape2 * beta), shape2);
    // Both gamma draws have scale beta, which cancels in the ratio; the factor in front puts it
    // back once.
    return static_cast<double>(beta * g1 / g2);
}

// Inverse of the log-logistic distribution with the natural logarithm. The older sampler took the
// decimal logarithm inside the natural exponential, which draws from a log-logistic of shape
// Shape * ln(10) instead of Shape; that fault is kept out here.
double SampleLogLogistic(int stream, double scale, double shape) {
    const long double u = RandomUniform(stream);
    // u = 0.5 makes the exponential 1, so Scale is the median.
    return static_cast<double>(scale * std::exp(std::log(1 / u - 1) / shape));
}

double SampleLogistic(int stream, double mean, double stdDev) {
    const long double u = RandomUniform(stream);
    // The constant is sqrt(3) / pi, which turns the standard deviation into the logistic scale; u
    // = 0.5 gives the mean.
    return static_cast<double>(mean - std::log((1 - u) / u) * stdDev * 0.55132889542L);
}

int SamplePoisson(int stream, double mean) {
    if (mean > 70) {
        // At a mean of 1e9 the standard deviation is about 31600, so INT_MAX lies more than 36000
        // deviations away and the cast to int holds.
        if (mean <= kMaxPoissonMean) return PoissonTransformedRejection(stream, mean);
        ReportSamplerError("Poisson", "The mean is too large");
        return 0;
    }
    // Multiplies uniforms until the product falls below e^-Mean. Mean 2 gives 0.135; uniforms 0.6,
    // 0.5 and 0.4 leave 0.6, 0.3 and 0.12, so the third ends the loop and the result is 2. The
    // number of uniforms used therefore varies from sample to sample.
    const long double threshold = ExpBounded(-static_cast<long double>(mean));
    long double p = 1;
    int count = 0;
    do {
        p *= RandomUniform(stream);
        ++count;
    } while (p >= threshold);
    return count - 1;
}

double SampleBernoulli(int stream, double percentage, double valueIf, double valueElse) {
    return RandomUniform(stream) < percentage / 100.0L ? valueIf : valueElse;
}

int SampleBinomial(int stream, double trials, double percentage) {
    // Each trial takes one uniform; a count that rounds to 0 or less draws nothing and gives 0.
    const long long n = std::llrint(trials);
    int successes = 0;
    for (long long i = 0; i < n; ++i)
        if (SampleBernoulli(stream, percentage, 1, 0) == 1) ++successes;
    return successes;
}

int SampleNegBinomial(int stream, double successes, double percentage) {
    const long long wanted = std::llrint(successes);
    // CountFailures divides by the percentage and relies on at least one success being wanted, so
    // both are checked first; the negated comparison also rejects NaN.
    if (wanted < 1 || !(percentage > 0)) {
        ReportSamplerError("NegBinomial", "The successes must be at least 1 and the percentage above 0");
        return 0;
    }
    return CountFailures(stream, percentage, wanted, "NegBinomial");
}

int SampleGeometric(int stream, double mean) {
    // A mean above -1 keeps the percentage positive: mean 3 gives 25 and mean 0 gives 100.
    if (!(mean > -1)) {
        ReportSamplerError("Geometric", "The mean must be greater than -1");
        return 0;
    }
    return CountFailures(stream, static_cast<double>(100 / (mean + 1.0L)), 1, "Geometric");
}

// Densities

double DistributionDensity(int type, double x, double p1, double p2, double p3) {
    if (type < 1 || type > kDistributionTypeCount) return 0;
    const bool avoidsZero =
        std::find(kTypesAvoidingZero.begin(), kTypesAvoidingZero.end(), type) != kTypesAvoidingZero.end();
    // PowerPositive returns 1 for base 0, so at x = 0 an Erlang density of shape 2 would treat its
    // factor x as 1 instead of nearly 0. The small step away from 0 avoids that; only an exact 0
    // is moved.
    const double at = x == 0 && avoidsZero ? 0.0001 : x;
    return static_cast<double>(kDensities[static_cast<std::size_t>(type - 1)](at, p1, p2, p3));
}

// Critical values

double NormalQuantile(int sides, double p) {
    const long double target = OneSided(sides, p);
    long double z = 0;
    long double f = 0.5L;
    // Known points of the distribution function shorten the sum. The second test overrides the
    // first, so a target of 0.975 starts at z = 1.645.
    if (target >= 0.9L) {
        z = 1.282L;
        f = 0.9L;
    }
    if (target >= 0.95L) {
        z = 1.645L;
        f = 0.95L;
    }
    do {
        z += 0.0005L;
        // Midpoint rule: z stands in the middle of a step of width 0.001, with half a step added
        // before and half after. The sum runs only upwards, and z > 10 ends it for targets that f
        // cannot pass.
        f += std::exp(-z * z / 2) * 0.001L / std::sqrt(2 * kPi);
        z += 0.0005L;
    } while (!(f > target || z > 10 || f >= 1));
    // Rounding removes the small errors left by adding 0.0005 many times.
    return static_cast<double>(std::nearbyint(1000 * z) / 1000);
}

double StudentTQuantile(int df, int sides, double p) {
    const long double target = OneSided(sides, p);
    // A target of 1 would need an infinite t; the negated comparison refuses NaN as well.
    if (df < 1 || !(target < 1)) {
        ReportSamplerError("Student t quantile",
                           "The probability must be below 1 and the degrees of freedom at least 1");
        return 0;
    }
    // The constant factor of the t density, computed once before the loop; for Df = 1 it is close
    // to 1 / pi.
    const long double c = GammaFunction((df + 1) / 2.0L) / (std::sqrt(df * kPi) * GammaFunction(df / 2.0L));
    long double t = 0;
    long double f = 0.5L;
    do {
        t += 0.0005L;
        const long double next = f + PowerPositive(t * t / df + 1, -(df + 1) / 2.0L) * c * 0.001L;
        t += 0.0005L;
        // The steps shrink as t grows: once one adds nothing, the sum has stopped short of P.
        if (!(next > f)) {
            ReportSamplerError("Student t quantile", "The probability cannot be reached");
            return 0;
        }
        f = next;
    } while (!(f > target));
    return static_cast<double>(t);
}

double ConfidenceCriticalValue(int n, double confidence) {
    // One degree of freedom goes to the estimated mean: 10 samples use 9. The lower limit of 1
    // keeps N = 0 or 1 out of StudentTQuantile's error branch.
    if (n <= 30) return StudentTQuantile(std::max(1, n - 1), 2, confidence);
    return NormalQuantile(2, confidence);
}

} // namespace kq
