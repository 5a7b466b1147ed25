/*
 * Builds the dialogs for a vertex and for a list of code items, and fills the GUI builder's table
 * of property editors with functions that open a dialog for one value. EditVertex3D and
 * EditCodeItems fetch a reused window, load it with FormShow, run it modally and read the text
 * back from its controls. Because the window is reused, FormShow must come before the modal run,
 * or the values of the previous use would still stand there. Script code goes through one
 * replaceable function that the code list and the property table share. A cancelled edit comes
 * back as an empty optional, except for the vertex.
 */
#include "guibuilder/qt/editors/qt_value_editors.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "environment/script/edit_code_dialog.h"
#include "guibuilder/core/instances/item_records.h"
#include "guibuilder/core/kinds/prop_values.h"
#include "guibuilder/core/design/property_editing.h"
#include "guibuilder/qt/editors/qt_builder_dialogs.h"
#include "guibuilder/qt/editors/qt_item_editors.h"
#include "guibuilder/qt/editors/qt_menu_designer.h"
#include "guibuilder/qt/editors/qt_text.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "platform/window_translation.h"

namespace kq::gui {

namespace {

// The program's edit-code dialog ("Edit", titled Caption), shown through the modal runner.
std::optional<std::string> EditInDialog(const std::string& caption, const std::string& code) {
    std::string edited;
    // The flag and the text come back separately, so a confirmed empty code stays distinct from a
    // cancelled dialog, which gives nullopt.
    if (!kq::EditScriptCode(caption, code, edited, [](TformScriptEditor& dialog) { return gui::RunModal(dialog); }))
        return std::nullopt;
    return edited;
}

// The answer a test put in place of the dialog; empty: the dialog.
TScriptCodeEditor& ScriptCodeEditor() {
    // Made at the first call and returned by reference, so that SetScriptCodeEditor can assign to
    // the one instance that EditScriptCode reads.
    static TScriptCodeEditor editor;
    return editor;
}

} // namespace

// --- vertex ---

TVertexEditor::TVertexEditor(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Vertex 3D");
    resize(158, 126);
    XEdit = new QLineEdit(this);
    YEdit = new QLineEdit(this);
    ZEdit = new QLineEdit(this);
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    fields->addRow(LabelWithTag("X", 11504), XEdit);
    fields->addRow(LabelWithTag("Y", 11506), YEdit);
    fields->addRow(LabelWithTag("Z", 11508), ZEdit);
    layout->addLayout(fields);
    auto* bottom = new QHBoxLayout;
    Button1 = new QPushButton("Ok", this);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addStretch();
    bottom->addWidget(Button1);
    layout->addLayout(bottom);
    NumberTexts({{this, 11502}, {Button1, 11510}});
    SetRowBuddies(*this);
    TranslateForm(this);
}

void TVertexEditor::FormShow(const std::string& vertexText) {
    const PropVertex3D vertex(vertexText);
    XEdit->setText(ToQt(vertex.XText()));
    YEdit->setText(ToQt(vertex.YText()));
    ZEdit->setText(ToQt(vertex.ZText()));
}

// Checked when the window closes, not at every change: turned into "0" as soon as it stood alone,
// a leading "-" made a negative number impossible to type from its sign.
void TVertexEditor::CheckValues() {
    for (QLineEdit* edit : {XEdit, YEdit, ZEdit}) {
        long double value = 0;
        // Only the success of the reading counts: the number itself is dropped, and an accepted
        // component keeps the text as it was typed.
        if (!ReadNumber(FromQt(edit->text()), value)) edit->setText("0");
    }
}

// Joins the three texts unchecked, so CheckValues has to run first for each component to be a
// number.
std::string TVertexEditor::VertexText() const {
    return FromQt(XEdit->text()) + kVertexSeparator + FromQt(YEdit->text()) + kVertexSeparator +
           FromQt(ZEdit->text());
}

// --- code items ---

TformCodeList::TformCodeList(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Edit Codeitems");
    resize(312, 307);
    CodeListBox = new QListWidget(this);
    auto button = [this](const char* caption, std::function<void()> action) {
        auto* made = new QPushButton(caption, this);
        connect(made, &QPushButton::clicked, this, std::move(action));
        return made;
    };
    Button3 = button("Add", [this] { AddItem(); });
    Button4 = button("Delete", [this] { DeleteItem(); });
    Button5 = button("Move Up", [this] { MoveItem(-1); });
    Button6 = button("Move Down", [this] { MoveItem(1); });
    Button7 = button("Edit", [this] { EditItem(); });
    Button1 = button("Apply", [this] { accept(); });
    Button2 = button("Cancel", [this] { reject(); });
    Button1->setDefault(true);
    NumberTexts({{this, 11522}, {Button3, 11524}, {Button4, 11526}, {Button5, 11528}, {Button6, 11530}, {Button7, 11532},
                 {Button1, 11534}, {Button2, 11536}});
    auto* column = new QVBoxLayout;
    for (QPushButton* side : {Button3, Button4, Button5, Button6, Button7}) column->addWidget(side);
    column->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(CodeListBox);
    row->addLayout(column);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(bottom);
    TranslateForm(this);
}

void TformCodeList::FormShow(std::string text) {
    Codes.ReadCodeItems(text);
    // The list box is the working copy. Add, Delete, Move and Edit change its rows alone, and
    // Codes follows only in CodeItemsText, so a cancelled dialog leaves no edits in the container.
    CodeListBox->clear();
    for (const std::string& code : Codes.Items) CodeListBox->addItem(ToQt(code));
}

std::string TformCodeList::CodeItemsText() {
    std::vector<std::string> lines;
    for (int i = 0; i < CodeListBox->count(); ++i) lines.push_back(FromQt(CodeListBox->item(i)->text()));
    Codes.AssignItems(lines);
    std::string text;
    Codes.WriteCodeItems(text);
    return text;
}

// A confirmed code that is not blank goes before the selected line, or at the end.
void TformCodeList::AddItem() {
    const std::optional<std::string> code = EditScriptCode(GetLangText(5702), "");
    // The trimming serves the test alone; the code goes into the list as it was confirmed.
    if (!code || ToQt(*code).trimmed().isEmpty()) return;
    const int row = CodeListBox->currentRow();
    // Without a current row currentRow gives -1, and the code goes to the end. With row 1 of three
    // selected, the new code becomes row 1 and the old one moves to row 2.
    CodeListBox->insertItem(row >= 0 ? row : CodeListBox->count(), ToQt(*code));
}

void TformCodeList::DeleteItem() {
    // takeItem hands the item over to the caller, so it has to be deleted here. Without a current
    // row it gives null, and deleting null does nothing.
    delete CodeListBox->takeItem(CodeListBox->currentRow());
}

void TformCodeList::MoveItem(int by) {
    const int row = CodeListBox->currentRow();
    if (row < 0 || row + by < 0 || row + by >= CodeListBox->count()) return;
    // The item is taken out before it is inserted, so the target counts in the shortened list: in
    // A, B, C, moving B by 1 leaves A, C and inserts at 2, giving A, C, B. Selecting the new row
    // lets repeated clicks carry the same item on.
    CodeListBox->insertItem(row + by, CodeListBox->takeItem(row));
    CodeListBox->setCurrentRow(row + by);
}

void TformCodeList::EditItem() {
    QListWidgetItem* item = CodeListBox->currentItem();
    if (item == nullptr) return;
    if (const std::optional<std::string> code = EditScriptCode(GetLangText(5702), FromQt(item->text())))
        item->setText(ToQt(*code).trimmed());
}

// --- the modal editors ---

void SetScriptCodeEditor(TScriptCodeEditor editor) {
    ScriptCodeEditor() = std::move(editor);
}

std::optional<std::string> EditScriptCode(const std::string& caption, const std::string& code) {
    // Looked up at each call, so a replacement works from the next edit on. The test comes first
    // because calling an empty std::function throws.
    return ScriptCodeEditor() ? ScriptCodeEditor()(caption, code) : EditInDialog(caption, code);
}

std::string EditVertex3D(const std::string& text) {
    TVertexEditor& window = ReusedWindow<TVertexEditor>();
    window.FormShow(text);
    gui::RunModal(window);
    // The result of the modal run is not looked at, so the values are put in order here, whichever
    // way the window was closed, before they are joined.
    window.CheckValues();
    return window.VertexText();
}

std::optional<std::string> EditCodeItems(const std::string& text) {
    TformCodeList& window = ReusedWindow<TformCodeList>();
    window.FormShow(text);
    if (gui::RunModal(window) != QDialog::Accepted) return std::nullopt;
    return window.CodeItemsText();
}

void InstallQtPropertyEditors() {
    TPropertyEditors& editors = PropertyEditors();
    editors.List = [](const std::string& text) {
        return EditStringList(ReusedWindow<TListEditorForm>(), text);
    };
    editors.MainMenu = [](const std::string& text) { return EditMenuItems(text, false); };
    editors.PopupMenu = [](const std::string& text) { return EditMenuItems(text, true); };
    editors.TreeItems = EditTreeviewItems;
    // The optional holds a value here at all times, since the vertex window has no way to cancel.
    editors.Vertex = [](const std::string& text) { return std::optional<std::string>(EditVertex3D(text)); };
    editors.ScriptCode = [](const std::string& text) { return EditScriptCode(GetLangText(5702), text); };
    editors.CodeItems = EditCodeItems;
    editors.StatusPanels = EditStatusBarPanels;
    editors.Colour = [](std::int32_t colour) -> std::optional<std::int32_t> {
        // The stored number has red in its lowest byte, so 0x000000FF opens the dialog on red. A
        // cancelled dialog gives an invalid colour, which becomes nullopt.
        const QColor chosen = QColorDialog::getColor(ColourOf(colour));
        if (!chosen.isValid()) return std::nullopt;
        return ColourValue(chosen);
    };
    editors.ImageFile = [](const std::string& folder, const std::string& fileName) -> std::optional<std::string> {
        QFileDialog dialog(nullptr, QString(), ToQt(folder), "Pictures (*.bmp *.jpg *.jpeg *.png *.gif *.ico *.wmf *.emf)");
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::ReadOnly);
        if (!fileName.empty()) dialog.selectFile(ToQt(fileName));
        // The list is tested as well as the answer, because front() on an empty list is undefined.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return FromQt(dialog.selectedFiles().front());
    };
}

} // namespace kq::gui
