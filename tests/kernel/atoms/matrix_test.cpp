/*
 * Exercises TMatrix: cell storage, resizing, sorting, copying, file reading and writing, version
 * numbers and the exchange with a string grid. Most tests fill a table from lines of "|"-separated
 * cells, change it, and compare the result as the same kind of lines. A trace sink installed for
 * each fixture test collects messages, so a test can demand an exact message or silence. Sorting
 * is also compared with a slow reference procedure on random tables, because mixed number and text
 * keys make the result depend on the procedure itself. The grid tests at the end stand outside the
 * fixture and do not watch the trace.
 */
#include "kernel/atoms/matrix.h"

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/trace.h"
#include "tests/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>

namespace kq {
namespace {

// One message as it reached the trace sink, with the flag that came with it.
struct TraceLine {
    std::string text;
    bool isError;
};

class MatrixTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare complete message texts, so the language module has to be loaded before
        // any message is made.
        ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
        // The sink captures this fixture, so it must not stay installed longer than the fixture
        // lives; the sink it replaces is kept for TearDown to put back.
        previousSink_ = SetTraceSink([this](const std::string& text, bool isError) {
            trace.push_back({text, isError});
        });
    }
    void TearDown() override {
        SetTraceSink(previousSink_);
        // Removing a path that was never created is no error, so a test may register a name such
        // as missing.csv without writing the file.
        for (const std::string& path : files_)
            std::filesystem::remove(path);
    }

    // A table of the given rows, each line of cells separated by "|".
    static void Fill(TMatrix& table, const std::vector<std::string>& rows) {
        // The row count is set exactly, but columns are only ever added, up to the longest line; a
        // table that was wider before keeps its width. Cells go through SetCell, so a number is
        // normalised on the way in: "1.50" would come back as "1.5".
        table.SetRowCount(static_cast<int>(rows.size()));
        for (std::size_t row = 0; row < rows.size(); ++row) {
            std::vector<std::string> cells = SplitBars(rows[row]);
            if (static_cast<int>(cells.size()) > table.ColCount())
                table.SetColCount(static_cast<int>(cells.size()));
            for (std::size_t col = 0; col < cells.size(); ++col)
                table.SetCell(static_cast<int>(col), static_cast<int>(row), cells[col]);
        }
    }

    // The rows of a table, cells joined by "|".
    static std::vector<std::string> Rows(const TMatrix& table) {
        std::vector<std::string> rows;
        for (int row = 0; row < table.RowCount(); ++row) {
            std::string line;
            for (int col = 0; col < table.ColCount(); ++col)
                line += (col > 0 ? "|" : "") + table.GetCell(col, row);
            rows.push_back(line);
        }
        return rows;
    }

    // Splits at bars and keeps empty parts, so that "||" stands for three empty cells. An empty
    // text gives no parts at all.
    static std::vector<std::string> SplitBars(const std::string& text) {
        std::vector<std::string> parts;
        std::stringstream stream(text);
        std::string part;
        while (std::getline(stream, part, '|'))
            parts.push_back(part);
        // getline reports nothing after a final separator: "||" yields two empty parts in the
        // loop, and the third is added here.
        if (!text.empty() && text.back() == '|') parts.push_back("");
        return parts;
    }

    // Registers the path for removal in TearDown and returns it; the file itself is not created.
    std::string TempFile(const std::string& name) {
        std::string path = TestFilePath("matrix_test_" + name);
        files_.push_back(path);
        return path;
    }

    std::string WriteFile(const std::string& name, const std::string& content) {
        std::string path = TempFile(name);
        // Binary mode keeps CR and LF as given. The stream is a temporary, closed at the end of
        // the statement, so the content is in the file before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // Reads in binary mode as well, so that the comparisons see the CR LF pairs as they are in the
    // file.
    static std::string ReadBack(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::vector<TraceLine> trace;

private:
    TraceSink previousSink_;
    std::vector<std::string> files_;
};

TEST_F(MatrixTest, NewTableIsEmpty) {
    TMatrix table;
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_EQ(table.ColCount(), 0);
    EXPECT_FALSE(table.InRange(0, 0));
}

// A text becomes a number only if it is one to its last character: leading spaces are accepted,
// while a trailing space, a leading tab or a comma keep it a text. Numbers come back with up to 15
// significant digits, so 0.30000000000000004 reads as "0.3". 1e400 is beyond the range of a double
// and stays a text.
TEST_F(MatrixTest, SetCellStoresCompleteNumbersAsNumbersAndTheRestAsText) {
    struct Case {
        std::string in, out;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"12", "12"},   {"12.50", "12.5"}, {"  12.50", "12.5"}, {"+3", "3"},   {"-0.5", "-0.5"},
        {".5", "0.5"},  {"1e2", "100"},    {"2E-5", "2E-5"},    {"12 ", "12 "}, {"12a", "12a"},
        {"1e", "1e"},   {"1,5", "1,5"},    {"abc", "abc"},      {"  ", "  "},   {"\t12", "\t12"},
        {"1e400", "1e400"}, {"0.30000000000000004", "0.3"}, {"123456789012345678", "1.23456789012346E17"},
    };
    // clang-format on
    TMatrix table;
    table.SetRowCount(1);
    table.SetColCount(1);
    for (const Case& c : cases) {
        table.SetCell(0, 0, c.in);
        EXPECT_EQ(table.GetCell(0, 0), c.out) << "input \"" << c.in << "\"";
    }
    // An empty text must replace the number that the last case left in the cell.
    table.SetCell(0, 0, "");
    EXPECT_EQ(table.GetCell(0, 0), "");
    EXPECT_TRUE(trace.empty());
}

TEST_F(MatrixTest, OutOfRangeCellsReportTheCountsToTheMessageTracer) {
    TMatrix table;
    table.SetRowCount(3);
    table.SetColCount(3);
    // GetCell and SetCell take the column first, while the message puts the row first: column 3,
    // row 0 is reported as (0,3). The "last row" and "last column" it names are the counts, 3 and
    // 3, not the last index 2.
    EXPECT_EQ(table.GetCell(3, 0), "");
    table.SetCell(1, -1, "x");
    table.SetCell(1, 3, "x");
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[0].text, "Trying to get cell (r,c) : (0,3) , last row = 3, last column = 3");
    EXPECT_EQ(trace[1].text, "Trying to set cell (r,c) : (-1,1) , last row = 3, last column = 3");
    EXPECT_EQ(trace[2].text, "Trying to set cell (r,c) : (3,1) , last row = 3, last column = 3");
    // A range message is a plain trace line, not an error.
    for (const TraceLine& line : trace)
        EXPECT_FALSE(line.isError);
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"||", "||", "||"}));
}

TEST_F(MatrixTest, ClearEmptiesCellsRowsAndColumnsAndIgnoresOutOfRange) {
    TMatrix table;
    Fill(table, {"a|1|b", "c|2|d", "e|3|f"});
    table.ClearCell(0, 0);
    table.ClearRow(1);
    table.ClearColumn(2);
    // Unlike SetCell, the clearing methods ignore a position outside the table without a message,
    // which the empty trace at the end confirms.
    table.ClearCell(5, 5);
    table.ClearRow(-1);
    table.ClearColumn(3);
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"|1|", "||", "e|3|"}));
    EXPECT_TRUE(trace.empty());
}

TEST_F(MatrixTest, ColumnWidthsBelongToExistingColumns) {
    TMatrix table;
    table.SetRowCount(2);
    table.SetColCount(3);
    table.SetColWidth(2, 80);
    // Index 3 equals the column count and -1 lies before the first column. Both widths are
    // dropped, and reading them back gives 0, the same as a column whose width was never set.
    table.SetColWidth(3, 50);
    table.SetColWidth(-1, 50);
    EXPECT_EQ(table.GetColWidth(2), 80);
    EXPECT_EQ(table.GetColWidth(0), 0);
    EXPECT_EQ(table.GetColWidth(3), 0);
    EXPECT_EQ(table.GetColWidth(-1), 0);
    table.SetColCount(5);
    EXPECT_EQ(table.GetColWidth(2), 80);
    EXPECT_EQ(table.GetColWidth(4), 0);
    // Shrinking to two columns forgets the width 80 of column 2, so the column added again starts
    // at 0.
    table.SetColCount(2);
    table.SetColCount(3);
    EXPECT_EQ(table.GetColWidth(2), 0);
}

TEST_F(MatrixTest, ResizingKeepsSurvivingCellsAndAddsEmptyOnes) {
    TMatrix table;
    Fill(table, {"a|1|b", "c|2|d", "e|3|f"});
    table.SetRowCount(2);
    table.SetColCount(2);
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"a|1", "c|2"}));
    // Growing back does not bring the cut cells back: "b", "d" and the third row return empty.
    table.SetRowCount(3);
    table.SetColCount(3);
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"a|1|", "c|2|", "||"}));
    // A negative count acts as 0. The columns survive without rows, so the row added next has
    // three empty cells again.
    table.SetRowCount(-4);
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_EQ(table.ColCount(), 3);
    table.SetRowCount(1);
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"||"}));
}

TEST_F(MatrixTest, RowInsertionAndDeletionShiftTheRowsBelow) {
    TMatrix table;
    Fill(table, {"a|1", "b|2", "c|3"});
    EXPECT_TRUE(table.InsertRow(1));
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"a|1", "|", "b|2", "c|3"}));
    EXPECT_TRUE(table.DeleteRow(0));
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"|", "b|2", "c|3"}));
    // The table has three rows at this point, so 3 is one past the last. InsertRow refuses it too,
    // which means that a row cannot be appended this way; SetRowCount does that.
    for (int bad : {-1, 3}) {
        EXPECT_FALSE(table.InsertRow(bad));
        EXPECT_FALSE(table.DeleteRow(bad));
    }
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"|", "b|2", "c|3"}));
}

TEST_F(MatrixTest, ColumnInsertionAndDeletionShiftCellsButNotWidths) {
    TMatrix table;
    Fill(table, {"a|1|x", "b|2|y"});
    table.SetColWidth(0, 10);
    table.SetColWidth(1, 20);
    table.SetColWidth(2, 30);
    EXPECT_TRUE(table.InsertColumn(1));
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"a||1|x", "b||2|y"}));
    // Widths stay with the position and not with the cells. After the insertion column 1 is the
    // new empty one and keeps 20, while the old column 1 has moved to index 2, and the added last
    // column has 0.
    EXPECT_EQ(table.GetColWidth(1), 20);
    EXPECT_EQ(table.GetColWidth(3), 0);
    EXPECT_TRUE(table.DeleteColumn(0));
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"|1|x", "|2|y"}));
    // Deleting column 0 moves the cells left, but the widths remain 10, 20 and 30.
    EXPECT_EQ(table.GetColWidth(0), 10);
    EXPECT_EQ(table.GetColWidth(2), 30);
    // The list is built once, before the loop, so the second value is 3, the count after the
    // deletion.
    for (int bad : {-1, table.ColCount()}) {
        EXPECT_FALSE(table.InsertColumn(bad));
        EXPECT_FALSE(table.DeleteColumn(bad));
    }
    EXPECT_EQ(table.ColCount(), 3);
}

TEST_F(MatrixTest, SwapRowsCanKeepTheFirstColumn) {
    TMatrix table;
    Fill(table, {"1|a|x", "2|b|y"});
    // With the last argument true, the first column stays where it is, as row labels would: "1"
    // and "2" keep their places while the rest of the two rows changes over.
    table.SwapRows(0, 1, true);
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"1|b|y", "2|a|x"}));
    table.SwapRows(0, 1, false);
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"2|a|x", "1|b|y"}));
    // Row 2 does not exist, so nothing is exchanged.
    table.SwapRows(0, 2, false);
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"2|a|x", "1|b|y"}));
}

// One call of Sort with the table before and after it. The first line is the header row, which
// stays on top.
struct SortCase {
    std::string name;
    std::vector<std::string> rows;
    int col;
    bool ascending, numeric, keepFirstColumn;
    std::vector<std::string> sorted;
};

// Keys are compared as numbers only if numeric is set and both are numbers; otherwise the
// comparison is by text without regard to case. So "10" comes before "9" as text and after it as a
// number, and an empty key, being no number, goes first in ascending order. With the first column
// kept and also used as key, no exchange could move a key, so the table stays as it is. Sort
// returns true even when there is nothing to do.
TEST_F(MatrixTest, SortOrdersRowsBelowTheHeaderRow) {
    // clang-format off
    const std::vector<SortCase> cases = {
        {"texts ignore case", {"h|key", "1|b", "2|A", "3|c"}, 1, true, false, false,
         {"h|key", "2|A", "1|b", "3|c"}},
        {"numbers before a text key", {"h|key", "1|10", "2|9", "3|x"}, 1, true, true, false,
         {"h|key", "2|9", "1|10", "3|x"}},
        {"numbers compared as text", {"h|key", "1|10", "2|9"}, 1, true, false, false,
         {"h|key", "1|10", "2|9"}},
        {"numeric descending", {"h|key", "1|9", "2|10", "3|-1"}, 1, false, true, false,
         {"h|key", "2|10", "1|9", "3|-1"}},
        {"text descending", {"h|key", "1|a", "2|C", "3|b"}, 1, false, false, false,
         {"h|key", "2|C", "3|b", "1|a"}},
        {"equal keys keep their order", {"h|key", "1|b", "2|a", "3|B", "4|A"}, 1, true, false, false,
         {"h|key", "2|a", "4|A", "1|b", "3|B"}},
        {"empty keys go first", {"h|key", "1|b", "2|", "3|1"}, 1, true, true, false,
         {"h|key", "2|", "3|1", "1|b"}},
        {"first column kept", {"h|key", "1|c", "2|a", "3|b"}, 1, true, false, true,
         {"h|key", "1|a", "2|b", "3|c"}},
        {"column clamped to the last", {"h|key", "1|c", "2|a"}, 9, true, false, false,
         {"h|key", "2|a", "1|c"}},
        {"column clamped to the first", {"h|x", "b|1", "a|2"}, -3, true, false, false,
         {"h|x", "a|2", "b|1"}},
        {"two rows are never sorted", {"h|key", "1|b"}, 1, true, false, false, {"h|key", "1|b"}},
        {"kept first column as key stays", {"h|x", "b|1", "a|2"}, 0, true, false, true,
         {"h|x", "b|1", "a|2"}},
    };
    // clang-format on
    for (const SortCase& c : cases) {
        TMatrix table;
        Fill(table, c.rows);
        EXPECT_TRUE(table.Sort(c.col, c.ascending, c.numeric, c.keepFirstColumn));
        EXPECT_EQ(Rows(table), c.sorted) << c.name;
    }
    EXPECT_TRUE(trace.empty());
}

// The ordering procedure exactly as it was first laid down: after every exchange of two adjacent
// rows the scan starts again from the top.
bool ReferenceToNumber(const std::string& text, long double& value) {
    // Leading spaces are skipped as SetCell does; an empty or blank text finds no start and is no
    // number.
    std::size_t start = text.find_first_not_of(' ');
    // The limit matters where long double is wider than double: 1e400 could be read there, but it
    // must count as text.
    return start != std::string::npos && ReadNumber(text.substr(start), value) &&
           std::fabs(value) <= std::numeric_limits<double>::max();
}

// Compares without regard to case by turning both texts to upper case. The direction matters for
// characters that lie between the two alphabets: "_" sorts behind the letters here, but would sort
// before them in lower case. The casts are needed because toupper is undefined for a negative
// char.
int ReferenceCompareText(const std::string& a, const std::string& b) {
    std::string upperA = a, upperB = b;
    for (char& ch : upperA)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (char& ch : upperB)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return std::string_view(upperA).compare(upperB);
}

// Must not be called with a kept first column as the key: SwapRows would then leave the keys where
// they are, the same pair would stay out of order and the loop would never end.
void ReferenceSort(TMatrix& table, int col, bool ascending, bool numeric, bool keepFirstColumn) {
    if (table.RowCount() <= 2) return;
    if (col <= 0) col = 0;
    if (col > table.ColCount() - 1) col = table.ColCount() - 1;
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        // Starting at 2 compares rows 1 and 2 first, so the header in row 0 is never touched. The
        // scan stops at the first exchange and begins anew, so a misplaced row climbs one place
        // per scan, past rows that are already in order.
        for (int r = 2; r < table.RowCount() && !exchanged; ++r) {
            std::string above = table.GetCell(col, r - 1), below = table.GetCell(col, r);
            long double a = 0, b = 0;
            bool outOfOrder;
            // The rule is chosen anew for each pair, so the order need not be consistent: 9 is
            // before 10 as a number, "10" before "1a" and "1a" before "9" as text. The result then
            // depends on the order of exchanges, which is why Sort is held to this procedure and
            // not merely to being sorted.
            if (numeric && ReferenceToNumber(above, a) && ReferenceToNumber(below, b)) {
                outOfOrder = ascending ? a > b : a < b;
            } else {
                int order = ReferenceCompareText(below, above);
                // Equal keys do not count as out of order in either direction. This keeps their
                // rows in their first order and lets the loop end.
                outOfOrder = ascending ? order < 0 : order > 0;
            }
            if (outOfOrder) {
                table.SwapRows(r - 1, r, keepFirstColumn);
                exchanged = true;
            }
        }
    }
}

// The pool mixes numbers, numbers written in several ways, texts that begin with digits, and pairs
// that differ in case, so that equal keys and both kinds of comparison occur often. The generator
// is passed by reference and moves on with every cell.
void FillRandomly(TMatrix& table, std::mt19937& random, int rows, int cols) {
    static const std::vector<std::string> pool = {
        "",  "",  "0",  "1",  "2",  "9",   "10", "-3", "2.5",  "1e1",  " 7",  "007", "a",  "A",
        "b", "B", "ab", "_x", "1a", "10c", "9z", "x",  "Zeta", "zeta", "12 ", "0.3", "-0", "[",
    };
    table.SetRowCount(rows);
    table.SetColCount(cols);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col)
            table.SetCell(col, row, pool[pick(random)]);
}

TEST_F(MatrixTest, SortMatchesTheRescanningProcedureOnMixedTables) {
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 random(20240611);
    int compared = 0;
    for (int round = 0; round < 400; ++round) {
        int rows = std::uniform_int_distribution<int>(0, 30)(random);
        int cols = std::uniform_int_distribution<int>(1, 4)(random);
        // The range goes one column beyond the table on both sides, so the clamping of the key
        // column is compared as well.
        int col = std::uniform_int_distribution<int>(-1, cols)(random);
        bool ascending = random() % 2, numeric = random() % 2, keep = random() % 2;
        // A kept first column as key cannot be ordered (see the cases above).
        if (keep && std::clamp(col, 0, cols - 1) == 0) continue;
        // Both tables are filled from a copy of the same generator state and so hold the same
        // cells. The state after the second filling goes back into random, so that the next round
        // draws new values.
        std::mt19937 fillState = random;
        TMatrix fast, slow;
        FillRandomly(fast, fillState, rows, cols);
        fillState = random;
        FillRandomly(slow, fillState, rows, cols);
        random = fillState;

        fast.Sort(col, ascending, numeric, keep);
        ReferenceSort(slow, col, ascending, numeric, keep);
        ASSERT_EQ(Rows(fast), Rows(slow)) << "round " << round << ", column " << col << ", ascending "
                                          << ascending << ", numeric " << numeric << ", keep " << keep;
        ++compared;
    }
    // Guards against a test that skips too much. With one column the key is always the first, so
    // every round there that keeps the first column is skipped; over all sizes somewhat less than
    // a third of the rounds should be.
    EXPECT_GT(compared, 250);
    EXPECT_TRUE(trace.empty());
}

TEST_F(MatrixTest, CopyRangeStaysInsideBothTables) {
    TMatrix source, dest;
    Fill(source, {"h|c1|c2", "r1|1|a", "r2|2|b", "r3|3|c"});
    Fill(dest, {"||", "||", "||"});
    // Cells keep their positions when copied. The bound 3 lies past the last index 2 of dest and
    // is cut back, so what arrives has both indices in 1 to 2.
    EXPECT_TRUE(source.CopyRangeTo(dest, 1, 1, 3, 2));
    EXPECT_EQ(Rows(dest), (std::vector<std::string>{"||", "|1|a", "|2|b"}));

    TMatrix small;
    Fill(small, {"|", "|"});
    // The range is cut to what both tables have, here the four cells of the small one.
    EXPECT_TRUE(source.CopyRangeTo(small, -2, -2, 100, 100));
    EXPECT_EQ(Rows(small), (std::vector<std::string>{"h|c1", "r1|1"}));

    // Nothing is left to copy if the start lies behind the end, as in the first two calls, or
    // outside the destination, as in the third; the answer is then false, without a message.
    EXPECT_FALSE(source.CopyRangeTo(dest, 3, 1, 2, 2));
    EXPECT_FALSE(source.CopyRangeTo(dest, 1, 3, 2, 2));
    EXPECT_FALSE(source.CopyRangeTo(small, 2, 1, 3, 1));
    EXPECT_TRUE(trace.empty());
}

TEST_F(MatrixTest, WriteToFileQuotesJoinsAndEndsLinesWithCrLf) {
    TMatrix table;
    Fill(table, {"h|c1|c2", "r1|1|a", "r2|2.5|"});
    struct Case {
        std::string separator, quote;
        bool skipHeaders;
        std::string content;
    };
    // Skipping the headers leaves out the first row and the first column. A given quote goes
    // around every cell, the empty ones too, and a separator of several characters is written
    // whole. The last line ends with CR LF as well.
    const std::vector<Case> cases = {
        {",", "'", true, "'1','a'\r\n'2.5',''\r\n"},
        {"", "", true, "1,a\r\n2.5,\r\n"},
        {";", "\"", false, "\"h\";\"c1\";\"c2\"\r\n\"r1\";\"1\";\"a\"\r\n\"r2\";\"2.5\";\"\"\r\n"},
        {" - ", "", true, "1 - a\r\n2.5 - \r\n"},
    };
    std::string path = TempFile("write.csv");
    for (const Case& c : cases) {
        table.WriteToFile(path, c.separator, c.quote, c.skipHeaders);
        EXPECT_EQ(ReadBack(path), c.content) << "separator \"" << c.separator << "\"";
    }
}

TEST_F(MatrixTest, WriteToFileRaisesWithTheFileAndTheReasonWhenTheFileCannotBeWritten) {
    TMatrix table;
    Fill(table, {"a"});
    // The folder does not exist, so opening the file for writing fails, and the error must carry
    // both the path and the system's reason.
    std::string path = ::testing::TempDir() + "no_such_folder_for_tables/out.csv";
    try {
        table.WriteToFile(path, ",", "", false);
        // Reached only if nothing was thrown; without it a silent failure to write would pass the
        // test.
        ADD_FAILURE() << "no error for " << path;
    } catch (const EMatrixFile& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot write the table file " + path + " (No such file or directory)");
    }
}

// One file content with the arguments of ReadFromFile, the rows expected from it and the number of
// range messages it should cause.
struct ReadCase {
    std::string name, content, separator, quote;
    bool skipHeaders;
    std::vector<std::string> rows;
    std::size_t rangeMessages;
};

// The first line fixes the number of columns: in "a,b" followed by "c,d,e,f" the fields e and f
// fall outside, and each causes one range message. With the headers skipped, the content starts at
// column 1, row 1, and the header row and column stay empty, so two lines of two fields give a
// table of three by three. An empty separator means a comma, and of a longer one the first
// character counts.
TEST_F(MatrixTest, ReadFromFileSplitsLinesIntoCells) {
    // clang-format off
    const std::vector<ReadCase> cases = {
        {"plain", "1,a\r\n2,b\r\n", "", "", false, {"1|a", "2|b"}, 0},
        {"headers skipped", "1,a\n2,b", ",", "", true, {"||", "|1|a", "|2|b"}, 0},
        {"other separator, first character only", "1;2\n3;4\n", ";,", "", false, {"1|2", "3|4"}, 0},
        {"line breaks LF, CR and CR LF", "a\rb\nc\r\nd", ",", "", false, {"a", "b", "c", "d"}, 0},
        {"empty line sets nothing", "a,b\n\nc,d\n", ",", "", false, {"a|b", "|", "c|d"}, 0},
        {"quotes take over only quoted text", "'x' y,'1'\n'a','c'", ",", "'", false, {"x|1", "a|c"}, 0},
        {"a quoted separator is text", "'x' y,'1'\n'a,b','c'", ",", "'", false, {"x|1", "a,b|c"}, 0},
        {"quoted quote and line break", "\"say \"\"hi\"\"\";\"two\r\nlines\"\r\n\"x\";\"y\"\r\n", ";", "\"", false,
         {"say \"hi\"|two\r\nlines", "x|y"}, 0},
        {"no quote character: double quotes quote a field", "\"a,b\",c\n5\" pipe,\"\"\"\"\n", ",", "", false,
         {"a,b|c", "5\" pipe|\""}, 0},
        {"no quote character takes all", "'x',y\n", ",", "", false, {"'x'|y"}, 0},
        {"longer quote takes nothing", "'x',y\n", ",", "''", false, {"|"}, 0},
        {"extra fields are dropped", "a,b\nc,d,e,f\n", ",", "", false, {"a|b", "c|d"}, 2},
        {"separator at the end", "a,b,\nc,d,\n", ",", "", false, {"a|b|", "c|d|"}, 0},
        {"numbers stored as numbers", "1.50, 2\n", ",", "", false, {"1.5|2"}, 0},
        {"UTF-8 mark dropped", "\xEF\xBB\xBF" "7,\xC3\xA9", ",", "", false, {"7|\xC3\xA9"}, 0},
        {"empty file", "", ",", "", true, {}, 0},
    };
    // clang-format on
    std::string path = TempFile("read.csv");
    for (const ReadCase& c : cases) {
        // The same path serves all cases, so the old content is cut off first; the temporary
        // stream closes before the table reads the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        trace.clear();
        TMatrix table;
        // Old cells are put in so that anything left over from before the reading would show; the
        // empty file must leave no rows at all.
        Fill(table, {"old|old|old"});
        table.ReadFromFile(path, c.separator, c.quote, c.skipHeaders);
        EXPECT_EQ(Rows(table), c.rows) << c.name;
        EXPECT_EQ(trace.size(), c.rangeMessages) << c.name;
    }
}

TEST_F(MatrixTest, WrittenTableReadsBackTheSame) {
    TMatrix table;
    Fill(table, {"h|c1|c2", "r1|1.25|text", "r2||-3"});
    std::string path = TempFile("roundtrip.csv");
    table.WriteToFile(path, ";", "\"", false);
    TMatrix back;
    back.ReadFromFile(path, ";", "\"", false);
    EXPECT_EQ(Rows(back), Rows(table));
}

// What the table writes reads back whole: separators, quotes and line breaks in cells, and numbers
// to the last digit a double holds, for every quote the script may give.
TEST_F(MatrixTest, AnyTableReadsBackWholeFromItsOwnFile) {
    TMatrix table;
    table.SetRowCount(2);
    table.SetColCount(4);
    const std::vector<std::string> cells = {"with;sep", "say \"hi\" 'x'", "two\r\nlines", "123456789.123456789",
                                            "\"quoted\"", "a,b", "0.1", "-1e-300"};
    // Lays the eight cells out in two rows of four: number 5 goes to column 1, row 1.
    for (int i = 0; i < 8; ++i)
        table.SetCell(i % 4, i / 4, cells[static_cast<std::size_t>(i)]);
    std::string first = TempFile("whole_1.csv"), second = TempFile("whole_2.csv");
    for (const char* separator : {";", ",", ""}) {
        for (const char* quote : {"", "\"", "'"}) {
            table.WriteToFile(first, separator, quote, false);
            TMatrix back;
            back.ReadFromFile(first, separator, quote, false);
            EXPECT_EQ(Rows(back), Rows(table)) << "separator " << separator << " quote " << quote;
            // Comparing rows is not enough, since GetCell shows 15 digits and would hide a loss
            // behind them. Writing the table read back and comparing the bytes checks the digits
            // beyond that, as in 123456789.12345679.
            back.WriteToFile(second, separator, quote, false);
            EXPECT_EQ(ReadBack(second), ReadBack(first)) << "separator " << separator << " quote " << quote;
        }
    }
    // Without a given quote, double quotes are put only where reading needs them: around a cell
    // that holds the separator or a line break or that begins with a double quote, whose inner
    // quotes are doubled. The quotes inside the "say" cell and the comma in "a,b" need none here.
    table.WriteToFile(first, ";", "", false);
    EXPECT_EQ(ReadBack(first), "\"with;sep\";say \"hi\" 'x';\"two\r\nlines\";123456789.12345679\r\n"
                               "\"\"\"quoted\"\"\";a,b;0.1;-1E-300\r\n");
    EXPECT_TRUE(trace.empty());
}

TEST_F(MatrixTest, FailedReadRaisesAndLeavesTheTableAsItWas) {
    // 5000 commas make 5001 fields in the first line, and the 1000 line breaks make 1000 rows.
    // That is 5001000 cells, over the limit of 4194304, from a file of just 6000 bytes.
    std::string tooManyCells(5000, ',');
    for (int i = 0; i < 1000; ++i)
        tooManyCells += "\n";
    std::string tooLarge = TempFile("too_large.csv");
    std::ofstream(tooLarge, std::ios::binary) << "a";
    // Extends the file to one byte over the limit without having to write its content.
    std::filesystem::resize_file(tooLarge, kMaxTableFileBytes + 1);
    std::string folder = ::testing::TempDir();
    struct Case {
        std::string path, message;
    };
    const std::string missing = TempFile("missing.csv");
    const std::string cells = WriteFile("cells.csv", tooManyCells);
    // The length is given because a string built from the literal alone would end at the zero
    // byte.
    const std::string binary = WriteFile("binary.csv", std::string("a,b\n\0c,d", 8));
    const std::vector<Case> cases = {
        {missing, "Cannot open the table file " + missing},
        {folder, "Cannot open the table file " + folder},
        {tooLarge, "The table file " + tooLarge + " is larger than 33554432 bytes"},
        {cells, "The table file " + cells + " would give a table of 1000 rows and 5001 columns, more than 4194304 cells"},
        {binary, "The table file " + binary + " is not a text file: it holds a zero byte"},
    };
    for (const Case& c : cases) {
        TMatrix table;
        Fill(table, {"1|a", "2|b"});
        table.SetColWidth(1, 40);
        try {
            table.ReadFromFile(c.path, ",", "", false);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const EMatrixFile& error) {
            // Only the beginning is compared, which leaves room for a reason of the system behind
            // the path.
            EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
        }
        // The cells and the width set above must both survive, so a failed read may not have begun
        // to change the table.
        EXPECT_EQ(Rows(table), (std::vector<std::string>{"1|a", "2|b"})) << c.path;
        EXPECT_EQ(table.GetColWidth(1), 40);
    }
}

// Every change of a table gives it a version no table had before, and moves the last version of
// all tables; reading, and a change refused as out of range, leave both. A table made or freed moves
// the last version too.
TEST_F(MatrixTest, EveryChangeGivesANewVersion) {
    const std::string file = WriteFile("version.csv", "1,2\r\n");
    const struct {
        const char* Name;
        std::function<void(TMatrix&)> Change;
        bool Changes;
    } cases[] = {
        {"SetCell", [](TMatrix& t) { t.SetCell(1, 1, "x"); }, true},
        {"SetCell out of range", [](TMatrix& t) { t.SetCell(5, 1, "x"); }, false},
        {"ClearCell", [](TMatrix& t) { t.ClearCell(0, 0); }, true},
        {"ClearCell out of range", [](TMatrix& t) { t.ClearCell(0, 9); }, false},
        {"SetColWidth", [](TMatrix& t) { t.SetColWidth(1, 80); }, true},
        {"SetRowCount", [](TMatrix& t) { t.SetRowCount(4); }, true},
        {"SetColCount", [](TMatrix& t) { t.SetColCount(1); }, true},
        {"InsertRow", [](TMatrix& t) { t.InsertRow(1); }, true},
        {"DeleteRow", [](TMatrix& t) { t.DeleteRow(1); }, true},
        {"DeleteRow refused", [](TMatrix& t) { t.DeleteRow(3); }, false},
        {"InsertColumn", [](TMatrix& t) { t.InsertColumn(0); }, true},
        {"DeleteColumn", [](TMatrix& t) { t.DeleteColumn(1); }, true},
        {"SwapRows", [](TMatrix& t) { t.SwapRows(0, 2, false); }, true},
        {"Sort", [](TMatrix& t) { t.Sort(0, true, true, false); }, true},
        {"Sort in order already", [](TMatrix& t) { t.Sort(0, false, true, false); }, false},
        {"FromGrid",
         [](TMatrix& t) {
             TStringGrid grid;
             t.ToGrid(grid);
             t.FromGrid(grid);
         },
         true},
        {"ReadFromFile", [&file](TMatrix& t) { t.ReadFromFile(file, ",", "", false); }, true},
        {"reading",
         [](TMatrix& t) {
             t.GetCell(1, 1);
             TStringGrid grid;
             t.ToGrid(grid);
         },
         false},
    };
    for (const auto& [name, change, changes] : cases) {
        TMatrix table;
        // The first column holds "3" above "1" below the header, so the ascending sort has to
        // exchange rows while the descending one finds them in order and must leave the version
        // alone.
        Fill(table, {"a|b", "3|c", "1|d"});
        // Made before the versions are noted, because making a table moves the last version by
        // itself.
        TMatrix other;
        const std::uint64_t version = table.Version();
        const std::uint64_t last = TMatrix::LastVersion();
        EXPECT_NE(version, other.Version()) << name;
        change(table);
        EXPECT_EQ(table.Version() != version, changes) << name;
        // The shared last version has to move exactly when the version of the table does.
        EXPECT_EQ(TMatrix::LastVersion() != last, changes) << name;
        EXPECT_NE(table.Version(), other.Version()) << name;
    }
    const std::uint64_t last = TMatrix::LastVersion();
    auto made = std::make_unique<TMatrix>();
    EXPECT_GT(TMatrix::LastVersion(), last);
    const std::uint64_t afterMade = TMatrix::LastVersion();
    made.reset();
    EXPECT_GT(TMatrix::LastVersion(), afterMade);
}

} // namespace
} // namespace kq

namespace kq {
namespace {

// The width of a column that has none set becomes the default width of the grid, while 120 is
// taken over. The grid starts larger and with a stale cell, to show that ToGrid also sets its
// size.
TEST(MatrixGridTest, ToGridCopiesCellsWidthsAndFixedHeaders) {
    TMatrix table;
    table.SetColCount(3);
    table.SetRowCount(2);
    table.SetCell(1, 1, "2.5");
    table.SetCell(2, 1, "text");
    table.SetColWidth(2, 120);
    TStringGrid grid;
    grid.SetSize(5, 5);
    grid.Cell(4, 4) = "stale";
    ASSERT_TRUE(table.ToGrid(grid));
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.Cell(1, 1), "2.5");
    EXPECT_EQ(grid.Cell(2, 1), "text");
    EXPECT_EQ(grid.Cell(0, 0), "");
    EXPECT_EQ(grid.ColWidths, (std::vector<int>{grid.DefaultColWidth, grid.DefaultColWidth, 120}));
    EXPECT_EQ(grid.FixedRows, 1);
    EXPECT_EQ(grid.FixedCols, 1);
    EXPECT_EQ(grid.DefaultRowHeight, 15);
}

// Three columns are accepted in the test above, so it is the single row that makes ToGrid fail.
TEST(MatrixGridTest, ToGridOfASingleRowIsRefusedByTheGrid) {
    TMatrix table;
    table.SetColCount(3);
    table.SetRowCount(1);
    TStringGrid grid;
    EXPECT_FALSE(table.ToGrid(grid));
}

TEST(MatrixGridTest, FromGridTakesEditsBackWithNumbersParsedAgain) {
    TMatrix table;
    table.SetColCount(2);
    table.SetRowCount(2);
    TStringGrid grid;
    ASSERT_TRUE(table.ToGrid(grid));
    // SetSize takes rows first, while Cell takes the column first: the grid gets a third row here,
    // and Cell(1, 2) is column 1 in that row. FromGrid must then enlarge the table, which had two
    // rows, and take over the width along with the cells.
    grid.SetSize(3, 2);
    grid.Cell(1, 2) = "7";
    grid.Cell(0, 1) = "name";
    grid.ColWidths[1] = 90;
    ASSERT_TRUE(table.FromGrid(grid));
    EXPECT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.GetCell(1, 2), "7");
    EXPECT_EQ(table.GetCell(0, 1), "name");
    EXPECT_EQ(table.GetColWidth(1), 90);
}

} // namespace
} // namespace kq
