#pragma once
// The editors of single values: "Vertex 3D", "Edit Codeitems", the list and script-code editors,
// and the installation of every property editor as the GUI builder's editors.

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

#include "guibuilder/core/instances/item_records.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kq::gui {

// "Vertex 3D": three component edits and "Ok". Made once and reused; each use shows it a vertex
// text. It has no Cancel: closing it gives the edited vertex, a component that is not a number
// being "0".
class TVertexEditor : public QDialog {
public:
    explicit TVertexEditor(QWidget* parent = nullptr);
    void FormShow(const std::string& vertexText);
    std::string VertexText() const;
    void CheckValues();
    QLineEdit *XEdit, *YEdit, *ZEdit;
    QPushButton* Button1;
};

// "Edit Codeitems": a list of code items edited one by one. Made once and reused; each use hands
// it a code-items text.
class TformCodeList : public QDialog {
public:
    explicit TformCodeList(QWidget* parent = nullptr);
    // Reads Text into the container and fills the list box from it.
    void FormShow(std::string text);
    // Copies the list box lines into the container and gives its code-items text.
    std::string CodeItemsText();
    void AddItem();
    void DeleteItem();
    void MoveItem(int by);
    void EditItem();
    QListWidget* CodeListBox;
    // Apply, Cancel, Add, Delete, Move Up, Move Down, Edit.
    QPushButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Button7;
    TCodeListContainer Codes;
};

// The script-code editor, the edit-code dialog titled Caption: the edited code, nothing when
// cancelled. Tests put their answer here; an empty one gives the dialog back.
using TScriptCodeEditor =
    std::function<std::optional<std::string>(const std::string& caption, const std::string& code)>;
void SetScriptCodeEditor(TScriptCodeEditor editor);
std::optional<std::string> EditScriptCode(const std::string& caption, const std::string& code);

std::string EditVertex3D(const std::string& text);
// The edited code-items text after "Apply"; nothing after "Cancel", so the text stays as it was.
std::optional<std::string> EditCodeItems(const std::string& text);

// Puts the Qt editors of every editable property type into the GUI builder.
void InstallQtPropertyEditors();

} // namespace kq::gui
