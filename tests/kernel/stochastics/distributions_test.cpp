/*
 * Tests random samplers, density functions and quantile searches against independent expectations.
 * Samplers draw from one random stream while hand-written formulas draw from a second one seeded
 * alike, so equal seeds must give equal results and leave both streams in the same state. Further
 * tests compare large samples with theoretical means and variances, and check that input that
 * cannot be sampled gives 0, one trace message and no drawn uniform. The fixture creates the
 * streams and captures trace output before each test, and undoes both afterwards. The numeric
 * helpers, densities and the normal quantile are plain functions tested without the fixture.
 */
#include "kernel/stochastics/distributions.h"

#include "kernel/services/trace.h"
#include "kernel/stochastics/random_streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace kq {
namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The samplers draw from stream 1; the transcriptions below draw from stream 2, seeded alike.
constexpr int kSampled = 1;
constexpr int kMirror = 2;

// Each call advances stream 2 by one uniform, so the formulas depend on how often and in which
// order they call it. A value needed twice has to be stored, not drawn again.
long double U() {
    return RandomUniform(kMirror);
}

// One message as the trace sink received it, with its error flag, so tests can check both the
// wording and the severity.
struct TraceLine {
    std::string text;
    bool isError;
};

class DistributionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The streams have to exist before Stream or Seed is called. Two are enough: one for the
        // samplers and one for the formulas.
        gRandomGenerators = std::make_unique<TRandomGeneratorList>(2);
        // The sink captures this and writes into the fixture's own vector, so it must not stay
        // installed once the fixture is gone; TearDown puts the previous sink back.
        previousSink_ = SetTraceSink([this](const std::string& text, bool isError) {
            traced_.push_back({text, isError});
        });
    }
    void TearDown() override {
        SetTraceSink(previousSink_);
        gRandomGenerators.reset();
    }
    static TRandomGenerator& Stream(int n) { return gRandomGenerators->GetStream(n); }
    // Brings both streams to the same starting point. Seeds are narrowed to 16 bits, so they have
    // to stay within 32767; the largest one used here is 30000.
    static void Seed(int seed) {
        Stream(kSampled).SetSeed(static_cast<std::int16_t>(seed));
        Stream(kMirror).SetSeed(static_cast<std::int16_t>(seed));
    }
    // Compares the three state members of the generators. Equal states mean that both streams
    // continue with the same numbers, which is a stronger check than comparing the last sample.
    static bool SameState(const TRandomGenerator& a, const TRandomGenerator& b) {
        return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
    }
    // How many uniforms stream 1 advanced by after Draw, for a stream seeded with 1234.
    static int UniformsUsed(const std::function<void()>& draw) {
        // Seeding both streams here discards whatever state they had. The draw then moves stream 1
        // alone, and stream 2 is stepped one uniform at a time until the states meet: an Erlang
        // draw of shape 5 takes five steps. The draw must therefore not touch stream 2.
        Seed(1234);
        draw();
        for (int used = 0; used < 1000; ++used) {
            if (SameState(Stream(kSampled), Stream(kMirror))) return used;
            U();
        }
        // No match within the first 1000 positions. -1 cannot equal an expected count, so the
        // calling test fails instead of looping on.
        return -1;
    }

    // Grows with every traced message during a test. A test that checks several reports one by one
    // has to clear it in between.
    std::vector<TraceLine> traced_;

private:
    TraceSink previousSink_;
};

// Transcriptions of the sampling formulas, fed by stream 2.

long double NormalFormula(long double mean, long double stdDev) {
    // The two uniforms are drawn in separate statements because C++ does not fix the order in
    // which operands of one expression are evaluated. Swapping them would change the sample
    // although the distribution stays the same.
    long double u1 = U();
    long double u2 = U();
    return std::sqrt(-2 * std::log(1 - u1)) * stdDev * std::cos(2 * kPi * u2) + mean;
}

// Gamma draw of scale 1, so its mean equals alpha. Shapes below 1 and above 1 use rejection loops
// that consume a varying number of uniforms; shape 1 is a plain exponential and takes exactly one.
// Alpha must be positive and finite.
long double GammaDrawFormula(long double alpha) {
    if (alpha < 1) {
        // p is uniform between 0 and b, and the part above 1 selects the tail. For alpha 0.5, b is
        // about 1.185, so about 16 percent of the proposals go to the tail branch.
        long double b = (2.71L + alpha) / 2.71L;
        for (;;) {
            long double p = b * U();
            if (p > 1) {
                // Tail proposal: at p = 1 and alpha 0.5 this gives about 1.0, and x grows as p
                // approaches b. The second uniform then decides on acceptance; a rejection starts
                // over with a new p.
                long double x = -std::log((b - p) / alpha);
                if (U() <= PowerPositive(x, alpha - 1)) return x;
            } else {
                // Body proposal between 0 and 1: for alpha 0.5 the exponent is 2, so p = 0.6 gives
                // x = 0.36, accepted with probability exp(-0.36), about 0.70.
                long double x = PowerPositive(p, 1 / alpha);
                if (U() <= ExpBounded(-x)) return x;
            }
        }
    }
    // Uses U itself, whereas the Erlang formulas take 1 - U. The two are alike in distribution but
    // give different samples for the same uniform, so they are not interchangeable here.
    if (alpha == 1) return -std::log(U());
    // Constants of the rejection loop for shapes above 1. For alpha 2.5, a is 0.5, q is 4.5 and b
    // is about 1.11. The root needs alpha above 0.5, which the branches above guarantee.
    long double a = 1 / std::sqrt(2 * alpha - 1);
    long double b = alpha - std::log(4.0L);
    long double q = alpha + 1 / a;
    long double h = 1 + std::log(4.5L);
    for (;;) {
        long double u1 = U();
        long double u2 = U();
        long double v = a * std::log(u1 / (1 - u1));
        long double y = alpha * ExpBounded(v);
        long double z = u1 * u1 * u2;
        long double w = b + q * v - y;
        // Quick acceptance that avoids a logarithm. Since log(z) is at most 4.5 * z - h, passing
        // this test implies passing the exact one below, so it saves time without changing which
        // proposals are accepted.
        if (w + h - 4.5L * z >= 0) return y;
        if (std::log(z) <= w) return y;
    }
}

// The raw draw has mean shape, so multiplying by mean / shape moves the mean to the requested
// value. Rounding to double at this point is part of the formula: callers combine the rounded
// results, and the comparison with the samplers is exact.
double GammaFormula(double mean, double shape) {
    return static_cast<double>(GammaDrawFormula(shape) * mean / shape);
}

double BernoulliFormula(double percentage) {
    return U() < percentage / 100.0L ? 1 : 0;
}

// Counts failures up to the given number of successes, one uniform per trial. The loop ends on
// equality, so successes must be at least 1 and the percentage above 0; with 0 percent no success
// would ever come.
int FailuresFormula(double percentage, long long successes) {
    int failures = 0;
    long long found = 0;
    do {
        if (BernoulliFormula(percentage) == 1)
            ++found;
        else
            ++failures;
    } while (found != successes);
    return failures;
}

double PoissonFormula(double mean) {
    // Uniforms are multiplied until the product falls below exp(-mean). For mean 4 the limit is
    // about 0.018: uniforms 0.5, 0.1 and 0.1 give products 0.5, 0.05 and 0.005, so three draws
    // return 2. The bounded exponential becomes 0 past -70, and a limit of 0 would never be
    // undercut, so this formula is used up to mean 70; larger means are checked by their moments.
    long double t = ExpBounded(-static_cast<long double>(mean));
    long double p = 1;
    int count = 0;
    do {
        p = p * U();
        ++count;
    } while (p >= t);
    return count - 1;
}

// Pairs a sampler call with its transcription. Both must consume the same number of uniforms, or
// the streams drift apart and later draws differ.
struct DrawOrderCase {
    const char* name;
    std::function<double()> sample;  // from stream 1
    std::function<double()> formula; // from stream 2
};

// The lambdas capture nothing and look up the streams when called, so the table can be built once
// and used with streams that the fixture creates later. Formulas that return 0 without calling U
// also state that the sampler draws nothing; the Poisson case of mean 0 calls U to show that one
// uniform is still taken.
const std::vector<DrawOrderCase>& DrawOrderCases() {
    static const std::vector<DrawOrderCase> cases = {
        {"Normal", [] { return SampleNormal(kSampled, 10, 2); },
         [] { return static_cast<double>(NormalFormula(10, 2)); }},
        {"NegExp", [] { return SampleNegExp(kSampled, 3); },
         [] { return static_cast<double>(-std::log(U()) * 3); }},
        // Erlang: k = Shape rounded exponentials of mean Mean / k each.
        {"Erlang", [] { return SampleErlang(kSampled, 4, 3); },
         [] {
             long double sum = 0;
             for (int i = 0; i < 3; ++i)
                 sum += -std::log(1 - U());
             return static_cast<double>(4 * sum / 3);
         }},
        {"Erlang shape 2.4 is k 2", [] { return SampleErlang(kSampled, 4, 2.4); },
         [] {
             // The shape is rounded to a whole number, so 2.4 sums two exponentials and divides by
             // 2, not by 2.4.
             long double sum = -std::log(1 - U());
             sum += -std::log(1 - U());
             return static_cast<double>(4 * sum / 2);
         }},
        {"Erlang shape 0 is 1", [] { return SampleErlang(kSampled, 4, 0); },
         [] { return static_cast<double>(4 * -std::log(1 - U()) / 1); }},
        {"Erlang mean 0", [] { return SampleErlang(kSampled, 0, 3); }, [] { return 0.0; }},
        {"Erlang negative shape", [] { return SampleErlang(kSampled, 4, -2); }, [] { return 0.0; }},
        {"LogNormal", [] { return SampleLogNormal(kSampled, 5, 2); },
         [] {
             // Converts mean 5 and deviation 2 into the parameters of the underlying normal: v is
             // 29, mu is log(25 / sqrt(29)), about 1.535, and sigma is sqrt(log(29 / 25)), about
             // 0.385. The roundings to double along the way matter because the results are
             // compared bit for bit.
             long double m2 = 25;
             long double v = m2 + 4;
             double mu = static_cast<double>(std::log(m2 / std::sqrt(v)));
             double sigma = static_cast<double>(std::sqrt(std::log(v / m2)));
             double x = static_cast<double>(NormalFormula(mu, sigma));
             return static_cast<double>(std::exp(static_cast<long double>(x)));
         }},
        {"Triangular", [] { return SampleTriangular(kSampled, 4, 1, 9); },
         [] {
             // The arguments are mean, minimum and maximum. The peak is 3 * 4 - 1 - 9 = 2, so r,
             // its relative position, is 1 / 8. A uniform up to 0.125 falls on the rising side:
             // 0.02 gives sqrt(0.0025) = 0.05 and the sample 1.4.
             long double r = (3.0L * 4 - 1 - 9 - 1) / (9.0L - 1);
             long double u = U();
             long double part = u <= r ? std::sqrt(u * r) : 1 - std::sqrt((1 - r) * (1 - u));
             return static_cast<double>(1 + (9.0L - 1) * part);
         }},
        {"Weibull", [] { return SampleWeibull(kSampled, 2, 1.5); },
         [] {
             // The factor shape * mean / Gamma(1 / shape) is the scale that makes the mean 2,
             // because Gamma(1 + 1 / k) equals Gamma(1 / k) / k.
             long double u = U();
             return static_cast<double>(PowerPositive(-std::log(u), 1 / 1.5L) * 1.5 * 2 /
                                        GammaFunction(1 / 1.5L));
         }},
        {"Gamma shape below 1", [] { return SampleGamma(kSampled, 3, 0.5); },
         [] { return GammaFormula(3, 0.5); }},
        {"Gamma shape 1", [] { return SampleGamma(kSampled, 3, 1); }, [] { return GammaFormula(3, 1); }},
        {"Gamma shape above 1", [] { return SampleGamma(kSampled, 3, 2.5); },
         [] { return GammaFormula(3, 2.5); }},
        {"Beta", [] { return SampleBeta(kSampled, 0.4, 2, 0.7); },
         [] {
             // Two gamma draws of scale 1 give a share between 0 and 1 with mean 2 / 2.7.
             // Stretching by 0.4 * 2.7 / 2 = 0.54 moves the mean to 0.4, so samples can reach up
             // to 0.54 and not 1.
             long double g1 = GammaFormula(2, 2);
             long double g2 = GammaFormula(0.7, 0.7);
             return static_cast<double>(g1 / (g1 + g2) * 0.4 * (2 + static_cast<long double>(0.7)) / 2);
         }},
        {"PearsonT5", [] { return SamplePearsonT5(kSampled, 2, 3.5); },
         [] { return static_cast<double>(1 / GammaFormula(static_cast<double>(3.5L / (2.5L * 2)), 3.5)); }},
        {"PearsonT5 shape 1", [] { return SamplePearsonT5(kSampled, 2, 1); }, [] { return 0.0; }},
        {"PearsonT6", [] { return SamplePearsonT6(kSampled, 2, 3, 4.5); },
         [] {
             // Beta is (4.5 - 1) * 2 / 3, about 2.33. Both gamma draws carry it as their scale, so
             // it cancels in the ratio, whose mean is 3 / 3.5; the final factor beta brings the
             // mean to 2.
             long double beta = 3.5L * 2 / 3;
             long double g1 = GammaFormula(static_cast<double>(3 * beta), 3);
             long double g2 = GammaFormula(static_cast<double>(4.5 * beta), 4.5);
             return static_cast<double>(beta * g1 / g2);
         }},
        {"PearsonT6 shape 2 at most 1", [] { return SamplePearsonT6(kSampled, 2, 3, 0.5); },
         [] { return 0.0; }},
        // Log-logistic: natural logarithm.
        {"LogLogistic", [] { return SampleLogLogistic(kSampled, 2, 3); },
         [] { return static_cast<double>(2 * std::exp(std::log(1 / U() - 1) / 3)); }},
        {"Logistic", [] { return SampleLogistic(kSampled, 5, 2); },
         [] {
             // The uniform is stored because it appears twice. The constant 0.5513 is sqrt(3) /
             // pi, which turns a standard deviation into the logistic scale; u = 0.5 gives the
             // mean 5.
             long double u = U();
             return static_cast<double>(5 - std::log((1 - u) / u) * 2 * 0.55132889542L);
         }},
        {"Poisson", [] { return static_cast<double>(SamplePoisson(kSampled, 4)); },
         [] { return PoissonFormula(4); }},
        {"Poisson mean 70", [] { return static_cast<double>(SamplePoisson(kSampled, 70)); },
         [] { return PoissonFormula(70); }},
        {"Poisson mean 0", [] { return static_cast<double>(SamplePoisson(kSampled, 0)); },
         [] { return U() * 0.0; }},
        {"Bernoulli", [] { return SampleBernoulli(kSampled, 30, 7, 9); },
         [] { return U() < 30 / 100.0L ? 7.0 : 9.0; }},
        {"Binomial", [] { return static_cast<double>(SampleBinomial(kSampled, 9.6, 30)); },
         [] {
             // The number of trials is rounded, so 9.6 makes ten trials and takes ten uniforms.
             double sum = 0;
             for (int i = 0; i < 10; ++i)
                 sum += BernoulliFormula(30);
             return sum;
         }},
        {"NegBinomial", [] { return static_cast<double>(SampleNegBinomial(kSampled, 3, 40)); },
         [] { return static_cast<double>(FailuresFormula(40, 3)); }},
        {"Geometric", [] { return static_cast<double>(SampleGeometric(kSampled, 3)); },
         [] { return static_cast<double>(FailuresFormula(static_cast<double>(100 / (3 + 1.0L)), 1)); }},
    };
    return cases;
}

TEST_F(DistributionsTest, SamplersDrawInTheOrderOfTheirFormulas) {
    for (const DrawOrderCase& c : DrawOrderCases()) {
        for (int seed : {1, 1234, 30000}) {
            Seed(seed);
            for (int i = 0; i < 300; ++i) {
                double sample = c.sample();
                double formula = c.formula();
                // Exact equality is intended: the same uniforms through the same arithmetic and
                // roundings give the same double. A sampler that reorders operations or draws
                // fails here even if its distribution is still right.
                ASSERT_EQ(sample, formula) << c.name << ", seed " << seed << ", draw " << i;
            }
            // Catches surplus or missing draws that the values do not reveal, for example in the
            // cases whose result is a constant 0.
            EXPECT_TRUE(SameState(Stream(kSampled), Stream(kMirror))) << c.name << ", seed " << seed;
        }
    }
    EXPECT_TRUE(traced_.empty());
}

TEST_F(DistributionsTest, SamplersTakeAsManyUniformsAsTheirFormulas) {
    EXPECT_EQ(UniformsUsed([] { SampleNormal(kSampled, 0, 1); }), 2);
    EXPECT_EQ(UniformsUsed([] { SampleErlang(kSampled, 1, 5); }), 5);
    EXPECT_EQ(UniformsUsed([] { SampleErlang(kSampled, 0, 5); }), 0);
    EXPECT_EQ(UniformsUsed([] { SampleLogLogistic(kSampled, 1, 2); }), 1);
    // The limit exp(0) is 1, so the first uniform already ends the loop and the count is 0.
    EXPECT_EQ(UniformsUsed([] { SamplePoisson(kSampled, 0); }), 1);
    EXPECT_EQ(UniformsUsed([] { SampleBinomial(kSampled, 7, 50); }), 7);
    EXPECT_EQ(UniformsUsed([] { SamplePearsonT5(kSampled, 1, 0.5); }), 0);
    // A mean of -0.5 gives a success percentage of 100 / 0.5 = 200, so the first trial succeeds
    // and one uniform is enough.
    EXPECT_EQ(UniformsUsed([] { SampleGeometric(kSampled, -0.5); }), 1);
}

// Mean and variance are the theoretical values for the parameters in the sampler call, not results
// taken from a run.
struct MomentCase {
    const char* name;
    std::function<double()> sample;
    double mean;
    double variance;
};

double Sq(double x) {
    return x * x;
}

// Heavy-tailed distributions get larger shapes here than in the draw order table, such as 6
// instead of 3.5 for PearsonT5. The tolerance of the variance uses the fourth moment, which for
// that distribution exists only for shapes above 4.
const std::vector<MomentCase>& MomentCases() {
    static const std::vector<MomentCase> cases = [] {
        auto tg = [](double x) { return std::tgamma(x); };
        double weibullScale = 1.25 * 2 / tg(0.8); // Gamma(0.8) lies on the table's grid
        double betaStretch = 0.4 * (2 + 0.7) / 2;
        double pt6Beta = 7.0 * 2 / 3;
        // For this distribution the first parameter is a scale, not the mean: with scale 2 and
        // shape 6 the mean is 2 * ll / sin(ll), about 2.094.
        double ll = kPi / 6; // log-logistic of shape 6: pi / shape
        return std::vector<MomentCase>{
            {"Normal", [] { return SampleNormal(kSampled, 10, 2); }, 10, 4},
            {"NegExp", [] { return SampleNegExp(kSampled, 3); }, 3, 9},
            {"Erlang", [] { return SampleErlang(kSampled, 4, 3); }, 4, 16.0 / 3},
            {"Erlang shape 0", [] { return SampleErlang(kSampled, 0.5, 0); }, 0.5, 0.25},
            {"LogNormal", [] { return SampleLogNormal(kSampled, 5, 2); }, 5, 4},
            {"Triangular", [] { return SampleTriangular(kSampled, 4, 1, 9); }, 4,
             (1 + 81 + 4 - 9 - 2 - 18) / 18.0},
            {"Weibull", [] { return SampleWeibull(kSampled, 2, 1.25); }, weibullScale * tg(1.8),
             Sq(weibullScale) * (tg(2.6) - Sq(tg(1.8)))},
            {"Gamma shape 0.5", [] { return SampleGamma(kSampled, 3, 0.5); }, 3, 18},
            {"Gamma shape 1", [] { return SampleGamma(kSampled, 3, 1); }, 3, 9},
            {"Gamma shape 2.5", [] { return SampleGamma(kSampled, 3, 2.5); }, 3, 3.6},
            {"Beta", [] { return SampleBeta(kSampled, 0.4, 2, 0.7); }, 0.4,
             Sq(betaStretch) * 2 * 0.7 / (Sq(2.7) * 3.7)},
            {"PearsonT5", [] { return SamplePearsonT5(kSampled, 2, 6); }, 2, 4.0 / 4},
            {"PearsonT6", [] { return SamplePearsonT6(kSampled, 2, 3, 8); }, 2,
             Sq(pt6Beta) * 3 * 10 / (6 * Sq(7))},
            {"LogLogistic", [] { return SampleLogLogistic(kSampled, 2, 6); }, 2 * ll / std::sin(ll),
             4 * (2 * ll / std::sin(2 * ll) - Sq(ll / std::sin(ll)))},
            {"Logistic", [] { return SampleLogistic(kSampled, 5, 2); }, 5, 4},
            {"Poisson", [] { return SamplePoisson(kSampled, 4); }, 4, 4},
            {"Poisson mean 70", [] { return SamplePoisson(kSampled, 70); }, 70, 70},
            {"Poisson mean 71", [] { return SamplePoisson(kSampled, 71); }, 71, 71},
            {"Poisson mean 150", [] { return SamplePoisson(kSampled, 150); }, 150, 150},
            {"Poisson mean 1e6", [] { return SamplePoisson(kSampled, 1e6); }, 1e6, 1e6},
            {"Bernoulli", [] { return SampleBernoulli(kSampled, 30, 7, 9); }, 0.3 * 7 + 0.7 * 9, 0.21 * 4},
            {"Binomial", [] { return SampleBinomial(kSampled, 10, 30); }, 3, 2.1},
            {"NegBinomial", [] { return SampleNegBinomial(kSampled, 3, 40); }, 3 * 0.6 / 0.4, 3 * 0.6 / 0.16},
            {"Geometric", [] { return SampleGeometric(kSampled, 3); }, 3, 12},
        };
    }();
    return cases;
}

TEST_F(DistributionsTest, LargeSamplesMatchMeanAndVariance) {
    const int n = 200000;
    for (const MomentCase& c : MomentCases()) {
        // A fixed seed makes the statistical check repeatable, and seeding anew for each case
        // keeps the result independent of the order of the table.
        Stream(kSampled).SetSeed(4711);
        std::vector<double> values(n);
        long double sum = 0;
        for (double& value : values)
            sum += value = c.sample();
        const long double mean = sum / n;
        long double m2 = 0;
        long double m4 = 0;
        // The deviations need the final mean, which is why the samples are stored and passed over
        // a second time.
        for (double value : values) {
            long double d2 = (value - mean) * (value - mean);
            m2 += d2;
            m4 += d2 * d2;
        }
        // Divides by n - 1 because the mean was estimated from the same sample.
        const long double variance = m2 / (n - 1);
        m4 /= n;
        // Five standard errors of the mean, and of the variance (from the sample's fourth moment).
        EXPECT_NEAR(mean, c.mean, 5 * std::sqrt(c.variance / n)) << c.name;
        // For the normal case with variance 4 the fourth moment is about 48, so the tolerance is 5
        // * sqrt((48 - 16) / 200000), about 0.063.
        EXPECT_NEAR(variance, c.variance, 5 * std::sqrt((m4 - variance * variance) / n)) << c.name;
    }
    EXPECT_TRUE(traced_.empty());
}

TEST_F(DistributionsTest, EdgeCasesOfTheSamplers) {
    Seed(99);
    for (int i = 0; i < 200; ++i) {
        // No uniform is below 0, so 0 percent selects the second value; at 100 percent the first
        // is selected.
        ASSERT_EQ(SampleBernoulli(kSampled, 0, 1, 2), 2);
        ASSERT_EQ(SampleBernoulli(kSampled, 100, 1, 2), 1);
        ASSERT_EQ(SamplePoisson(kSampled, 0), 0);
        // A log-normal with no spread is its mean.
        ASSERT_EQ(SampleLogNormal(kSampled, 1, 0), 1);
        // The mean passes through a logarithm and back, which may cost the last digits. For mean 1
        // the logarithm is exactly 0, so that case can be compared exactly.
        ASSERT_NEAR(SampleLogNormal(kSampled, 2.5, 0), 2.5, 1e-15);
        ASSERT_EQ(SampleBinomial(kSampled, 0, 50), 0);
        // A mean that is not a number gives 0 silently: the check after the loop requires that
        // nothing was traced.
        ASSERT_EQ(SamplePoisson(kSampled, std::nan("")), 0);
    }
    EXPECT_TRUE(traced_.empty());
}

TEST_F(DistributionsTest, TriangularWithoutWidthReportsAndGivesTheMinimum) {
    // The uniform is taken even though the range has no width, so the stream advances as in a
    // normal draw. The result is the minimum, not 0 as for the invalid inputs below.
    EXPECT_EQ(UniformsUsed([] { EXPECT_EQ(SampleTriangular(kSampled, 3, 3, 3), 3); }), 1);
    ASSERT_EQ(traced_.size(), 1u);
    EXPECT_EQ(traced_[0].text,
              "Triangular or TriangularTop Error: The minimum and maximum value cause a division by 0.");
    EXPECT_TRUE(traced_[0].isError);
}

// The message is compared in full, so changing a sampler's wording means changing it here too.
struct InvalidCase {
    const char* name;
    std::function<double()> sample;
    std::string message;
};

// Inputs for which the sampling loops would never end: reported, 0, and no uniform drawn.
TEST_F(DistributionsTest, InputsThatCannotBeSampledAreReported) {
    const char* gammaShape = "Gamma Error: The shape must be a positive number, result = 0.";
    const char* negBinomial =
        "NegBinomial Error: The successes must be at least 1 and the percentage above 0, result = 0.";
    const char* geometric = "Geometric Error: The mean must be greater than -1, result = 0.";
    // NegBinomial and Geometric share this wording and differ in the name in front.
    auto outOfRange = [](const char* sampler) {
        return std::string(sampler) + " Error: The number of failures exceeds the integer range, result = 0.";
    };
    // The last four cases have formally valid parameters but counts too large for an int: three
    // successes at 1e-9 percent mean about 3e11 failures. 1e18 successes are refused even at 100
    // percent, where no trial fails, because the loop would still run once per success.
    const std::vector<InvalidCase> cases = {
        {"Gamma shape 0", [] { return SampleGamma(kSampled, 1, 0); }, gammaShape},
        {"Gamma shape -2", [] { return SampleGamma(kSampled, 1, -2); }, gammaShape},
        {"Gamma shape NaN", [] { return SampleGamma(kSampled, 1, kNaN); }, gammaShape},
        {"Gamma shape infinite", [] { return SampleGamma(kSampled, 1, kInf); }, gammaShape},
        {"Beta shape 1", [] { return SampleBeta(kSampled, 1, 0, 2); },
         "Beta Error: The shape must be a positive number, result = 0."},
        {"Beta shape 2", [] { return SampleBeta(kSampled, 1, 2, -1); },
         "Beta Error: The shape must be a positive number, result = 0."},
        {"Weibull shape -1", [] { return SampleWeibull(kSampled, 5, -1); },
         "Weibull Error: The shape must be a positive number, result = 0."},
        {"Weibull shape 0", [] { return SampleWeibull(kSampled, 5, 0); },
         "Weibull Error: The shape must be a positive number, result = 0."},
        {"PearsonT5", [] { return SamplePearsonT5(kSampled, 1, kInf); },
         "PearsonT5 Error: The shape must be a positive number, result = 0."},
        {"PearsonT6", [] { return SamplePearsonT6(kSampled, 1, -1, 3); },
         "PearsonT6 Error: The shape must be a positive number, result = 0."},
        {"Poisson 2e9", [] { return SamplePoisson(kSampled, 2e9); },
         "Poisson Error: The mean is too large, result = 0."},
        {"Poisson infinite", [] { return SamplePoisson(kSampled, kInf); },
         "Poisson Error: The mean is too large, result = 0."},
        {"NegBinomial 0.4 successes", [] { return SampleNegBinomial(kSampled, 0.4, 50); }, negBinomial},
        {"NegBinomial -3 successes", [] { return SampleNegBinomial(kSampled, -3, 50); }, negBinomial},
        {"NegBinomial 0 percent", [] { return SampleNegBinomial(kSampled, 2, 0); }, negBinomial},
        {"NegBinomial NaN percent", [] { return SampleNegBinomial(kSampled, 2, kNaN); }, negBinomial},
        {"Geometric -1", [] { return SampleGeometric(kSampled, -1); }, geometric},
        {"Geometric -3", [] { return SampleGeometric(kSampled, -3); }, geometric},
        {"Geometric NaN", [] { return SampleGeometric(kSampled, kNaN); }, geometric},
        {"NegBinomial 1e-9 percent", [] { return SampleNegBinomial(kSampled, 3, 1e-9); }, outOfRange("NegBinomial")},
        {"NegBinomial 1e18 successes", [] { return SampleNegBinomial(kSampled, 1e18, 100); },
         outOfRange("NegBinomial")},
        {"Geometric mean 1e12", [] { return SampleGeometric(kSampled, 1e12); }, outOfRange("Geometric")},
        {"Geometric mean infinite", [] { return SampleGeometric(kSampled, kInf); }, outOfRange("Geometric")},
    };
    for (const InvalidCase& c : cases) {
        // Messages pile up across the table, and the check below expects exactly one for this
        // case.
        traced_.clear();
        EXPECT_EQ(UniformsUsed([&] { EXPECT_EQ(c.sample(), 0) << c.name; }), 0) << c.name;
        ASSERT_EQ(traced_.size(), 1u) << c.name;
        EXPECT_EQ(traced_[0].text, c.message) << c.name;
        EXPECT_TRUE(traced_[0].isError) << c.name;
    }
}

TEST(DistributionNumericsTest, BoundedExponentialAndPowers) {
    EXPECT_NEAR(LogBase10(100), 2, 1e-9);
    // The divisor is a shortened natural logarithm of 10, so the result for 100 is close to 2 but
    // not exactly 2.
    EXPECT_EQ(LogBase10(100), std::log(100.0L) / 2.302585093L);
    // Beyond 70 the result jumps to a fixed 1e32, while exp(70) itself is about 2.5e30; below -70
    // it is 0. The limits themselves are still computed exactly.
    EXPECT_EQ(ExpBounded(70.5), 1e32L);
    EXPECT_EQ(ExpBounded(-70.5), 0);
    EXPECT_EQ(ExpBounded(70), std::exp(70.0L));
    EXPECT_EQ(ExpBounded(-70), std::exp(-70.0L));
    EXPECT_NEAR(PowerPositive(2, 10), 1024, 1e-12);
    // A base of zero or below gives 1, not the mathematical power. Callers that can pass such a
    // base have to handle it themselves.
    EXPECT_EQ(PowerPositive(0, 5), 1);
    EXPECT_EQ(PowerPositive(-2, 2), 1);
    // 100 * log(10) is about 230, beyond the bound of 70, so the result is 1e32 instead of 1e100.
    EXPECT_EQ(PowerPositive(10, 100), 1e32L); // through ExpBounded
}

TEST(DistributionNumericsTest, GammaFunctionByTableAndRecurrence) {
    EXPECT_NEAR(GammaFunction(1), 1, 1e-15);
    EXPECT_NEAR(GammaFunction(6), 120, 1e-12);
    // 4.25 lies halfway between the table entries for 4.2 and 4.3, so the expected value is their
    // average, about 8.306. The true value is about 8.285; the test pins the linear interpolation,
    // not the exact function.
    EXPECT_NEAR(GammaFunction(4.25), (7.75668954L + 8.85534336L) / 2, 1e-12);
    EXPECT_NEAR(GammaFunction(0.5), std::sqrt(kPi), 1e-8);
    EXPECT_NEAR(GammaFunction(2.5), 1.329340388179137, 1e-8);
    EXPECT_NEAR(GammaFunction(12), 39916800, 1e-3);
    // The upward recurrence stops once the value has reached 1e30.
    EXPECT_EQ(GammaFunction(40), GammaFunction(35));
    // For whole arguments the recurrence passes 28!, about 3.0e29, and stops at 29!, about 8.8e30.
    // That bound also lets an argument such as 1e300 finish quickly.
    EXPECT_GE(GammaFunction(40), 1e30L);
    EXPECT_LT(GammaFunction(40), 1e32L);
    EXPECT_EQ(GammaFunction(1e300L), GammaFunction(40));
    // Outside the table's range the exact value.
    EXPECT_NEAR(GammaFunction(-0.5), -2 * std::sqrt(kPi), 1e-15);
    EXPECT_NEAR(BetaFunction(2, 3), 1.0L / 12, 1e-12);
}

TEST(DistributionNumericsTest, FactorialsAnglesAndVectors) {
    EXPECT_EQ(CalcFactorial(-3), 1);
    EXPECT_EQ(CalcFactorial(0), 1);
    EXPECT_EQ(CalcFactorial(1), 1);
    EXPECT_EQ(CalcFactorial(5), 120);
    EXPECT_EQ(CalcFactorial(20), 2432902008176640000.0L);
    EXPECT_TRUE(std::isinf(CalcFactorial(5000)));
    // Multiplying through so many factors would not finish, so this also shows that the loop ends
    // once the product is infinite.
    EXPECT_TRUE(std::isinf(CalcFactorial(std::numeric_limits<long long>::max())));

    EXPECT_NEAR(ArcTan2Deg(1, 1), 45, 1e-15);
    // The order is x before y, the reverse of std::atan2: x = -1 and y = 0 give 180 degrees.
    EXPECT_NEAR(ArcTan2Deg(-1, 0), 180, 1e-15);
    EXPECT_NEAR(ArcTan2Deg(0, -1), -90, 1e-15);
    EXPECT_NEAR(Tangent(kPi / 4), 1, 1e-15);

    Vector3d v;
    // Stores angles that the next VectorFromAngles call uses, so the two calls belong together in
    // this order. The first angle turns within the X-Y plane and the second raises toward Z, both
    // in radians; the third does not affect the vector here.
    SetVectorAngles(kPi / 2, 0, 123);
    VectorFromAngles(v, 2);
    EXPECT_NEAR(v.X, 0, 1e-15);
    EXPECT_NEAR(v.Y, 2, 1e-15);
    EXPECT_NEAR(v.Z, 0, 1e-15);
    // Raised by 30 degrees with length 4: X is 4 * cos(30), about 3.46, and Z is 4 * sin(30) = 2.
    SetVectorAngles(0, kPi / 6, 0);
    VectorFromAngles(v, 4);
    EXPECT_NEAR(v.X, 4 * std::sqrt(3.0) / 2, 1e-15);
    EXPECT_NEAR(v.Y, 0, 1e-15);
    EXPECT_NEAR(v.Z, 2, 1e-15);
}

// The names are indexed by the type numbers that DistributionDensity takes, starting at 1, so
// reordering them would mislabel the types.
TEST(DistributionDensityTest, NamesOfTheTypes) {
    EXPECT_EQ(gDistributionNames[1], "Constant");
    EXPECT_EQ(gDistributionNames[7], "Empirical");
    EXPECT_EQ(gDistributionNames[15], "Loglogistic");
    EXPECT_EQ(gDistributionNames[19], "Negbinomial");
    EXPECT_EQ(gDistributionNames[20], "Geometric");
}

struct DensityCase {
    int type;
    double x, p1, p2, p3;
    double expected;
};

// Expected values computed independently with double-precision library functions.
TEST(DistributionDensityTest, KnownValues) {
    // Type 1 rounds x before comparing, so 2.4 matches the constant 2 and 2.6 does not. The bounds
    // of type 2 belong to its support. For the discrete types p1 is the mean: type 20 with mean 4
    // has success probability 0.2, and 0.2 * 0.8^3 gives 0.1024. Type numbers 0 and 21 lie outside
    // the known range and give 0.
    const std::vector<DensityCase> cases = {
        {1, 2.4, 2, 0, 0, 1},
        {1, 2.6, 2, 0, 0, 0},
        {2, 0, 0, 4, 0, 0.25},
        {2, 4, 0, 4, 0, 0.25},
        {2, 4.1, 0, 4, 0, 0},
        {3, 1.5, 1, 2, 0, 0.19333405840142465},
        {4, 2, 3, 0, 0, 0.17113903967753066},
        {4, -1, 3, 0, 0, 0},
        {5, 1.5, 2, 3, 0, 0.4001876807583286},
        {5, 0, 2, 3, 0, 1.6872468939834258e-08}, // taken at 0.0001
        {5, -1, 2, 3, 0, 0},
        {6, 2, 3, 1.5, 0, 0.34796505461248467},
        {7, 1, 2, 3, 4, 0},
        {8, 2.5, 5, 0, 10, 0.1},
        {8, 7.5, 5, 0, 10, 0.1},
        {8, 5, 5, 0, 10, 0.2},
        {8, 0, 5, 0, 10, 0},
        {9, 1, 0, 2, 0, 0.18582462414585452},
        {9, 1, 0, 0, 0, 1},
        {10, 1.2, 3, 2, 0, 0.1847070871452533},
        {11, 2.5, 4, 2.5, 0, 0.1924813821999436},
        {12, 0.3, 0.4, 2, 3, 1.764},
        {12, 1.2, 0.4, 2, 3, 0},
        {13, 1.5, 2, 3.5, 0, 0.4839047308884453},
        {13, -1.5, 2, 3.5, 0, 0},
        {14, 1.2, 2, 1.5, 4, 0.31839979086977654},
        {15, 123, 4, 5, 6, 1},
        {16, 3, 2.5, 0, 0, 0.21376301724973645},
        {16, 0, 2.5, 0, 0, 0.0820849986238988},
        {16, 26, 2.5, 0, 0, 0},
        {17, 0, 50, 0, 0, 0},
        {18, 2, 3, 10, 0, 0.23347444049999988},
        {18, 26, 3, 30, 0, 0},
        {19, 3, 4, 2, 0, 0.13168724279835387},
        {19, 26, 4, 2, 0, 0},
        {20, 0, 1, 0, 0, 0.5},
        {20, 3, 4, 0, 0, 0.1024},
        {20, 26, 4, 0, 0, 0},
        {0, 1, 1, 1, 1, 0},
        {21, 1, 1, 1, 1, 0},
    };
    for (const DensityCase& c : cases) {
        // The tolerance is relative, with a small absolute part so that expected zeros can be
        // compared too.
        EXPECT_NEAR(DistributionDensity(c.type, c.x, c.p1, c.p2, c.p3), c.expected, 1e-7 * c.expected + 1e-15)
            << "type " << c.type << " at " << c.x;
    }
}

// No density below the support, and none for a shape that describes no distribution.
TEST(DistributionDensityTest, ImpossibleValuesHaveNoDensity) {
    const std::vector<DensityCase> cases = {
        {11, -1, 4, 2, 0, 0},  {11, -0.5, 4, 0.5, 0, 0}, {11, 2, 4, -2, 0, 0}, {11, 2, -4, 2, 0, 0},
        {10, -1, 3, 2, 0, 0},  {10, 1.2, 3, -1, 0, 0},   {10, 1.2, 3, 0, 0, 0}, {10, 1.2, -3, 2, 0, 0},
        {6, -2, 3, 1.5, 0, 0}, {14, -1.2, 2, 1.5, 4, 0},
    };
    // Compared without tolerance: the result must be exactly 0, and NaN would fail as well.
    for (const DensityCase& c : cases)
        EXPECT_EQ(DistributionDensity(c.type, c.x, c.p1, c.p2, c.p3), 0) << "type " << c.type << " at " << c.x << " shape " << c.p2;
}

TEST(DistributionDensityTest, ParametersOutsideTheDomainGiveNoNumber) {
    EXPECT_TRUE(std::isnan(DistributionDensity(5, 1, 2, kNaN, 0)));
    EXPECT_TRUE(std::isnan(DistributionDensity(16, 1, kNaN, 0, 0)));
    EXPECT_EQ(DistributionDensity(18, 2, 3, 1e300, 0), 0); // trials far beyond the integer range
}

TEST(CriticalValueTest, NormalQuantileSumsInSteps) {
    // The first argument is the number of sides: two-sided 0.95 leaves 2.5 percent in each tail,
    // which is why one-sided 0.975 below gives the same value.
    EXPECT_EQ(NormalQuantile(2, 0.95), 1.961); // one step past 1.960
    EXPECT_EQ(NormalQuantile(2, 0.9), 1.646);
    EXPECT_EQ(NormalQuantile(1, 0.5), 0.001); // at least one step
    EXPECT_EQ(NormalQuantile(1, 0.975), 1.961);
    EXPECT_NEAR(NormalQuantile(1, 0.8), 0.8416, 0.0015);
    EXPECT_NEAR(NormalQuantile(1, 0.99), 2.3263, 0.0015);
    // The sum does not get past a probability of 1, so the search needs its own end at z above 10.
    EXPECT_EQ(NormalQuantile(1, 1), 10.001); // ends at z > 10
}

TEST_F(DistributionsTest, StudentTQuantileSumsInSteps) {
    // Known quantiles; the sum stops at the first step past P.
    EXPECT_NEAR(StudentTQuantile(10, 2, 0.95), 2.228139, 0.002);
    EXPECT_NEAR(StudentTQuantile(1, 1, 0.95), 6.313752, 0.002);
    EXPECT_NEAR(StudentTQuantile(29, 2, 0.99), 2.756386, 0.002);
    EXPECT_EQ(StudentTQuantile(5, 1, 0.5), 0.001);
    // The first argument is a sample size: 30 gives the quantile for 29 degrees of freedom, while
    // 1 is treated as one degree of freedom instead of zero. From 31 on the normal quantile takes
    // over, hence 1.961.
    EXPECT_NEAR(ConfidenceCriticalValue(1, 0.9), 6.313752, 0.002);
    EXPECT_NEAR(ConfidenceCriticalValue(30, 0.95), 2.045230, 0.002);
    EXPECT_EQ(ConfidenceCriticalValue(31, 0.95), 1.961);
    EXPECT_TRUE(traced_.empty());
}

TEST_F(DistributionsTest, StudentTQuantileReportsWhatItCannotReach) {
    const std::string invalid =
        "Student t quantile Error: The probability must be below 1 and the degrees of "
        "freedom at least 1, result = 0.";
    EXPECT_EQ(StudentTQuantile(5, 1, 1), 0);
    EXPECT_EQ(StudentTQuantile(5, 2, 1), 0);
    EXPECT_EQ(StudentTQuantile(5, 1, 1.5), 0);
    EXPECT_EQ(StudentTQuantile(5, 1, kNaN), 0);
    EXPECT_EQ(StudentTQuantile(0, 1, 0.9), 0);
    EXPECT_EQ(StudentTQuantile(-3, 1, 0.9), 0);
    // One report for each of the six calls above, so no call is silent and none reports twice.
    ASSERT_EQ(traced_.size(), 6u);
    for (const TraceLine& line : traced_) {
        EXPECT_EQ(line.text, invalid);
        EXPECT_TRUE(line.isError);
    }
    // Past 29 degrees of freedom the gamma function's bound leaves the sum short of 1.
    traced_.clear();
    // These arguments are valid, yet the search has to give up instead of running on. Its separate
    // message distinguishes this from rejected input, since both return 0.
    EXPECT_EQ(StudentTQuantile(100, 1, 0.95), 0);
    ASSERT_EQ(traced_.size(), 1u);
    EXPECT_EQ(traced_[0].text, "Student t quantile Error: The probability cannot be reached, result = 0.");
}

} // namespace
} // namespace kq
