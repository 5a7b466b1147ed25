#pragma once
// The editors of single values: "Vertex 3D", "Edit Codeitems", the list and script-code editors,
// and the installation of every property editor as the GUI builder's editors.

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace kq::gui {

// Three component edits; on OK a component that is not a number becomes "0".
class TVertexEditor : public QDialog {
public:
    explicit TVertexEditor(const std::string& vertexText, QWidget* parent = nullptr);
    std::string VertexText() const;
    void CheckValues();
    QLineEdit *XEdit, *YEdit, *ZEdit;
};

// A list of code items edited one by one.
class TCodeItemsEditor : public QDialog {
public:
    explicit TCodeItemsEditor(const std::string& codeItemsText, QWidget* parent = nullptr);
    std::string CodeItemsText() const;
    void AddItem();
    void DeleteItem();
    void MoveItem(int by);
    void EditItem();
    QListWidget* CodeList;
};

// The script-code editor: the edited code, nothing when cancelled. Tests put their answer here.
using TScriptCodeEditor =
    std::function<std::optional<std::string>(const std::string& caption, const std::string& code)>;
void SetScriptCodeEditor(TScriptCodeEditor editor);
std::optional<std::string> EditScriptCode(const std::string& caption, const std::string& code);

std::optional<std::string> EditVertex3D(const std::string& text);
std::optional<std::string> EditCodeItems(const std::string& text);

// Puts the Qt editors of every editable property type into the GUI builder.
void InstallQtPropertyEditors();

} // namespace kq::gui
