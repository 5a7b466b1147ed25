// The script pages of the text editor edit in the script editor panel, with its colouring,
// completion and commands. A page keeps the encoding of the file it read.
#include <QStringDecoder>

#include "environment/script_editor.h"
#include "environment/text_page_editor.h"
#include "kernel/script_editing.h"
#include "kernel/windows1252.h"

namespace kq {

namespace {

class TScriptPage : public TTextPageEditor {
public:
    TScriptPage() : Panel_(nullptr), Editor_(Panel_.Editor()) {}
    QWidget* Widget() override { return &Panel_; }

    // A file that is not UTF-8 is Windows-1252, and is written back so.
    void LoadFile(const std::string& fileName) override {
        const std::string bytes = ReadPageFile(fileName);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        Cp1252_ = utf8.hasError();
        if (Cp1252_) text = QString::fromStdString(Cp1252ToUtf8(bytes));
        text.replace("\r\n", "\n").replace('\r', '\n');
        Editor().SetScriptText(text.toStdString());
    }

    // Lines end as the file's did, CR LF; leading spaces become tabs when the editor settings ask
    // for it, as the editor's own save does.
    void SaveFile(const std::string& fileName) override {
        const TEditorSettings& settings = Editor().Settings;
        const std::vector<std::string> lines = Editor().Lines();
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) text += "\r\n";
            text += settings.ConvertSpacesToTabs ? LeadingSpacesToTabs(lines[i], settings.Tabsize) : lines[i];
        }
        WritePageFile(fileName, Cp1252_ ? Utf8ToCp1252(text) : text);
    }

    bool Modified() const override { return Editor().document()->isModified(); }
    void SetModified(bool modified) override { Editor().document()->setModified(modified); }
    void Print(QPrinter& printer) override { Editor().document()->print(&printer); }

private:
    TQ7ScriptEditor& Editor() const { return Editor_; }

    TScriptEditor Panel_;
    TQ7ScriptEditor& Editor_;
    bool Cp1252_ = false;
};

} // namespace

std::unique_ptr<TTextPageEditor> MakeScriptPageEditor() {
    return std::make_unique<TScriptPage>();
}

} // namespace kq
