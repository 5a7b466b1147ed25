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

} // namespace kq
