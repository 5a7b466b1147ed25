#pragma once
// The help window: the help of a built-in, by its name, written from the syntax line and help text
// of the language catalogue; the index lists every built-in as a link to its page.

#include <QTextBrowser>

#include <string>

namespace kq {

class THelpWindow : public QTextBrowser {
public:
    THelpWindow();
    // "INDEX" shows the index; a built-in's name its page; any other topic the index with a note.
    void ShowTopic(const std::string& topic);
};

// The HTML page of a topic.
QString HelpPage(const std::string& topic);

// What Help does with the help file it is given.
struct THelpFileRequest {
    enum class TKind {
        ProgramHelp, // no file, or the program's own help file: the help window on the topic
        Desktop,     // the desktop's viewer on Path, an HTML page at Anchor (none: its start)
        Missing,     // Path names no file
        WindowsHelp, // Path is a Windows help file, which nothing here can show
    };
    TKind Kind;
    std::string Path;
    std::string Anchor;
};
THelpFileRequest HelpFileRequest(const std::string& helpFile, const std::string& topic);

} // namespace kq
