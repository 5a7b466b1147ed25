/*
 * Runs GuiList, GuiGet, GuiSet, GuiBounds and GuiPaint as scripts and checks both their results
 * and the grids and tables they change. GuiListTest works on a form with a control of every kind:
 * a test makes one control current with GuiControl, then runs calls that build on what earlier
 * ones left behind. Failing calls are seen through a running error count, which GuiError reads and
 * GuiError(0) resets. GuiCellsAtomTest instead sets up its own form with a single table linked to
 * an atom, so that cells can travel between the grid and the atom's table.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "guibuilder/core/functions/grid_access.h"
#include "guibuilder/core/functions/guibuilder_core_services.h"
#include "guibuilder/core/instances/windowless_instances.h"
#include "kernel/atoms/matrix.h"
#include "tests/builtins/model_tree_fixture.h"
#include "tests/guibuilder/every_kind_form.h"
#include "tests/guibuilder/gui_script_fixture.h"

namespace kq::gui {
namespace {

// One script with its expected result. Number and Text are both compared, so a script that yields
// only a number needs an empty Text.
struct TStep {
    const char* Script;
    long double Number;
    const char* Text;
};

class GuiListTest : public EveryKindTest<GuiScriptTest> {
protected:
    // The steps run in order on the same current control, so a later expectation rests on the
    // earlier edits. A mismatch does not stop the run, and one wrong step can make those after it
    // fail too.
    void RunSteps(std::initializer_list<TStep> steps) {
        for (const TStep& step : steps) {
            const auto result = Run(step.Script);
            EXPECT_EQ(result.Number, step.Number) << step.Script;
            EXPECT_EQ(result.Text, step.Text) << step.Script;
        }
    }
    // Each script fails and counts one error.
    void ExpectFailures(std::initializer_list<const char*> scripts) {
        for (const char* script : scripts) {
            // The reset before each script ties the count of 1 to that script alone; otherwise
            // errors would add up over the list.
            Run("GuiError(0)");
            EXPECT_EQ(Run(script).Number, 0) << script;
            EXPECT_EQ(Run("GuiError").Number, 1) << script;
        }
    }
};

TEST_F(GuiListTest, TextListOptions) {
    Run("GuiControl([ListBox1])"); // First, Second
    RunSteps({
                 {"GuiList([Items], [Count])", 2, ""},
                 {"GuiList([Items], [Add], [Third])", 1, ""},
                 {"GuiList([Items], [Add])", 1, ""},
                 {"GuiList([Items], [Count])", 4, ""},
                 {"GuiList([Items], [Delete], 4)", 1, ""},
                 {"GuiList([Items], [Insert], 0, [Zero])", 1, ""},
                 {"GuiList([Items], [Insert], 99, [Last])", 1, ""},
                 {"GuiList([Items], [Index], [Zero])", 1, ""},
                 {"GuiList([Items], [Index], [Last])", 5, ""},
                 {"GuiList([Items], [Move], 1, 3, 2)", 1, ""}, // Zero, First move behind Second, Third
                 {"GuiGet([Items])", 5, "Second\r\nThird\r\nZero\r\nFirst\r\nLast\r\n"},
                 {"GuiList([Items], [Move], 5, 1)", 1, ""},
                 {"GuiGet([Items], 1)", 1, "Last"},
                 {"GuiList([Items], [Clear])", 1, ""},
                 {"GuiList([Items], [Count])", 0, ""},
                 {"GuiError", 0, ""},
    });
    // The list is empty by now, so Delete at 1 and Move from 1 find no line. The others fail for
    // an unknown text, an index given to Clear, an unknown option and a property that is no list.
    ExpectFailures({"GuiList([Items], [Index], [missing])", "GuiList([Items], [Delete], 1)",
                    "GuiList([Items], [Clear], 1)", "GuiList([Items], [Sort])", "GuiList([Caption], [Count])",
                    "GuiList([Items], [Move], 1, 2)"});
}

// Sub-list k is the grid's line k, as GuiGet reads it; line 0, the fixed one, stays where it is.
TEST_F(GuiListTest, ColumnsAndRowsOfATable) {
    Run("GuiControl([Table1])"); // 5 x 5
    TStringGrid& grid = Control("Table1")->Items().Grid;
    // Row 0 read across all columns shows their order, since each column carries its letter there.
    // An emptied column shows as nothing between two commas.
    auto firstRow = [&grid] {
        std::string texts;
        for (int c = 0; c < grid.ColCount(); ++c)
            texts += (c > 0 ? "," : "") + grid.Cell(c, 0);
        return texts;
    };
    for (int c = 0; c < 5; ++c)
        grid.Cell(c, 0) = std::string(1, static_cast<char>('a' + c));
    const struct {
        const char* Script;
        const char* FirstRow; // after the step
    } steps[] = {
        {"GuiList([Columns], [Add], [f])", "a,b,c,d,e,f"},
        {"GuiList([Columns], [Insert], 2, [new])", "a,b,new,c,d,e,f"},
        {"GuiList([Columns], [Move], 2, 4)", "a,b,c,d,new,e,f"},
        {"GuiList([Columns], [Delete], 3)", "a,b,c,new,e,f"},
        {"GuiList([Columns], [Clear], 2)", "a,b,,new,e,f"},
        {"GuiList([Columns], [Insert], 0, [s])", "a,s,b,,new,e,f"}, // the start
        {"GuiList([Columns], [Insert], 1, [t])", "a,t,s,b,,new,e,f"},
        {"GuiList([Columns], [Delete], 1)", "a,s,b,,new,e,f"},
        {"GuiList([Columns], [Move], 1, 2)", "a,b,s,,new,e,f"},
        {"GuiList([Columns], [Move], 5, 1, 2)", "a,e,f,b,s,,new"},
        {"GuiList([Columns], [Insert], 99, [z])", "a,e,f,b,s,,new,z"},
        {"GuiList([Columns], [Delete], 6)", "a,e,f,b,s,,z"},
        {"GuiList([Columns], [Move], 1, 6)", "a,f,b,s,,z,e"}, // the count is the last sub-list
        {"GuiList([Columns], [Delete], 6)", "a,f,b,s,,z"},
    };
    // Each step starts from the row the one before it left. For example, Move 5, 1, 2 takes the
    // two columns e and f at 5 and puts them at 1: a,b,s,,new,e,f becomes a,e,f,b,s,,new.
    for (const auto& step : steps) {
        EXPECT_EQ(Run(step.Script).Number, 1) << step.Script;
        EXPECT_EQ(firstRow(), step.FirstRow) << step.Script;
    }
    EXPECT_EQ(Run("GuiGet([Columns], 1)").Text.substr(0, 1), "f");
    RunSteps({
                 {"GuiList([Columns], [Count])", 5, ""}, // the lines after line 0
                 {"GuiList([Rows], [Count])", 4, ""},
                 {"GuiList([Rows], [Insert], 2, [r0, r1])", 1, ""},
                 {"GuiError", 0, ""},
    });
    EXPECT_EQ(grid.RowCount(), 6);
    // A row's text is split at line breaks, not at commas, so all of it lands in the first cell.
    EXPECT_EQ(grid.Cell(0, 2), "r0, r1");
    // With columns 0 to 5 left, 6 is past the end and 0 is the fixed line; neither may be moved,
    // deleted or cleared.
    ExpectFailures({"GuiList([Columns], [Move], 0, 3)", "GuiList([Columns], [Move], 3, 0)",
                    "GuiList([Columns], [Delete], 0)", "GuiList([Columns], [Delete], 6)",
                    "GuiList([Columns], [Move], 1, 6)",
                    "GuiList([Columns], [Clear], 0)", "GuiList([Columns], [Load])"});
    // The refused calls must leave the columns as they were.
    EXPECT_EQ(firstRow(), "a,f,b,s,,z");
}

TEST_F(GuiListTest, CellsOfATable) {
    Run("GuiControl([Table1])");
    TStringGrid& grid = Control("Table1")->Items().Grid;
    // Cell takes the column first, then the row, as the Cells scripts below do.
    grid.Cell(2, 3) = "x";
    RunSteps({
                 {"GuiList([Cells], [Select], 2, 3)", 1, ""},
                 {"GuiGet([ActiveColumn])", 2, ""},
                 {"GuiGet([ActiveRow])", 3, ""},
                 {"GuiList([Cells], [Clear], 2, 3)", 1, ""},
                 {"GuiList([Cells], [Select], 9, 3)", 0, ""},
                 {"GuiList([Cells], [Flush], 2, 1)", 1, ""},
                 {"GuiList([Cells], [Flush], -1, 0)", 0, ""}, // refused, the grid kept
                 {"GuiGet([RowCount])", 3, ""},
                 {"GuiGet([ColCount])", 2, ""},
                 {"GuiList([Cells], [Assign], [Table1])", 0, ""}, // the same control
                 {"GuiList([Cells], [Load])", 0, ""},             // no linked atom
                 {"GuiList([Cells], [Save])", 0, ""},             // no linked atom either
                 {"GuiError", 5, ""},
    });
    EXPECT_EQ(grid.Cell(1, 2), ""); // flushed
    // Flush takes the fixed rows first, then the fixed columns, and leaves one free line beside
    // them: 2 + 1 rows and 1 + 1 columns.
    EXPECT_EQ(grid.FixedRows, 2);
    EXPECT_EQ(grid.FixedCols, 1);
}

TEST_F(GuiListTest, IndexedPropertiesThroughGetAndSet) {
    Run("GuiControl([Table1])");
    // Cells counts columns and rows from 0, but the last index of Rows counts cells from 1: the x
    // in column 2 is cell 3 of row 1, and cell 5 of row 2 is column 4.
    RunSteps({
        {"GuiSet([ColWidths], 1, 80)", 1, ""},
        {"GuiGet([ColWidths], 1)", 80, ""},
        {"GuiSet([Cells], 2, 1, [x])", 1, ""},
        {"GuiGet([Cells], 2, 1)", 0, "x"},
        {"GuiGet([Rows], 1, 3)", 3, "x"},
        {"GuiSet([Columns], 4, [a\r\nb])", 1, ""}, // one line a cell
        {"GuiSet([Rows], 2, 5, [y])", 1, ""},
        {"GuiGet([Cells], 4, 2)", 0, "y"},
        {"GuiGet([Parent])", 0, "All"},
        {"GuiGet([Class])", 0, "Table"},
        {"GuiControl(0, GuiGet([Parent]))", -1, ""},
        {"GuiControl(0, GuiGet([Controls]))", 32, ""},
        {"GuiControl(0, GuiGet([Controls], 1))", 1, "Timer1"}, // non-visual controls first
        {"GuiControl([MultiPage1], GuiGet([Children], 2))", 2, "SinglePage2"},
        {"GuiError", 0, ""},
    });
    ExpectFailures({"GuiGet([ColWidths], 9)", "GuiSet([ColWidths], -1, 5)", "GuiGet([Cells], 9, 0)",
                    "GuiSet([Cells], 0, 9, [x])", "GuiGet([Rows], 2, 9)", "GuiSet([Children], 1)"});
}

TEST_F(GuiListTest, BoundsSetTheFirstValuesOrTheMaskedOnes) {
    Run("GuiControl([Button1])");
    // Packs the four bounds into one number, two digits each below Left, so a single comparison
    // also shows that the other bounds were kept. It holds only while Top, Width and Height stay
    // under 100.
    const std::string get = "GuiGet([Left]) * 1000000 + GuiGet([Top]) * 10000 + GuiGet([Width]) * 100 + "
                            "GuiGet([Height])";
    Run("GuiBounds(1, 2, 3, 4)");
    EXPECT_EQ(Run(get).Number, 1020304);
    EXPECT_EQ(Run("GuiBounds(10)").Number, 1);
    EXPECT_EQ(Run(get).Number, 10020304);
    // Up to four arguments are plain values in the order left, top, width, height; here the height
    // keeps its 4.
    Run("GuiBounds(5, 11, 12)");
    EXPECT_EQ(Run(get).Number, 5111204);
    // A fifth argument turns the first into a mask: 9 is 1 + 8, so the first value, 21, and the
    // fourth, 24, are used while 22 and 23 are passed over.
    Run("GuiBounds(9, 21, 22, 23, 24)"); // left and height
    EXPECT_EQ(Run(get).Number, 21111224);
    // The form is current only while the inner call runs. Its width of 300 would not fit the
    // packed number, so it is read by itself.
    Run("GuiControl(0, GuiBounds(7, 8, 300, 200))");
    EXPECT_EQ(Run("GuiControl(0, GuiGet([Width]))").Number, 300);
    EXPECT_EQ(Run("GuiError").Number, 0);
}

TEST_F(GuiListTest, PaintNeedsAPanelOnTheScreen) {
    Run("GuiControl([Button1])");
    EXPECT_EQ(Run("GuiPaint(1)").Number, 0);
    Run("GuiControl([Panel1])");
    EXPECT_EQ(Run("GuiPaint(1)").Number, 0); // no window, no canvas
    EXPECT_EQ(Run("GuiError").Number, 2);
}

// Load and Save between a table and the table of an atom.
class GuiCellsAtomTest : public ModelTreeScriptTest {
protected:
    void SetUp() override {
        ModelTreeScriptTest::SetUp();
        previous_ = InstallGuiBuilderServices(
            std::make_unique<TGuiBuilderCoreServices>(std::make_unique<TWindowlessInstanceFactory>()));
        sandbox_ = std::make_unique<TFileSandbox>("kq_gui_cells_");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before GuiRegister reads it.
        std::ofstream(sandbox_->PathOf("t.gui"), std::ios::binary)
            << "KQControl(EditForm: Name = str('T'), Caption = str(''), ShowHint = False, Visible = False,"
               " Controls(" + EveryKindControl(kKindTable, 0) + "))";
        ASSERT_EQ(Run("GuiRegister(" + sandbox_->Q("t.gui") + ")").Number, 1);
        // The last argument links the instance to Source, the atom that Save uses when the script
        // names none.
        Run("GuiCreate([T], [t], 0, " + Ref(Source) + ")");
        Run("GuiControl([Table1])");
    }
    void TearDown() override {
        // The earlier services go back in before the sandbox and the model are torn down, so later
        // tests do not meet this fixture's services.
        InstallGuiBuilderServices(std::move(previous_));
        sandbox_.reset();
        ModelTreeScriptTest::TearDown();
    }
    // Control 0 is the form and 1 its only control, the table. The instance made in SetUp must
    // still be current.
    TStringGrid& Grid() {
        auto& inspector = static_cast<TFormInspector&>(GuiBuilder().Inspector());
        return *GridOf(inspector.Current()->Control(1));
    }

private:
    std::unique_ptr<GuiBuilderServices> previous_;
    std::unique_ptr<TFileSandbox> sandbox_;
};

TEST_F(GuiCellsAtomTest, SaveAndLoadGoThroughTheAtomsTable) {
    Grid().Cell(1, 1) = "7";
    Grid().Cell(2, 3) = "text";
    EXPECT_EQ(Run("GuiList([Cells], [Save])").Number, 1); // the linked atom gets a table
    ASSERT_NE(Source->Table, nullptr);
    EXPECT_EQ(Source->Table->RowCount(), 5);
    EXPECT_EQ(Source->Table->GetCell(2, 3), "text");
    Source->Table->SetCell(4, 4, "corner");
    // Without the first row and column, into the grid's top-left corner.
    EXPECT_EQ(Run("GuiList([Cells], [Load], " + Ref(Source) + ", 1, 1)").Number, 1);
    // Offsets of 1 and 1 shift every cell one up and one left: (1, 1) arrives at (0, 0), (2, 3) at
    // (1, 2) and (4, 4) at (3, 3).
    EXPECT_EQ(Grid().Cell(0, 0), "7");
    EXPECT_EQ(Grid().Cell(1, 2), "text");
    EXPECT_EQ(Grid().Cell(3, 3), "corner");
    EXPECT_EQ(Run("GuiList([Cells], [Load], " + Ref(Sink) + ")").Number, 0); // no table
    EXPECT_EQ(Run("GuiError").Number, 1);
}

// The atom of Load and Save is taken once the offsets have run: one they destroyed fails the call.
TEST_F(GuiCellsAtomTest, AnAtomThatTheOffsetsDestroyedIsNotUsed) {
    // Gives Source a table first, so that the Load below cannot fail merely for want of one.
    Run("GuiList([Cells], [Save])");
    for (const char* option : {"Load", "Save"}) {
        Run("GuiError(0)");
        // The atom is named before the offset that destroys it, so a call that looked it up early
        // would go on with a dead atom.
        const std::string call = "GuiList([Cells], [" + std::string(option) + "], " + Ref(Source) +
                                 ", Do(DestroyAtom(" + Ref(Source) + "), 0), 0)";
        EXPECT_EQ(Run(call).Number, 0) << option;
        EXPECT_EQ(Run("GuiError").Number, 1) << option;
        // The script destroyed the atom Source pointed to; the next pass needs a live one to name.
        Source = Make(Model, "Source");
    }
}

} // namespace
} // namespace kq::gui
