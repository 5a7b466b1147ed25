/*
 * Small helpers around the preferences are checked one by one: names cut from command lines and
 * paths, file comparison and listing, colour shading, and the drawing of boxes and arcs. Those
 * without state run through tables of cases. The print target and the shade tables are globals
 * that outlive a test, so their order of use matters. File routines work in a temporary folder,
 * and drawing goes to a canvas that logs each shape as text, together with the pen and brush in
 * force.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "kernel/documents/preferences_drawing.h"
#include "kernel/settings/preferences_routines.h"

namespace kq {
namespace {

namespace fs = std::filesystem;

TEST(PreferencesRoutines, PrintTargetStartsEmptyAndTakesWindowAndFlag) {
    // Relies on the global still being in its initial state, so a test that runs earlier in this
    // process must not leave a target set.
    EXPECT_EQ(gPrintTarget.Control, 0u);
    SetPrintTarget(42, 1);
    EXPECT_EQ(gPrintTarget.Control, 42u);
    EXPECT_EQ(gPrintTarget.Flag, 1);
    // Emptied again, so the first check also holds when the test is repeated in one process.
    SetPrintTarget(0, 0);
    EXPECT_EQ(gPrintTarget.Control, 0u);
}

TEST(PreferencesRoutines, ApplicationNameFromTheEndOfTheCommandLine) {
    // The text after the last blank is taken, without its quotes, so a quoted path with a blank in
    // it loses its front: "C:\my models\a.mod" gives models\a.mod. When that leaves nothing, as
    // with a trailing blank or a pair of quotes, the name comes from the program path, without
    // folder and extension.
    const struct {
        const char* CommandLine;
        const char* ProgramPath;
        const char* Expected;
    } cases[] = {
        {"kq.exe \"C:\\models\\a.mod\"", "/opt/kq/kq", "C:\\models\\a.mod"},
        {"kq.exe a.mod", "/opt/kq/kq", "a.mod"},
        {"\"C:\\Program Files\\kq.exe\" \"C:\\my models\\a.mod\"", "/opt/kq/kq", "models\\a.mod"},
        {"single", "/opt/kq/kq", "single"},
        {"", "/opt/kq/kq.exe", "kq"},
        {"kq ", "C:\\kq\\prog.exe", "prog"},
        {"kq \"\"", "/opt/kq/kq.exe", "kq"},
        {"", "ab", "ab"},
        {"kq ", "/opt/kq/kq", "kq"},
        {"", "/opt/kq/kq.bin", "kq"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetApplicationName(c.CommandLine, c.ProgramPath), c.Expected) << c.CommandLine;
    }
}

TEST(PreferencesRoutines, FileBaseName) {
    // Slash and backslash both end a folder, and the last dot of the name starts the extension.
    // The dot in the folder b.c therefore does not count, and .hidden is all extension.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\dir\\model.mod", "model"},
        {"/a/b.c/name", "name"},
        {"a.tar.gz", "a.tar"},
        {"noext", "noext"},
        {"dir/.hidden", ""},
        {"mixed\\dir/file.txt", "file"},
    };
    for (auto [path, expected] : cases)
        EXPECT_EQ(FileBaseName(path), expected) << path;
}

class FileRoutinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("kq_routines_" + std::to_string(::getpid()));
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string Write(const std::string& name, const std::string& bytes) {
        // The unnamed stream is closed at the end of this statement, so the bytes are on disk
        // before the path is handed out.
        std::ofstream(root_ / name, std::ios::binary) << bytes;
        return (root_ / name).string();
    }
    fs::path root_;
};

TEST_F(FileRoutinesTest, FilesEqualComparesEveryByte) {
    // Long and of odd length, so a comparison in blocks also has to cover a short last block to
    // see the final byte.
    std::string big(150001, 'q');
    std::string a = Write("a.bin", big);
    std::string same = Write("same.bin", big);
    big.back() = 'r';
    std::string lastDiffers = Write("last.bin", big);
    std::string shorter = Write("short.bin", big.substr(1));
    EXPECT_TRUE(FilesEqual(a, same));
    EXPECT_TRUE(FilesEqual(a, a));
    EXPECT_FALSE(FilesEqual(a, lastDiffers));
    EXPECT_FALSE(FilesEqual(a, shorter));
    EXPECT_FALSE(FilesEqual(a, (root_ / "missing").string()));
    // A folder does not even equal itself, whereas two empty files below are equal.
    EXPECT_FALSE(FilesEqual(root_.string(), root_.string()));
    EXPECT_TRUE(FilesEqual(Write("e1", ""), Write("e2", "")));
}

TEST_F(FileRoutinesTest, ListFilesNewestFirstThenByName) {
    auto now = fs::file_time_type::clock::now();
    Write("c.mod", "c");
    Write("a.mod", "a");
    Write("b.MOD", "b");
    Write("x.txt", "x");
    // Times are set by hand because files written in quick succession have no dependable order.
    // The equal times leave a.mod and c.mod to be ordered by name, and b.MOD comes last although
    // its name lies between them.
    fs::last_write_time(root_ / "a.mod", now);
    fs::last_write_time(root_ / "c.mod", now);
    fs::last_write_time(root_ / "b.MOD", now - std::chrono::hours(24 * 365));
    std::vector<std::string> list = {"stale"};
    // The stale entry must go, since the list is replaced and not extended. The pattern may use a
    // backslash, and *.mod also finds b.MOD.
    ListFilesNewestFirst(root_.string() + "\\*.mod", list);
    EXPECT_EQ(list, (std::vector<std::string>{"a.mod", "c.mod", "b.MOD"}));
    ListFilesNewestFirst(root_.string() + "/?.txt", list);
    EXPECT_EQ(list, std::vector<std::string>{"x.txt"});
    ListFilesNewestFirst((root_ / "nowhere" / "*.mod").string(), list);
    EXPECT_TRUE(list.empty());
}

TEST(PreferencesRoutines, AtomCategoryIndex) {
    const char* const names[] = {"General", "Information", "Things",   "Money",
                                 "People",  "Special",     "Invisible"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(AtomCategoryIndex(names[i]), i) << names[i];
    // An unknown name gives 0, the same as General, and the comparison minds the case.
    EXPECT_EQ(AtomCategoryIndex("money"), 0);
    EXPECT_EQ(AtomCategoryIndex(""), 0);
}

TEST(PreferencesRoutines, RgbToColor) {
    EXPECT_EQ(RgbToColor(255, 0, 0), 255);
    EXPECT_EQ(RgbToColor(0, 0, 255), 16711680);
    // Red takes the lowest byte and blue the highest of the three, here 1 + 512 + 196608 = 197121.
    EXPECT_EQ(RgbToColor(1, 2, 3), 1 + 2 * 256 + 3 * 65536);
}

TEST(PreferencesRoutines, ShadeTablesForA15BitScreen) {
    // The weights move three channels of 5 bits side by side: 1024 is 2 to the 10th and 32 is 2 to
    // the 5th. They are already multiplied into the table entries, so they must be set before the
    // tables are built.
    gShadeTables.RedWeight = 1024;
    gShadeTables.GreenWeight = 32;
    gShadeTables.BlueWeight = 1;
    BuildShadeTables(0, 100);
    const std::int32_t white = RgbToColor(255, 255, 255);
    EXPECT_EQ(ShadeColor(white, 100), 31 * 1024 + 31 * 32 + 31);
    EXPECT_EQ(ShadeColor(white, 50), 16 * 1024 + 16 * 32 + 16); // 15.5 rounds to even
    // A channel is divided by 8 without rounding: 7 gives 0, 8 gives 1 and 255 gives 31.
    EXPECT_EQ(ShadeColor(RgbToColor(7, 8, 255), 100), 0 + 1 * 32 + 31);
    EXPECT_EQ(ShadeColor(white, 0), 0);
    // Shades outside 0 to 100 count as the nearer end of that range.
    EXPECT_EQ(ShadeColor(white, 150), ShadeColor(white, 100));
    EXPECT_EQ(ShadeColor(white, -5), 0);
    EXPECT_EQ(gShadeTables.Red[32][100], 32 * 1024);

    // The range now starts at 50 percent, so shade 0 gives 31 * 0.5 = 15.5, rounded to 16, and
    // shade 50 lies halfway at 75 percent.
    BuildShadeTables(50, 100);
    EXPECT_EQ(ShadeColor(RgbToColor(255, 0, 0), 0), 16 * 1024);
    EXPECT_EQ(gShadeTables.Green[10][50], 8 * 32); // 75% of 10 is 7.5, rounded to 8
}

// Keeps the pen and brush like a real canvas and logs each shape.
class RecordingCanvas : public TGuiCanvas {
public:
    std::int32_t PenColor() const override { return Pen; }
    void SetPenColor(std::int32_t color) override { Pen = color; }
    int PenWidth() const override { return Width; }
    void SetPenWidth(int width) override { Width = width; }
    std::int32_t BrushColor() const override { return Brush; }
    void SetBrushColor(std::int32_t color) override { Brush = color; }
    void Rectangle(int x1, int y1, int x2, int y2) override { Log("Rectangle", {x1, y1, x2, y2}); }
    void RoundRect(int x1, int y1, int x2, int y2, int w, int h) override {
        Log("RoundRect", {x1, y1, x2, y2, w, h});
    }
    void Polygon(const std::vector<TCanvasPoint>& points) override {
        std::vector<int> values;
        for (const TCanvasPoint& p : points)
            values.insert(values.end(), {p.X, p.Y});
        Log("Polygon", values);
    }
    void Arc(int x1, int y1, int x2, int y2, TCanvasPoint from, TCanvasPoint to) override {
        Log("Arc", {x1, y1, x2, y2, from.X, from.Y, to.X, to.Y});
    }
    // Start colours that no case passes in, so a colour left alone can be told from one that was
    // set.
    std::int32_t Pen = 7, Brush = 7;
    int Width = 1;
    std::vector<std::string> Calls;

private:
    void Log(const std::string& name, const std::vector<int>& values) {
        std::string call = name;
        for (int v : values)
            call += " " + std::to_string(v);
        // Pen and brush are read at the moment of the call, so a shape drawn before its colours
        // are set would show 7.
        call += " pen " + std::to_string(Pen) + " brush " + std::to_string(Brush);
        Calls.push_back(call);
    }
};

TEST(PreferencesDrawing, BoxShapes) {
    // A pen of 0 with fill 0 and a pen of -1 with fill 1 both give a black outline on white, while
    // a pen of 255 uses the fill as given. A radius of 5 becomes a corner ellipse 10 wide and 10
    // high.
    const struct {
        int Radius;
        std::int32_t Pen, Fill;
        double Angle;
        const char* Expected;
    } cases[] = {
        {0, 0, 0, 0, "Rectangle 10 20 110 70 pen 0 brush 16777215"},
        {0, -1, 1, 0, "Rectangle 10 20 110 70 pen 0 brush 16777215"},
        {0, 255, 0, 0, "Rectangle 10 20 110 70 pen 255 brush 0"},
        {5, 1, 2, 30, "RoundRect 10 20 110 70 10 10 pen 1 brush 2"},
        {0, 1, 2, 90, "Polygon 10 20 10 120 -40 120 -40 20 pen 1 brush 2"},
        {0, 1, 2, 30, "Polygon 10 20 97 70 72 113 -15 63 pen 1 brush 2"},
    };
    for (const auto& c : cases) {
        RecordingCanvas canvas;
        // The box is given by corner, width and height, so its far corner is 110 70. A turned box
        // is drawn as a polygon around the fixed corner 10 20: at 30 degrees the width of 100
        // leads 86.6 across and 50 down, to 97 70 after rounding.
        DrawBoxShape(10, 20, 100, 50, c.Radius, c.Pen, c.Fill, c.Angle, canvas);
        EXPECT_EQ(canvas.Calls, std::vector<std::string>{c.Expected});
    }
}

TEST(PreferencesDrawing, ArcShapeRestoresThePenWidth) {
    RecordingCanvas canvas;
    // Radius 10 around 100 100 gives the square from 90 90 to 110 110, and the two end points lie
    // on that circle a quarter turn apart. The width 3 is undone afterwards, but the pen colour
    // stays changed.
    DrawArcShape(100, 100, 10, 0, 90, 255, 3, canvas);
    EXPECT_EQ(canvas.Calls, std::vector<std::string>{"Arc 90 90 110 110 100 90 110 100 pen 255 brush 255"});
    EXPECT_EQ(canvas.Width, 1);
    EXPECT_EQ(canvas.Pen, 255);
}

TEST(PreferencesDrawing, ArcOfRadius2000DrawsNothingAndKeepsThePen) {
    RecordingCanvas canvas;
    // The radius has to be checked before the pen is touched, because the colour is not put back
    // after drawing.
    DrawArcShape(100, 100, 2000, 0, 90, 255, 3, canvas);
    EXPECT_TRUE(canvas.Calls.empty());
    EXPECT_EQ(canvas.Pen, 7);
    EXPECT_EQ(canvas.Width, 1);
    EXPECT_EQ(canvas.Brush, 7);
}

} // namespace
} // namespace kq
