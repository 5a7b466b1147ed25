#include "tests/builtins/resource_round_trip.h"

namespace kq {
namespace {

// Without a display no picture is read: the resources keep their entries without previews.
TEST_F(ResourceRoundTripTest, ModelResourcesKeepTheirIdsWithoutADisplay) {
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        SaveAndReload(binary);
        ExpectSameResources();
        EXPECT_EQ(Views().Icons2D().Get(1)->Preview.Width, 0);
    }
}

} // namespace
} // namespace kq
