#pragma once
// The GUI builder's windows working together: the Form Inspector and one design window per open
// editor. The inspector owns the editors; a design window lives exactly as long as its editor, so
// a definition's Designer is its virtual form while the window is open (the inspector's own mark
// otherwise) and the release rules never free a definition that is being edited. The inspector
// shows the selection of the current design window, and its grid writes through the designer.

#include <map>
#include <memory>
#include <string>

#include "guibuilder/qt/design/qt_form_designer.h"
#include "guibuilder/qt/design/qt_form_inspector_window.h"

namespace kq::gui {

class TFormBuilder {
public:
    explicit TFormBuilder(TFormInspector& registry);
    ~TFormBuilder();
    TFormBuilder(const TFormBuilder&) = delete;
    TFormBuilder& operator=(const TFormBuilder&) = delete;

    TFormInspectorWindow& Inspector() { return *Window_; }
    // The design window of a definition; null when it is not open.
    TQtFormDesigner* DesignerOf(const TFormInfo& form) const;
    // Shows the design window of Form, opening an editor on it (a copy in the class's place when
    // instances hold it) when it has none; false for a locked class.
    bool EditFormClass(TFormInfo& form);
    // Closes the editor of Form and with it its design window.
    void CloseEditor(TFormInfo& form);
    void CloseEditors();
    // Before the program ends: asks about each changed class whose design window is open, as its
    // window's close does; false when the modeller cancelled (or a save did not happen).
    bool MayQuit();
    // Shows the Form Inspector and brings it to the front.
    void ShowInspector();

private:
    void ShowDesignWindow(TFormInfo& form);
    void CloseDesignWindow(TFormInfo& form);
    void Wire(TFormInfo& form, TQtFormDesigner& designer);
    // Whether the design window of Form may close: a class changed since it was saved is saved
    // first when the modeller wants it; Cancel keeps the window open.
    bool MayCloseDesignWindow(TFormInfo& form);
    bool ChangedSinceSaved(TFormInfo& form);
    // The inspector's selection changed: the design window of its form follows.
    void InspectorSelectionChanged();
    // The designer's selection changed: the inspector shows it.
    void DesignerSelectionChanged(TFormInfo& form, const std::vector<TControlInfo*>& selection);
    void SyncPalette();

    TFormInspector& Registry_;
    std::unique_ptr<TFormInspectorWindow> Window_;
    std::map<const TFormInfo*, std::unique_ptr<TQtFormDesigner>> Designers_;
    std::map<const TFormInfo*, std::string> Opened_; // each designed class's saved content as it opened
    bool Syncing_ = false;
};

} // namespace kq::gui
