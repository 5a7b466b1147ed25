// The Gui functions that reach into the items of the current control: the items of a main or
// popup menu, the panels of a status bar, the nodes of a tree view and the rows and files of a
// table. A current control of another kind makes them do nothing and answer 0, without an error.

#include <algorithm>
#include <stdexcept>

#include "guibuilder/core/functions/form_inspector.h"
#include "guibuilder/core/functions/grid_access.h"
#include "guibuilder/core/functions/gui_arguments.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/text_routines.h"
#include "kernel/documents/string_grid.h"
#include "kernel/services/trace.h"
#include "kernel/settings/paths.h"

namespace kq::gui {

namespace {

constexpr int kNewPanelWidth = 50;

std::string LowerAscii(std::string text) {
    LowerCaseAsciiInPlace(text);
    return text;
}

// The script's value of an item property: argument 3 as an integer with its text, when given.
struct TItemValue {
    bool Set = false;
    std::int32_t Number = 0;
    std::string Text;
};

TItemValue ItemValue(TScriptNode* node, int paramCount) {
    TItemValue value;
    value.Set = paramCount >= 3;
    if (value.Set) value.Number = IntParam(node, 3, value.Text);
    return value;
}

int MenuItemsProperty(const TLiveControl& control) {
    return control.Kind.Kind == kKindMainMenu ? kPropMainMenuItems : kPropPopupMenuItems;
}

// The answer of an item property: an unknown property word goes to the message tracer.
long double Answer(const TItemAnswer& answer, std::string& resultText) {
    if (!answer.Message.empty()) AddTraceLine(answer.Message, false);
    resultText = answer.Text;
    return answer.Number;
}

} // namespace

TLiveControl* TFormInspector::CurrentControlOfKind(std::initializer_list<int> kinds) {
    TInstance* instance = Current();
    if (instance == nullptr) return nullptr;
    const int index = instance->CurrentControl();
    if (index < 0 || index > instance->ControlCount()) return nullptr;
    TLiveControl& control = instance->Control(index);
    return std::find(kinds.begin(), kinds.end(), control.Kind.Kind) != kinds.end() ? &control : nullptr;
}

// --- menu items ---

long double TFormInspector::GuiMenuItem(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    const std::string name = TextParam(node, 1);
    const std::string word = LowerAscii(TextParam(node, 2));
    const TItemValue value = ItemValue(node, paramCount);
    TLiveControl* control = CurrentControlOfKind({kKindMainMenu, kKindPopupMenu});
    if (control == nullptr) return 0;
    const TItemAnswer answer =
        control->Items().Menu.ItemProperty(name, word, value.Set, value.Number, value.Text);
    if (!answer.Found) {
        gInterpreter->ReportError(answer.Message);
        return 0;
    }
    if (value.Set) control->ItemsChanged(MenuItemsProperty(*control));
    return Answer(answer, resultText);
}

long double TFormInspector::GuiCreateMenuItem(int, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    const std::string name = TextParam(node, 1);
    const std::string parent = TextParam(node, 2);
    TLiveControl* control = CurrentControlOfKind({kKindMainMenu, kKindPopupMenu});
    if (control == nullptr) return 0;
    control->Items().Menu.Add(name, parent);
    control->ItemsChanged(MenuItemsProperty(*control));
    return 1;
}

long double TFormInspector::GuiDestroyMenuItem(int, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    const std::string name = TextParam(node, 1);
    TLiveControl* control = CurrentControlOfKind({kKindMainMenu, kKindPopupMenu});
    if (control == nullptr) return 0;
    if (control->Items().Menu.Remove(name)) control->ItemsChanged(MenuItemsProperty(*control));
    return 1;
}

long double TFormInspector::GuiSubMenuItemName(int, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    const std::string name = TextParam(node, 1);
    std::string text;
    const std::int32_t index = IntParam(node, 2, text);
    TLiveControl* control = CurrentControlOfKind({kKindMainMenu, kKindPopupMenu});
    if (control == nullptr) return 0;
    const TMenuItemData* item = control->Items().Menu.Find(name);
    if (item != nullptr && index >= 0 && index < static_cast<std::int32_t>(item->Children.size()))
        resultText = item->Children[static_cast<std::size_t>(index)]->ItemName;
    return 0;
}

// --- status panels ---

long double TFormInspector::GuiStatusPanel(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    std::string text;
    const std::int32_t index = IntParam(node, 1, text);
    const std::string word = LowerAscii(TextParam(node, 2));
    const TItemValue value = ItemValue(node, paramCount);
    TLiveControl* control = CurrentControlOfKind({kKindStatusBar});
    if (control == nullptr) return 0;
    const TItemAnswer answer =
        StatusPanelProperty(control->Items().Panels, index, word, value.Set, value.Number, value.Text);
    if (!answer.Found) return 0;
    if (value.Set) control->ItemsChanged(kPropStatusPanels);
    return Answer(answer, resultText);
}

void TFormInspector::GuiStatusPanelAdd(int index) {
    TLiveControl* control = CurrentControlOfKind({kKindStatusBar});
    if (control == nullptr) return;
    std::vector<TStatusPanel>& panels = control->Items().Panels;
    TStatusPanel panel;
    panel.Width = kNewPanelWidth;
    const bool inside = index >= 0 && index < static_cast<int>(panels.size());
    panels.insert(inside ? panels.begin() + index : panels.end(), panel);
    control->ItemsChanged(kPropStatusPanels);
}

int TFormInspector::GuiStatusPanelDelete(int index) {
    TLiveControl* control = CurrentControlOfKind({kKindStatusBar});
    if (control == nullptr) return 0;
    std::vector<TStatusPanel>& panels = control->Items().Panels;
    if (index < 0 || index >= static_cast<int>(panels.size())) return 0;
    panels.erase(panels.begin() + index);
    control->ItemsChanged(kPropStatusPanels);
    return 1;
}

// --- tree nodes ---

long double TFormInspector::GuiCreateTreeNode(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    std::string texts[6];
    for (int i = 0; i < 6; ++i)
        if (i < paramCount) texts[i] = TextParam(node, i + 1);
    TLiveControl* control = CurrentControlOfKind({kKindTreeView});
    if (control == nullptr) return 0;
    std::string message;
    control->Items().Tree.AddNode(texts[0], texts[1], texts[5], texts[4], texts[3], texts[2], message);
    if (!message.empty()) AddTraceLine(message, false);
    control->ItemsChanged(kPropTreeItems);
    return 1;
}

long double TFormInspector::GuiTreeNode(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    const std::string name = TextParam(node, 1);
    const std::string word = LowerAscii(TextParam(node, 2));
    const TItemValue value = ItemValue(node, paramCount);
    TLiveControl* control = CurrentControlOfKind({kKindTreeView});
    if (control == nullptr) return 0;
    const TItemAnswer answer =
        control->Items().Tree.NodeProperty(name, word, value.Set, value.Number, value.Text);
    if (!answer.Found) {
        AddTraceLine(answer.Message, true);
        return 0;
    }
    if (value.Set) control->ItemsChanged(kPropTreeItems);
    return Answer(answer, resultText);
}

int TFormInspector::GuiDeleteTreeNode(const std::string& name) {
    TLiveControl* control = CurrentControlOfKind({kKindTreeView});
    if (control == nullptr) return 0;
    TTreeModel& tree = control->Items().Tree;
    TTreeNodeData* found = tree.Find(name);
    if (found == nullptr) return 0;
    const std::vector<std::string> codes = tree.Remove(*found);
    control->ItemsChanged(kPropTreeItems);
    // The delete code of each removed node runs as the tree's own deletion runs it.
    TInstance& instance = control->Instance;
    THold hold(*this, instance);
    for (const std::string& code : codes) {
        // The tree under its number after the codes before ran; none once they removed it.
        const int index = instance.IndexOf(*control);
        if (instance.Destroying || index < 0) break;
        control->Items().Tree.PendingCode = code;
        RunHook(instance, index, kEventTreeNode);
    }
    return 1;
}

// --- tables ---

int TFormInspector::GuiTableDeleteRow(int row) {
    TLiveControl* control = CurrentControlOfKind({kKindTable});
    if (control == nullptr) return 0;
    TStringGrid& grid = control->Items().Grid;
    if (grid.RowCount() == 0) {
        AddTraceLine(GetLangText(9745), false);
        return 0;
    }
    int target = row;
    if (row < 0) target = 0;
    if (row >= grid.RowCount()) target = grid.RowCount() - 1;
    if (target != row)
        AddTraceLine(GetLangText(9747) + " (" + std::to_string(row) + "), " + GetLangText(9749) +
                         std::to_string(target),
                     false);
    DeleteRow(grid, target);
    GridChanged(*control);
    return 1;
}

int TFormInspector::GuiTableInsertRow(int row) {
    TLiveControl* control = CurrentControlOfKind({kKindTable});
    if (control == nullptr) return 0;
    TStringGrid& grid = control->Items().Grid;
    const int at = std::max(0, row);
    InsertRow(grid, at);
    // The grid copies the row down; the inserted one starts empty.
    if (at < grid.RowCount() - 1)
        for (int column = 0; column < grid.ColCount(); ++column)
            grid.Cell(column, at).clear();
    GridChanged(*control);
    return 1;
}

int TFormInspector::GuiTableSortByColumn(int column, bool ascending, bool keepFixedRows) {
    TLiveControl* control = CurrentControlOfKind({kKindTable});
    if (control == nullptr) return 0;
    SortByColumn(control->Items().Grid, column, ascending, keepFixedRows);
    GridChanged(*control);
    return 1;
}

int TFormInspector::GuiSaveTableToFile(const std::string& fileName) {
    TLiveControl* control = CurrentControlOfKind({kKindTable});
    if (control == nullptr) return 0;
    if (SaveGridToFile(control->Items().Grid, ResolvePath(fileName))) return 1;
    // The result already tells the script; the line says which file could not be written.
    AddTraceLine("Could not write the table to file '" + fileName + "'.", true);
    return 0;
}

int TFormInspector::GuiSaveTableToFileExcel(const std::string& fileName, int fromRow, int toRow) {
    TLiveControl* control = CurrentControlOfKind({kKindTable});
    if (control == nullptr) return 0;
    try {
        return ExportGridToCsvFile(control->Items().Grid, ResolvePath(fileName), fromRow, toRow);
    } catch (const std::runtime_error&) {
        // Answered like the grid file's failure, so that a script that tests the result goes on.
        AddTraceLine("Could not write the table to file '" + fileName + "'.", true);
        return 0;
    }
}

int TFormInspector::GuiLoadTableFromFile(const std::string& fileName) {
    TLiveControl* control = CurrentControlOfKind({kKindTable});
    if (control == nullptr) return 0;
    // Read into a grid of its own: a bad file leaves the table as it was. A file that cannot be
    // read is answered as a bad one, which the script can test, instead of ending it.
    TStringGrid loaded = control->Items().Grid;
    int result = kGridFileBad;
    try {
        result = LoadGridFromFile(loaded, ResolvePath(fileName));
    } catch (const std::runtime_error&) {
    }
    if (result == kGridFileBad) AddTraceLine("'" + fileName + "' is no table file.", true);
    if (result != kGridLoaded) return result;
    TStringGrid& grid = control->Items().Grid;
    grid = loaded;
    GridChanged(*control);
    return result;
}

} // namespace kq::gui
