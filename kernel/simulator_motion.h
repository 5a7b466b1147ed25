#pragma once
// The few motion services that the simulator itself uses: bringing an atom's motion state up to a
// time, putting an atom at the origin of its container, and the distance of a route hop. Positions
// hold at the atom's Stamp and are extrapolated with its speed and acceleration.

namespace kq {

struct TAtom;

// Location, speed and the two angles brought to time T, which becomes the atom's Stamp.
void UpdateMotion(TAtom& atom, double t);

// The atom at (0, 0, 0) of its container from time T on; a location binding of the atom fires its
// OnEvent at once when the location changed.
void SetLocationToOrigin(TAtom& atom, double t);

// The Euclidean distance of A and B at time T: of their locations when they share a container, else
// of their positions in the frame of Frame (the model atom).
double AtomDistance(TAtom& a, TAtom& b, const TAtom* frame, double t);

} // namespace kq
