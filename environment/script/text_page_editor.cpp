#include "environment/script/text_page_editor.h"

#include <QTextEdit>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "environment/results/rich_text_view.h"
#include "kernel/documents/rich_text.h"
#include "kernel/files/binary_filer.h"

namespace kq {

std::string ReadPageFile(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    std::string bytes;
    if (file) bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!file.is_open() || file.bad()) throw ETextPageFile("Cannot read the file " + fileName);
    return bytes;
}

// Written whole or not at all: a failed save leaves the old file as it was.
void WritePageFile(const std::string& fileName, const std::string& bytes) {
    if (!ReplaceFileWith(fileName, bytes)) throw ETextPageFile("Cannot write the file " + fileName + ": " + SystemErrorText(errno));
}

namespace {

class TRichTextPage : public TTextPageEditor {
public:
    TRichTextPage() {
        Edit_.setLineWrapMode(QTextEdit::NoWrap);
        Edit_.setTabChangesFocus(false);
        Edit_.setAcceptRichText(true);
        Edit_.setFrameShape(QFrame::NoFrame);
        Edit_.document()->setDefaultFont(QFont("Courier New"));
    }
    QWidget* Widget() override { return &Edit_; }
    // A file that is not rich text is edited as plain text and saved as plain text again, with the
    // line ends it had, so that a page never turns a text file into rich text.
    void LoadFile(const std::string& fileName) override {
        const std::string bytes = ReadPageFile(fileName);
        Plain_ = !IsRichText(bytes);
        PlainLineEnd_ = bytes.find("\r\n") != std::string::npos || bytes.find('\n') == std::string::npos ? "\r\n" : "\n";
        ShowRichDocument(ReadRichText(bytes), *Edit_.document());
    }
    void SaveFile(const std::string& fileName) override {
        WritePageFile(fileName, Plain_ ? PlainText() : WriteRichText(RichDocumentOf(*Edit_.document())));
    }
    bool Modified() const override { return Edit_.document()->isModified(); }
    void SetModified(bool modified) override { Edit_.document()->setModified(modified); }
    void Print(QPrinter& printer) override { Edit_.print(&printer); }

private:
    std::string PlainText() const {
        std::string lines;
        for (char c : Edit_.document()->toPlainText().toStdString()) lines += c == '\n' ? PlainLineEnd_ : std::string(1, c);
        return lines;
    }

    QTextEdit Edit_;
    bool Plain_ = false;
    std::string PlainLineEnd_ = "\r\n";
};

} // namespace

std::unique_ptr<TTextPageEditor> MakeRichTextPageEditor() {
    return std::make_unique<TRichTextPage>();
}

} // namespace kq
