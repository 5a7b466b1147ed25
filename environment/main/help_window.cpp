#include "environment/main/help_window.h"

#include "kernel/base/lang_texts.h"
#include "kernel/script/interpreter.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

QString Escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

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

THelpWindow::THelpWindow() {
    setWindowTitle(QStringLiteral("Help"));
    SetHelpContext(*this, 10002);
    TranslateForm(this);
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
