// GuiGet and GuiSet on the properties that are reached by index: column widths, the columns and
// rows of a table, its cells, the lists of controls and the named references Parent and Class.

#include "guibuilder/core/functions/form_inspector.h"
#include "guibuilder/core/functions/grid_access.h"
#include "guibuilder/core/functions/gui_arguments.h"
#include "guibuilder/core/instances/item_records.h"

namespace kq::gui {

namespace {

// Reads one parameter as an integer. IntParam also wants a string to work with, which is dropped
// here because the callers need only the number.
std::int32_t Int(TScriptNode* node, int index) {
    std::string text;
    return IntParam(node, index, text);
}

// The entries a list-of-controls property names: the children, or every control of the form.
std::vector<const TControlInfo*> ListedEntries(const TInstance& instance, int control, const TPropertyInfo& property) {
    const TControlInfo& entry = instance.Entry(control);
    // Control 0 is the form itself. It lists all its controls unless the children were asked for;
    // a control other than 0 gets its own children whichever list the property names.
    const TPtrListRec& list =
        property.Id == kPropChildren || control != 0 ? entry.Children : instance.Definition->AllControls;
    // The pointers are borrowed from the definition's records, so the caller must not free them.
    std::vector<const TControlInfo*> entries;
    for (void* item : list.Items)
        entries.push_back(static_cast<const TControlInfo*>(item));
    return entries;
}

} // namespace

// Returns false when the parameter count, an index or the control does not fit. Indexes start at
// parameter 2, and paramCount includes the one before them. Depending on the property, a success
// fills result, text or both, and leaves the other as the caller passed it.
bool TFormInspector::GetIndexed(TInstance& instance, int control, const TPropertyInfo& property, int paramCount,
                                TScriptNode* node, long double& result, std::string& text) {
    // The control is held by reference because its number may no longer fit once the arguments
    // have run.
    TLiveControl& live = instance.Control(control);
    // The arguments run first; the control is read as they left it, and not once they removed it.
    auto present = [&instance, &live] { return instance.IndexOf(live) >= 0; };
    switch (property.Access) {
    case 2: {
        if (paramCount != 2) return false;
        const std::int32_t index = Int(node, 2);
        // A control that is gone and a line without a size both end as nullopt, so one test covers
        // them.
        const std::optional<int> size =
            present() ? LineSize(live, GridLineOf(property.Id), index) : std::nullopt;
        if (!size) return false;
        result = *size;
        return true;
    }
    case 3: {
        if (paramCount < 2 || paramCount > 3) return false;
        const std::int32_t index = Int(node, 2);
        // 0 marks an omitted item. An item given as 0 is still refused, since the range check
        // below runs only with three parameters.
        const std::int32_t item = paramCount == 3 ? Int(node, 3) : 0;
        if (!present()) return false;
        const std::optional<std::vector<std::string>> cells =
            GridLineCells(live, GridLineOf(property.Id), index);
        if (!cells) return false;
        if (paramCount == 2) {
            text = JoinLines(*cells);
            return true;
        }
        // Items count from 1: with three cells, 1 to 3 pass and item 3 reads element 2.
        if (item < 1 || item > static_cast<std::int32_t>(cells->size())) return false;
        text = (*cells)[static_cast<std::size_t>(item - 1)];
        result = item;
        return true;
    }
    case 4: {
        if (paramCount != 3) return false;
        const std::int32_t column = Int(node, 2);
        const std::int32_t row = Int(node, 3);
        // The script names the column first, while CellText takes the row first.
        const std::optional<std::string> cell = present() ? CellText(live, row, column) : std::nullopt;
        if (!cell) return false;
        text = *cell;
        return true;
    }
    case 5: {
        // With more than two parameters the item stays 0, and the range check below turns the call
        // down.
        const std::int32_t item = paramCount == 2 ? Int(node, 2) : 0;
        if (!present()) return false;
        // The position is looked up again, as the number passed in may be out of date by now.
        const std::vector<const TControlInfo*> entries = ListedEntries(instance, instance.IndexOf(live), property);
        if (paramCount == 1) {
            result = static_cast<long double>(entries.size());
            return true;
        }
        if (item < 1 || item > static_cast<std::int32_t>(entries.size())) return false;
        text = entries[static_cast<std::size_t>(item - 1)]->Name;
        result = item;
        return true;
    }
    default: { // the named references
        if (paramCount != 1) return false;
        // No argument is evaluated in this case, so the number passed in still holds.
        const TControlInfo& entry = instance.Entry(control);
        if (property.Id != kPropParent) {
            text = entry.Kind->Name;
            return true;
        }
        // An entry without a parent gives -1 and no name, which keeps it apart from 0 for the
        // form.
        if (entry.Parent == nullptr) {
            result = -1;
            return true;
        }
        text = entry.Parent->Name;
        // The form counts as 0 and its controls from 1, so a parent that stands first in
        // AllControls gives 1.
        result = entry.Parent == instance.Definition ? 0 : PtrListIndexOf(instance.Definition->AllControls, entry.Parent) + 1;
        return true;
    }
    }
}

// The new value is the last parameter, so each form of the call takes one parameter more than its
// counterpart in GetIndexed.
bool TFormInspector::SetIndexed(TInstance& instance, int control, const TPropertyInfo& property, int paramCount,
                                TScriptNode* node) {
    TLiveControl& live = instance.Control(control);
    // The arguments run first; a control they removed is set no more.
    auto present = [&instance, &live] { return instance.IndexOf(live) >= 0; };
    switch (property.Access) {
    case 2: {
        if (paramCount != 3) return false;
        const std::int32_t index = Int(node, 2);
        const std::int32_t size = Int(node, 3);
        return present() && SetLineSize(live, GridLineOf(property.Id), index, size);
    }
    case 3: {
        if (paramCount < 3 || paramCount > 4) return false;
        const std::int32_t index = Int(node, 2);
        const std::int32_t item = paramCount == 4 ? Int(node, 3) : 0;
        // The value is parameter 3 for a whole line and parameter 4 when an item comes before it.
        const std::string text = TextParam(node, paramCount);
        if (!present()) return false;
        const TGridLine line = GridLineOf(property.Id);
        // The cells are read even when the whole line is to be replaced, because a missing result
        // here rejects the line before anything is written.
        std::optional<std::vector<std::string>> cells = GridLineCells(live, line, index);
        if (!cells) return false;
        // The text is split into a new list of cells, whose length follows the text and not the
        // old line.
        if (paramCount == 3)
            cells = Lines(text);
        else if (item >= 1 && item <= static_cast<std::int32_t>(cells->size()))
            (*cells)[static_cast<std::size_t>(item - 1)] = text;
        else
            return false;
        // A change to one item also writes the whole line back, with the other cells as they were
        // read.
        return SetGridLineCells(live, line, index, *cells);
    }
    case 4: {
        if (paramCount != 4) return false;
        const std::int32_t column = Int(node, 2);
        const std::int32_t row = Int(node, 3);
        const std::string text = TextParam(node, 4);
        return present() && SetCellText(live, row, column, text);
    }
    // The lists of controls and the named references can only be read.
    default:
        return false;
    }
}

} // namespace kq::gui
