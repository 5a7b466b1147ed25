// The script pages of the text editor edit in the script editor panel, with its colouring,
// completion and commands. A page keeps the encoding of the file it read.
#include "environment/script/script_editor.h"
#include "environment/script/text_page_editor.h"

namespace kq {

namespace {

class TScriptPage : public TTextPageEditor {
public:
    TScriptPage() : Panel_(nullptr), Editor_(Panel_.Editor()) {}
    QWidget* Widget() override { return &Panel_; }

    // The editor keeps the file's encoding and writes it whole or not at all.
    void LoadFile(const std::string& fileName) override {
        std::string error;
        if (!Editor().LoadFromFile(fileName, error)) throw ETextPageFile(error);
    }
    void SaveFile(const std::string& fileName) override {
        std::string error;
        if (!Editor().SaveToFile(fileName, error)) throw ETextPageFile(error);
    }

    bool Modified() const override { return Editor().document()->isModified(); }
    void SetModified(bool modified) override { Editor().document()->setModified(modified); }
    void Print(QPrinter& printer) override { Editor().document()->print(&printer); }

private:
    TQ7ScriptEditor& Editor() const { return Editor_; }

    TScriptEditor Panel_;
    TQ7ScriptEditor& Editor_;
};

} // namespace

std::unique_ptr<TTextPageEditor> MakeScriptPageEditor() {
    return std::make_unique<TScriptPage>();
}

} // namespace kq
