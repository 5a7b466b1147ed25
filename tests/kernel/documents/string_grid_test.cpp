/*
 * Tests the string grid: its file format, CSV export, sorting, row and column operations, option
 * sets and clipboard text. GridOf turns a literal table into a grid and RowsOf turns a grid back,
 * so most checks compare whole tables and also catch cells that changed by mistake. File tests
 * work on raw bytes in a temporary folder that exists for one test. Many cases deal with indexes
 * outside the grid, where some operations clamp, some append and others do nothing.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/documents/string_grid.h"
#include "tests/test_folder.h"

namespace kq {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The width comes from the first row, so the other rows must be at least as long. Note the
// argument order: SetSize takes rows before columns, while Cell takes the column before the row.
TStringGrid GridOf(const Rows& rows) {
    TStringGrid grid;
    grid.SetSize(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()));
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c) grid.Cell(c, r) = rows[r][c];
    return grid;
}

Rows RowsOf(TStringGrid& grid) {
    Rows rows(static_cast<std::size_t>(grid.RowCount()));
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c) rows[r].push_back(grid.Cell(c, r));
    return rows;
}

class GridFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = TestFolderPath("kq_grid_");
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    std::string Bytes(const std::string& name) const {
        // Binary mode keeps "\r\n" as two bytes on platforms that translate line ends.
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

private:
    std::filesystem::path folder_;
};

// The file is one line: row count, column count, then the cells row by row, each value ended by
// \x01. If a cell holds \x01, "\r" or "\n", a backslash goes before the row count, and the cells
// write these as \1, \r and \n and a backslash as two. The literals are split after \x01 because a
// hex escape would swallow a following digit or letter such as "b".
TEST_F(GridFiles, SavedBytes) {
    const struct {
        Rows Cells;
        std::string Bytes;
    } cases[] = {
        {{}, std::string("0\x01" "0\x01\r\n")},
        {{{"a", "b"}}, std::string("1\x01" "2\x01" "a\x01" "b\x01\r\n")},
        {{{"", "x y"}, {"1", ""}}, std::string("2\x01" "2\x01\x01" "x y\x01" "1\x01\x01\r\n")},
        // Cells with separators or line breaks mark the file and are escaped.
        {{{"a\x01" "b", "c\r\nd"}}, std::string("\\1\x01" "2\x01" "a\\1b\x01" "c\\r\\nd\x01\r\n")},
        // A backslash alone is an ordinary byte of the plain format; beside an escaped cell it is escaped.
        {{{"back\\slash", "x"}}, std::string("1\x01" "2\x01" "back\\slash\x01" "x\x01\r\n")},
        {{{"\\1", "a\nb"}}, std::string("\\1\x01" "2\x01" "\\\\1\x01" "a\\nb\x01\r\n")},
    };
    for (const auto& c : cases) {
        TStringGrid grid = GridOf(c.Cells);
        ASSERT_TRUE(SaveGridToFile(grid, Path("g.grd")));
        EXPECT_EQ(Bytes("g.grd"), c.Bytes);
        TStringGrid loaded;
        EXPECT_EQ(LoadGridFromFile(loaded, Path("g.grd")), kGridLoaded);
        EXPECT_EQ(RowsOf(loaded), c.Cells);
    }
    TStringGrid grid;
    // Saving reports an unwritable path by its result; the CSV export throws for the same
    // condition.
    EXPECT_FALSE(SaveGridToFile(grid, Path("missing/g.grd")));
}

// A bad result does not mean an empty grid. The first case announces 2 * 2 = 4 cells but holds
// three, so the fourth stays blank and the result is kGridFileBad. Only the first line counts, and
// it may end in "\n" alone.
TEST_F(GridFiles, LoadResults) {
    const struct {
        std::string Bytes;
        int Result;
        Rows Cells;
    } cases[] = {
        {std::string("2\x01" "2\x01" "a\x01" "b\x01" "c\x01\r\n"), kGridFileBad, {{"a", "b"}, {"c", ""}}},
        {std::string("x\x01" "2\x01\r\n"), kGridFileBad, {}},
        {std::string("1\x01" "y\x01\r\n"), kGridFileBad, {}},
        {std::string("1\x01" "1\x01" "only\x01\r\nignored\r\n"), kGridLoaded, {{"only"}}},
        {std::string("1\x01" "1\x01" "lf\x01\n"), kGridLoaded, {{"lf"}}},
        {std::string("-1\x01" "1\x01\r\n"), kGridFileBad, {}},
        // A line that runs out leaves the grid at its new size with the cells read so far.
        {std::string("3\x01" "3\x01" "a\x01\r\n"), kGridFileBad, {{"a", "", ""}, {"", "", ""}, {"", "", ""}}},
        // Counts that the line cannot hold are not believed beyond the cap.
        {std::string("99999\x01" "99999\x01" "a\x01\r\n"), kGridFileBad, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        Write("g.grd", c.Bytes);
        TStringGrid grid;
        EXPECT_EQ(LoadGridFromFile(grid, Path("g.grd")), c.Result);
        EXPECT_EQ(RowsOf(grid), c.Cells);
    }
    TStringGrid grid;
    EXPECT_EQ(LoadGridFromFile(grid, Path("none.grd")), kGridFileMissing);
}

TEST_F(GridFiles, ExportQuotesEveryCellAndLeavesInnerQuotesSingle) {
    TStringGrid grid = GridOf({{"h1", "h2"}, {"a", "say \"hi\""}, {"b;c", ""}});
    // -1 for both bounds exports the whole grid.
    EXPECT_EQ(ExportGridToCsvFile(grid, Path("all.csv"), -1, -1), 1);
    EXPECT_EQ(Bytes("all.csv"), "\"h1\";\"h2\"\r\n\"a\";\"say \"hi\"\"\r\n\"b;c\";\"\"\r\n");
    // The last row is limited to the grid: 1 to 9 writes rows 1 and 2.
    EXPECT_EQ(ExportGridToCsvFile(grid, Path("part.csv"), 1, 9), 1);
    EXPECT_EQ(Bytes("part.csv"), "\"a\";\"say \"hi\"\"\r\n\"b;c\";\"\"\r\n");
    // A reversed range or a first row of -2 returns 0 before a file is created, as the exists
    // check below confirms.
    EXPECT_EQ(ExportGridToCsvFile(grid, Path("none.csv"), 2, 1), 0);
    EXPECT_EQ(ExportGridToCsvFile(grid, Path("none.csv"), -2, 1), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("none.csv")));
    EXPECT_THROW(ExportGridToCsvFile(grid, Path("missing/x.csv"), 0, 0), std::runtime_error);
}

// The separator is removed together with the field. When none is left, the field comes back empty
// and the rest stays in the line, so a caller that loops until the line is empty would not end on
// an unterminated rest.
TEST(StringGrid, CutGridField) {
    std::string line = std::string("ab\x01" "c");
    std::string field;
    CutGridField(line, field);
    EXPECT_EQ(field, "ab");
    EXPECT_EQ(line, "c");
    CutGridField(line, field);
    EXPECT_EQ(field, "");
    EXPECT_EQ(line, "c");
}

// With both flags true the order ascends and the first row stays in place; with both false it
// descends and the first row takes part. Stability shows in the equal keys "A" and "a": they keep
// the order they had before each sort, so the last sort, which follows one that put "a" first,
// leaves "a" ahead of "A".
TEST(StringGrid, SortIsStableCaseFreeAndKeepsFixedRows) {
    TStringGrid grid = GridOf({{"head", "0"}, {"b", "1"}, {"A", "2"}, {"a", "3"}, {"C", "4"}});
    EXPECT_EQ(SortByColumn(grid, 0, true, true), 1);
    EXPECT_EQ(RowsOf(grid), (Rows{{"head", "0"}, {"A", "2"}, {"a", "3"}, {"b", "1"}, {"C", "4"}}));
    SortByColumn(grid, 5, false, false); // column clamped to the last one
    EXPECT_EQ(RowsOf(grid), (Rows{{"C", "4"}, {"a", "3"}, {"A", "2"}, {"b", "1"}, {"head", "0"}}));
    SortByColumn(grid, -3, false, false);
    EXPECT_EQ(RowsOf(grid), (Rows{{"head", "0"}, {"C", "4"}, {"b", "1"}, {"a", "3"}, {"A", "2"}}));
    TStringGrid single = GridOf({{"h"}, {"z"}});
    EXPECT_EQ(SortByColumn(single, 0, true, true), 1);
    EXPECT_EQ(RowsOf(single), (Rows{{"h"}, {"z"}}));
}

// Indexes past the end differ by operation: DeleteRow(10) removes the last row, while InsertRow(7)
// appends a blank one. Inside the grid, InsertRow(1) leaves a copy of row 1 in the new place.
// Negative indexes change nothing.
TEST(StringGrid, RowOperations) {
    TStringGrid grid = GridOf({{"A", "1"}, {"B", "2"}, {"C", "3"}});
    InsertRow(grid, 1);
    EXPECT_EQ(RowsOf(grid), (Rows{{"A", "1"}, {"B", "2"}, {"B", "2"}, {"C", "3"}}));
    DeleteRow(grid, 10);
    EXPECT_EQ(RowsOf(grid), (Rows{{"A", "1"}, {"B", "2"}, {"B", "2"}}));
    DeleteRow(grid, 0);
    InsertRow(grid, 7);
    InsertRow(grid, -1);
    DeleteRow(grid, -1);
    EXPECT_EQ(RowsOf(grid), (Rows{{"B", "2"}, {"B", "2"}, {"", ""}}));
    grid.FixedCols = 1;
    grid.Cell(0, 2) = "X";
    // With true, the fixed column stays where it is and only the other cells trade places: "B" and
    // "X" remain, while "2" and "" swap. With false, whole rows swap.
    SwapRow(grid, 0, 2, true);
    EXPECT_EQ(RowsOf(grid), (Rows{{"B", ""}, {"B", "2"}, {"X", "2"}}));
    SwapRow(grid, 0, 2, false);
    EXPECT_EQ(RowsOf(grid), (Rows{{"X", "2"}, {"B", "2"}, {"B", ""}}));
}

// A move takes the row out and puts it back at the target, shifting those between by one; it is
// not a swap. Moving 0 to 2 turns A, B, C into B, C, A. An index outside the grid leaves it
// unchanged.
TEST(StringGrid, MovingRowsAndColumns) {
    struct Case {
        int From, To;
        Rows Expected;
    };
    const Rows start{{"A", "1"}, {"B", "2"}, {"C", "3"}};
    const Case rowCases[] = {
        {0, 2, {{"B", "2"}, {"C", "3"}, {"A", "1"}}},
        {2, 0, {{"C", "3"}, {"A", "1"}, {"B", "2"}}},
        {1, 1, start},
        {1, 3, start}, // outside the grid
        {-1, 0, start},
    };
    for (const Case& c : rowCases) {
        TStringGrid grid = GridOf(start);
        MoveRow(grid, c.From, c.To);
        EXPECT_EQ(RowsOf(grid), c.Expected) << c.From << " -> " << c.To;
    }
    TStringGrid grid = GridOf({{"a", "b", "c"}});
    // The widths must travel with their columns: 10 moves to the end along with "a".
    grid.ColWidths = {10, 20, 30};
    MoveColumn(grid, 0, 2);
    EXPECT_EQ(RowsOf(grid), (Rows{{"b", "c", "a"}}));
    EXPECT_EQ(grid.ColWidths, (std::vector<int>{20, 30, 10}));
    MoveColumn(grid, 2, 5);
    EXPECT_EQ(RowsOf(grid), (Rows{{"b", "c", "a"}}));
}

TEST(StringGrid, OptionSets) {
    TStringGrid grid;
    // Cleared first, so that the checks prove SetMoveOptions turns them on and do not just see
    // defaults.
    grid.CanEdit = grid.RangeSelect = false;
    SetMoveOptions(grid);
    EXPECT_TRUE(grid.CanEdit && grid.RangeSelect && grid.CanSizeRows && grid.CanSizeColumns && grid.ThumbTracking);
    EXPECT_TRUE(grid.CanMoveRows && grid.CanMoveColumns);
    SetEditOptions(grid);
    EXPECT_TRUE(grid.CanEdit && grid.RangeSelect);
    EXPECT_FALSE(grid.CanMoveRows || grid.CanMoveColumns);
}

TEST(StringGrid, ClipboardTextInAndOut) {
    TStringGrid grid = GridOf({{"a", "b", "c"}, {"d", "e", "f"}});
    EXPECT_EQ(SelectionText(grid, {1, 0, 2, 1}), "b\tc\r\ne\tf\r\n");
    // Selections are left, top, right, bottom. Only the upper left corner matters for a paste: one
    // selected cell still receives two columns and two rows. The "3" would land in column 3, which
    // does not exist, and is dropped; "f" has no counterpart in the short second line and stays.
    PasteLines(grid, {1, 0, 1, 0}, "1\t2\t3\r\n4");
    EXPECT_EQ(RowsOf(grid), (Rows{{"a", "1", "2"}, {"d", "4", "f"}}));
    PasteCharacters(grid, {0, 0, 0, 0}, "1\t2\r\n3");
    EXPECT_EQ(RowsOf(grid), (Rows{{"1", "2", "2"}, {"3", "4", "f"}}));
    ClearSelection(grid, {1, 0, 2, 0});
    EXPECT_EQ(RowsOf(grid), (Rows{{"1", "", ""}, {"3", "4", "f"}}));
}

} // namespace
} // namespace kq
