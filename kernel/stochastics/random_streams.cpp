#include "kernel/stochastics/random_streams.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

namespace kq {

std::unique_ptr<TRandomGeneratorList> gRandomGenerators;

namespace {

// The process-wide source of the seeds of non-repetitive streams.
std::mt19937& SeedSource() {
    static std::mt19937 source;
    return source;
}

void SeedSeedSourceFromClockOnce() {
    static const bool seeded = [] {
        auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
        SeedSource().seed(static_cast<std::mt19937::result_type>(ticks));
        return true;
    }();
    (void)seeded;
}

// One step of X := Factor * X mod Modulus in Schrage's form, which never leaves 16 bits:
// Quotient = Modulus div Factor, Remainder = Modulus mod Factor. Div truncates toward zero and mod
// takes the sign of the dividend, as the C++ operators do.
std::int16_t SchrageStep(std::int16_t state, int factor, int quotient, int remainder, int modulus) {
    int next = factor * (state % quotient) - remainder * (state / quotient);
    if (next < 0) next += modulus;
    return static_cast<std::int16_t>(next);
}

} // namespace

void TRandomGenerator::SetSeed(std::int16_t seed) {
    Seed = seed;
    X = seed;
    Y = static_cast<std::int16_t>(seed + 7654);
    Z = static_cast<std::int16_t>(seed + 14197);
    Draws = 0;
}

void TRandomGenerator::Reset() {
    if (Repetitive) {
        SetSeed(Seed);
        return;
    }
    std::uniform_int_distribution<int> draw(0, 9998);
    SetSeed(static_cast<std::int16_t>(draw(SeedSource()) + 1));
}

long double TRandomGenerator::NextUniform() {
    X = SchrageStep(X, 171, 177, 2, 30269);
    Y = SchrageStep(Y, 172, 176, 35, 30307);
    Z = SchrageStep(Z, 170, 178, 63, 30323);
    ++Draws;
    long double sum = X / 30269.0L + Y / 30307.0L + Z / 30323.0L;
    long double u = sum - std::trunc(sum);
    return Antithetic ? 1 - u : u;
}

TRandomGeneratorList::TRandomGeneratorList(int count) {
    SeedSeedSourceFromClockOnce();
    // Stream 1 always exists: out-of-range numbers fall back on it.
    streams_.resize(static_cast<std::size_t>(std::max(count, 1)));
    for (TRandomGenerator& stream : streams_)
        stream.Reset();
}

TRandomGenerator& TRandomGeneratorList::GetStream(int index) {
    if (index <= 0 || index > Count()) index = 1;
    return streams_[static_cast<std::size_t>(index - 1)];
}

void TRandomGeneratorList::ResetAll() {
    for (TRandomGenerator& stream : streams_)
        stream.Reset();
}

long double RandomUniform(int stream) {
    return gRandomGenerators->GetStream(stream).NextUniform();
}

std::int64_t RandomIntUpTo(std::int64_t max, int stream) {
    long double u = RandomUniform(stream);
    return std::llrint(u * (max + 0.999999999999L) - 0.499999999999999L);
}

} // namespace kq
