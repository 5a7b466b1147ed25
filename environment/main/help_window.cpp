/*
 * Writes help pages as HTML from the interpreter's built-in names and the language texts, and
 * sorts a help file by who can show it. The target of a link is itself a topic, so a click goes
 * through ShowTopic to HelpPage and replaces the page shown. HelpFileRequest only decides: it
 * opens nothing and leaves the showing to its caller.
 */
#include "environment/main/help_window.h"

#include <filesystem>
#include <system_error>

#include "kernel/base/lang_texts.h"
#include "kernel/base/text_routines.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/headless_support.h"
#include "kernel/settings/paths.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

// The program's own help file of the Windows version, which models name for help on a word; the
// help window holds that help here.
constexpr const char* kProgramHelpFile = "KQ HELP.HLP";

QString Escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

// Ids start at 1, so 0 can stand for no match; it is also the answer while there is no
// interpreter.
int FunctionIdOf(const std::string& name) {
    if (gInterpreter == nullptr) return 0;
    for (int id = 1; id <= kBuiltinCount; ++id)
        if (gInterpreter->FunctionName(id) == name) return id;
    return 0;
}

QString IndexPage(const QString& note) {
    QString page = "<h2>Index</h2>" + note + "<p>";
    for (int id = 1; gInterpreter != nullptr && id <= kBuiltinCount; ++id) {
        const std::string name = gInterpreter->FunctionName(id);
        if (!name.empty()) page += "<a href=\"" + Escaped(name) + "\">" + Escaped(name) + "</a> ";
    }
    return page + "</p>";
}

} // namespace

QString HelpPage(const std::string& topic) {
    if (topic == "INDEX") return IndexPage({});
    const int id = FunctionIdOf(topic);
    if (id == 0) return IndexPage("<p>No help on " + Escaped(topic) + ".</p>");
    return "<h2>" + Escaped(topic) + "</h2><p><code>" + Escaped(GetLangText(kSyntaxTextBase + id)) + "</code></p><p>" +
           Escaped(GetLangText(kHelpTextBase + id)) + "</p><p><a href=\"INDEX\">Index</a></p>";
}

THelpFileRequest HelpFileRequest(const std::string& helpFile, const std::string& topic) {
    using TKind = THelpFileRequest::TKind;
    if (helpFile.empty()) return {TKind::ProgramHelp, "", ""};
    const std::string path = ResolvePath(helpFile);
    // Only the file name counts, and it is compared before the file is looked for, so the
    // program's own help is recognised even where that file is not on the disk.
    if (SameTextAscii(std::filesystem::path(path).filename().string(), kProgramHelpFile))
        return {TKind::ProgramHelp, path, ""};
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return {TKind::Missing, path, ""};
    const std::string extension = LowerExtension(path);
    if (extension == "hlp" || extension == "chm") return {TKind::WindowsHelp, path, ""};
    const bool page = extension == "html" || extension == "htm";
    // INDEX is a topic of the help window, not an anchor: the page then opens at its start.
    return {TKind::Desktop, path, page && topic != "INDEX" ? topic : ""};
}

THelpWindow::THelpWindow() {
    setWindowTitle(QStringLiteral("Help"));
    SetHelpContext(*this, 10002);
    TranslateForm(this);
    // Links name topics, not documents, so the browser must not load them itself.
    setOpenLinks(false);
    resize(500, 400);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { ShowTopic(link.toString().toStdString()); });
}

void THelpWindow::ShowTopic(const std::string& topic) {
    setHtml(HelpPage(topic));
    show();
    raise();
}

} // namespace kq
