/*
 * Finds the editor for a property by the number of its type and runs it on a value. A table links
 * the editable types to their display texts and, for most of them, to a text callback in one
 * shared TPropertyEditors object, which has to be filled before an editor can give anything back.
 * EditProperty reads the value of the first selected control, passes it through EditValue and
 * writes the result to the selection; an empty optional on the way means that nothing is written.
 */
#include "guibuilder/core/design/property_editing.h"

#include <exception>
#include <filesystem>

#include "guibuilder/core/forms/image_picture.h"
#include "guibuilder/core/instances/instance.h"

namespace kq::gui {

namespace {

// Editor names a member of TPropertyEditors, not a callback, so the table stays constant and the
// callback is looked up when the editor runs. Types 4 and 20 have no member because RunEditor
// handles them by number.
struct TEditorRow {
    int TypeId;
    const char* DisplayText;
    TPropertyEditors::TTextEditor TPropertyEditors::*Editor; // none: a type with its own editor
};

// The editable types by number.
const TEditorRow kEditorRows[] = {
    {3, "(List)", &TPropertyEditors::List},
    {4, "", nullptr},
    {20, "(Color)", nullptr},
    {22, "(Q7 Script)", &TPropertyEditors::ScriptCode},
    {24, "(Menu Items)", &TPropertyEditors::MainMenu},
    {26, "(Menu Items)", &TPropertyEditors::PopupMenu},
    {27, "(Nodes)", &TPropertyEditors::TreeItems},
    {28, "(List)", &TPropertyEditors::CodeItems},
    {31, "(Panels)", &TPropertyEditors::StatusPanels},
    {33, "(Vertex3D)", &TPropertyEditors::Vertex},
};

const TEditorRow* RowOf(int typeId) {
    for (const TEditorRow& row : kEditorRows)
        if (row.TypeId == typeId) return &row;
    return nullptr;
}

} // namespace

TPropertyEditors& PropertyEditors() {
    static TPropertyEditors editors;
    return editors;
}

// Type 4 has a row with an empty text, so an empty result does not prove that a type has no
// editor; HasEditor tells that.
std::string EditorDisplayText(int typeId) {
    const TEditorRow* row = RowOf(typeId);
    return row != nullptr ? row->DisplayText : "";
}

// Goes by the table alone: a type can have a row while its callback is unset, and then EditValue
// gives nothing.
bool HasEditor(int typeId) {
    return RowOf(typeId) != nullptr;
}

namespace {

// The dialog starts in the folder of the present picture, or of the definition when none is named.
std::optional<std::string> EditPictureFileName(const std::string& definitionFile, const std::string& name) {
    const TPropertyEditors& editors = PropertyEditors();
    if (!editors.ImageFile) return std::nullopt;
    const std::filesystem::path full(FullPictureFileName(definitionFile, name));
    if (full.empty()) return editors.ImageFile(std::filesystem::path(definitionFile).parent_path().string(), {});
    return editors.ImageFile(full.parent_path().string(), full.filename().string());
}

std::optional<TVariant> RunEditor(const TPropertyInfo& property, const TVariant& value,
                                  const std::string& definitionFile) {
    const TPropertyEditors& editors = PropertyEditors();
    const int typeId = property.Type->Id;
    if (typeId == 20) {
        if (!editors.Colour) return std::nullopt;
        // A cancelled dialog yields the old number, so EditProperty still goes on and writes the
        // first control's colour to the others.
        return TVariant::Of(editors.Colour(value.Int).value_or(value.Int));
    }
    std::optional<std::string> text;
    if (typeId == 4) {
        text = EditPictureFileName(definitionFile, value.Text);
    } else if (const TEditorRow* row = RowOf(typeId); row != nullptr && row->Editor != nullptr) {
        const TPropertyEditors::TTextEditor& editor = editors.*(row->Editor);
        if (!editor) return std::nullopt;
        text = editor(value.Text);
        if (typeId == 22 && !text) text = value.Text;
    }
    if (!text) return std::nullopt;
    // The list editor's memo ends every line, the last one included.
    if (typeId == 3 && text->size() >= 2 && text->compare(text->size() - 2, 2, "\r\n") == 0)
        text->resize(text->size() - 2);
    // At most one line end has been cut from a list: "a\r\nb\r\n" is now "a\r\nb", while
    // "a\r\n\r\n" keeps its first "\r\n".
    return TVariant::OfText(*text);
}

} // namespace

// An editor that fails (a vertex text with a component outside the single range cannot be shown)
// changes nothing.
std::optional<TVariant> EditValue(const TPropertyInfo& property, const TVariant& value,
                                  const std::string& definitionFile) {
    try {
        return RunEditor(property, value, definitionFile);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool EditProperty(const TPropertyInfo& property, const std::vector<TLiveControl*>& selection) {
    if (selection.empty()) return false;
    try {
        TLiveControl& first = *selection.front();
        const std::optional<TVariant> value =
            EditValue(property, GetProperty(first, property), first.Instance.Definition->FileName);
        if (!value) return false;
        for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
            // Kinds may hold the same property at different positions, so it is looked up by Id in
            // each control's own kind.
            const int position = (*it)->Kind.IndexOfProperty(property.Id);
            if (position >= 0)
                SetProperty(**it, *(*it)->Kind.Properties[static_cast<std::size_t>(position)], *value);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace kq::gui
