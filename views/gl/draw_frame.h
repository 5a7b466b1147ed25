#pragma once
// What the 2D and 3D views share while they draw a frame: draw code may destroy the atom being
// drawn, the one drawn after it, or the view's own display atom (which closes the view).

#include <deque>
#include <numbers>

#include "kernel/atoms/atom_handler.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/simulation/application.h"
#include "kernel/atoms/atom.h"

namespace kq {

// An atom's two turns at time T in degrees, as the screens' Rotate and the views' maps take them;
// the atom keeps them in radians. Ac turns about the container's origin, As about the atom's own.
struct TAtomTurns {
    double Ac = 0;
    double As = 0;
};
inline TAtomTurns AtomTurnsAt(const TAtom& atom, double t) {
    constexpr double kDegreesPerRadian = 180 / std::numbers::pi;
    return {TAtomHandler::RotationAcAt(atom, t) * kDegreesPerRadian,
            TAtomHandler::RotationAsAt(atom, t) * kDegreesPerRadian};
}

// Draws Root and, where Enter(atom) answers true after drawing an atom, the atom's contents in
// order, depth first; Leave(atom) ends the drawing of an atom after its contents. The walk keeps its
// own stack: a tree may nest deeper than the call stack allows. Each atom is held until it is left,
// and so is the child drawn after it: a next child that draw code destroyed or moved away ends the
// contents of its container for this frame.
template <class Enter, class Leave> void DrawTree(TAtom& root, Enter enter, Leave leave) {
    struct TLevel {
        TLevel(TAtom* atom, TAtom* next) : Atom(atom), Next(next), Keep(atom), KeepNext(next) {}
        TAtom* Atom;
        TAtom* Next;
        TAtomRunGuard Keep;
        TAtomRunGuard KeepNext;
    };
    std::deque<TLevel> levels;
    TAtom* atom = &root;
    TAtom* next = nullptr;
    while (atom != nullptr) {
        levels.emplace_back(atom, next);
        if (enter(*atom) && atom->FirstChild != nullptr) {
            atom = atom->FirstChild;
            next = atom->NextSibling;
            continue;
        }
        atom = nullptr;
        while (atom == nullptr && !levels.empty()) {
            leave(*levels.back().Atom);
            TAtom* following = levels.back().Next;
            const bool goesOn = levels.size() > 1 && following != nullptr && following->Alive &&
                                following->Parent == levels[levels.size() - 2].Atom;
            levels.pop_back();
            if (goesOn) {
                atom = following;
                next = following->NextSibling;
            }
        }
    }
}

// The frames of one view. A close asked for during a frame waits until the outermost frame is done.
class TFrameCloser {
public:
    // Runs Frame, then the close asked for meanwhile. Close frees the view that owns this closer.
    // The program's count of frames drawing goes with it (TEngineGlobals::FramesDrawing).
    // Once the program is ending (an Exit, perhaps from draw code), no new frame begins: the frame
    // that asked for the end finishes, and draw code runs no more.
    template <class Frame, class Close> void Run(Frame frame, Close close) {
        if (Depth_ == 0 && TerminateRequested()) return;
        int& drawing = Views().Engines().FramesDrawing;
        ++Depth_;
        ++drawing;
        try {
            frame();
        } catch (...) {
            --Depth_;
            --drawing;
            throw;
        }
        --drawing;
        if (--Depth_ > 0 || !Pending_) return;
        Pending_ = false;
        close();
    }
    // Closes now, or when the frame is done.
    template <class Close> void Request(Close close) {
        if (Depth_ > 0)
            Pending_ = true;
        else
            close();
    }

private:
    int Depth_ = 0;
    bool Pending_ = false;
};

} // namespace kq
