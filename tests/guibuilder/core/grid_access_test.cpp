#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "guibuilder/core/functions/grid_access.h"
#include "guibuilder/core/instances/instance.h"
#include "tests/guibuilder/every_kind_form.h"
#include "tests/guibuilder/gui_script_fixture.h"

namespace kq::gui {
namespace {

// The table of the form with every kind: 5 columns and 5 rows.
class GridAccessTest : public EveryKindTest<GuiScriptTest> {
protected:
    void SetUp() override {
        EveryKindTest::SetUp();
        table = Control("Table1");
        memo = Control("Memo1");
    }
    TLiveControl* table = nullptr;
    TLiveControl* memo = nullptr;
};

TEST_F(GridAccessTest, AddingColumnsAndRows) {
    const struct {
        TGridLine Line;
        int Add;
        int Count;
        bool Cells;
    } cases[] = {
        {TGridLine::Column, 2, 7, true},   // the cells of column 5 come back
        {TGridLine::Column, -7, 7, false}, // nothing would be left: nothing changes
        {TGridLine::Column, -6, 1, false}, {TGridLine::Row, 0, 5, false}, {TGridLine::Row, 1, 6, true},
    };
    for (const auto& c : cases) {
        const auto cells = AddGridLines(*table, c.Line, c.Add);
        EXPECT_EQ(GridLineCount(*table, c.Line), c.Count) << c.Add;
        EXPECT_EQ(cells.has_value(), c.Cells) << c.Add;
    }
    EXPECT_EQ(Run("GuiControl([Table1], GuiGet([ColCount]))").Number, 1);
    EXPECT_FALSE(AddGridLines(*memo, TGridLine::Row, 1).has_value());
}

TEST_F(GridAccessTest, CellsInsideTheGridOnly) {
    EXPECT_TRUE(SetCellText(*table, 4, 4, "corner"));
    EXPECT_EQ(CellText(*table, 4, 4), "corner");
    const struct { int Row, Column; } outside[] = {{5, 0}, {0, 5}, {-1, 0}, {0, -1}};
    for (const auto& c : outside) {
        EXPECT_FALSE(CellText(*table, c.Row, c.Column).has_value()) << c.Row << "," << c.Column;
        EXPECT_FALSE(SetCellText(*table, c.Row, c.Column, "x"));
        EXPECT_FALSE(SelectCell(*table, c.Row, c.Column));
    }
    EXPECT_TRUE(SelectCell(*table, 2, 3));
    EXPECT_EQ(Run("GuiControl([Table1], GuiGet([ActiveColumn]))").Number, 3);
    ClearCells(*table);
    EXPECT_EQ(CellText(*table, 4, 4), "");
    EXPECT_FALSE(CellText(*memo, 0, 0).has_value());
}

TEST_F(GridAccessTest, MovingRowsAndColumns) {
    for (int row = 0; row < 5; ++row)
        SetCellText(*table, row, 1, std::to_string(row));
    EXPECT_TRUE(MoveGridLine(*table, TGridLine::Row, 3, 1));
    EXPECT_EQ(GridLineCells(*table, TGridLine::Column, 1),
              (std::vector<std::string>{"0", "3", "1", "2", "4"}));
    EXPECT_FALSE(MoveGridLine(*table, TGridLine::Column, 0, 2)); // the fixed column stays
    EXPECT_FALSE(MoveGridLine(*table, TGridLine::Row, 1, 5));
}

// ColWidths and RowHeights each keep their own line's sizes, set and read by index from script,
// and a Flush with new fixed counts puts both back to the grid's defaults.
TEST_F(GridAccessTest, ColumnWidthsAndRowHeights) {
    EXPECT_TRUE(SetLineSize(*table, TGridLine::Column, 2, 90));
    EXPECT_EQ(LineSize(*table, TGridLine::Column, 2), 90);
    EXPECT_FALSE(LineSize(*table, TGridLine::Column, 5).has_value());
    EXPECT_EQ(Run("GuiControl([Table1], GuiSet([RowHeights], 2, 40))").Number, 1);
    EXPECT_EQ(Run("GuiControl([Table1], GuiGet([RowHeights], 2))").Number, 40);
    EXPECT_EQ(Run("GuiControl([Table1], GuiGet([ColWidths], 2))").Number, 90)
        << "a row height is no column width";
    EXPECT_EQ(LineSize(*table, TGridLine::Row, 3), table->Items().Grid.DefaultRowHeight);
    EXPECT_FALSE(LineSize(*table, TGridLine::Row, 5).has_value());
    Run("GuiControl([Table1], GuiList([Cells], [Flush], 1, 1))");
    EXPECT_EQ(LineSize(*table, TGridLine::Row, 1), table->Items().Grid.DefaultRowHeight);
    EXPECT_EQ(LineSize(*table, TGridLine::Column, 1), table->Items().Grid.DefaultColWidth);
}

// The grid's default column width and row height are the table's DefaultWidth and DefaultHeight
// (64 and 15 for a new table); a new default reaches the lines that still have the old one and
// leaves a size a script set.
TEST_F(GridAccessTest, TheGridsDefaultsAreTheTablesDefaultWidthAndHeight) {
    const auto size = [this](const char* property, int index) {
        return Run("GuiControl([Table1], GuiGet([" + std::string(property) + "], " + std::to_string(index) + "))").Number;
    };
    EXPECT_EQ(size("ColWidths", 3), 64);
    EXPECT_EQ(size("RowHeights", 3), 15);
    Run("GuiControl([Table1], GuiSet([RowHeights], 2, 40))");
    Run("GuiControl([Table1], GuiSet([ColWidths], 2, 90))");
    Run("GuiControl([Table1], GuiSet([DefaultWidth], 80))");
    Run("GuiControl([Table1], GuiSet([DefaultHeight], 20))");
    const struct {
        const char* Property;
        int Index;
        long double Size;
    } cases[] = {{"ColWidths", 3, 80}, {"ColWidths", 2, 90}, {"RowHeights", 3, 20}, {"RowHeights", 2, 40}};
    for (const auto& c : cases)
        EXPECT_EQ(size(c.Property, c.Index), c.Size) << c.Property << " " << c.Index;
    AddGridLines(*table, TGridLine::Column, 1);
    EXPECT_EQ(size("ColWidths", 5), 80) << "a new column";
    EXPECT_EQ(Run("GuiControl([Table1], GuiGet([DefaultWidth]))").Number, 80);
}

// The grid has the table's ColCount columns and RowCount rows, with a display or without one: as
// read from the form's file, and after a script sets either count.
TEST_F(GridAccessTest, TheGridHasTheTablesColumnAndRowCounts) {
    const std::string form = ", Visible = False, Width = 300, Height = 200";
    std::ofstream(sandbox->PathOf("sized.gui"), std::ios::binary)
        << "KQControl(EditForm:\r\n  Name = str('Sized')" + UndefaultedValues(*Vocabulary().Kind(0), form) + form +
               ",\r\n  Controls(\r\n" + EveryKindControl(kKindTable, 0, ", ColCount = 3, RowCount = 7") + "))";
    ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("sized.gui") + ")").Number, 2) << "the second class";
    ASSERT_NE(Run("GuiCreate([Sized], [sized])").Number, 0);
    TLiveControl& sized = *Control("Table1");
    EXPECT_EQ(GridLineCount(sized, TGridLine::Column), 3);
    EXPECT_EQ(GridLineCount(sized, TGridLine::Row), 7);
    EXPECT_TRUE(SetCellText(sized, 6, 2, "corner"));

    Run("GuiControl([Table1], GuiSet([ColCount], 8))");
    Run("GuiControl([Table1], GuiSet([RowCount], 2))");
    EXPECT_EQ(GridLineCount(sized, TGridLine::Column), 8);
    EXPECT_EQ(GridLineCount(sized, TGridLine::Row), 2);
    EXPECT_TRUE(SetCellText(sized, 1, 7, "new corner"));
    EXPECT_FALSE(CellText(sized, 6, 2).has_value());
    EXPECT_EQ(Run("GuiControl([Table1], GuiGet([ColWidths], 7))").Number, 64);
    EXPECT_EQ(Run("GuiControl([Table1], GuiGet([ColCount]))").Number, 8);
}

} // namespace
} // namespace kq::gui
