#pragma once
// A live instance of a form class: its controls made from the definition, the event code bound to
// them, its owner and owned instances, its linked atom and its stored items. It is named by scripts
// through its handle (index plus generation), never by address.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "guibuilder/core/forms/form_definition.h"
#include "guibuilder/core/instances/live_control.h"
#include "kernel/script/script_node.h"
#include "kernel/services/guibuilder_services.h"
#include "kernel/atoms/atom.h"

namespace kq::gui {

class TFormInspector;
struct TEventFrame;

// Instance flag bits.
inline constexpr std::uint8_t kInstanceBeingCreated = 1u << 0;
inline constexpr std::uint8_t kInstanceDeferred = 1u << 1;
inline constexpr std::uint8_t kInstanceDestroyOnHide = 1u << 2;
inline constexpr std::uint8_t kInstanceNotReady = 1u << 3;
inline constexpr std::uint8_t kInstanceShownByGui = 1u << 4;

// Modal result of a window closed by cancelling.
inline constexpr int kModalCancel = 2;

// One binding of code to one event of one control.
struct TOnEventInfo {
    std::string Code;
    int EventKind = 0;
    int Control = 0; // index of the control that raises it
    TEventFrame* Running = nullptr;
    TOnEventInfo* Linked = nullptr; // the binding whose code a linked slot runs
    // The code that runs: the linked binding's, at the end of its chain.
    const std::string& EffectiveCode() const;
};

// A value kept by GuiStore on an instance.
struct TStorageRecord {
    enum : std::uint8_t { kNamed = 1, kHasAtom = 2, kHasCode = 4, kReplaced = 8 };
    std::uint8_t Flags = 0;
    std::uint16_t Busy = 0;
    std::string Name;
    long double Value = 0;
    std::string Text;
    TAtomRef Atom;
    PScriptNode Code = nullptr;
    ~TStorageRecord() { FreeExprNode(Code); }
};

// The window of an instance: a Qt form, or in a windowless run a record of what it would show.
class TInstanceWindow {
public:
    virtual ~TInstanceWindow() = default;
    virtual bool Visible() const = 0;
    virtual bool ShowingModally() const = 0;
    virtual void ShowNonModal() = 0;
    virtual int ShowModal() = 0; // the modal result it closed with
    virtual void Hide() = 0;
    virtual void BringToFront() = 0;
    virtual int ModalResult() const = 0;
    virtual void SetModalResult(int result) = 0;
    // The top-level window on the screen; 0 without a display.
    virtual TWindowHandle Handle() const { return 0; }
    // Controls were added, removed or moved: the window shows the instance's controls anew.
    virtual void ControlsChanged() {}
    // The window's texts in the current language; nothing to translate without a display.
    virtual void Translate() {}
};

class TInstance : public kq::TInstance {
public:
    TInstance(TFormInspector& inspector, TInstance* owner, TAtom* atom, std::uint8_t flags,
              TFormInfo* definition);
    ~TInstance() override;
    TInstance(const TInstance&) = delete;
    TInstance& operator=(const TInstance&) = delete;

    // kq::TInstance
    int IndexOfStoredItem(const std::string& name) const override;
    std::int32_t Identity() const override { return Handle; }

    int ControlCount() const { return static_cast<int>(Controls.size()) - 1; }
    TLiveControl& Control(int index) { return *Controls[static_cast<std::size_t>(index)]; }
    // The index of Control among the instance's controls; -1 once it was removed.
    int IndexOf(const TLiveControl& control) const {
        const int index = control.Index;
        return index >= 0 && index <= ControlCount() && Controls[static_cast<std::size_t>(index)].get() == &control
                   ? index
                   : -1;
    }
    // The definition's entry of control Index (0 the form). Looked up in the definition the
    // instance holds, so that an index it does not have raises std::out_of_range.
    TControlInfo& Entry(int index) const;
    // The form class: the definition, or the one it was copied from.
    TFormInfo* FormClass() const { return Definition->Source != nullptr ? Definition->Source : Definition; }

    int CurrentControl() const { return ControlStack.back(); }
    void SetCurrentControl(int index) { ControlStack.back() = index; }

    int Show(bool modal, std::string& name);
    // Runs the code bound to the event on the control (Apply, Init and Update: on every control,
    // the form first); true when some code ran.
    bool RaiseEvent(int controlIndex, int eventKind, const std::vector<std::int32_t>& params);
    TOnEventInfo* FindBinding(int control, int eventKind) const;
    TOnEventInfo* AddBinding(int control, const std::string& code, int eventKind, TOnEventInfo* linked);
    void RemoveBinding(TOnEventInfo* binding);
    bool UnshareDefinition();

    // Changes to the controls of the running instance. Each takes a private copy of a shared
    // definition first; with FollowCells the current-control records follow the controls.
    // The number of controls below Index in the definition's tree (all controls for the form).
    int Descendants(int index) const;
    // A new control of Kind named after Name (made unique) as last child of control Parent, with
    // its kind's defaults and hidden; its index.
    int AddControl(const TControlClassInfo& kind, int parent, const std::string& name, bool followCells);
    // Removes control Index with its descendants (Itself), or only its descendants; their number.
    int DeleteControls(int index, bool itself, bool followCells);
    // Puts control Index with its descendants after the last descendant of control Parent; its new index.
    int MoveControl(int index, int parent, bool followCells);
    void SetOwnerInstance(TInstance* owner);
    void ReleaseOwnedInstances();
    void LinkAtom(TAtom* atom);
    TAtom* LinkedAtom() const { return AtomLink_.Atom; }
    bool LinkedBy(const TGuiAtomControl* link) const { return link == &AtomLink_; }

    int FindStoredItem(const std::string& name) const; // 0-based, -1 when none
    void TrimStoredItems();

    TFormInspector& Inspector;
    std::int32_t Handle = 0;
    TFormInfo* Definition = nullptr;
    std::vector<std::unique_ptr<TLiveControl>> Controls;
    // Removed controls, kept while code that raised an event on them may still hold them.
    std::vector<std::unique_ptr<TLiveControl>> RetiredControls;
    std::vector<std::unique_ptr<TOnEventInfo>> Bindings;
    std::vector<int> ControlStack{0}; // the current-control records, the current one last
    int BusyCount = 0;
    TInstance* OwnerInstance = nullptr;
    std::vector<TInstance*> OwnedInstances;
    std::vector<std::unique_ptr<TStorageRecord>> StoredItems;   // null: an empty place
    std::vector<std::unique_ptr<TStorageRecord>> ReplacedItems; // replaced while their code ran
    std::string Name;
    std::uint8_t Flags = 0;
    bool Destroying = false; // its destruction has begun; its Hide and Destroy code may still run
    std::unique_ptr<TInstanceWindow> Window;

private:
    // Leaves the inspector's lists and handles and lets go of the definition.
    void Unregister();
    void CreateControls();
    void ApplyValues(int index);
    void BindEvents();
    void BindNewControl(int index);
    // Index I becomes Map[I] (-1: removed) in everything that names controls by index.
    void ApplyIndexMap(const std::vector<int>& map, bool followCells);
    void RunInitEvents();
    void RunInitEvent(int index);
    TGuiAtomControl AtomLink_;
};

} // namespace kq::gui
