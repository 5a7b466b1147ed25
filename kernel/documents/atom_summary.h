#pragma once
// The small summary drawing of the model tree window: the shown atom as a rectangle in the middle and
// its contents as rectangles around it, placed by their locations, in pixels from the centre of the
// picture.

#include <vector>

namespace kq {

struct TAtom;

struct TSummaryRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

struct TAtomSummary {
    TSummaryRect Atom;
    std::vector<TSummaryRect> Contents;
};

// Pixels per model unit: Scale, or with Autoscale the scale that makes the atom's larger side 20
// pixels.
double AtomSummaryScale(const TAtom& atom, double scale, bool autoscale);

// The rectangles at Time: each content atom's size (at least 2 pixels), its corner at minus half the
// atom's size plus its own location, which is taken from the atom's corner (the atom's own place in
// its container does not move its contents); the atom's size (at least 4 pixels) centred.
TAtomSummary AtomSummaryLayout(const TAtom& atom, double time, double scale);

} // namespace kq
