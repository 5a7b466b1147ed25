#pragma once
// A scope guard that sets a variable for the length of a scope and puts its old value back at the
// end, also when an exception passes.

#include <utility>

namespace kq {

template <typename T> class TRestoreOnExit {
public:
    TRestoreOnExit(T& target, T value) : Target_(target), Saved_(std::move(target)) {
        Target_ = std::move(value);
    }
    ~TRestoreOnExit() { Target_ = std::move(Saved_); }
    TRestoreOnExit(const TRestoreOnExit&) = delete;
    TRestoreOnExit& operator=(const TRestoreOnExit&) = delete;

private:
    T& Target_;
    T Saved_;
};

} // namespace kq
