#pragma once
// Loops of the built-ins set the interpreter's loop counter (read by Count) for each round and give
// it back afterwards.

#include <cstdint>

namespace kq {

// Puts Counter back to its value at construction when the loop ends, also when an error leaves it.
class TLoopCounterKeeper {
public:
    explicit TLoopCounterKeeper(std::int32_t& counter) : fCounter(counter), fSaved(counter) {}
    ~TLoopCounterKeeper() { fCounter = fSaved; }
    TLoopCounterKeeper(const TLoopCounterKeeper&) = delete;
    TLoopCounterKeeper& operator=(const TLoopCounterKeeper&) = delete;

private:
    std::int32_t& fCounter;
    std::int32_t fSaved;
};

} // namespace kq
