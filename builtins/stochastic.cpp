#include "builtins/stochastic.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>

#include "kernel/base/number_text.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/trace.h"
#include "kernel/simulation/assignment.h"
#include "kernel/stochastics/distributions.h"
#include "kernel/stochastics/random_streams.h"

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

template <typename Result, typename... Params>
constexpr std::size_t DistributionParamCount(Result (*)(int, Params...)) {
    return sizeof...(Params);
}

// The built-in of a sampler: its distribution parameters, then the stream, passed on with the stream first.
template <auto Sampler> long double Draw(int, TScriptNode* node, std::string&) {
    const TDrawArgs<DistributionParamCount(Sampler)> args = FetchDrawArgs<DistributionParamCount(Sampler)>(node);
    const auto stream = args.Stream;
    return std::apply([stream](auto... values) { return Sampler(stream, values...); }, args.P);
}

TRandomGenerator& StreamParam(TScriptNode* node) {
    std::string scratch;
    return gRandomGenerators->GetStream(Int(node, 1, scratch));
}

// Uniform and Random give a double, as every sampler does: a draw stored in a variable then equals
// the same draw made again after the stream is reseeded.
long double Uniform(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<2>(node);
    return static_cast<double>(p[0] + (p[1] - p[0]) * RandomUniform(stream));
}

long double Random(int, TScriptNode* node, std::string&) {
    const auto [p, stream] = FetchDrawArgs<1>(node);
    return static_cast<double>(p[0] * RandomUniform(stream));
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

// Only the chosen value (parameter 2 or 3) is evaluated; its number and text are the result.
long double Bernoulli(int, TScriptNode* node, std::string& text) {
    std::string scratch;
    const double percentage = static_cast<double>(Num(node, 1, scratch));
    const int stream = Int(node, 4, scratch);
    const bool first = SampleBernoulli(stream, percentage, 1, 2) == 1;
    return Num(node, first ? 2 : 3, text);
}

long double DUniform(int, TScriptNode* node, std::string&) {
    std::string scratch;
    const std::int32_t min = Int(node, 1, scratch);
    const std::int32_t max = Int(node, 2, scratch);
    const int stream = Int(node, 3, scratch);
    // The span is taken in 64 bits: min .. max may be wider than a 32-bit integer holds.
    const std::int64_t span = static_cast<std::int64_t>(max) - min;
    return static_cast<long double>(min + RandomIntUpTo(span, stream));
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

// Set(GeneratorSeed(n), v): the seed is the low 16 bits of the rounded value.
void SetGeneratorSeed(const TAssignment& assignment) {
    const auto low16 = static_cast<std::uint16_t>(static_cast<std::uint64_t>(RoundToInt(assignment.Value)));
    StreamParam(assignment.Target).SetSeed(static_cast<std::int16_t>(low16));
}

// The two switches are on only for a value of exactly 1.
void SetGeneratorRepetitive(const TAssignment& assignment) {
    StreamParam(assignment.Target).Repetitive = assignment.Value == 1;
}

void SetGeneratorAntithetic(const TAssignment& assignment) {
    StreamParam(assignment.Target).Antithetic = assignment.Value == 1;
}

const TFunctionTableRow kStochasticRoutines[] = {
    {273, GeneratorReset},
    {274, GeneratorSeed},
    {275, GeneratorRepetitive},
    {276, GeneratorAntithetic},
    {372, Uniform},
    {373, Draw<SampleNormal>},
    {374, Draw<SampleNegExp>},
    {375, Draw<SampleErlang>},
    {376, Draw<SampleLogNormal>},
    {377, Random},
    {378, Triangular},
    {379, Draw<SampleLogistic>},
    {380, Draw<SampleWeibull>},
    {381, Draw<SampleGamma>},
    {382, Draw<SampleBeta>},
    {383, Draw<SamplePearsonT5>},
    {384, Draw<SamplePearsonT6>},
    {385, Draw<SampleLogLogistic>},
    {386, Draw<SamplePoisson>},
    {387, Bernoulli},
    {388, Draw<SampleBinomial>},
    {389, Draw<SampleNegBinomial>},
    {390, Draw<SampleGeometric>},
    {566, DUniform},
    {574, TriangularTop},
};

const TTargetRow kStochasticTargets[] = {
    {274, SetGeneratorSeed},
    {275, SetGeneratorRepetitive},
    {276, SetGeneratorAntithetic},
};

} // namespace

void RegisterStochasticBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kStochasticRoutines);
    ApplyTargetRows(kStochasticTargets);
}

} // namespace kq
