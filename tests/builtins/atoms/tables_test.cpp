/*
 * Runs table built-ins from script text and compares the returned number and text, the table's
 * cells and the reported errors with fixed expectations. In the scripts a is the atom passed along
 * with the script, and c is the simulator's current atom, which a test sets before it uses c. Most
 * tests fill a table, run scripts that build on one another, and then take the errors, which also
 * empties the list for the next check. Two derived fixtures reuse this set-up: one reads back the
 * place a grid search found, the other installs an editor that records what it is told.
 */
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "builtins/function_table.h"
#include "kernel/base/text_routines.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/preferences.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/matrix.h"
#include "tests/builtins/table_model_fixture.h"

namespace kq {
namespace {

class TableBuiltinsTest : public TableModelScriptTest {
protected:
    void SetUp() override {
        TableModelScriptTest::SetUp();
        Store = Make(Model, "Store");
        Other = Make(Model, "Other");
    }

    // The cases on Store (a).
    void Expect(const std::vector<TScriptCase>& cases) { TableModelScriptTest::Expect(cases, Store); }

    // Data cells of Atom's table row by row, "|" between rows.
    static std::string Cells(const TAtom* atom, int firstRow = 1, int firstCol = 1) {
        if (!atom->Table) return "<none>";
        std::string out;
        // Row 0 and column 0 hold the headers, so the default start of 1 leaves them out. Passing
        // 0, 0 includes them.
        for (int r = firstRow; r < atom->Table->RowCount(); ++r) {
            if (r > firstRow) out += "|";
            // GetCell and SetCell take the column first, while the script functions Cell and
            // SetCell take the row first. Cell(2, 3) in a script is therefore GetCell(3, 2) here.
            for (int c = firstCol; c < atom->Table->ColCount(); ++c)
                out += (c > firstCol ? "," : "") + atom->Table->GetCell(c, r);
        }
        return out;
    }

    // A new table of Rows on Atom, with numbered headers.
    void Fill(TAtom* atom, const std::vector<std::vector<std::string>>& rows) {
        // Dropping the old table first makes the size call start from nothing, so no cell, header
        // or column width of an earlier fill remains.
        atom->Table.reset();
        // The column count comes from the first row, so rows must not be empty and no row may be
        // longer than the first.
        sim().Handler.SetTableSize(*atom, static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                atom->Table->SetCell(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r][c]);
    }

    TSimulator& sim() { return *Sim; }

    TAtom* Store = nullptr;
    TAtom* Other = nullptr;
};

// The cases share one table and depend on their order. A cell holding a number reads as a number
// with empty text, and a fourth parameter of 2 asks for its text instead: 5.5 comes back as "5.5".
// A text cell such as x gives the number 0 and its text. Writing or reading outside the table
// gives 0 without an error.
TEST_F(TableBuiltinsTest, SizeAndCellsOfAnAtomTable) {
    Expect({
        {"nRows", 0, ""},
        {"nCols(a)", 0, ""},
        {"SetTable(2, 3)", 1, ""},
        {"nRows(a)", 2, ""},
        {"nCols", 3, ""},
        {"Cell(0, 2)", 2, ""}, // headers are numbered
        {"SetCell(1, 2, [x])", 1, "x"},
        {"Cell(1, 2)", 0, "x"},
        {"SetCell(2, 3, 5.5, a)", 1, ""},
        {"Cell(2, 3)", 5.5L, ""},
        {"Cell(2, 3, a, 2)", 0, "5.5"},
        {"SetCell(1, 1, 7)", 1, ""},
        {"Cell(1, 1)", 7, ""},
        {"Cell(1, 1, a, 2)", 0, "7"},
        {"SetCell(3, 1, 1)", 0, ""}, // outside the table
        {"Cell(9, 9)", 0, ""},
        {"SetTable(0, 0)", 1, ""},
        {"nRows", 0, ""},
    });
    EXPECT_TRUE(TakeErrors().empty());
    // A matrix of one row and one column has only its header cells. The built-ins count data rows
    // and columns, so both give 0 although the table exists.
    Store->Table = std::make_unique<TMatrix>();
    Store->Table->SetRowCount(1);
    Store->Table->SetColCount(1);
    Expect({{"nRows", 0, ""}, {"nCols", 0, ""}});
}

// Several sizes are chosen for 32-bit limits: 4294967298 is 2 to the power 32 plus 2 and would
// shrink to 2 if cut to 32 bits, and 2147483647 leaves no room for the extra header row.
TEST_F(TableBuiltinsTest, SizesOutOfRangeAreRefusedAndLeaveTheTableAsItWas) {
    const std::int32_t saved = gPreferences.TableCells;
    // With a limit of 1000, 100 by 100 is far too large, while 30 by 31 fits: 930 data cells, or
    // 31 * 32 = 992 with the headers.
    gPreferences.TableCells = 1000;
    const char* refused[] = {
        "SetTable(-1, 2)",        "SetTable(2, -1)",           "SetTable(2147483647, 2)",
        "SetTable(2, 4294967298)", "SetTable(-2147483649, 1)", "SetTable(100, 100)",
        "Set(nRows, 2147483647)", "Set(nCols, -3)",           "Set(nRows, 1000)",
    };
    for (const char* script : refused) {
        // Each script starts from the same 2 by 2 table, so a change made by one cannot hide a
        // change made by the next.
        Fill(Store, {{"a", "b"}, {"c", "d"}});
        Number(script, Store);
        EXPECT_EQ(Cells(Store), "a,b|c,d") << script;
        // A refusal gives exactly one error, and its text names the limit that was exceeded.
        const std::vector<std::string> errors = TakeErrors();
        ASSERT_EQ(errors.size(), 1U) << script;
        EXPECT_NE(errors[0].find("Table Cells"), std::string::npos) << script;
    }
    // Assigning to nRows returns the new count, and shrinking from 30 rows to 3 is as valid as
    // growing.
    Expect({{"SetTable(30, 31)", 1, ""}, {"nRows", 30, ""}, {"Set(nRows, 3)", 3, ""}, {"nRows", 3, ""}});
    EXPECT_TRUE(TakeErrors().empty());
    gPreferences.TableCells = saved;
}

// Positions must name an existing data row or column. With two rows InsertRow(3) is refused, so a
// row cannot be appended this way; InsertRow(2) puts an empty row before the old second one.
TEST_F(TableBuiltinsTest, RowsAndColumnsAreInsertedAndDeletedOnlyInRange) {
    Fill(Store, {{"a", "b"}, {"c", "d"}});
    Expect({
        {"InsertRow(3)", 0, ""},
        {"DeleteRow(-1)", 0, ""},
        {"DeleteColumn(3)", 0, ""},
        {"InsertRow(2)", 1, ""},
        {"InsertColumn(1, a)", 1, ""},
    });
    // Three rows of three cells: the inserted column is the empty first cell of each row, and the
    // inserted row is the empty middle one.
    EXPECT_EQ(Cells(Store), ",a,b|,,|,c,d");
    Expect({{"DeleteRow(2)", 1, ""}, {"DeleteColumn(1)", 1, ""}, {"nRows", 2, ""}, {"nCols", 2, ""}});
    EXPECT_EQ(Cells(Store), "a,b|c,d");
    EXPECT_EQ(Number("InsertRow(1)", Other), 0); // no table
}

// Text order ignores case, as b comes before B2, and puts 10 before 9. Numeric order puts numbers
// before texts when ascending and after them when descending. The last parameter decides whether
// the row headers stay; without it they move with their rows.
TEST_F(TableBuiltinsTest, SortTableOrdersTheDataRows) {
    const struct {
        std::string Script;
        std::string Column1;
        std::string Column0;
    } cases[] = {
        {"SortTable(a, 1, 1)", "10|9|b|B2", "1|2|3|4"},       // text, ascending
        {"SortTable(a, 1, 2, 1)", "B2|b|10|9", "4|3|1|2"},    // numeric descending: 10 before 9
        {"SortTable(a, 1, 1, 1, 1)", "9|10|b|B2", "1|2|3|4"}, // numeric, column 0 stays
        {"SortTable(a, 1, 2, 0, 0)", "B2|b|9|10", "4|3|2|1"}, // text descending, column 0 moves
    };
    for (const auto& c : cases) {
        // Sorting changes the table, so each case needs the original order and the headers 1 to 4
        // again.
        Fill(Store, {{"10"}, {"9"}, {"b"}, {"B2"}});
        EXPECT_EQ(Number(c.Script, Store), 1) << c.Script;
        EXPECT_EQ(Cells(Store), c.Column1) << c.Script;
        std::string headers;
        // The headers show which original row ended up where: 4|3|1|2 means that B2 came first and
        // 9 last.
        for (int r = 1; r < Store->Table->RowCount(); ++r)
            headers += (r > 1 ? "|" : "") + Store->Table->GetCell(0, r);
        EXPECT_EQ(headers, c.Column0) << c.Script;
    }
    EXPECT_EQ(Number("SortTable(a, 1, 1)", Other), 0);
}

TEST_F(TableBuiltinsTest, CopyTableCopiesTheSourceDataAreaByDefault) {
    Fill(Store, {{"1", "2", "3"}, {"4", "5", "6"}});
    // This header tells whether the copy starts at the data cells. The destination keeps its own
    // "1" above column 1, so "head" was not copied.
    Store->Table->SetCell(1, 0, "head");
    // The destination has three rows and two columns against two rows and three columns in the
    // source. Its third row stays empty, and the source's 3 and 6 have nowhere to go.
    sim().Handler.SetTableSize(*Other, 3, 2);
    Sim->Handler.CurrentAtom = Other;
    EXPECT_EQ(Number("CopyTable(a, c)", Store), 1);
    EXPECT_EQ(Cells(Other, 0, 0), ",1,2|1,1,2|2,4,5|3,,"); // limited to the destination's columns
    EXPECT_EQ(Number("CopyTable(a, c, 2, 2, 2, 2)", Store), 1);
    EXPECT_EQ(Other->Table->GetCell(2, 2), "5");
    // The source has two data rows, so a range that starts at row 3 holds no cells and the result
    // is 0.
    EXPECT_EQ(Number("CopyTable(a, c, 3, 1)", Store), 0); // nothing in range
    Other->Table.reset();
    EXPECT_EQ(Number("CopyTable(a, c)", Store), 0);
}

// The final 1 in both calls leaves the headers out of the file, so what is read back are data
// cells only.
TEST_F(TableBuiltinsTest, SeparatedFilesAreWrittenAndReadBack) {
    Fill(Store, {{"1", "a"}, {"2.5", "b c"}});
    const std::string file = Path("table.csv");
    Run("WriteTableToFile(a, [" + file + "], [;], [], 1)", Store);
    // Binary mode keeps the "\r\n" line ends as written on platforms that would otherwise
    // translate them.
    std::ifstream in(file, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), "1;a\r\n2.5;b c\r\n");

    Sim->Handler.CurrentAtom = Other;
    // The result is 0 although the read succeeds, so success shows only in the cells and in the
    // empty error list. Other had no table before; the read gives it one.
    EXPECT_EQ(Number("ReadTableFromFile(c, [" + file + "], [;], [], 1)", Store), 0);
    EXPECT_EQ(Cells(Other), "1,a|2.5,b c");
    EXPECT_EQ(Number("Cell(1, 1, c)"), 1);

    // A "\" in the name separates folders; headers written along with the cells, quoted.
    Run("WriteTableToFile(a, [" + Folder.string() + "\\quoted.txt], [], ['])", Store);
    std::ifstream quoted(Path("quoted.txt"), std::ios::binary);
    std::string firstLine;
    // getline removes the "\n" but leaves the "\r", which is why the expected line ends in it. The
    // first quoted field is the corner cell above the row headers.
    std::getline(quoted, firstLine);
    EXPECT_EQ(firstLine, "'','1','2'\r");
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(TableBuiltinsTest, AMalformedTableFileIsRefusedAndTheTableStaysAsItWas) {
    const std::string file = Path("binary.csv");
    // The length 8 is needed because the text contains a zero byte, at which a plain C string
    // would end after "1,2". The temporary stream closes at the end of the statement, so the file
    // is complete before the script reads it.
    std::ofstream(file, std::ios::binary) << std::string("1,2\0,3\r\n", 8);
    Fill(Store, {{"keep"}});
    Run("ReadTableFromFile(a, [" + file + "])", Store);
    EXPECT_EQ(Cells(Store), "keep");
    EXPECT_EQ(TakeErrors().size(), 1u);
    // A failed read must not create a table either, which Other shows because it starts without
    // one.
    Run("ReadTableFromFile(a, [" + Path("missing.csv") + "])", Other);
    EXPECT_FALSE(Other->Table);
    EXPECT_EQ(TakeErrors().size(), 1u);
    Run("WriteTableToFile(a, [" + Path("no/such/folder/t.csv") + "])", Store);
    EXPECT_EQ(TakeErrors().size(), 1u);
}

// --- Storage-grid searches ---

class StorageGridTest : public TableBuiltinsTest {
protected:
    // An atom is stored in a cell as a whole number. The cast makes to_string print digits without
    // a fraction, since a pick accepts integer cells only.
    std::string Ref(const TAtom* atom) { return std::to_string(static_cast<long long>(AtomValue(atom))); }

    // Result, MatrixGetRow and MatrixGetColumn of a search.
    std::vector<long double> Search(const std::string& script) {
        // The search has to run first: MatrixGetRow and MatrixGetColumn take no table and report
        // the place left by the latest search.
        const long double found = Number(script, Store);
        return {found, Number("MatrixGetRow"), Number("MatrixGetColumn")};
    }
};

// Both "0" and an empty cell count as free. The low end begins at row 1, column 1 and the high end
// at row 3, column 3. Once Other occupies the first cell, the second parameter decides which
// neighbour is offered first: 0 gives row 2, column 1, while 1 and 2 give row 1, column 2.
TEST_F(StorageGridTest, FreePlacesFromTheLowAndTheHighEnd) {
    Fill(Store, {{"0", "0", "0"}, {"0", "0", "0"}, {"0", "", "0"}});
    EXPECT_EQ(Search("MatrixMinPlace(a)"), (std::vector<long double>{1, 1, 1}));
    EXPECT_EQ(Search("MatrixMaxPlace(a)"), (std::vector<long double>{1, 3, 3}));
    Store->Table->SetCell(1, 1, Ref(Other));
    // Step 2 offers (1, 2) on the diagonal and (2, 1) on the anti-diagonal.
    EXPECT_EQ(Search("MatrixMinPlace(a, 0, 1)"), (std::vector<long double>{1, 2, 1}));
    EXPECT_EQ(Search("MatrixMinPlace(a, 1, 1)"), (std::vector<long double>{1, 1, 2}));
    EXPECT_EQ(Search("MatrixMinPlace(a, 2)"), (std::vector<long double>{1, 1, 2}));
    EXPECT_EQ(Search("MatrixMaxPick(a)"), (std::vector<long double>{1, 1, 1}));
    // An atom that does not resolve ends the search before it begins: the last place stays.
    EXPECT_EQ(Search("MatrixMinPlace(c)"), (std::vector<long double>{0, 1, 1}));
    EXPECT_EQ(TakeErrors().size(), 1u); // c is not set
    // Now c resolves, so the search does begin. It finds no table and sets the last place to -1,
    // -1, unlike the unresolved atom above.
    Sim->Handler.CurrentAtom = Other; // an atom without a table
    EXPECT_EQ(Search("MatrixMinPlace(c)"), (std::vector<long double>{0, -1, -1}));
}

// Rows far outside the table give segments that lie outside it at every step.
TEST_F(StorageGridTest, ARowFarOutsideTheTableFindsNoPlace) {
    // 2147483647 is the largest 32-bit int, so even one step further no longer fits. The search
    // must still end, find nothing and report no error.
    Fill(Store, {{"0", "0"}, {"0", "0"}});
    for (const char* script : {"MatrixMinPlace(a, 0, 2147483647)", "MatrixMaxPlace(a, 1, 2147483647)",
                               "MatrixMinPlace(a, 1, -2147483647)", "MatrixMaxPlace(a, 0, -2147483647)",
                               "MatrixMinPick(a, 0, 2147483647)", "MatrixMaxPick(a, 0, -2147483647)"})
        EXPECT_EQ(Search(script), (std::vector<long double>{0, -1, -1})) << script;
    EXPECT_TRUE(TakeErrors().empty());
}

// Plain lies at row 1, column 1 and Red at row 1, column 2. FIFO takes the smallest entry time, 1
// for Red, and LIFO the largest, 3 for Plain. A label name alone matches any value, and the value
// comparison is case-sensitive, so [Red] misses red.
TEST_F(StorageGridTest, OccupiedPlacesByLabelAndEntryTime) {
    TAtom* plain = Make(Model, "Plain");
    TAtom* red = Make(Model, "Red");
    LabelTextSet(red->EditRare().Labels, "color", "red", 0);
    LabelTextSet(red->EditRare().Labels, "size", "5", 0);
    plain->EntryTime = 3;
    red->EntryTime = 1;
    Fill(Store, {{Ref(plain), Ref(red)}, {"0", "0"}});
    // The order of the cases matters: the last expects row 1, column 2 because the LIFO case
    // before it ended there. A pick without a match sets -1, -1 instead.
    const struct {
        std::string Script;
        std::vector<long double> Expected;
    } cases[] = {
        {"MatrixMinPick(a)", {1, 1, 1}},
        {"MatrixMinPick(a, 0, 1, [color])", {1, 1, 2}},
        {"MatrixMinPick(a, 0, 1, [color], [blue])", {0, -1, -1}},
        {"MatrixMinPick(a, 0, 1, [size], 5, 1)", {1, 1, 2}},
        {"MatrixMinPick(a, 0, 1, [size], 5)", {0, -1, -1}}, // a number constant has no text
        {"MatrixMinPick(a, 0, 1, [color], [Red])", {0, -1, -1}},
        {"MatrixFIFO(a)", {1, 1, 2}},
        {"MatrixLIFO(a)", {1, 1, 1}},
        {"MatrixLIFO(a, [color], [red])", {1, 1, 2}},
        {"MatrixFIFO(a, [none])", {0, 1, 2}}, // no match leaves the last place
    };
    for (const auto& c : cases)
        EXPECT_EQ(Search(c.Script), c.Expected) << c.Script;
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(StorageGridTest, ACellThatIsNoIntegerEndsThePickWithAnError) {
    Fill(Store, {{"0", "shelf"}});
    // This puts the last place at 1, 1, so the next check can show that a pick ending in an error
    // leaves it alone.
    Run("MatrixMinPlace(a)", Store);
    EXPECT_EQ(Search("MatrixMinPick(a)"), (std::vector<long double>{0, 1, 1}));
    const std::vector<std::string> reported = TakeErrors();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("'shelf' is not a valid integer value"), std::string::npos);
    EXPECT_EQ(Number("MatrixFIFO(a)", Store), 0);
    EXPECT_EQ(TakeErrors().size(), 1u);
}

// --- The table editor ---

class VisibleTableEditor : public TableEditor {
public:
    bool Visible() const override { return Shown; }
    std::int32_t AtomNumber() const override { return Atom; }
    void SetAtomNumber(std::int32_t atom) override { Atom = atom; }
    TStringGrid& Grid() override { return GridData; }
    void SetCaption(const std::string& caption) override { Caption = caption; }
    // The log keeps the order of calls, which the final state alone would not show.
    void SetCellEditHandlerAttached(bool attached) override { Log.push_back(attached ? "attach" : "detach"); }
    void ShowAndFocus() override {
        Shown = true;
        Log.push_back("show");
    }
    // Ignored, so Shown becomes true only through ShowAndFocus.
    void SetShown(bool) override {}
    void SetGridShown(bool shown) override { GridShown = shown; }
    bool Shown = false;
    bool GridShown = false;
    std::int32_t Atom = 0;
    std::string Caption;
    std::vector<std::string> Log;
    TStringGrid GridData;
};

// Supplies the recording editor and leaves all other services headless.
class EditorEnvironment : public HeadlessEnvironmentServices {
public:
    TableEditor& TableEdit() override { return Editor; }
    VisibleTableEditor Editor;
};

class TableEditorTest : public TableBuiltinsTest {
protected:
    void SetUp() override {
        TableBuiltinsTest::SetUp();
        auto environment = std::make_unique<EditorEnvironment>();
        // The pointer is taken before the environment is moved into the registry, which owns the
        // editor from then on.
        editor_ = &environment->Editor;
        previous_ = InstallEnvironmentServices(std::move(environment));
    }
    void TearDown() override {
        // The registry hands back the editor environment here and the result is dropped, which
        // destroys the editor. Editor() must not be used after this.
        InstallEnvironmentServices(std::move(previous_));
        TableBuiltinsTest::TearDown();
    }
    VisibleTableEditor& Editor() { return *editor_; }

private:
    VisibleTableEditor* editor_ = nullptr;
    std::unique_ptr<EnvironmentServices> previous_;
};

// The editor follows one atom, the one whose ID it was given. While it is visible, script changes
// to that atom's table reach the grid without another EditTable, and changes to other tables do
// not.
TEST_F(TableEditorTest, EditTableShowsTheTableAndChangesRefreshIt) {
    EXPECT_EQ(Number("EditTable(a)", Store), 0);
    EXPECT_FALSE(Editor().Shown);
    Fill(Store, {{"1", "2"}, {"3", "4"}});
    Store->Table->SetColWidth(1, 80);
    EXPECT_EQ(Number("EditTable(a)", Store), 1);
    // The edit handler is off while the grid is filled and shown, and is attached again only
    // afterwards.
    EXPECT_EQ(Editor().Log, (std::vector<std::string>{"detach", "show", "attach"}));
    EXPECT_EQ(Editor().Caption, "Table of Store");
    EXPECT_EQ(Editor().Atom, Store->ID);
    TStringGrid& grid = Editor().GridData;
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cell(2, 2), "4");
    // Three widths for two data columns, since the header column counts. Only column 1 was given
    // its own width.
    EXPECT_EQ(grid.ColWidths, (std::vector<int>{64, 80, 64}));
    EXPECT_EQ(grid.DefaultRowHeight, 15);

    Run("SetCell(2, 2, [x])", Store);
    EXPECT_EQ(grid.Cell(2, 2), "x");
    // The last row is selected and then deleted, so the selection has to move to a row that still
    // exists.
    grid.Row = 2;
    grid.Col = 2;
    Run("DeleteRow(2)", Store);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Row, 1); // the current row went with the deleted one
    EXPECT_EQ(grid.Col, 2);
    Fill(Other, {{"other"}});
    Run("SetCell(1, 1, [y])", Other); // another atom's table: the grid stays
    EXPECT_EQ(grid.Cell(1, 1), "1");
    Run("SetTable(3, 1)", Other); // the editor's atom is shown again
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_TRUE(Editor().GridShown);
    Run("SetTable(0, 0)", Store);
    EXPECT_FALSE(Editor().GridShown); // no table: nothing to show
}

TEST_F(TableBuiltinsTest, EveryTableBuiltinIsBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : {119, 440, 441, 442, 443, 444, 746, 747, 748, 821, 933,
                   934, 953, 992, 993, 994, 995, 996, 997, 998, 999, 1038}) {
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
        // rfind with position 0 can match only at the start, so a result of 0 means the syntax
        // text begins with the function's name.
        EXPECT_EQ(GetLangText(kSyntaxTextBase + id).rfind(interpreter.FunctionName(id), 0), 0u) << id;
        EXPECT_NE(GetLangText(kHelpTextBase + id).front(), '[') << id;
    }
}

} // namespace
} // namespace kq
