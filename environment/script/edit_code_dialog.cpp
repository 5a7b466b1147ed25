/*
 * Shows script code in a small modal editor and hands back the edited text. EditScriptCode drives
 * it all: it builds the dialog, restores its placement, loads the code, runs it and collects the
 * result. Ok closes the dialog only if the interpreter accepts the syntax, so an accepted run
 * through the button yields code that has passed the check.
 */
#include "environment/script/edit_code_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "builtins/script_execution.h"
#include "kernel/base/lang_texts.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "platform/form_placement.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

constexpr const char* kEditCodeFormName = "formScriptEditor";
constexpr int kWidth = 455, kHeight = 165;

// Ends every line with CR, the last one too: "a" and "b" give "a\rb\r", and an empty list gives an
// empty string.
std::string JoinedWithCr(const std::vector<std::string>& lines) {
    std::string code;
    for (const std::string& line : lines)
        code += line + "\r";
    return code;
}

} // namespace

TformScriptEditor::TformScriptEditor() : Panel_(new TScriptEditor(this, 2, true)) {
    setObjectName(kEditCodeFormName);
    setWindowTitle("Edit");
    resize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton("&Ok", this);
    auto* cancel = new QPushButton("&Cancel", this);
    ok->setDefault(true);
    // Buttons in a QDialog are auto-default unless told otherwise, and one with the focus would
    // then take over Enter; switching this off on both keeps Ok the default.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { cmdOkClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });
    NumberTexts({{this, 4202}, {ok, 4204}, {cancel, 4206}});
    TranslateForm(this);
}

void TformScriptEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Panel_->SetFocus();
}

void TformScriptEditor::cmdOkClick() {
    // A missing interpreter counts as a failed check: the error is shown and the dialog stays open
    // with the text intact.
    if (gInterpreter != nullptr && CheckScriptSyntax(*gInterpreter, JoinedWithCr(Panel_->Editor().Lines()))) {
        accept();
        return;
    }
    Environment().ShowError(GetLangText(3905));
}

std::string TformScriptEditor::ResultCode() const {
    // The lines joined, each ended by CR, less the last CR. A break at the very end starts no line,
    // so code ended with one Enter gives no CR at its end, and code ended with more keeps the others.
    std::vector<std::string> lines = Panel_->Editor().Lines();
    // With "a" and two empty lines, one empty line goes and the result is "a\r". The size test
    // keeps a sole empty line, which becomes "\r" and then an empty string.
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    std::string code = JoinedWithCr(lines);
    if (!code.empty()) code.pop_back();
    return code;
}

// On cancel or a caught exception the result equals the code passed in, so callers may use it
// without looking at the return value.
bool EditScriptCode(const std::string& caption, const std::string& code, std::string& result,
                    const TDialogRunner& run) {
    result = code;
    TformScriptEditor dialog;
    RestoreFormPlacement(dialog, kEditCodeFormName);
    bool accepted = false;
    try {
        dialog.setWindowTitle(QString::fromStdString(caption));
        std::string shown = code;
        // Only one leading break is dropped, and the CR LF pair is tested first, or its LF would
        // stay behind. The break isn't put back on Ok.
        if (shown.rfind("\r\n", 0) == 0)
            shown.erase(0, 2);
        else if (!shown.empty() && (shown.front() == '\r' || shown.front() == '\n'))
            shown.erase(0, 1);
        dialog.Panel().Editor().SetScriptText(shown);
        // A supplied runner replaces exec, and must return QDialog::Accepted for the edit to
        // count.
        accepted = (run ? run(dialog) : dialog.exec()) == QDialog::Accepted;
        if (accepted) result = dialog.ResultCode();
    } catch (const std::exception& error) {
        AddTraceLine(std::string("Error in the edit-code dialog: ") + error.what(), true);
        result = code;
        accepted = false;
    }
    SaveFormPlacement(dialog, kEditCodeFormName);
    return accepted;
}

} // namespace kq
