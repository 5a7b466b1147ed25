#include "builtins/stochastic.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "builtins/builtin_support.h"
#include "kernel/distributions.h"
#include "kernel/random_streams.h"
#include "kernel/services/trace.h"

namespace kq {

namespace {

// The distribution parameters 1..N of a sampler call, then its stream number (parameter N + 1).
template <std::size_t N> struct TDrawArgs {
    std::array<double, N> P{};
    int Stream = 0;
};

// Evaluates parameters 1..N as numbers and parameter N + 1 as the stream number, in that order. Their
// texts go to a scratch text: a sampler's result text stays empty.
template <std::size_t N> TDrawArgs<N> FetchDrawArgs(TScriptNode* node) {
    TDrawArgs<N> args;
    std::string scratch;
    for (std::size_t k = 0; k < N; ++k)
        args.P[k] = static_cast<double>(Num(node, static_cast<int>(k) + 1, scratch));
    args.Stream = Int(node, static_cast<int>(N) + 1, scratch);
    return args;
}

TRandomGenerator& StreamParam(TScriptNode* node) {
    std::string scratch;
    return gRandomGenerators->GetStream(Int(node, 1, scratch));
}

long double Uniform(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<2>(node);
    return p[0] + (p[1] - p[0]) * RandomUniform(stream);
}

long double Normal(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<2>(node);
    return SampleNormal(stream, p[0], p[1]);
}

long double NegExp(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<1>(node);
    return SampleNegExp(stream, p[0]);
}

long double Erlang(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<2>(node);
    return SampleErlang(stream, p[0], p[1]);
}

long double LogNormal(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<2>(node);
    return SampleLogNormal(stream, p[0], p[1]);
}

long double Random(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<1>(node);
    return p[0] * RandomUniform(stream);
}

// The mode 3 * Mean - Min - Max lies in [Min, Max].
bool TriangularMeanInRange(double mean, double min, double max) {
    return (2 * min + max) / 3 <= mean && mean <= (min + 2 * max) / 3;
}

long double Triangular(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<3>(node);
    if (!TriangularMeanInRange(p[0], p[1], p[2])) {
        gInterpreter->ReportError("Mean of triangular distribution out of possible range, result = 0");
        return 0;
    }
    return SampleTriangular(stream, p[0], p[1], p[2]);
}

long double TriangularTop(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<3>(node);
    const double top = p[0];
    const double min = p[1];
    const double max = p[2];
    if (top < min || top > max) {
        AddTraceLine(
            "The mean value in the TriangularTop function is not within the range of the min or max value.",
            true);
        return 0;
    }
    return SampleTriangular(stream, (top + min + max) / 3, min, max);
}

long double Logistic(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<2>(node);
    return SampleLogistic(stream, p[0], p[1]);
}

long double Weibull(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<2>(node);
    return SampleWeibull(stream, p[0], p[1]);
}

long double Gamma(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<2>(node);
    return SampleGamma(stream, p[0], p[1]);
}

long double Beta(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<3>(node);
    return SampleBeta(stream, p[0], p[1], p[2]);
}

long double PearsonT5(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<2>(node);
    return SamplePearsonT5(stream, p[0], p[1]);
}

long double PearsonT6(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<3>(node);
    return SamplePearsonT6(stream, p[0], p[1], p[2]);
}

long double LogLogistic(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<2>(node);
    return SampleLogLogistic(stream, p[0], p[1]);
}

long double Poisson(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<1>(node);
    return SamplePoisson(stream, p[0]);
}

// Only the chosen value (parameter 2 or 3) is evaluated; its number and text are the result.
long double Bernoulli(int, TScriptNode* node, std::string& text) {
    std::string scratch;
    const double percentage = static_cast<double>(Num(node, 1, scratch));
    const int stream = Int(node, 4, scratch);
    const bool first = SampleBernoulli(stream, percentage, 1, 2) == 1;
    return Num(node, first ? 2 : 3, text);
}

long double Binomial(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<2>(node);
    return SampleBinomial(stream, p[0], p[1]);
}

long double NegBinomial(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<2>(node);
    return SampleNegBinomial(stream, p[0], p[1]);
}

long double Geometric(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<1>(node);
    return SampleGeometric(stream, p[0]);
}

long double DUniform(int, TScriptNode* node, std::string&) {
    std::string scratch;
    const std::int32_t min = Int(node, 1, scratch);
    const std::int32_t max = Int(node, 2, scratch);
    const int stream = Int(node, 3, scratch);
    // The span wraps to 32 bits, as the integer arithmetic of the script does.
    const int span = static_cast<int>(static_cast<std::int64_t>(max) - min);
    return static_cast<long double>(min) + RandomIntUpTo(span, stream);
}

long double GeneratorReset(int, TScriptNode* node, std::string&) {
    StreamParam(node).Reset();
    return 0;
}

long double GeneratorSeed(int, TScriptNode* node, std::string&) {
    return StreamParam(node).Seed;
}

long double GeneratorRepetitive(int, TScriptNode* node, std::string&) {
    return StreamParam(node).Repetitive ? 1 : 0;
}

long double GeneratorAntithetic(int, TScriptNode* node, std::string&) {
    return StreamParam(node).Antithetic ? 1 : 0;
}

const TFunctionTableRow kStochasticRoutines[] = {
    {273, GeneratorReset},
    {274, GeneratorSeed},
    {275, GeneratorRepetitive},
    {276, GeneratorAntithetic},
    {372, Uniform},
    {373, Normal},
    {374, NegExp},
    {375, Erlang},
    {376, LogNormal},
    {377, Random},
    {378, Triangular},
    {379, Logistic},
    {380, Weibull},
    {381, Gamma},
    {382, Beta},
    {383, PearsonT5},
    {384, PearsonT6},
    {385, LogLogistic},
    {386, Poisson},
    {387, Bernoulli},
    {388, Binomial},
    {389, NegBinomial},
    {390, Geometric},
    {566, DUniform},
    {574, TriangularTop},
};

} // namespace

void RegisterStochasticBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kStochasticRoutines);
}

} // namespace kq
