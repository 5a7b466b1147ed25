#pragma once
// Windows translated with the language texts. Where a window is built, each widget and menu action
// may be given the numbers of its texts: its help context (caption or text from that number, hint
// from the next) and its tag (the caption of a label, the hint of a tool button). Translating takes
// each text from the loaded catalogue, keeping the present text where the catalogue lacks one.

#include <QLabel>
#include <QString>

#include <functional>
#include <initializer_list>

class QObject;
class QWidget;

namespace kq {

void SetHelpContext(QObject& object, int number);
void SetTag(QObject& object, int number);
// 0 when none was given.
int HelpContext(const QObject& object);
int Tag(const QObject& object);

// One row of a window's table of text numbers: a label or tool button gets Number as its tag,
// anything else as its help context.
struct TTextNumber {
    QObject* Object;
    int Number;
};
void NumberTexts(std::initializer_list<TTextNumber> rows);
// A label showing Caption, with Tag as the number of its text.
QLabel* LabelWithTag(const QString& caption, int tag);

// Gives each label of a form layout row in Form the row's field as its buddy, as a label that the
// row makes from a text gets it: tagged labels are made apart.
void SetRowBuddies(const QWidget& form);

// Numbers the actions of a menu bar, menu or tool bar that have no number yet, in their order and
// depth first into submenus, from First upward in steps of 2 (a caption and its hint); separators
// are passed over. Returns the next free number.
int NumberActionTexts(QWidget& actions, int first);

// One widget or action, by its kind:
// - a menu action that is not a separator: text from its help context, status hint from the next;
// - a label: text from its tag; a tool button: hint from its tag;
// - a file dialog: title from its help context, filter from the next;
// - a tab bar outside a tab widget: the text of tab i from its help context + 2i;
// - any other widget but a single-line edit: its caption, title or text (a window its title, a tab
//   page its tab's text) from its help context when it has one, its hint from the next when it has one.
void TranslateComponent(QObject& component);

// Nothing when no texts are loaded or Form is null; otherwise Form and, depth first, every widget
// and action it holds. Windows call it when they are made.
void TranslateForm(QObject* form);

// Gets a text's number and present text and gives the text to show.
using TTextChanger = std::function<QString(int number, const QString& present)>;
// Each numbered text of Form and, depth first, of everything it holds, as TranslateComponent finds
// them (a file dialog's filter aside), changed by Change.
void ChangeTexts(QObject& form, const TTextChanger& change);

// From now on every window of the application is translated when it first shows, whoever made it.
// Once per application; nothing before the application object exists.
void TranslateWindowsWhenTheyOpen();

} // namespace kq
