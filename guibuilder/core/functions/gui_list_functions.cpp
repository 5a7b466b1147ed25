// The Gui functions on list-valued properties of the current control (GuiList), on its position
// and size (GuiBounds) and on its drawing surface (GuiPaint).

#include <algorithm>

#include "guibuilder/core/functions/form_inspector.h"
#include "guibuilder/core/functions/grid_access.h"
#include "guibuilder/core/functions/gui_arguments.h"
#include "guibuilder/core/instances/item_records.h"
#include "kernel/base/text_routines.h"
#include "kernel/documents/preferences_drawing.h"
#include "kernel/services/service_registry.h"
#include "kernel/atoms/atom_handles.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/matrix.h"

namespace kq::gui {

namespace {

// One call of GuiList: its arguments and the answer being built. An option evaluates its
// arguments first and then works on the control (and the other table) as they left them.
struct TListCall {
    TScriptNode* Node;
    int Count; // arguments of the call
    TInstance& Instance;
    TLiveControl& Control;
    const TPropertyInfo& Property;
    TLiveControl* Other = nullptr; // the other table of Assign
    long double Result = 1;
    std::string Text;

    std::int32_t Int(int index) const {
        std::string text;
        return IntParam(Node, index, text);
    }
    std::string Str(int index) const { return TextParam(Node, index); }
    // False once the arguments removed the control or the other table from the instance.
    bool Present() const {
        return Instance.IndexOf(Control) >= 0 && (Other == nullptr || Instance.IndexOf(*Other) >= 0);
    }
};

// Moves the block of Length items at From so that it starts at To (0-based, both checked).
template <class T> void MoveBlock(std::vector<T>& items, int from, int length, int to) {
    std::vector<T> block(items.begin() + from, items.begin() + from + length);
    items.erase(items.begin() + from, items.begin() + from + length);
    items.insert(items.begin() + to, block.begin(), block.end());
}

// The block of Move: from and to (1-based) and its length.
struct TMoveArgs {
    std::int32_t From = 0, To = 0, Length = 1;

    // Whether it lies inside a list of Count items.
    bool FitsIn(int count) const {
        if (Length < 1 || From < 1 || To < 1 || From > count || To > count) return false;
        return Length == 1 || (From + Length - 1 <= count && To + Length - 1 <= count);
    }
};

TMoveArgs MoveArgsOf(const TListCall& call) {
    TMoveArgs move;
    move.From = call.Int(3);
    move.To = call.Int(4);
    if (call.Count == 5) move.Length = call.Int(5);
    return move;
}

// --- kind 1: a text list ---

bool TextListOption(const std::string& option, TListCall& call) {
    const int n = call.Count;
    std::vector<std::string> lines;
    int count = 0;
    // The list as the option's arguments left it; false when they removed the control.
    auto read = [&] {
        if (!call.Present()) return false;
        lines = Lines(GetProperty(call.Control, call.Property).Text);
        count = static_cast<int>(lines.size());
        return true;
    };
    bool changed = true;
    if (SameTextAscii(option, "Clear")) {
        if (n != 2 || !read()) return false;
        lines.clear();
    } else if (SameTextAscii(option, "Add")) {
        if (n > 3) return false;
        const std::string text = n == 3 ? call.Str(3) : std::string();
        if (!read()) return false;
        lines.push_back(text);
    } else if (SameTextAscii(option, "Insert")) {
        if (n < 3 || n > 5) return false;
        const std::int32_t position = call.Int(3);
        const std::string text = n >= 4 ? call.Str(4) : std::string();
        if (!read()) return false;
        const int at = position <= 0 ? 0 : position > count ? count : position - 1;
        lines.insert(lines.begin() + at, text);
    } else if (SameTextAscii(option, "Delete")) {
        const std::int32_t item = n == 3 ? call.Int(3) : 0;
        if (n != 3 || !read() || item < 1 || item > count) return false;
        lines.erase(lines.begin() + (item - 1));
    } else if (SameTextAscii(option, "Move")) {
        if (n != 4 && n != 5) return false;
        const TMoveArgs move = MoveArgsOf(call);
        if (!read() || !move.FitsIn(count)) return false;
        changed = move.From != move.To;
        if (changed) MoveBlock(lines, move.From - 1, move.Length, move.To - 1);
    } else if (SameTextAscii(option, "Count")) {
        if (!read()) return false;
        call.Result = count;
        changed = false;
    } else if (SameTextAscii(option, "Index")) {
        if (n != 3) return false;
        const std::string text = call.Str(3);
        if (!read()) return false;
        const auto found = std::find(lines.begin(), lines.end(), text);
        if (found == lines.end()) return false;
        call.Result = static_cast<long double>(found - lines.begin() + 1);
        changed = false;
    } else {
        return false;
    }
    if (changed) SetProperty(call.Control, call.Property, TVariant::OfText(JoinLines(lines)));
    return true;
}

// --- kind 3: a list of text lists (the columns or rows of a table) ---

bool MoveGridBlock(TLiveControl& control, TGridLine line, int from, int length, int to) {
    for (int i = 0; i < length; ++i) {
        const bool moved = to > from ? MoveGridLine(control, line, from, to + length - 1)
                                     : MoveGridLine(control, line, from + i, to + i);
        if (!moved) return false;
    }
    return true;
}

// Sub-list k is the grid's line k, as GuiGet and GuiSet number them; the move accessor never moves
// line 0, so the sub-lists are the lines after it, 1 to Count.
bool SubListOption(const std::string& option, TListCall& call) {
    const TGridLine line = GridLineOf(call.Property.Id);
    TLiveControl& control = call.Control;
    const int n = call.Count;
    // Read once the option's arguments ran: they may have changed the grid.
    auto count = [&] { return GridLineCount(control, line) - 1; };
    if (SameTextAscii(option, "Clear")) {
        const std::int32_t k = n == 3 ? call.Int(3) : 0;
        return n == 3 && k >= 1 && call.Present() && SetGridLineCells(control, line, k, {});
    }
    if (SameTextAscii(option, "Add")) {
        if (n > 3) return false;
        const std::string text = n == 3 ? call.Str(3) : std::string();
        if (!call.Present()) return false;
        const int added = count() + 1;
        if (!AddGridLines(control, line, 1)) return false;
        return n < 3 || SetGridLineCells(control, line, added, Lines(text));
    }
    if (SameTextAscii(option, "Insert")) {
        if (n > 4) return false;
        const std::int32_t position = n >= 3 ? call.Int(3) : 0;
        const std::string text = n == 4 ? call.Str(4) : std::string();
        if (!call.Present()) return false;
        const int added = count() + 1;
        if (!AddGridLines(control, line, 1)) return false;
        // Without a position it stays at the end; 0 or less: the start.
        const int at = n >= 3 ? std::max(1, std::min(position, added)) : added;
        if (!MoveGridLine(control, line, added, at)) return false;
        return n < 4 || SetGridLineCells(control, line, at, Lines(text));
    }
    if (SameTextAscii(option, "Delete")) {
        const std::int32_t k = n == 3 ? call.Int(3) : 0;
        if (n != 3 || !call.Present()) return false;
        const int lines = count();
        if (k < 1 || k > lines) return false;
        if (!MoveGridLine(control, line, k, lines)) return false;
        AddGridLines(control, line, -1);
        return GridLineCount(control, line) == lines;
    }
    if (SameTextAscii(option, "Move")) {
        if (n != 4 && n != 5) return false;
        const TMoveArgs move = MoveArgsOf(call);
        if (!call.Present() || !move.FitsIn(count())) return false;
        if (move.From == move.To) return move.Length == 1;
        return MoveGridBlock(control, line, move.From, move.Length, move.To);
    }
    if (SameTextAscii(option, "Count")) {
        if (n != 2) return false;
        call.Result = count();
        return true;
    }
    return false;
}

// --- kind 4: the cells of a table ---

// One side of a copy of cells: a table's grid or an atom's table.
class TCellSide {
public:
    virtual ~TCellSide() = default;
    virtual int Rows() const = 0;
    virtual int Cols() const = 0;
    virtual std::string Cell(int col, int row) const = 0;
    virtual void SetCell(int col, int row, const std::string& text) = 0;
    virtual void Resize(int rows, int cols) = 0;
    virtual int ColWidth(int col) const = 0;
    virtual void SetColWidth(int col, int width) = 0;
};

class TGridSide : public TCellSide {
public:
    explicit TGridSide(TStringGrid& grid) : Grid_(grid) {}
    int Rows() const override { return Grid_.RowCount(); }
    int Cols() const override { return Grid_.ColCount(); }
    std::string Cell(int col, int row) const override { return Grid_.Cell(col, row); }
    void SetCell(int col, int row, const std::string& text) override { Grid_.Cell(col, row) = text; }
    void Resize(int rows, int cols) override { Grid_.SetSize(rows, cols); }
    int ColWidth(int col) const override { return Grid_.ColWidths[static_cast<std::size_t>(col)]; }
    void SetColWidth(int col, int width) override { Grid_.ColWidths[static_cast<std::size_t>(col)] = width; }

private:
    TStringGrid& Grid_;
};

class TMatrixSide : public TCellSide {
public:
    explicit TMatrixSide(TMatrix& table) : Table_(table) {}
    int Rows() const override { return Table_.RowCount(); }
    int Cols() const override { return Table_.ColCount(); }
    std::string Cell(int col, int row) const override { return Table_.GetCell(col, row); }
    void SetCell(int col, int row, const std::string& text) override { Table_.SetCell(col, row, text); }
    void Resize(int rows, int cols) override {
        Table_.SetRowCount(rows);
        Table_.SetColCount(cols);
    }
    int ColWidth(int col) const override { return Table_.GetColWidth(col); }
    void SetColWidth(int col, int width) override { Table_.SetColWidth(col, width); }

private:
    TMatrix& Table_;
};

// Where Load, Save and Assign copy: with more than 3 arguments the source row and column offsets
// (arguments 4 and 5), the target's (6 and 7) and the limits of rows and columns (8 and 9).
struct TCopyRange {
    bool Whole = true;
    std::int32_t SourceRow = 0, SourceCol = 0, TargetRow = 0, TargetCol = 0, RowLimit = 0, ColLimit = 0;
};

TCopyRange CopyRangeOf(const TListCall& call) {
    TCopyRange range;
    range.Whole = call.Count <= 3;
    if (range.Whole) return range;
    range.SourceRow = call.Int(4);
    range.SourceCol = call.Int(5);
    if (call.Count >= 7) {
        range.TargetRow = call.Int(6);
        range.TargetCol = call.Int(7);
    }
    if (call.Count == 9) {
        range.RowLimit = call.Int(8);
        range.ColLimit = call.Int(9);
    }
    return range;
}

// Copies Source into Target as Load, Save and Assign do; WholeIntoGrid marks a whole copy into a
// table's grid (one fixed row and column, only widths above 0 taken).
bool CopyCells(const TCopyRange& range, const TCellSide& source, TCellSide& target,
               TStringGrid* wholeIntoGrid) {
    int rows = source.Rows(), cols = source.Cols();
    if (rows <= 0 || cols <= 0) return false;
    if (range.Whole) {
        target.Resize(rows, cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                target.SetCell(c, r, source.Cell(c, r));
        for (int c = 0; c < cols; ++c)
            if (wholeIntoGrid == nullptr || source.ColWidth(c) > 0) target.SetColWidth(c, source.ColWidth(c));
        if (wholeIntoGrid != nullptr) wholeIntoGrid->SetFixed(1, 1);
        return true;
    }
    if (range.SourceRow < 0 || range.SourceCol < 0 || range.TargetRow < 0 || range.TargetCol < 0)
        return false;
    rows -= range.SourceRow;
    cols -= range.SourceCol;
    if (rows < 1 || cols < 1) return false;
    if (range.RowLimit > 0 && range.RowLimit < rows) rows = range.RowLimit;
    if (range.ColLimit > 0 && range.ColLimit < cols) cols = range.ColLimit;
    target.Resize(std::max(target.Rows(), range.TargetRow + rows),
                  std::max(target.Cols(), range.TargetCol + cols));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            target.SetCell(range.TargetCol + c, range.TargetRow + r,
                           source.Cell(range.SourceCol + c, range.SourceRow + r));
    return true;
}

bool CountIsOneOf(int count, std::initializer_list<int> allowed) {
    return std::find(allowed.begin(), allowed.end(), count) != allowed.end();
}

// The atom that Load and Save name: the instance's linked atom, or argument 3; false when argument
// 3 gives none. Kept by handle, as the later arguments may destroy it.
bool AtomArgument(const TListCall& call, TAtomRef& atom) {
    TAtom* named = call.Instance.LinkedAtom();
    if (call.Count >= 3 && !AtomParameter(call.Node, 3, named)) return false;
    atom = named;
    return true;
}

// The atom's table, made when Create asks for it; null without an atom or a table.
TMatrix* TableOf(TAtom* atom, bool create) {
    if (atom == nullptr) return nullptr;
    if (atom->Table == nullptr && create) atom->Table = std::make_unique<TMatrix>();
    return atom->Table.get();
}

// Empties every cell and keeps the fixed rows and columns with one more of each.
bool FlushGrid(TListCall& call, TStringGrid& grid) {
    int fixedRows = grid.FixedRows, fixedCols = grid.FixedCols;
    if (call.Count == 4) {
        fixedRows = call.Int(3);
        fixedCols = call.Int(4);
        // A grid has no fewer than no fixed lines: a negative count is refused, the grid left as it was.
        if (fixedRows < 0 || fixedCols < 0 || !call.Present()) return false;
    }
    // Fixed counts go down before the size does, and up after it.
    grid.FixedRows = std::min(grid.FixedRows, fixedRows);
    grid.FixedCols = std::min(grid.FixedCols, fixedCols);
    grid.SetSize(0, 0);
    grid.SetSize(fixedRows + 1, fixedCols + 1);
    grid.FixedRows = fixedRows;
    grid.FixedCols = fixedCols;
    if (call.Count == 4) {
        std::fill(grid.ColWidths.begin(), grid.ColWidths.end(), grid.DefaultColWidth);
        std::fill(grid.RowHeights.begin(), grid.RowHeights.end(), grid.DefaultRowHeight);
    }
    call.Control.StoreFromView(kPropFixedRows, TVariant::Of(fixedRows));
    call.Control.StoreFromView(kPropFixedCols, TVariant::Of(fixedCols));
    return true;
}

// A cell named by column (argument 3) and row (argument 4).
struct TCellArgs {
    std::int32_t Column = 0, Row = 0;
};

TCellArgs CellArgsOf(const TListCall& call) {
    TCellArgs cell;
    cell.Column = call.Int(3);
    cell.Row = call.Int(4);
    return cell;
}

bool CellsOption(const std::string& option, TListCall& call) {
    TLiveControl& control = call.Control;
    const int n = call.Count;
    TStringGrid* grid = GridOf(control);
    if (SameTextAscii(option, "Select")) {
        if (n != 4) return false;
        const TCellArgs cell = CellArgsOf(call);
        return call.Present() && SelectCell(control, cell.Row, cell.Column);
    }
    if (SameTextAscii(option, "Clear")) {
        if (n == 2) {
            ClearCells(control);
            return true;
        }
        if (n != 4) return false;
        const TCellArgs cell = CellArgsOf(call);
        return call.Present() && SetCellText(control, cell.Row, cell.Column, "");
    }
    if (grid == nullptr) return false;
    bool done = false;
    if (SameTextAscii(option, "Flush")) {
        done = (n == 2 || n == 4) && FlushGrid(call, *grid);
    } else if (SameTextAscii(option, "Load") || SameTextAscii(option, "Save")) {
        const bool load = SameTextAscii(option, "Load");
        TAtomRef atom;
        if (!CountIsOneOf(n, {2, 3, 5, 7, 9}) || !AtomArgument(call, atom)) return false;
        const TCopyRange range = CopyRangeOf(call);
        TMatrix* table = call.Present() ? TableOf(atom.Get(), !load) : nullptr;
        if (table == nullptr) return false;
        TGridSide gridSide(*grid);
        TMatrixSide tableSide(*table);
        done = load ? CopyCells(range, tableSide, gridSide, grid)
                    : CopyCells(range, gridSide, tableSide, nullptr);
    } else if (SameTextAscii(option, "Assign")) {
        if (!CountIsOneOf(n, {3, 5, 7, 9}) || call.Other == nullptr || call.Other == &control) return false;
        const TCopyRange range = CopyRangeOf(call);
        TStringGrid* source = call.Present() ? GridOf(*call.Other) : nullptr;
        TGridSide target(*grid);
        done = source != nullptr && CopyCells(range, TGridSide(*source), target, nullptr);
    }
    if (done) GridChanged(control);
    return done;
}

} // namespace

long double TFormInspector::GuiList(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    TInstance* instance = nullptr;
    int control = 0;
    const TPropertyInfo* property = EvalPropertyParam(node, 1, instance, control);
    if (property == nullptr) return Fail(resultText);
    TLiveControl& live = instance->Control(control);
    THold hold(*this, *instance);
    const std::string option = TextParam(node, 2);
    TLiveControl* other = nullptr;
    if (property->Access == 4 && SameTextAscii(option, "Assign") && paramCount >= 3) {
        const int index = EvalControlParam(node, 3, *instance);
        if (index >= 0) other = &instance->Control(index);
    }
    // The control under its number after the arguments ran; gone when they removed it.
    if (instance->Destroying || instance->IndexOf(live) < 0) return Fail(resultText);
    TListCall call{node, paramCount, *instance, live, *property, other, 1, {}};
    bool done = false;
    switch (property->Access) {
    case 1:
        done = HasLineList(call.Control) && TextListOption(option, call);
        break;
    case 3:
        done = SubListOption(option, call);
        break;
    case 4:
        done = CellsOption(option, call);
        break;
    default:
        break;
    }
    if (!done) return Fail(resultText);
    resultText = call.Text;
    return call.Result;
}

// --- bounds ---

long double TFormInspector::GuiBounds(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    TInstance* instance = Current();
    if (instance == nullptr) return Fail(resultText);
    THold hold(*this, *instance);
    std::vector<std::int32_t> values;
    for (int i = 1; i <= paramCount; ++i)
        values.push_back(IntParam(node, i, resultText));
    resultText.clear();
    const int index = instance->CurrentControl();
    if (Current() != instance || index < 0 || index > instance->ControlCount()) return Fail(resultText);
    TLiveControl& live = instance->Control(index);
    const int ids[] = {kPropLeft, kPropTop, kPropWidth, kPropHeight};
    std::int32_t bounds[4];
    for (int i = 0; i < 4; ++i)
        bounds[i] = live.IntValue(ids[i]);
    if (paramCount == 5) {
        // Each mask bit means one value in every call: bit 0 left, 1 top, 2 width, 3 height.
        for (int i = 0; i < 4; ++i)
            if ((values[0] & (1 << i)) != 0) bounds[i] = values[static_cast<std::size_t>(i) + 1];
    } else {
        std::copy(values.begin(), values.end(), bounds);
    }
    for (int i = 0; i < 4; ++i)
        if (live.Kind.IndexOfProperty(ids[i]) >= 0)
            SetProperty(live, *Vocabulary().Property(ids[i]), TVariant::Of(bounds[i]));
    return 1;
}

// --- paint ---

namespace {

// The panel's canvas while one drawing runs: null without a canvas (another kind, no window).
std::unique_ptr<TGuiCanvas> OpenCanvas(TLiveControl& control) {
    if (control.Kind.Kind != kKindPanel || control.View == nullptr) return nullptr;
    return control.View->OpenCanvas();
}

// Makes Canvas the target of the drawing built-ins, at offset 0 and scale 1, while it lives.
class TDrawTarget {
public:
    explicit TDrawTarget(TGuiCanvas& canvas) : Context_(GuiBuilder().DrawContext()), Saved_(Context_) {
        Context_ = TGuiDrawContext{&canvas, 0, 0, 1.0};
    }
    ~TDrawTarget() { Context_ = Saved_; }
    TDrawTarget(const TDrawTarget&) = delete;
    TDrawTarget& operator=(const TDrawTarget&) = delete;

private:
    TGuiDrawContext& Context_;
    TGuiDrawContext Saved_;
};

} // namespace

bool TFormInspector::PaintOn(TLiveControl& control, TScriptNode* node, int index, long double& result,
                             std::string& text) {
    std::unique_ptr<TGuiCanvas> canvas = OpenCanvas(control);
    if (canvas == nullptr) return false;
    TDrawTarget target(*canvas);
    result = gInterpreter->EvalParamAsNumber(node, index, text);
    return true;
}

long double TFormInspector::GuiPaint(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    TInstance* instance = Current();
    if (instance == nullptr) return Fail(resultText);
    const int index = instance->CurrentControl();
    if (index < 0 || index > instance->ControlCount()) return Fail(resultText);
    TLiveControl& to = instance->Control(index);
    THold hold(*this, *instance);
    if (paramCount == 1) {
        long double result = 0;
        if (!PaintOn(to, node, 1, result, resultText)) return Fail(resultText);
        return result;
    }
    TInstance* source = nullptr;
    if (!EvalInstanceParam(node, 1, source) || source == nullptr) return Fail(resultText);
    THold sourceHold(*this, *source);
    const int other = EvalControlParam(node, 2, *source);
    // The current control under its number after the arguments ran; gone when they removed it.
    if (other < 0 || instance->Destroying || source->Destroying || instance->IndexOf(to) < 0)
        return Fail(resultText);
    TLiveControl& from = source->Control(other);
    if (OpenCanvas(from) == nullptr || OpenCanvas(to) == nullptr) return Fail(resultText);
    if (&from != &to) to.View->CopyCanvasFrom(*from.View);
    return 0;
}

} // namespace kq::gui
