#pragma once
// The editors of property values: the value of the first selected control goes to the editor of
// its type, and what the editor gives back goes to every selected control whose kind has the
// property, the last first. An editor that is cancelled gives nothing back and nothing changes,
// except the colour dialog and the script editor: cancelled, they give the value they were shown.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "guibuilder/core/instances/live_control.h"

namespace kq::gui {

// One editor per type of editable value; each gets the value as text and gives the new one, or
// nothing when the user cancelled. The program puts its dialogs here.
struct TPropertyEditors {
    using TTextEditor = std::function<std::optional<std::string>(const std::string& text)>;
    TTextEditor List;       // lines
    TTextEditor MainMenu;   // menu items text of a main menu
    TTextEditor PopupMenu;  // menu items text of a popup menu
    TTextEditor TreeItems;  // nodes text
    TTextEditor Vertex;     // vertex text
    TTextEditor ScriptCode; // a piece of script
    TTextEditor CodeItems;  // code-items text
    TTextEditor StatusPanels; // panels text; the editor works on the panels the text holds
    // A picture file chosen in Folder, starting at FileName (a bare name); its full name.
    std::function<std::optional<std::string>(const std::string& folder, const std::string& fileName)> ImageFile;
    std::function<std::optional<std::int32_t>(std::int32_t colour)> Colour;
};
TPropertyEditors& PropertyEditors();

// The display text the inspector shows for a value of a type with an editor; empty for others.
std::string EditorDisplayText(int typeId);
// Whether a type has an editor.
bool HasEditor(int typeId);

// Runs the editor of Property's type on Value; the new value, nothing when cancelled (see above) or
// when the type has no editor. The picture file editor starts in the folder of the picture, which a
// relative name has beside DefinitionFile.
std::optional<TVariant> EditValue(const TPropertyInfo& property, const TVariant& value,
                                  const std::string& definitionFile = {});

// Runs the editor of Property's type on Selection; true when a new value was written. Errors
// inside the editor or the setters leave everything as it was.
bool EditProperty(const TPropertyInfo& property, const std::vector<TLiveControl*>& selection);

} // namespace kq::gui
