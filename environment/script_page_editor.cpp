// The script pages of the text editor edit plain text here; the script editor control takes their
// place through MakeScriptPageEditor alone.
#include <QPlainTextEdit>
#include <QStringDecoder>

#include "environment/text_page_editor.h"
#include "kernel/windows1252.h"

namespace kq {

namespace {

class TPlainScriptPage : public TTextPageEditor {
public:
    TPlainScriptPage() {
        Edit_.setLineWrapMode(QPlainTextEdit::NoWrap);
        Edit_.setFont(QFont("Courier New"));
    }
    QWidget* Widget() override { return &Edit_; }

    // A file that is not UTF-8 is Windows-1252, and is written back so.
    void LoadFile(const std::string& fileName) override {
        const std::string bytes = ReadPageFile(fileName);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        Cp1252_ = utf8.hasError();
        if (Cp1252_) text = QString::fromStdString(Cp1252ToUtf8(bytes));
        text.replace("\r\n", "\n").replace('\r', '\n');
        Edit_.setPlainText(text);
    }

    void SaveFile(const std::string& fileName) override {
        std::string text = Edit_.toPlainText().replace("\n", "\r\n").toStdString();
        WritePageFile(fileName, Cp1252_ ? Utf8ToCp1252(text) : text);
    }

    bool Modified() const override { return Edit_.document()->isModified(); }
    void SetModified(bool modified) override { Edit_.document()->setModified(modified); }
    void Print(QPrinter& printer) override { Edit_.print(&printer); }

private:
    QPlainTextEdit Edit_;
    bool Cp1252_ = false;
};

} // namespace

std::unique_ptr<TTextPageEditor> MakeScriptPageEditor() {
    return std::make_unique<TPlainScriptPage>();
}

} // namespace kq
