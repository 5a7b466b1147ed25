/*
 * Provides the modal editors for property values and registers them in the shared PropertyEditors
 * table. Each editor takes the value as text, works on its own widgets and gives new text back
 * only when confirmed; an empty optional means the caller keeps the old value. Script code goes
 * through one replaceable editor function, which the code item list and the script property both
 * reach by EditScriptCode.
 */
#include "guibuilder/qt/qt_value_editors.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "guibuilder/core/item_records.h"
#include "guibuilder/core/prop_values.h"
#include "guibuilder/core/property_editing.h"
#include "guibuilder/qt/qt_builder_dialogs.h"
#include "guibuilder/qt/qt_item_editors.h"
#include "guibuilder/qt/qt_text.h"
#include "kernel/lang_texts.h"
#include "kernel/number_text.h"

namespace kq::gui {

namespace {

void AddOkCancel(QDialog& dialog, QBoxLayout& layout, const QString& ok = QString()) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    if (!ok.isEmpty()) buttons->button(QDialogButtonBox::Ok)->setText(ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout.addWidget(buttons);
}

// Held in a function-local static and returned by reference, so SetScriptCodeEditor can replace it
// for every later EditScriptCode call.
TScriptCodeEditor& ScriptCodeEditor() {
    // Caption is the event's call, "Control_Event(parameters)": the editor names the event.
    static TScriptCodeEditor editor = [](const std::string& caption, const std::string& code) {
        const std::size_t open = caption.find('(');
        // Searching backwards from the bracket ignores underscores among the parameters:
        // "Main_Button_Click(a_b)" gives "Click". Without an underscore, all the text before the
        // bracket is the name; without a bracket, the search and the name run to the end of the
        // caption.
        const std::size_t underscore = caption.rfind('_', open);
        const std::string eventName = underscore == std::string::npos
                                          ? caption.substr(0, open)
                                          : caption.substr(underscore + 1, open - underscore - 1);
        TCodeEditorForm dialog;
        std::string edited = code;
        EditEventCode(dialog, eventName, caption, edited);
        if (dialog.ResultState != TCodeEditorForm::kConfirmed) return std::optional<std::string>();
        return std::optional<std::string>(edited);
    };
    return editor;
}

// Reads the result only after acceptance, while the caller's dialog and its widgets still exist.
// The qualified call reaches the one-argument RunModal outside this unnamed namespace.
template <class Dialog, class Result> std::optional<std::string> RunModal(Dialog& dialog, Result result) {
    if (gui::RunModal(dialog) != QDialog::Accepted) return std::nullopt;
    return result(dialog);
}

} // namespace

// --- vertex ---

TVertexEditor::TVertexEditor(const std::string& vertexText, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Vertex 3D");
    resize(158, 126);
    const PropVertex3D vertex(vertexText);
    XEdit = new QLineEdit(ToQt(vertex.XText()), this);
    YEdit = new QLineEdit(ToQt(vertex.YText()), this);
    ZEdit = new QLineEdit(ToQt(vertex.ZText()), this);
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    fields->addRow("X", XEdit);
    fields->addRow("Y", YEdit);
    fields->addRow("Z", ZEdit);
    layout->addLayout(fields);
    AddOkCancel(*this, *layout, "Ok");
    // The accepted signal is sent before the modal call returns, so VertexText already reads the
    // corrected fields.
    connect(this, &QDialog::accepted, this, [this] { CheckValues(); });
}

// Checked on OK, not while typing, so a negative number can be typed from its sign.
void TVertexEditor::CheckValues() {
    for (QLineEdit* edit : {XEdit, YEdit, ZEdit}) {
        long double value = 0;
        if (!ReadNumber(FromQt(edit->text()), value)) edit->setText("0");
    }
}

std::string TVertexEditor::VertexText() const {
    return FromQt(XEdit->text()) + kVertexSeparator + FromQt(YEdit->text()) + kVertexSeparator +
           FromQt(ZEdit->text());
}

// --- code items ---

TCodeItemsEditor::TCodeItemsEditor(const std::string& codeItemsText, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Edit Codeitems");
    resize(312, 307);
    CodeList = new QListWidget(this);
    for (const std::string& code : ReadCodeItems(codeItemsText))
        CodeList->addItem(ToQt(code));
    auto* buttons = new QVBoxLayout;
    // The array is gone once the constructor returns, but connect stores a copy of each function,
    // so the buttons keep working. The captured dialog outlives them because it is their parent.
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"Add", [this] { AddItem(); }},        {"Delete", [this] { DeleteItem(); }},
        {"Move Up", [this] { MoveItem(-1); }}, {"Move Down", [this] { MoveItem(1); }},
        {"Edit", [this] { EditItem(); }},
    };
    for (const auto& [caption, action] : actions) {
        auto* button = new QPushButton(caption, this);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(CodeList);
    row->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    AddOkCancel(*this, *layout, "Apply");
}

std::string TCodeItemsEditor::CodeItemsText() const {
    std::vector<std::string> codes;
    for (int i = 0; i < CodeList->count(); ++i)
        codes.push_back(FromQt(CodeList->item(i)->text()));
    return WriteCodeItems(codes);
}

// A confirmed code that is not blank goes before the selected line, or at the end.
void TCodeItemsEditor::AddItem() {
    const std::optional<std::string> code = EditScriptCode(GetLangText(5702), "");
    if (!code || QString::fromStdString(*code).trimmed().isEmpty()) return;
    const int row = CodeList->currentRow();
    // With no selection currentRow is -1, so the count is used as the position and the code is
    // appended.
    CodeList->insertItem(row >= 0 ? row : CodeList->count(), ToQt(*code));
}

// takeItem hands ownership to the caller, hence the delete. With no selection it returns null, and
// deleting null does nothing.
void TCodeItemsEditor::DeleteItem() {
    delete CodeList->takeItem(CodeList->currentRow());
}

// The item is taken out before the insert happens, so the target row counts in the shortened list:
// moving A down in A, B, C leaves B, C, and inserting at 1 gives B, A, C. Moves past either end
// are ignored. The selection follows the item, so pressing the button again moves the same one.
void TCodeItemsEditor::MoveItem(int by) {
    const int row = CodeList->currentRow();
    if (row < 0 || row + by < 0 || row + by >= CodeList->count()) return;
    CodeList->insertItem(row + by, CodeList->takeItem(row));
    CodeList->setCurrentRow(row + by);
}

void TCodeItemsEditor::EditItem() {
    QListWidgetItem* item = CodeList->currentItem();
    if (item == nullptr) return;
    // Cancelling leaves the line untouched; a confirmed code loses its leading and trailing
    // whitespace before it is stored.
    if (const std::optional<std::string> code = EditScriptCode(GetLangText(5702), FromQt(item->text())))
        item->setText(ToQt(*code).trimmed());
}

// --- the modal editors ---

void SetScriptCodeEditor(TScriptCodeEditor editor) {
    ScriptCodeEditor() = std::move(editor);
}

std::optional<std::string> EditScriptCode(const std::string& caption, const std::string& code) {
    return ScriptCodeEditor()(caption, code);
}

std::optional<std::string> EditVertex3D(const std::string& text) {
    TVertexEditor editor(text);
    return RunModal(editor, [](TVertexEditor& done) { return done.VertexText(); });
}

std::optional<std::string> EditCodeItems(const std::string& text) {
    TCodeItemsEditor editor(text);
    return RunModal(editor, [](TCodeItemsEditor& done) { return done.CodeItemsText(); });
}

// Fills the shared table, replacing whatever these entries held, so it has to run before a
// property is to be edited with these dialogs.
void InstallQtPropertyEditors() {
    TPropertyEditors& editors = PropertyEditors();
    editors.List = [](const std::string& text) {
        TListEditorForm form;
        return EditStringList(form, text);
    };
    // Both menu kinds share one designer; the flag tells it whether the menu is a popup.
    editors.MainMenu = [](const std::string& text) { return EditMenuItems(text, false); };
    editors.PopupMenu = [](const std::string& text) { return EditMenuItems(text, true); };
    editors.TreeItems = EditTreeviewItems;
    editors.Vertex = EditVertex3D;
    editors.ScriptCode = [](const std::string& text) { return EditScriptCode(GetLangText(5702), text); };
    editors.CodeItems = EditCodeItems;
    editors.StatusPanels = [](const std::string& text, TLiveControl&) { return EditStatusBarPanels(text); };
    editors.Colour = [](std::int32_t colour) -> std::optional<std::int32_t> {
        const QColor chosen = QColorDialog::getColor(ColourOf(colour));
        // A cancelled colour dialog returns an invalid colour, which becomes the empty result.
        if (!chosen.isValid()) return std::nullopt;
        return ColourValue(chosen);
    };
    editors.ImageFile = [](const std::string& text) -> std::optional<std::string> {
        // A relative name is resolved against the current directory so that the dialog starts at
        // the present picture. The chosen file comes back with its full path.
        const QFileInfo current(ToQt(text));
        const QString chosen =
            QFileDialog::getOpenFileName(nullptr, QString(), current.absoluteFilePath(),
                                         "Pictures (*.bmp *.jpg *.jpeg *.png *.ico *.wmf *.emf)");
        if (chosen.isEmpty()) return std::nullopt;
        return FromQt(chosen);
    };
}

} // namespace kq::gui
