/*
 * Keeps the active screen, a stack of saved ones and the degree tables. A push records the screen
 * and whether it was current but leaves it active; a pop puts the pointer back and, on request,
 * makes it current again. The screens are not owned here, so ForgetScreen has to run before one is
 * freed.
 */
#include "views/gl/anim_globals.h"

#include <cmath>

namespace kq {

namespace {

// For each base of -360, 0 and 360, steps 0..360 of an angle accumulated in double precision.
struct TTrigTables {
    TDegreeTable Sin, Cos;
    TTrigTables() {
        // The ranges share degrees 0 and 360, where the later base overwrites the accumulated
        // value with that of angle 0, so both have sine 0 and cosine 1 exactly. Entry -90 is step
        // 270 of the first base.
        for (int base : {-360, 0, 360}) {
            double angle = 0;
            for (int i = 0; i <= 360; ++i) {
                Sin[base + i] = static_cast<float>(std::sin(static_cast<long double>(angle)));
                Cos[base + i] = static_cast<float>(std::cos(static_cast<long double>(angle)));
                angle += 0.017453292519943295769;
            }
        }
    }
};

const TTrigTables& Tables() {
    static const TTrigTables tables;
    return tables;
}

IScreen* gActiveScreen = nullptr;
// Grown 32 entries at a time; gActiveScreenTop entries are in use.
std::vector<TActiveScreenEntry> gActiveScreenStack(32);
std::size_t gActiveScreenTop = 0;

} // namespace

const TDegreeTable& gSinTable = Tables().Sin;
const TDegreeTable& gCosTable = Tables().Cos;

IScreen* GetActiveScreen() { return gActiveScreen; }
IScreen2D* GetActiveScreen2D() { return dynamic_cast<IScreen2D*>(gActiveScreen); }
IScreen3D* GetActiveScreen3D() { return dynamic_cast<IScreen3D*>(gActiveScreen); }

void SetActiveScreen(IScreen* screen) {
    if (gActiveScreen)
        gActiveScreen->SetCurrent(false);
    gActiveScreen = screen;
}

void PushActiveScreen() {
    if (gActiveScreenTop == gActiveScreenStack.size())
        gActiveScreenStack.resize(gActiveScreenTop + 32);
    gActiveScreenStack[gActiveScreenTop++] = {gActiveScreen, gActiveScreen && gActiveScreen->IsCurrent};
}

void PopActiveScreen(bool restore) {
    if (gActiveScreenTop == 0)
        return;
    const TActiveScreenEntry entry = gActiveScreenStack[--gActiveScreenTop];
    gActiveScreen = entry.Screen;
    if (restore && entry.Screen && entry.WasCurrent)
        entry.Screen->MakeCurrent();
}

void ForgetScreen(IScreen* screen) {
    if (screen == gActiveScreen) {
        screen->SetCurrent(false);
        gActiveScreen = nullptr;
    }
    // Entries are cleared, not removed, so that pushes and pops stay paired; popping one leaves no
    // screen active.
    for (std::size_t i = 0; i < gActiveScreenTop; ++i)
        if (gActiveScreenStack[i].Screen == screen)
            gActiveScreenStack[i].Screen = nullptr;
}

std::size_t ActiveScreenDepth() { return gActiveScreenTop; }

} // namespace kq
