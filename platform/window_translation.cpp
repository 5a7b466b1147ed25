#include "platform/window_translation.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>
#include <QVariant>

#include "kernel/base/lang_texts.h"
#include "platform/file_filter.h"

namespace kq {

namespace {

const char* const kHelpContextProperty = "kqHelpContext";
const char* const kTagProperty = "kqTag";

QString Translated(int id, const QString& present) {
    return QString::fromStdString(TranslateText(id, present.toStdString()));
}

// The tab widget whose page Widget is, with the page's index; none for other widgets.
QTabWidget* TabsOfPage(QWidget& widget, int& index) {
    auto* stack = qobject_cast<QStackedWidget*>(widget.parentWidget());
    auto* tabs = stack != nullptr ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    index = tabs != nullptr ? tabs->indexOf(&widget) : -1;
    return index >= 0 ? tabs : nullptr;
}

void TranslateCaption(QWidget& widget, int id) {
    int page = -1;
    if (widget.isWindow()) {
        widget.setWindowTitle(Translated(id, widget.windowTitle()));
    } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        button->setText(Translated(id, button->text()));
    } else if (auto* group = qobject_cast<QGroupBox*>(&widget)) {
        group->setTitle(Translated(id, group->title()));
    } else if (QTabWidget* tabs = TabsOfPage(widget, page)) {
        tabs->setTabText(page, Translated(id, tabs->tabText(page)));
    } else if (widget.metaObject()->indexOfProperty("text") >= 0) {
        widget.setProperty("text", Translated(id, widget.property("text").toString()));
    }
}

void TranslateAction(QAction& action) {
    const int id = HelpContext(action);
    if (id == 0 || action.isSeparator() || action.text() == "-") return;
    action.setText(Translated(id, action.text()));
    action.setStatusTip(Translated(id + 1, action.statusTip()));
}

void TranslateWidget(QWidget& widget) {
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        if (Tag(widget) != 0) label->setText(Translated(Tag(widget), label->text()));
        return;
    }
    if (qobject_cast<QToolButton*>(&widget) != nullptr) {
        if (Tag(widget) != 0) widget.setToolTip(Translated(Tag(widget), widget.toolTip()));
        return;
    }
    const int id = HelpContext(widget);
    if (id == 0 || qobject_cast<QLineEdit*>(&widget) != nullptr) return;
    if (auto* dialog = qobject_cast<QFileDialog*>(&widget)) {
        dialog->setWindowTitle(Translated(id, dialog->windowTitle()));
        if (HasLangText(id + 1)) dialog->setNameFilter(QtFileFilter(GetLangText(id + 1)));
        return;
    }
    TranslateCaption(widget, id);
    widget.setToolTip(Translated(id + 1, widget.toolTip()));
}

void TranslateTree(QObject& object) {
    TranslateComponent(object);
    for (QObject* child : object.children()) TranslateTree(*child);
}

} // namespace

void SetHelpContext(QObject& object, int number) { object.setProperty(kHelpContextProperty, number); }

void SetTag(QObject& object, int number) { object.setProperty(kTagProperty, number); }

int HelpContext(const QObject& object) { return object.property(kHelpContextProperty).toInt(); }

int Tag(const QObject& object) { return object.property(kTagProperty).toInt(); }

void TranslateComponent(QObject& component) {
    if (auto* action = qobject_cast<QAction*>(&component)) return TranslateAction(*action);
    if (auto* widget = qobject_cast<QWidget*>(&component)) TranslateWidget(*widget);
}

namespace {

// Set on a form once translated: the first show translates only forms that were not.
constexpr const char* kTranslatedProperty = "kqTranslated";

} // namespace

void TranslateForm(QObject* form) {
    if (form == nullptr || !LanguageModuleLoaded()) return;
    TranslateTree(*form);
    form->setProperty(kTranslatedProperty, true);
}

namespace {

// Translates each window that its maker did not translate, the first time it shows; what a window
// sets afterwards (or between its own translation and its first show) stays.
class TTranslateOnOpen : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow() && !watched->property(kTranslatedProperty).toBool())
            TranslateForm(watched);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void TranslateWindowsWhenTheyOpen() {
    // Goes with the application object, so that a later application gets its own.
    static QPointer<TTranslateOnOpen> filter;
    if (filter != nullptr || QCoreApplication::instance() == nullptr) return;
    filter = new TTranslateOnOpen;
    filter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

} // namespace kq
