/*
 * Puts catalogue texts into widgets and actions by the numbers kept on each object as dynamic
 * properties. ChangeComponentTexts picks an object's texts by its kind and passes each through a
 * TTextChanger: TranslateComponent hands it the catalogue lookup, ChangeTexts the caller's
 * function. TranslateForm walks the object tree and marks the form as translated, and an event
 * filter on the application calls it for unmarked windows when they show. Numbers must be set
 * before the form is translated to have an effect.
 */
#include "platform/window_translation.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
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
    // A tab widget keeps its pages in an inner stacked widget, so it is the page's grandparent.
    auto* stack = qobject_cast<QStackedWidget*>(widget.parentWidget());
    auto* tabs = stack != nullptr ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    index = tabs != nullptr ? tabs->indexOf(&widget) : -1;
    return index >= 0 ? tabs : nullptr;
}

// The first kind that fits wins: a group box that is a window gets a window title, and a button
// that is itself a tab page gets its own text, not the tab's. A widget that fits none is left
// alone.
void ChangeCaption(QWidget& widget, int id, const TTextChanger& change) {
    int page = -1;
    if (widget.isWindow()) {
        widget.setWindowTitle(change(id, widget.windowTitle()));
    } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        button->setText(change(id, button->text()));
    } else if (auto* group = qobject_cast<QGroupBox*>(&widget)) {
        group->setTitle(change(id, group->title()));
    } else if (QTabWidget* tabs = TabsOfPage(widget, page)) {
        tabs->setTabText(page, change(id, tabs->tabText(page)));
    } else if (widget.metaObject()->indexOfProperty("text") >= 0) {
        widget.setProperty("text", change(id, widget.property("text").toString()));
    }
}

// A hint or a label's text is changed only where there is one: an empty one stays empty.
QString ChangedUnlessEmpty(int id, const QString& present, const TTextChanger& change) {
    return present.isEmpty() ? present : change(id, present);
}

void ChangeActionTexts(QAction& action, const TTextChanger& change) {
    const int id = HelpContext(action);
    if (id == 0 || action.isSeparator() || action.text() == "-") return;
    action.setText(change(id, action.text()));
    action.setStatusTip(ChangedUnlessEmpty(id + 1, action.statusTip(), change));
}

void ChangeWidgetTexts(QWidget& widget, const TTextChanger& change) {
    // Labels and tool buttons return even without a tag, so a help context on them has no effect
    // here.
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        if (Tag(widget) != 0) label->setText(ChangedUnlessEmpty(Tag(widget), label->text(), change));
        return;
    }
    // A tool button is also a QAbstractButton: it must be caught before ChangeCaption would change
    // its text.
    if (qobject_cast<QToolButton*>(&widget) != nullptr) {
        if (Tag(widget) != 0) widget.setToolTip(ChangedUnlessEmpty(Tag(widget), widget.toolTip(), change));
        return;
    }
    const int id = HelpContext(widget);
    if (id == 0 || qobject_cast<QLineEdit*>(&widget) != nullptr) return;
    // For a file dialog the next number is the name filter, not a hint; TranslateComponent sets
    // it.
    if (qobject_cast<QFileDialog*>(&widget) != nullptr) {
        widget.setWindowTitle(change(id, widget.windowTitle()));
        return;
    }
    if (auto* tabs = qobject_cast<QTabBar*>(&widget)) { // one outside a tab widget: a text per tab
        // With help context 200 the third tab takes text 204.
        for (int tab = 0; tab < tabs->count(); ++tab)
            tabs->setTabText(tab, change(id + 2 * tab, tabs->tabText(tab)));
        return;
    }
    ChangeCaption(widget, id, change);
    widget.setToolTip(ChangedUnlessEmpty(id + 1, widget.toolTip(), change));
}

void ChangeComponentTexts(QObject& component, const TTextChanger& change) {
    if (auto* action = qobject_cast<QAction*>(&component)) return ChangeActionTexts(*action, change);
    if (auto* widget = qobject_cast<QWidget*>(&component)) ChangeWidgetTexts(*widget, change);
}


} // namespace

void SetHelpContext(QObject& object, int number) { object.setProperty(kHelpContextProperty, number); }

void SetTag(QObject& object, int number) { object.setProperty(kTagProperty, number); }

// An object without the property gives an invalid QVariant, which toInt turns into 0.
int HelpContext(const QObject& object) { return object.property(kHelpContextProperty).toInt(); }

int Tag(const QObject& object) { return object.property(kTagProperty).toInt(); }

void NumberTexts(std::initializer_list<TTextNumber> rows) {
    for (const TTextNumber& row : rows) {
        const bool tagged = qobject_cast<QLabel*>(row.Object) != nullptr || qobject_cast<QToolButton*>(row.Object) != nullptr;
        if (tagged)
            SetTag(*row.Object, row.Number);
        else
            SetHelpContext(*row.Object, row.Number);
    }
}

QLabel* LabelWithTag(const QString& caption, int tag) {
    auto* label = new QLabel(caption);
    SetTag(*label, tag);
    return label;
}

void SetRowBuddies(const QWidget& form) {
    for (const QFormLayout* rows : form.findChildren<QFormLayout*>())
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QLayoutItem* label = rows->itemAt(row, QFormLayout::LabelRole);
            const QLayoutItem* field = rows->itemAt(row, QFormLayout::FieldRole);
            // A row may lack a label or a field, or hold a layout in place of a widget; such rows
            // are passed over, and a buddy already set is kept.
            auto* text = label != nullptr ? qobject_cast<QLabel*>(label->widget()) : nullptr;
            if (text != nullptr && text->buddy() == nullptr && field != nullptr && field->widget() != nullptr)
                text->setBuddy(field->widget());
        }
}

// From 100, a menu's action gets 100, the two plain entries in it 102 and 104, and the next menu
// 106. An action that already has a number is skipped together with its submenu.
int NumberActionTexts(QWidget& actions, int first) {
    for (QAction* action : actions.actions()) {
        if (action->isSeparator() || HelpContext(*action) != 0) continue;
        SetHelpContext(*action, first);
        first += 2;
        if (action->menu() != nullptr) first = NumberActionTexts(*action->menu(), first);
    }
    return first;
}

void TranslateComponent(QObject& component) {
    ChangeComponentTexts(component, Translated);
    auto* dialog = qobject_cast<QFileDialog*>(&component);
    const int id = dialog != nullptr ? HelpContext(*dialog) : 0;
    // Without a filter text in the catalogue the dialog keeps its present filter.
    if (id != 0 && HasLangText(id + 1)) dialog->setNameFilter(QtFileFilter(GetLangText(id + 1)));
}

// Does not set the translated mark, so a form changed before its first show may still be
// translated then. The child lists are walked in place: Change must not add or remove objects in
// them.
void ChangeTexts(QObject& form, const TTextChanger& change) {
    ChangeComponentTexts(form, change);
    for (QObject* child : form.children()) ChangeTexts(*child, change);
}

namespace {

// Set on a form once translated: the first show translates only forms that were not.
constexpr const char* kTranslatedProperty = "kqTranslated";

// The windows inside a form (its menus, which open as windows of their own) are translated with
// it and marked so, or their first opening would translate again what the form set since.
void TranslateTree(QObject& object) {
    TranslateComponent(object);
    if (object.isWidgetType() && static_cast<QWidget&>(object).isWindow())
        object.setProperty(kTranslatedProperty, true);
    for (QObject* child : object.children()) TranslateTree(*child);
}

} // namespace

// The mark is not tested here: a second call looks the numbers up again and replaces texts set
// since, where the catalogue has them. With no texts loaded the form stays unmarked, so a later
// show can still translate it.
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
    // Application filters run before the window's own showEvent, so what the window sets there
    // stays. The base result, false, lets the event go on to the window.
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
