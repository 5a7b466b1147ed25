/*
 * Turns a model atom and its children at one moment into pixel rectangles, with the origin in the
 * middle of the picture.
 */
#include "kernel/documents/atom_summary.h"

#include <algorithm>
#include <cmath>

#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"

namespace kq {

namespace {

int Pixels(double value) { return static_cast<int>(std::lround(value)); }

} // namespace

double AtomSummaryScale(const TAtom& atom, double scale, bool autoscale) {
    // The floor of 1e-5 keeps an atom of zero size from dividing by zero; a size of 4 by 2 gives
    // 20 / 4 = 5.
    return autoscale ? 20.0 / std::max({1e-5, atom.Size.Y, atom.Size.X}) : scale;
}

TAtomSummary AtomSummaryLayout(const TAtom& atom, double time, double scale) {
    TAtomSummary summary;
    const int width = Pixels(atom.Size.X * scale), height = Pixels(atom.Size.Y * scale);
    for (const TAtom* content = atom.FirstChild; content != nullptr; content = content->NextSibling) {
        const Vector3d at = TAtomHandler::LocationAt(*content, time);
        // Halving is integer division, so a width of 5 puts the corner at -2 and a child at X 0
        // starts there.
        summary.Contents.push_back({-width / 2 + Pixels(at.X * scale), -height / 2 + Pixels(at.Y * scale),
                                    std::max(2, Pixels(content->Size.X * scale)),
                                    std::max(2, Pixels(content->Size.Y * scale))});
    }
    const int shownWidth = std::max(4, width), shownHeight = std::max(4, height);
    summary.Atom = {-shownWidth / 2, -shownHeight / 2, shownWidth, shownHeight};
    return summary;
}

} // namespace kq
