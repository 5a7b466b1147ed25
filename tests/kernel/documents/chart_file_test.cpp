/*
 * Writes charts to bytes with ChartFileBytes, reads them into other forms with LoadChartBytes, and
 * compares both the fields and the bytes written again. The fixture's form mixes a line and a
 * scatter series and sets many fields away from plain values, so that a field lost on the way
 * shows up. Other tests damage the bytes at chosen offsets counted from the end of the file, and
 * those offsets depend on the order in which the last fields are written. The last test goes
 * through real files in a sandbox folder.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/base/lang_texts.h"
#include "kernel/documents/chart_file.h"
#include "tests/builtins/file_sandbox.h"

namespace kq {
namespace {

class ChartFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
        form.FDynamic = false;
        form.AddSeries(3, "Queue");
        form.AddSeries(8, "Scatter");
        // The x values arrive unsorted, so the arrival order of the scatter series differs from
        // its order by x and the file has to keep both.
        for (double x : {3.0, 1.0, 2.0}) {
            form.AddXYPoint(1, "", x, x * 2);
            form.AddXYPoint(2, "", x, x * 3);
        }
        form.SetTitles("Line one\nLine two", "Time", "Länge €");
        // Hiding the left title moves its text to the aside field, which the file must carry as
        // well.
        form.ShowAxisTitle(form.LeftTitle, form.FLeftTitleAside, false);
        form.TitleFont = TChartFont{"Liberation Sans", 0, 2, 14, 0x0000FF, true, false, true, false};
        form.Series[0]->PointerStyle = 2;
        form.Series[0]->PointerSize = 6;
        form.BackColor = 0x00EEDDCC;
        form.View3D = {false, 30, 40, 15};
        form.ThreeD = true;
    }
    std::int32_t IntAt(const std::string& bytes, std::size_t at) const {
        std::int32_t v = 0;
        // The offset need not be aligned for an int, so the four bytes are copied rather than read
        // through a cast pointer. The caller must leave at least four bytes after it.
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    TChartForm form{1, ""};
};

TEST_F(ChartFileTest, ARoundTripGivesTheSameFile) {
    const std::string bytes = ChartFileBytes(form);
    TChartForm loaded{2, ""};
    ASSERT_TRUE(LoadChartBytes(loaded, bytes));
    // Comparing the bytes also covers the stored fields that are not checked one by one below.
    EXPECT_EQ(ChartFileBytes(loaded), bytes);
    // Kinds 3 and 8 together make a mixed window, which has kind -1.
    EXPECT_EQ(loaded.FKind, -1);
    EXPECT_EQ(loaded.Title, "Line one\nLine two");
    EXPECT_FALSE(loaded.LeftTitle.Shown);
    EXPECT_EQ(loaded.FLeftTitleAside, "Länge €");
    EXPECT_EQ(loaded.TitleFont.Name, "Liberation Sans");
    EXPECT_EQ(loaded.BackColor, 0x00EEDDCC);
    EXPECT_EQ(loaded.View3D.Rotation, 30);
    EXPECT_FALSE(loaded.FModified);
    // The scatter series was written in arrival order and keeps its insertion numbers.
    const TChartSeries& scatter = *loaded.Series[1];
    EXPECT_EQ(scatter.Points[static_cast<std::size_t>(scatter.ValueIndexOf(1))].X, 3);
    EXPECT_EQ(scatter.Points[static_cast<std::size_t>(scatter.ValueIndexOf(2))].X, 1);
    // Texts are Windows-1252 in the file: the euro sign is byte 0x80.
    EXPECT_NE(bytes.find("L\xE4nge \x80"), std::string::npos);
}

TEST_F(ChartFileTest, EveryByteOfTheSignatureCounts) {
    const std::string bytes = ChartFileBytes(form);
    for (std::size_t i = 0; i < kChartFileSignature.size(); ++i) {
        SCOPED_TRACE(i);
        std::string changed = bytes;
        // Flipping one bit guarantees a byte that differs from the signature, whatever its value
        // was.
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        TChartForm target{3, ""};
        target.AddSeries(4, "kept");
        target.FModified = true;
        EXPECT_FALSE(LoadChartBytes(target, changed));
        // A wrong signature is refused before the target's series are touched, yet the modified
        // mark is cleared.
        ASSERT_EQ(target.SeriesCount(), 1);
        EXPECT_EQ(target.Series[0]->Title, "kept");
        EXPECT_FALSE(target.FModified);
    }
}

TEST_F(ChartFileTest, TheEndMarkMustEndTheFile) {
    const std::string bytes = ChartFileBytes(form);
    TChartForm longer{2, ""};
    EXPECT_FALSE(LoadChartBytes(longer, bytes + "x"));
    EXPECT_EQ(longer.SeriesCount(), 2); // the content was read all the same
    std::string zeroMark = bytes;
    // The last byte is the end mark, so zeroing it leaves all the content intact and must still
    // fail.
    zeroMark.back() = 0;
    TChartForm zero{2, ""};
    EXPECT_FALSE(LoadChartBytes(zero, zeroMark));
    // Cuts the file at each possible length, the empty file included; no shorter piece may pass as
    // complete.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        TChartForm cut{2, ""};
        EXPECT_FALSE(LoadChartBytes(cut, bytes.substr(0, size))) << size;
    }
}

TEST_F(ChartFileTest, CountsAreBoundByTheBytesLeft) {
    TChartForm empty{4, ""};
    std::string bytes = ChartFileBytes(empty);
    // The series count stands right before the 3D byte, the view and the kind-buttons byte.
    const std::size_t countAt = bytes.size() - 1 - 1 - 9 - 1 - 4;
    ASSERT_EQ(IntAt(bytes, countAt), 0);
    // The largest int and -1 are impossible counts, and 1 claims a series that the 12 bytes left
    // cannot hold.
    for (std::int32_t count : {0x7FFFFFFF, -1, 1}) {
        std::memcpy(bytes.data() + countAt, &count, 4);
        TChartForm target{4, ""};
        EXPECT_FALSE(LoadChartBytes(target, bytes)) << count;
    }
}

TEST_F(ChartFileTest, APieKeepsItsRotationInsteadOfTheView) {
    TChartForm pie{5, ""};
    pie.AddSeries(5, "Shares");
    pie.AddPoint(1, "", 3);
    pie.Series[0]->RotationAngle = 90;
    pie.Series[0]->Points[0].Explode = 12;
    const std::string bytes = ChartFileBytes(pie);
    // Two single bytes end the file, so the last int begins 6 bytes from the end. For a pie it is
    // the rotation; for other charts it is the elevation, with the view's rotation 4 bytes
    // earlier.
    EXPECT_EQ(IntAt(bytes, bytes.size() - 6), 90);
    TChartForm loaded{6, ""};
    ASSERT_TRUE(LoadChartBytes(loaded, bytes));
    EXPECT_EQ(loaded.FKind, kChartPie);
    EXPECT_EQ(loaded.Series[0]->RotationAngle, 90);
    EXPECT_EQ(loaded.Series[0]->Points[0].Explode, 12);
    const std::string lineBytes = ChartFileBytes(form);
    EXPECT_EQ(IntAt(lineBytes, lineBytes.size() - 6), 40);  // elevation
    EXPECT_EQ(IntAt(lineBytes, lineBytes.size() - 10), 30); // rotation
}

// With no series there is no data to give a range, so the limits read back can only come from the
// stored zoom.
TEST_F(ChartFileTest, AZoomReadsBackInDataUnitsEvenWithoutSeries) {
    TChartForm zoomed{7, ""};
    zoomed.Zoomed = true;
    zoomed.ZoomBottom = {10, 20};
    zoomed.ZoomLeft = {-1, 1};
    TChartForm loaded{8, ""};
    ASSERT_TRUE(LoadChartBytes(loaded, ChartFileBytes(zoomed)));
    EXPECT_TRUE(loaded.Zoomed);
    EXPECT_EQ(loaded.BottomRange().Maximum, 20);
    EXPECT_EQ(loaded.VerticalRange(true).Minimum, -1);
    // Without a zoom the ranges of the file are not applied: the data decides.
    TChartForm plain{9, ""};
    ASSERT_TRUE(LoadChartBytes(plain, ChartFileBytes(form)));
    EXPECT_FALSE(plain.Zoomed);
    // The largest x of the fixture's points is 3.
    EXPECT_EQ(plain.BottomRange().Maximum, 3);
}

TEST_F(ChartFileTest, SystemColoursBecomeRgb) {
    // The high bit marks the low part as an index of a system colour. The literal does not fit a
    // positive std::int32_t, hence the cast. Colours without the mark, and the chart's default
    // colour, pass unchanged.
    EXPECT_EQ(MapSystemColor(static_cast<std::int32_t>(0x80000005)), 0xFFFFFF); // window background
    EXPECT_EQ(MapSystemColor(static_cast<std::int32_t>(0x80000008)), 0x000000); // window text
    EXPECT_EQ(MapSystemColor(0x00123456), 0x00123456);
    EXPECT_EQ(MapSystemColor(kChartDefaultColor), kChartDefaultColor);
}

TEST_F(ChartFileTest, FilesOnDisk) {
    TFileSandbox sandbox("kq_chart_file_");
    const std::string name = sandbox.PathOf("chart.chf");
    form.FModified = true;
    ASSERT_TRUE(SaveChartFile(form, name));
    // A successful save clears the modified mark.
    EXPECT_FALSE(form.FModified);
    TChartForm loaded{2, ""};
    EXPECT_TRUE(LoadChartFile(loaded, name));
    EXPECT_EQ(loaded.SeriesCount(), 2);
    EXPECT_FALSE(LoadChartFile(loaded, sandbox.PathOf("missing.chf")));
    // Saving does not create missing folders; it fails.
    EXPECT_FALSE(SaveChartFile(form, sandbox.PathOf("no/such/folder/c.chf")));
}

} // namespace
} // namespace kq
