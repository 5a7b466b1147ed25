#pragma once
// What the 2D and 3D views share while they draw a frame: draw code may destroy the atom being
// drawn, the one drawn after it, or the view's own display atom (which closes the view).

#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/sim/atom.h"

namespace kq {

// Draws each child of Container in order. The next child is held while one is drawn: a next child
// that its draw code destroyed or moved away ends the contents of this frame.
template <class Draw> void DrawChildren(TAtom& container, Draw draw) {
    for (TAtom* child = container.FirstChild; child != nullptr;) {
        TAtom* next = child->NextSibling;
        const TAtomRunGuard keepNext(next);
        draw(child);
        if (next != nullptr && (!next->Alive || next->Parent != &container)) break;
        child = next;
    }
}

// The frames of one view. A close asked for during a frame waits until the outermost frame is done.
class TFrameCloser {
public:
    // Runs Frame, then the close asked for meanwhile. Close frees the view that owns this closer.
    // The program's count of frames drawing goes with it (TEngineGlobals::FramesDrawing).
    template <class Frame, class Close> void Run(Frame frame, Close close) {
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
