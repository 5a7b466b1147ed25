#pragma once
// What the GUI builder's small dialogs decide, without their windows: the password prompt's rule,
// the order dialog's list and what confirming it changes, the information window's contents, the
// list of all form classes with its buttons, the event-code editor's answer and the list editor's
// line counter.

#include <functional>
#include <string>
#include <vector>

namespace kq::gui {

struct TControlInfo;
struct TFormInfo;

// --- password prompt ---

// An entered password is taken only with 8 to 255 characters.
bool PasswordAcceptable(const std::string& text);

// --- order dialog ---

enum TOrderMode : int { kCreationOrder = 0, kTabOrder = 1, kPageOrder = 2 };

struct TOrderCaptions {
    std::string Caption;
    std::string Label;
};
TOrderCaptions OrderCaptionsOf(int mode);

// What the order dialog needs of the design windows: the tab order of a child's design-time
// control (below 0 when it has none), setting it, and applying a rewritten children list.
struct TOrderAccess {
    std::function<int(const TControlInfo& child)> TabOrder;
    std::function<void(TControlInfo& child, int order)> SetTabOrder;
    std::function<void(TControlInfo& container)> ApplyChildOrder;
};

struct TOrderEntry {
    std::string Text;
    TControlInfo* Child = nullptr; // none for the placeholder of an empty list
};

// The entries of the order dialog for Container's children in Mode. In tab order only the
// children whose kind has TabStop, each in the slot of its current tab order (the first child
// wins a slot); otherwise all children in order. An empty list holds the placeholder.
class TOrderList {
public:
    TOrderList(TControlInfo& container, int mode, const TOrderAccess& access);
    const std::vector<TOrderEntry>& Entries() const { return Entries_; }
    int ChildCount() const { return ChildCount_; }
    // Exchanges entry Index with its neighbour above or below; the index of the entry afterwards.
    int MoveUp(int index);
    int MoveDown(int index);
    // OK: tab orders from the list positions, or the children list rewritten and applied.
    void Confirm();

private:
    TControlInfo& Container_;
    int Mode_;
    const TOrderAccess& Access_;
    std::vector<TOrderEntry> Entries_;
    int ChildCount_ = 0;
};

// --- information window ---

struct TFormInformation {
    bool OpenInDesigner = false;
    bool OpenEnabled = false; // not while protected by a password and still locked
    bool Registered = false;
    std::string Source;
    bool SourceEnabled = false;
    std::vector<std::string> Instances;
};
TFormInformation InformationOf(const TFormInfo& form, std::vector<std::string> instances);

// --- list of all form classes ---

// The GUI builder's word for a form class.
inline constexpr const char* kEditFormWord = "EditForm";

struct TFormListEntry {
    std::string Text;
    TFormInfo* Form = nullptr; // none for the placeholder
};

// The caller's entries: every registered form class by its name, then every form class open in
// a design window without being registered, by its name followed by "*".
std::vector<TFormListEntry> AllFormClassEntries(const std::vector<TFormInfo*>& registered,
                                                const std::vector<TFormInfo*>& openInDesigner);

// Registering form classes, as the list asks for it; the registry (functions/form_inspector.h) does it.
class TFormClassRegistration {
public:
    virtual void RegisterFormClass(TFormInfo* form) = 0;
    // The class's former position; -1 when it was not registered.
    virtual int UnregisterFormClass(TFormInfo* form) = 0;

protected:
    ~TFormClassRegistration() = default;
};

std::string AllEditFormsCaption();
std::string AllEditFormsLabel(const std::string& ownCaption);

class TAllEditFormsList {
public:
    explicit TAllEditFormsList(std::vector<TFormListEntry> entries);
    // The refresh before showing: the number of real entries kept, the placeholder when none.
    void Refresh();
    const std::vector<TFormListEntry>& Entries() const { return Entries_; }
    int KeptCount() const { return KeptCount_; }

    // The buttons for the selected entry (-1: none).
    std::string DeleteCaption(int selected) const;
    bool DeleteEnabled() const { return KeptCount_ > 0; }
    bool EditEnabled(int selected) const { return FormAt(selected) != nullptr; }
    bool InfoEnabled(int selected) const { return EditEnabled(selected); }
    TFormInfo* FormAt(int selected) const;

    // Delete (or register again) the selected form class; the list is refreshed.
    void DeleteOrRegister(int selected, TFormClassRegistration& registration);

private:
    std::vector<TFormListEntry> Entries_;
    int KeptCount_ = 0;
};

// --- event-code editor ---

std::string EventCodeCaption(const std::string& eventName);
// After OK with a modified editor: the code becomes the new one; true when exactly one of the old
// and new code is empty, so the inspector repaints the row.
bool EventCodeChanged(const std::string& oldCode, const std::string& newCode);

// --- list editor ---

// The number of lines a memo holds: none when empty, and a last line break ends the last line.
int MemoLineCount(const std::string& text);
std::string LineCountText(int lines);

} // namespace kq::gui
