/*
 * Checks the table an atom can carry: sizing it, its numbered headers, reading and writing cells,
 * and filling a column from text. Row 0 and column 0 are the headers, so a size of 2 by 2 gives
 * indexes 0 to 2 both ways. The table's own cell methods take the column first, while the
 * handler's take the row first.
 */
#include "kernel/atoms/atom_table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/kernel/atoms/atom_test_fixture.h"
#include "kernel/services/trace.h"

namespace kq::testing {
namespace {

class AtomTableTest : public ::testing::Test {
protected:
    AtomTableTest() {
        // Trace output is collected in Trace for the length of a test, so tests can check that a
        // refused call stays quiet.
        Previous = SetTraceSink([this](const std::string& text, bool isError) {
            Trace.push_back((isError ? "error: " : "") + text);
        });
    }
    ~AtomTableTest() override {
        // The old sink goes back first, since the lambda holds this and must not be called once
        // the fixture is gone.
        SetTraceSink(Previous);
        Handler.DisposeAtom(Atom);
    }

    // Column Col of the table, top to bottom.
    std::vector<std::string> Column(int col) const {
        std::vector<std::string> cells;
        for (int row = 0; row < Atom->Table->RowCount(); ++row)
            cells.push_back(Atom->Table->GetCell(col, row));
        return cells;
    }
    std::vector<std::string> Row(int row) const {
        std::vector<std::string> cells;
        for (int col = 0; col < Atom->Table->ColCount(); ++col)
            cells.push_back(Atom->Table->GetCell(col, row));
        return cells;
    }

    TAtomHandler Handler;
    TAtom* Atom = NewAtomRecord();
    std::vector<std::string> Trace;
    TraceSink Previous;
};

TEST_F(AtomTableTest, SetTableSizeMakesNumberedHeaders) {
    // Three rows and two columns are asked for; the headers add one to each, giving 4 and 3. The
    // corner cell stays empty.
    Handler.SetTableSize(*Atom, 3, 2);
    ASSERT_NE(Atom->Table, nullptr);
    EXPECT_EQ(Atom->Table->RowCount(), 4);
    EXPECT_EQ(Atom->Table->ColCount(), 3);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"", "1", "2", "3"}));
    EXPECT_EQ(Row(0), (std::vector<std::string>{"", "1", "2"}));
}

TEST_F(AtomTableTest, GrowingKeepsHeaderTextsAndNumbersOnlyNewEmptyHeaders) {
    Handler.SetTableSize(*Atom, 2, 2);
    Atom->Table->SetCell(1, 0, "Name");
    // Column 0, row 2: the header that read 2. Resizing fills empty headers with their number but
    // leaves the text Name alone.
    Atom->Table->ClearCell(0, 2);
    Atom->Table->SetCell(1, 1, "cell");
    Handler.SetTableSize(*Atom, 4, 3);
    EXPECT_EQ(Row(0), (std::vector<std::string>{"", "Name", "2", "3"}));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"", "1", "2", "3", "4"}))
        << "an emptied header is numbered again";
    EXPECT_EQ(Atom->Table->GetCell(1, 1), "cell");

    // A size of 0 in either direction drops the whole table.
    Handler.SetTableSize(*Atom, 0, 3);
    EXPECT_EQ(Atom->Table, nullptr);
    Handler.SetTableSize(*Atom, 2, 2);
    Handler.SetTableSize(*Atom, 2, 0);
    EXPECT_EQ(Atom->Table, nullptr);
}

TEST_F(AtomTableTest, CellsOutsideTheTableAreRefusedQuietly) {
    EXPECT_FALSE(Handler.SetCell(*Atom, 1, "x", 0, 1)) << "no table";
    EXPECT_EQ(Handler.GetCell(*Atom, 1, 1), "");
    Handler.SetTableSize(*Atom, 2, 2);

    EXPECT_TRUE(Handler.SetCell(*Atom, 1, "", 2.5, 2));
    EXPECT_EQ(Handler.GetCell(*Atom, 1, 2), "2.5") << "an empty text writes the number";
    // The number 7 is ignored because the text is not empty.
    EXPECT_TRUE(Handler.SetCell(*Atom, 2, "text", 7, 1));
    EXPECT_EQ(Handler.GetCell(*Atom, 2, 1), "text");
    for (auto [row, col] : {std::pair{3, 1}, {1, 3}, {-1, 0}, {0, -1}}) {
        EXPECT_FALSE(Handler.SetCell(*Atom, row, "x", 0, col)) << row << "," << col;
        EXPECT_EQ(Handler.GetCell(*Atom, row, col), "");
        EXPECT_FALSE(TAtomHandler::CellInRange(Atom->Table.get(), row, col));
    }
    EXPECT_TRUE(TAtomHandler::CellInRange(Atom->Table.get(), 2, 2));
    EXPECT_FALSE(TAtomHandler::CellInRange(nullptr, 0, 0));
    EXPECT_TRUE(Trace.empty());
}

TEST_F(AtomTableTest, SetTableColumnWritesOneLinePerRow) {
    Handler.SetTableSize(*Atom, 2, 2);
    // The line breaks are \r\n, a lone \r and \n, and the one at the end starts no further line.
    // That makes three lines for rows 0 to 2, header row included; the line with a single space
    // ends up as an empty cell.
    Handler.SetTableColumn(*Atom, 1, "1\r\n \rx\n", 80);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"1", "", "x"}));
    EXPECT_EQ(Atom->Table->GetColWidth(1), 80);
    EXPECT_TRUE(Trace.empty());

    // Fewer lines than rows: the rows covered are written, then the list's index error is raised.
    EXPECT_THROW(Handler.SetTableColumn(*Atom, 2, "a\nb", 0), std::out_of_range);
    // Rows 0 and 1 were written before the missing third line raised the error, and they are not
    // rolled back.
    EXPECT_EQ(Column(2), (std::vector<std::string>{"a", "b", ""}));
}

} // namespace
} // namespace kq::testing
