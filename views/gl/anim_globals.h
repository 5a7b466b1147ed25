#pragma once
// What all drawing code shares: the active screen (the one drawing calls go to) with a stack that
// saves it around OpenGL work done outside a frame, and sine and cosine tables of whole degrees.
// Everything runs on the main thread.

#include <array>
#include <cstddef>
#include <vector>

#include "kernel/services/view_services.h"

namespace kq {

// Values of whole degrees from -360 to 720.
class TDegreeTable {
public:
    float operator[](int degree) const { return Values_[static_cast<std::size_t>(degree + 360)]; }
    float& operator[](int degree) { return Values_[static_cast<std::size_t>(degree + 360)]; }

private:
    std::array<float, 1081> Values_{};
};

extern const TDegreeTable& gSinTable;
extern const TDegreeTable& gCosTable;

struct TActiveScreenEntry {
    IScreen* Screen = nullptr;
    bool WasCurrent = false;
};

IScreen* GetActiveScreen();
IScreen2D* GetActiveScreen2D();
IScreen3D* GetActiveScreen3D();
// Only the screens' MakeCurrent call it: the screen active before is told it is no longer current.
void SetActiveScreen(IScreen* screen);
// Code that needs OpenGL outside a frame pushes the active screen, makes the hidden context current
// (MakeDummyContextCurrent), does its work and pops with Restore in every case.
void PushActiveScreen();
// Makes the saved screen active again; with Restore a screen that was current is made current.
void PopActiveScreen(bool restore);
// Pushes the active screen for the life of the guard and restores it in every case.
class TActiveScreenGuard {
public:
    TActiveScreenGuard() { PushActiveScreen(); }
    ~TActiveScreenGuard() { PopActiveScreen(true); }
    TActiveScreenGuard(const TActiveScreenGuard&) = delete;
    TActiveScreenGuard& operator=(const TActiveScreenGuard&) = delete;
};
// A screen being destroyed: no longer active, and nil wherever the stack holds it.
void ForgetScreen(IScreen* screen);
std::size_t ActiveScreenDepth();

} // namespace kq
