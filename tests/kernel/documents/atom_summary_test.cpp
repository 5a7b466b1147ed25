/*
 * Checks how an atom and its contents become pixel rectangles. The atom is centred on the origin,
 * and its contents are offset from its top left corner, scaled and rounded.
 */
#include "kernel/documents/atom_summary.h"

#include <gtest/gtest.h>

#include "tests/builtins/model_tree_fixture.h"

namespace kq {
namespace {

class AtomSummaryTest : public ModelTreeScriptTest {
protected:
    void Place(TAtom* atom, double x, double y, double width, double height) {
        atom->Location = {x, y, 0};
        atom->Size = {width, height, 1};
    }
};

void ExpectRect(const TSummaryRect& rect, int left, int top, int width, int height) {
    EXPECT_EQ(rect.Left, left);
    EXPECT_EQ(rect.Top, top);
    EXPECT_EQ(rect.Width, width);
    EXPECT_EQ(rect.Height, height);
}

// The queue stands far from its container's origin; its contents stay on it all the same.
TEST_F(AtomSummaryTest, ContentsArePlacedFromTheAtomsCornerWhereverTheAtomStands) {
    // At scale 10 the 4 by 2 atom spans 40 by 20 pixels from (-20, -10). P1 at (1, 0.5) then
    // starts at (-10, -5), and P3's 20.4 by 9.6 pixels round to 20 by 10.
    Place(Queue, 100, 80, 4, 2);
    Place(P1, 1, 0.5, 1, 1);
    Place(P2, 3, 1, 0.1, 0.1);
    Place(P3, 0, 0, 2.04, 0.96);
    const TAtomSummary summary = AtomSummaryLayout(*Queue, Sim->Time, 10);
    ExpectRect(summary.Atom, -20, -10, 40, 20);
    ASSERT_EQ(summary.Contents.size(), 3u);
    ExpectRect(summary.Contents[0], -10, -5, 10, 10);
    ExpectRect(summary.Contents[1], 10, 0, 2, 2); // at least 2 pixels
    ExpectRect(summary.Contents[2], -20, -10, 20, 10);
}

TEST_F(AtomSummaryTest, ATinyAtomIsAtLeastFourPixelsAndAutoscaleFitsTheLargerSide) {
    Place(Sink, 0, 0, 0.1, 0.2);
    ExpectRect(AtomSummaryLayout(*Sink, Sim->Time, 10).Atom, -2, -2, 4, 4);
    EXPECT_DOUBLE_EQ(AtomSummaryScale(*Sink, 10, false), 10);
    // Autoscale makes the larger side 20 pixels: 20 / 0.2 = 100.
    EXPECT_DOUBLE_EQ(AtomSummaryScale(*Sink, 10, true), 100);
    // Without a size, 1e-5 replaces the larger side, which avoids dividing by zero.
    Place(Sink, 0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(AtomSummaryScale(*Sink, 10, true), 20 / 1e-5);
}

} // namespace
} // namespace kq
