/*
 * Routes the program's OLE requests to the parts that carry them out: document windows go to
 * Documents_, and objects and late-bound calls to Calls_. The two type-library windows are opened
 * here, or left to HeadlessOle when HasDisplay finds no screen to show them on.
 */
#include "links/com/com_links.h"

#include <QGuiApplication>

#include "links/com/object_browser.h"
#include "links/com/references_window.h"

namespace kq::links {

namespace {

// The cast fails for a plain QCoreApplication and when there is no application at all; the two
// platforms named run a GUI application without a visible screen.
bool HasDisplay() {
    const QString platform = QGuiApplication::platformName();
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
           platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

} // namespace

TComOle::TComOle() : HeadlessOle(Reporter_) {}
TComOle::~TComOle() {
    // The QPointer is null if the window was already destroyed elsewhere, and deleting null does
    // nothing.
    delete Browser_.data();
}

bool TComOle::InsertOleDocument(const std::string& name, const std::string& fileName, bool asLink) {
    return Documents_.InsertOleDocument(name, fileName, asLink);
}

bool TComOle::DeleteOleDocument(const std::string& name) {
    return Documents_.DeleteOleDocument(name);
}

PInterfaceObject TComOle::CreateOleObject(const std::string& progID) {
    return Calls_.CreateObject(progID);
}

int TComOle::OleExists(long double number) {
    return Calls_.Exists(number);
}

// 0 stands for no object.
int TComOle::GetOleObjectParam(TScriptNode* call, int index, bool makeCurrent) {
    const PInterfaceObject object = Calls_.ObjectParam(call, index, makeCurrent);
    return object ? object->Number : 0;
}

long double TComOle::OleDispatchCommand(TScriptNode* call, std::string& text) {
    return Calls_.DispatchCommand(call, text);
}

void TComOle::ShowReferences() {
    if (!HasDisplay()) return HeadlessOle::ShowReferences();
    (new TReferencesWindow)->exec();
}

void TComOle::ShowObjectBrowser() {
    if (!HasDisplay()) return HeadlessOle::ShowObjectBrowser();
    // One window is reused while it exists; show alone would not bring an already visible one to
    // the front.
    if (Browser_.isNull()) Browser_ = new TObjectBrowser;
    Browser_->show();
    Browser_->raise();
    Browser_->activateWindow();
}

} // namespace kq::links
