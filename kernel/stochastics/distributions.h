#pragma once
// The statistical arithmetic of the program: a sampler for each distribution of the stochastic
// built-ins, the density or probability of the 20 distribution types that the fitting window and
// the built-in Density compare against data, the critical values of the normal and Student t
// distributions, and the small numeric routines these share.
//
// Every sampler takes a random stream number first and draws its uniforms from that stream through
// RandomUniform, so the same streams with the same seeds give the same samples. Arithmetic is in
// extended precision (long double); parameters and results are doubles. Samplers report invalid
// parameters to the error tracer and then return 0.

#include "kernel/base/vector3d.h"

#include <array>
#include <string_view>

namespace kq {

// Numeric routines

// ln X / 2.302585093.
long double LogBase10(long double x);
// e^X; 1e32 when X > 70, 0 when X < -70.
long double ExpBounded(long double x);
// ExpBounded(ln Base * Exponent) when Base > 0, else 1.
long double PowerPositive(long double base, long double exponent);
// The gamma function: for X > 0 by linear interpolation in a table of Gamma(4.0) .. Gamma(5.0) in
// steps of 0.1 and the recurrence Gamma(x + 1) = x Gamma(x), which stops multiplying once the value
// reaches 1e30 and stops dividing once it falls to 1e-30. Other X: the exact value.
long double GammaFunction(long double x);
// Gamma(A) * Gamma(B) / Gamma(A + B), each by GammaFunction.
long double BetaFunction(long double a, long double b);
// N! by repeated multiplication; 1 when N < 2.
long double CalcFactorial(long long n);
// The angle of the vector (X, Y) in degrees, -180 to 180.
long double ArcTan2Deg(long double x, long double y);
// The tangent of A (radians).
long double Tangent(long double a);
// Keeps the sines and cosines of the angles A and B (radians) for VectorFromAngles; C has no effect.
void SetVectorAngles(long double a, long double b, long double c);
// V := Length * (cos A cos B, sin A cos B, sin B) with the angles last given to SetVectorAngles.
void VectorFromAngles(Vector3d& v, long double length);

// Samplers

double SampleNormal(int stream, double mean, double stdDev);
double SampleNegExp(int stream, double mean);
// The sum of k = Shape rounded exponentials of mean Mean / k; 0 for Mean 0 or k <= 0. Shape 0 is 1.
double SampleErlang(int stream, double mean, double shape);
double SampleLogNormal(int stream, double mean, double stdDev);
// Triangular with mode 3 * Mean - Min - Max; Max = Min is reported and gives Min.
double SampleTriangular(int stream, double mean, double min, double max);
double SampleWeibull(int stream, double mean, double shape);
double SampleGamma(int stream, double mean, double shape);
double SampleBeta(int stream, double mean, double shape1, double shape2);
// 0 when Shape <= 1.
double SamplePearsonT5(int stream, double mean, double shape);
// 0 when Shape2 <= 1.
double SamplePearsonT6(int stream, double mean, double shape1, double shape2);
// Log-logistic with scale Scale and shape Shape: Scale * (1/u - 1)^(1/Shape).
double SampleLogLogistic(int stream, double scale, double shape);
double SampleLogistic(int stream, double mean, double stdDev);
int SamplePoisson(int stream, double mean);
// ValueIf with probability Percentage / 100, else ValueElse.
double SampleBernoulli(int stream, double percentage, double valueIf, double valueElse);
// The successes among Trials rounded Bernoulli draws.
int SampleBinomial(int stream, double trials, double percentage);
// The failures before the Successes-th success of Bernoulli draws.
int SampleNegBinomial(int stream, double successes, double percentage);
// The failures before the first success, with success probability 1 / (Mean + 1).
int SampleGeometric(int stream, double mean);

// Distribution types and densities

inline constexpr int kDistributionTypeCount = 20;
// The names of the distribution types 1 to 20 (entry 0 is unused).
inline constexpr std::array<std::string_view, kDistributionTypeCount + 1> gDistributionNames = {
    "",          "Constant",    "Uniform",  "Normal",    "Negexp",   "Erlang",      "Lognormal",
    "Empirical", "Triangular",  "Logistic", "Weibull",   "Gamma",    "Beta",        "Pearsont5",
    "Pearsont6", "Loglogistic", "Poisson",  "Bernoulli", "Binomial", "Negbinomial", "Geometric"};

// The density (continuous types) or probability (discrete types) of distribution Type at X with the
// parameters P1 to P3 of that type; 0 for a Type outside 1..20.
double DistributionDensity(int type, double x, double p1, double p2, double p3);

// Critical values

// The z at which the standard normal distribution function reaches P (two-sided when Sides is 2),
// summed in steps of 0.001 and rounded to 3 decimals.
double NormalQuantile(int sides, double p);
// The same for Student's t distribution with Df degrees of freedom, not rounded. A P that the sum
// cannot reach, or Df < 1, is reported and gives 0.
double StudentTQuantile(int df, int sides, double p);
// The two-sided critical value of a confidence interval from N samples: Student's t with
// max(1, N - 1) degrees of freedom up to 30 samples, the normal distribution above.
double ConfidenceCriticalValue(int n, double confidence);

} // namespace kq
