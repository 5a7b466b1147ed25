#pragma once
// A control of a live instance as a model: its property values by id. A view (the Qt widget
// adapter) shows them and reports the user's changes back; without a display there is no view and
// the model alone answers the Gui functions.

#include <map>
#include <memory>

#include "guibuilder/core/kinds/control_kinds.h"
#include "guibuilder/core/forms/image_picture.h"
#include "guibuilder/core/instances/menu_model.h"
#include "guibuilder/core/instances/status_panels.h"
#include "guibuilder/core/instances/tree_model.h"
#include "guibuilder/core/instances/view_panel.h"
#include "kernel/documents/preferences_drawing.h"
#include "kernel/services/environment_services.h"

namespace kq::gui {

class TInstance;

class TControlView {
public:
    virtual ~TControlView() = default;
    virtual void PropertyChanged(int propertyId, const TVariant& value) = 0;
    // The surface the drawing built-ins paint on while the canvas lives; nil for a view without one.
    virtual std::unique_ptr<TGuiCanvas> OpenCanvas() { return nullptr; }
    // Copies what Source shows onto this view's canvas.
    virtual void CopyCanvasFrom(TControlView&) {}
};

// An Image control's picture and the file it came from. While the picture is held in memory the
// control names no file.
struct TLiveImage {
    std::string FileName; // the full name
    bool InMemory = false;
    TImagePicture Picture;
};

// The items a menu, tree view, status bar, table or image holds beside its property values.
struct TLiveItems {
    TMenuModel Menu;
    TTreeModel Tree;
    std::vector<TStatusPanel> Panels;
    TStringGrid Grid;
    std::unique_ptr<TViewPanel> View; // the engine of a 2D or 3D view panel
    TLiveImage Image;
};

class TLiveControl {
public:
    TLiveControl(TInstance& instance, int index, const TControlClassInfo& kind)
        : Instance(instance), Index(index), Kind(kind) {}

    TVariant Value(int propertyId) const;
    // Stores the value and tells the view.
    void SetValue(int propertyId, const TVariant& value);
    // A change the view made (the user typed, checked, chose): stored without telling the view.
    void StoreFromView(int propertyId, const TVariant& value) { Values_[propertyId] = value; }
    std::int32_t IntValue(int propertyId) const { return Value(propertyId).Int; }
    // The item models, made on first use.
    TLiveItems& Items();
    const TLiveItems& Items() const { return const_cast<TLiveControl*>(this)->Items(); }
    // Tells the view that the items behind property Id changed (a script edited one item).
    void ItemsChanged(int propertyId);
    // Message 1026, sent to a windowed control once its Init code has run: a control that holds
    // items (menus, tree views, status bars, tables) shows them as Init left them.
    void Initialized();

    TInstance& Instance;
    int Index; // 0 the form, i the control of AllControls position i - 1
    const TControlClassInfo& Kind;
    TLiveControl* Parent = nullptr;
    TControlView* View = nullptr;

private:
    std::map<int, TVariant> Values_;
    std::unique_ptr<TLiveItems> Items_;
};

// A property of a live control through its getter and setter.
TVariant GetProperty(const TLiveControl& control, const TPropertyInfo& property);
void SetProperty(TLiveControl& control, const TPropertyInfo& property, const TVariant& value);

// A table's grid takes the table's DefaultWidth and DefaultHeight, where set, as its default
// column width and row height; the columns and rows still at the old defaults follow.
void TakeGridDefaults(TLiveControl& control);

// Whether the list routine of a text-list property (Items, Lines) gives Control's lines as a list:
// the classes that keep their items as lines (combo boxes, list boxes, memos, radio groups, tab
// controls, code editors); a smart edit's lines are a text of its own.
bool HasLineList(const TLiveControl& control);

// Whether Type takes Candidate as the control it refers to (see TObjectType::AcceptsControl).
bool AcceptsReference(const TObjectType& type, const TLiveControl& candidate);

// The form's InstanceOptions on a live instance: its destroy-on-hide flag.
TVariant GetInstanceOptions(const TLiveControl& control, int propertyId);
void SetInstanceOptions(TLiveControl& control, int propertyId, const TVariant& value);
// The form's Password on a live instance: never handed out in clear, and not changed by scripts.
TVariant GetPassword(const TLiveControl& control, int propertyId);
void SetPassword(TLiveControl& control, int propertyId, const TVariant& value);

} // namespace kq::gui
