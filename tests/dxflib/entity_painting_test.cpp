#include "dxflib/entity_painting.h"

#include <gtest/gtest.h>

#include "importers/dxf/dxf_vocabulary.h"

namespace kq::kelvacad {
namespace {

// One run 40 pixels wide and 10 high (ascent 8, descent 2), its top-left corner at (-20, -5): it
// turns about the anchor, then the whole text moves by dx = [W/2] - [W/2 cos r] - [W sin(r div 2)]
// and dy = [H/2] - [H/2 cos r].
TEST(MTextRuns, TurnAboutTheAnchorThenShiftByTheTextsSize) {
    dxf::DxfFillTrigTables();
    struct TCase {
        std::int32_t Rotation;
        double X, Y;
    };
    const TCase cases[] = {
        {90, -5 - 8, 20 + 5},   // dx = 20 - 0 - 28, dy = 5 - 0
        {30, -20 - 7, 6 + 1},   // dx = 20 - 17 - 10, dy = 5 - 4
        {360, -20, -5},         // a direction of (1, 0) turns by nothing
        {450, -5 - 8, 20 + 5},  // 450 + 360 brought into 0 to 360 is 90
    };
    TTextMetrics metrics;
    metrics.Ascent = 8, metrics.Descent = 2, metrics.Width = 40;
    for (const TCase& c : cases) {
        std::vector<TPreparedRun> runs(1);
        runs[0].X = -20, runs[0].Y = -5, runs[0].Width = 40, runs[0].Height = 10;
        TurnMTextRuns(runs, {metrics}, c.Rotation);
        EXPECT_EQ(runs[0].X, c.X) << c.Rotation;
        EXPECT_EQ(runs[0].Y, c.Y) << c.Rotation;
        EXPECT_EQ(runs[0].Width, 40) << c.Rotation;
    }
}

} // namespace
} // namespace kq::kelvacad
