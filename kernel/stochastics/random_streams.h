#pragma once
// The numbered random streams. Every random draw of a model comes from one of them: a
// Wichmann-Hill combined generator with three 16-bit states, a stored seed, and switches for
// repeating the sequence on reset and for antithetic draws (1 - u instead of u).

#include <cstdint>
#include <memory>
#include <vector>

namespace kq {

inline constexpr int kRandomStreamCount = 1000;

class TRandomGenerator {
public:
    std::int16_t Seed = 0; // the seed last given
    std::int16_t X = 0;    // the three generator states
    std::int16_t Y = 0;
    std::int16_t Z = 0;
    bool Antithetic = false; // every draw returns 1 - u
    bool Repetitive = false; // a reset restarts from Seed instead of drawing a new seed
    // The steps taken since the seed was given: a model saved in the middle of a run brings the
    // stream back to where it stood by giving the seed again and drawing that many numbers.
    std::uint64_t Draws = 0;

    // Stores Seed and sets the states to Seed, Seed + 7654 and Seed + 14197 (16-bit wrap-around);
    // no step is taken yet.
    void SetSeed(std::int16_t seed);
    // Restarts from the stored seed when Repetitive, else from a new seed in 1..9999.
    void Reset();
    // Advances the stream one step and returns a value in [0, 1), or 1 minus it when Antithetic.
    long double NextUniform();
};

// The streams, numbered from 1; stream n is entry n - 1.
class TRandomGeneratorList {
public:
    // Seeds the source of new seeds from the clock (once per process), then creates Count streams
    // (at least one), each reset at once.
    explicit TRandomGeneratorList(int count);

    int Count() const { return static_cast<int>(streams_.size()); }
    // Stream number Index; an Index outside 1..Count gives stream 1.
    TRandomGenerator& GetStream(int index);
    // Resets every stream, stream 1 first.
    void ResetAll();

private:
    std::vector<TRandomGenerator> streams_;
};

// The streams of the program: created with kRandomStreamCount streams at start-up, freed at
// shutdown.
extern std::unique_ptr<TRandomGeneratorList> gRandomGenerators;

// The next uniform of stream Stream of gRandomGenerators (stream 1 when out of range). The list
// must exist.
long double RandomUniform(int stream);

// An integer in 0..Max, all values (nearly) equally likely, from one uniform of Stream.
std::int64_t RandomIntUpTo(std::int64_t max, int stream);

} // namespace kq
