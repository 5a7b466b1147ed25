#pragma once
// The design window of a form class. Qt widgets have no design mode, so the window shows the
// form's live widgets (an event-free instance of a copy of the definition, rebuilt after every
// change) under one transparent design surface that takes the mouse and keys for the designer
// model and paints the grid, the placeholders of components without a window, the design-time
// pictures of the view panels, the selection marks, grabbers, outlines, rubber band and hint.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "guibuilder/core/design/designer_verbs.h"
#include "guibuilder/core/design/form_designer.h"

class QMenu;

namespace kq::gui {

class TFormInspector;
class TInstance;
class TDesignSurface;

class TQtFormDesigner : public QWidget {
public:
    // Designs Form, which must outlive the window.
    explicit TQtFormDesigner(TFormInfo& form, QWidget* parent = nullptr);
    ~TQtFormDesigner() override;

    TFormEditor& Editor() { return *Editor_; }
    TDesignerVerbs& Verbs() { return Verbs_; }
    // What the window passes on after its own handling: selection and definition changes, event
    // code to edit, typed characters, F5 and F11 (the Form Inspector's side). Set before use; the
    // clipboard and the verb menu are the window's own.
    TDesignerObserver Observer;
    // The attribute categories the inspector's grid shows (verbs of hidden properties hide); all
    // while it is empty.
    std::function<std::uint16_t()> ShownCategories;

    QWidget* Surface() const;
    // The widget that shows the form's controls (under the surface).
    QWidget* FormWidget() const { return FormWidget_; }
    // The verb menu while it is open (tests choose from it); null otherwise.
    QMenu* VerbMenu() const { return VerbMenu_; }
    // Shows the definition's current state again.
    void Rebuild();

    // The tab scroll arrow of the selected page control under Point (form coordinates): a click
    // there scrolls the tabs instead of reaching the designer. Null when there is none.
    QWidget* TabScrollArrowAt(TDesignPoint point) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void InstallObserver();
    void EditOrder(TControlInfo& container, int mode);
    int TabAt(const TControlInfo& pages, TDesignPoint local) const;
    bool PageArea(const TControlInfo& page, TDesignRect& area) const;
    // The preview's widget of a control entry; null when it has none.
    QWidget* WidgetOf(const TControlInfo& entry) const;
    void ShowVerbMenu(TDesignPoint point);
    void DestroyPreview();

    std::unique_ptr<TFormEditor> Editor_;
    TDesignerVerbs Verbs_;
    std::unique_ptr<TFormInspector> Preview_;
    TInstance* Instance_ = nullptr;
    QWidget* FormWidget_ = nullptr;
    TDesignSurface* Surface_ = nullptr;
    QMenu* VerbMenu_ = nullptr;
    bool Rebuilding_ = false;
    bool Placed_ = false; // the form's Position has been applied
};

} // namespace kq::gui
