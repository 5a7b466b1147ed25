// Drawings written by other programs, from the Debian packages openscad-testing-data and librecad-data.

#include <gtest/gtest.h>

#include <filesystem>

#include "importers/dxf/dxf_model.h"
#include "tests/importers/dxf_test_support.h"

namespace kq::dxf {
namespace {

// The DXF test data is looked up at the fixed place where the package installs it, so a copy kept
// elsewhere is not found and the tests are skipped.
const std::filesystem::path kFolder = "/usr/share/openscad/testdata/dxf";

// On a machine without the package the test is skipped, not failed, so a green run there says
// nothing about these drawings.
TEST(DxfRealFiles, EntityCountsAndLayerBounds) {
    if (!std::filesystem::is_directory(kFolder)) GTEST_SKIP() << "openscad-testing-data is not installed";
    struct TCase {
        const char* File;
        std::size_t Layers, Blocks, Entities;
        const char* Layer;
        // Max stands before Min, so the first braces of a row below are the upper corner and the
        // second the lower one.
        TVec3 Max, Min;
    };
    const TCase cases[] = {
        {"circle.dxf", 1, 3, 1, "0", {100, 100, 0}, {-100, -100, 0}},
        {"multiple-layers.dxf", 3, 3, 11, "noname", {70.7107f, 70.7107f, 0}, {-70.7107f, -70.7107f, 0}},
        {"transform-insert.dxf", 1, 5, 38, "0", {67.0711f, 14, 0}, {-10, -10, 0}},
        {"ellipse.dxf", 1, 3, 1, "0", {100, 50, 0}, {-100, -50, 0}},
        {"lwpolyline-closed.dxf", 1, 3, 1, "0", {50, 50, 0}, {0, 0, 0}},
    };
    for (const TCase& c : cases) {
        TDxf drawing;
        drawing.LoadFromFile((kFolder / c.File).string());
        EXPECT_EQ(drawing.Layers.size(), c.Layers) << c.File;
        EXPECT_EQ(drawing.Blocks.size(), c.Blocks) << c.File;
        EXPECT_EQ(drawing.Entities.size(), c.Entities) << c.File;
        const TDxfLayer* layer = drawing.FindLayer(c.Layer);
        // This is an assertion because the checks below read through the pointer: a layer that is
        // not found ends the test, and the rows after it are not run.
        ASSERT_NE(layer, nullptr) << c.File;
        // The table holds rounded decimals, such as 70.7107 for 100 / √2, so the bounds are
        // compared with a tolerance. The z values are not compared.
        EXPECT_NEAR(layer->Max.x, c.Max.x, 0.01) << c.File;
        EXPECT_NEAR(layer->Max.y, c.Max.y, 0.01) << c.File;
        EXPECT_NEAR(layer->Min.x, c.Min.x, 0.01) << c.File;
        EXPECT_NEAR(layer->Min.y, c.Min.y, 0.01) << c.File;
    }
}

TEST(DxfRealFiles, ADecimalCommaIsAParseError) {
    if (!std::filesystem::is_directory(kFolder)) GTEST_SKIP() << "openscad-testing-data is not installed";
    TDxf drawing;
    try {
        drawing.LoadFromFile((kFolder / "nothing-decimal-comma-separated.dxf").string());
        // Reached when the load returns without throwing. An exception of another type passes the
        // catch below and fails the test as well.
        FAIL();
    } catch (const EDxfException& e) {
        EXPECT_EQ(e.Code, kDxfParseError);
    }
}

// Symbols and patterns whose line type table holds records of a name alone.
TEST(DxfRealFiles, LineTypesOfANameAloneLoad) {
    const std::filesystem::path folder = "/usr/share/librecad";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "librecad-data is not installed";
    const std::pair<const char*, std::size_t> cases[] = {
        {"library/misc/a3.dxf", 234},         {"library/misc/screw.dxf", 27}, {"library/misc/t-part.dxf", 39},
        {"library/misc/tux.dxf", 87},         {"library/templates/empty.dxf", 0},
        {"patterns/kerpele.dxf", 9},          {"patterns/misc01.dxf", 2},
    };
    for (const auto& [file, entities] : cases) {
        TDxf drawing;
        // A throw is recorded as a failure and the loop goes on with the next file. For empty.dxf
        // the expected count of 0 says little by itself, so it is this line that shows the file
        // was read.
        EXPECT_NO_THROW(drawing.LoadFromFile((folder / file).string())) << file;
        EXPECT_EQ(drawing.Entities.size(), entities) << file;
    }
}

} // namespace
} // namespace kq::dxf
