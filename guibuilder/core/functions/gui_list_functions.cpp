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
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/matrix.h"

namespace kq::gui {

namespace {


// One call of GuiList: its arguments and the answer being built.
struct TListCall {
    TScriptNode* Node;
    int Count; // arguments of the call
    TInstance& Instance;
    TLiveControl& Control;
    const TPropertyInfo& Property;
    int Other = -1; // the other table of Assign
    long double Result = 1;
    std::string Text;

    std::int32_t Int(int index) const {
        std::string text;
        return IntParam(Node, index, text);
    }
    std::string Str(int index) const { return TextParam(Node, index); }
};

// Moves the block of Length items at From so that it starts at To (0-based, both checked).
template <class T> void MoveBlock(std::vector<T>& items, int from, int length, int to) {
    std::vector<T> block(items.begin() + from, items.begin() + from + length);
    items.erase(items.begin() + from, items.begin() + from + length);
    items.insert(items.begin() + to, block.begin(), block.end());
}

// Positions of Move: from, to and the block length (1-based from and to), checked against Count.
bool MovePositions(const TListCall& call, int count, int& from, int& to, int& length) {
    from = call.Int(3);
    to = call.Int(4);
    length = call.Count == 5 ? call.Int(5) : 1;
    if (length < 1 || from < 1 || to < 1 || from > count || to > count) return false;
    return length == 1 || (from + length - 1 <= count && to + length - 1 <= count);
}

// --- kind 1: a text list ---

bool TextListOption(const std::string& option, TListCall& call) {
    std::vector<std::string> lines = Lines(GetProperty(call.Control, call.Property).Text);
    const int count = static_cast<int>(lines.size());
    const int n = call.Count;
    bool changed = true;
    if (SameTextAscii(option, "Clear")) {
        if (n != 2) return false;
        lines.clear();
    } else if (SameTextAscii(option, "Add")) {
        if (n > 3) return false;
        lines.push_back(n == 3 ? call.Str(3) : std::string());
    } else if (SameTextAscii(option, "Insert")) {
        if (n < 3 || n > 5) return false;
        const std::int32_t position = call.Int(3);
        const std::string text = n >= 4 ? call.Str(4) : std::string();
        const int at = position <= 0 ? 0 : position > count ? count : position - 1;
        lines.insert(lines.begin() + at, text);
    } else if (SameTextAscii(option, "Delete")) {
        const std::int32_t item = n == 3 ? call.Int(3) : 0;
        if (n != 3 || item < 1 || item > count) return false;
        lines.erase(lines.begin() + (item - 1));
    } else if (SameTextAscii(option, "Move")) {
        int from = 0, to = 0, length = 0;
        if ((n != 4 && n != 5) || !MovePositions(call, count, from, to, length)) return false;
        changed = from != to;
        if (changed) MoveBlock(lines, from - 1, length, to - 1);
    } else if (SameTextAscii(option, "Count")) {
        call.Result = count;
        changed = false;
    } else if (SameTextAscii(option, "Index")) {
        if (n != 3) return false;
        const auto found = std::find(lines.begin(), lines.end(), call.Str(3));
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
    const int count = GridLineCount(control, line) - 1;
    const int n = call.Count;
    if (SameTextAscii(option, "Clear")) {
        const std::int32_t k = n == 3 ? call.Int(3) : 0;
        return n == 3 && k >= 1 && SetGridLineCells(control, line, k, {});
    }
    if (SameTextAscii(option, "Add")) {
        if (n > 3) return false;
        const std::string text = n == 3 ? call.Str(3) : std::string();
        if (!AddGridLines(control, line, 1)) return false;
        return n < 3 || SetGridLineCells(control, line, count + 1, Lines(text));
    }
    if (SameTextAscii(option, "Insert")) {
        if (n > 4) return false;
        const std::int32_t position = n >= 3 ? call.Int(3) : count + 1;
        const std::string text = n == 4 ? call.Str(4) : std::string();
        if (!AddGridLines(control, line, 1)) return false;
        const int at = std::max(1, std::min(position, count + 1)); // 0 or less: the start
        if (!MoveGridLine(control, line, count + 1, at)) return false;
        return n < 4 || SetGridLineCells(control, line, at, Lines(text));
    }
    if (SameTextAscii(option, "Delete")) {
        const std::int32_t k = n == 3 ? call.Int(3) : 0;
        if (n != 3 || k < 1 || k > count) return false;
        if (!MoveGridLine(control, line, k, count)) return false;
        AddGridLines(control, line, -1);
        return GridLineCount(control, line) == count;
    }
    if (SameTextAscii(option, "Move")) {
        int from = 0, to = 0, length = 0;
        if ((n != 4 && n != 5) || !MovePositions(call, count, from, to, length)) return false;
        if (from == to) return length == 1;
        return MoveGridBlock(control, line, from, length, to);
    }
    if (SameTextAscii(option, "Count")) {
        if (n != 2) return false;
        call.Result = count;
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

// Copies Source into Target as Load, Save and Assign do; WholeIntoGrid marks a whole copy into a
// table's grid (one fixed row and column, only widths above 0 taken).
bool CopyCells(const TListCall& call, const TCellSide& source, TCellSide& target, TStringGrid* wholeIntoGrid) {
    int rows = source.Rows(), cols = source.Cols();
    if (rows <= 0 || cols <= 0) return false;
    if (call.Count <= 3) {
        target.Resize(rows, cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                target.SetCell(c, r, source.Cell(c, r));
        for (int c = 0; c < cols; ++c)
            if (wholeIntoGrid == nullptr || source.ColWidth(c) > 0) target.SetColWidth(c, source.ColWidth(c));
        if (wholeIntoGrid != nullptr) wholeIntoGrid->SetFixed(1, 1);
        return true;
    }
    const std::int32_t sourceRow = call.Int(4), sourceCol = call.Int(5);
    const std::int32_t targetRow = call.Count >= 7 ? call.Int(6) : 0;
    const std::int32_t targetCol = call.Count >= 7 ? call.Int(7) : 0;
    if (sourceRow < 0 || sourceCol < 0 || targetRow < 0 || targetCol < 0) return false;
    rows -= sourceRow;
    cols -= sourceCol;
    if (rows < 1 || cols < 1) return false;
    if (call.Count == 9) {
        const std::int32_t rowLimit = call.Int(8), colLimit = call.Int(9);
        if (rowLimit > 0 && rowLimit < rows) rows = rowLimit;
        if (colLimit > 0 && colLimit < cols) cols = colLimit;
    }
    target.Resize(std::max(target.Rows(), targetRow + rows), std::max(target.Cols(), targetCol + cols));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            target.SetCell(targetCol + c, targetRow + r, source.Cell(sourceCol + c, sourceRow + r));
    return true;
}

bool CountIsOneOf(int count, std::initializer_list<int> allowed) {
    return std::find(allowed.begin(), allowed.end(), count) != allowed.end();
}

// The table of the atom that Load and Save name: the instance's linked atom, or argument 3.
TMatrix* AtomTable(const TListCall& call, bool create) {
    TAtom* atom = call.Instance.LinkedAtom();
    if (call.Count >= 3 && !AtomParameter(call.Node, 3, atom)) return nullptr;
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
        if (fixedRows < 0 || fixedCols < 0) return false;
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

bool CellsOption(const std::string& option, TListCall& call) {
    TLiveControl& control = call.Control;
    const int n = call.Count;
    TStringGrid* grid = GridOf(control);
    if (SameTextAscii(option, "Select"))
        return n == 4 && SelectCell(control, call.Int(4), call.Int(3));
    if (SameTextAscii(option, "Clear")) {
        if (n == 2) {
            ClearCells(control);
            return true;
        }
        return n == 4 && SetCellText(control, call.Int(4), call.Int(3), "");
    }
    if (grid == nullptr) return false;
    bool done = false;
    if (SameTextAscii(option, "Flush")) {
        done = (n == 2 || n == 4) && FlushGrid(call, *grid);
    } else if (SameTextAscii(option, "Load") || SameTextAscii(option, "Save")) {
        const bool load = SameTextAscii(option, "Load");
        TMatrix* table = CountIsOneOf(n, {2, 3, 5, 7, 9}) ? AtomTable(call, !load) : nullptr;
        if (table == nullptr) return false;
        TGridSide gridSide(*grid);
        TMatrixSide tableSide(*table);
        done = load ? CopyCells(call, tableSide, gridSide, grid) : CopyCells(call, gridSide, tableSide, nullptr);
    } else if (SameTextAscii(option, "Assign")) {
        if (!CountIsOneOf(n, {3, 5, 7, 9}) || call.Other < 0 || call.Other == control.Index) return false;
        TStringGrid* source = GridOf(call.Instance.Control(call.Other));
        TGridSide target(*grid);
        done = source != nullptr && CopyCells(call, TGridSide(*source), target, nullptr);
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
    THold hold(*this, *instance);
    const std::string option = TextParam(node, 2);
    int other = -1;
    if (property->Access == 4 && SameTextAscii(option, "Assign") && paramCount >= 3)
        other = EvalControlParam(node, 3, *instance);
    if (instance->Destroying || control > instance->ControlCount()) return Fail(resultText);
    TListCall call{node, paramCount, *instance, instance->Control(control), *property, other, 1, {}};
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
    THold hold(*this, *instance);
    if (paramCount == 1) {
        long double result = 0;
        if (!PaintOn(instance->Control(index), node, 1, result, resultText)) return Fail(resultText);
        return result;
    }
    TInstance* source = nullptr;
    if (!EvalInstanceParam(node, 1, source) || source == nullptr) return Fail(resultText);
    THold sourceHold(*this, *source);
    const int other = EvalControlParam(node, 2, *source);
    if (other < 0 || instance->Destroying || source->Destroying || index > instance->ControlCount())
        return Fail(resultText);
    TLiveControl& from = source->Control(other);
    TLiveControl& to = instance->Control(index);
    if (OpenCanvas(from) == nullptr || OpenCanvas(to) == nullptr) return Fail(resultText);
    if (&from != &to) to.View->CopyCanvasFrom(*from.View);
    return 0;
}

} // namespace kq::gui
