#pragma once
// The editors of the text editor window's pages: a rich-text page and a script page. Each keeps a
// modified mark that every change of its text sets.

#include <QPrinter>
#include <QWidget>

#include <memory>
#include <stdexcept>
#include <string>

namespace kq {

// A page's file could not be read or written; the message names the file.
class ETextPageFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TTextPageEditor {
public:
    virtual ~TTextPageEditor() = default;
    virtual QWidget* Widget() = 0;
    // Raise ETextPageFile; a failed save leaves the modified mark as it was.
    virtual void LoadFile(const std::string& fileName) = 0;
    virtual void SaveFile(const std::string& fileName) = 0;
    virtual bool Modified() const = 0;
    virtual void SetModified(bool modified) = 0;
    virtual void Print(QPrinter& printer) = 0;
};

// A rich edit without word wrap in "Courier New" that takes tabs; a file that is not rich text
// comes in as plain text and is saved as plain text with its own line ends, any other page saves
// rich text.
std::unique_ptr<TTextPageEditor> MakeRichTextPageEditor();

// The editor of script pages: plain text kept in the file's own encoding with CR LF line ends.
std::unique_ptr<TTextPageEditor> MakeScriptPageEditor();

// The bytes of a file, and writing them; ETextPageFile when that fails.
std::string ReadPageFile(const std::string& fileName);
void WritePageFile(const std::string& fileName, const std::string& bytes);

} // namespace kq
