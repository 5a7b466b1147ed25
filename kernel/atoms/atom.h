#pragma once
// The atom record: every object of a model (source, queue, product, chart, the model itself, the
// library) is a TAtom, linked into one tree of atoms. An atom owns its strings, the compiled code of
// its triggers and attributes, its attribute and channel records, its table, its status slots, its
// callback and binding arrays and its attached-file record. Every atom pointer in it is a link, not
// ownership.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/base/vector3d.h"
#include "kernel/script/script_node.h"
#include "kernel/atoms/atom_handles.h"
#include "kernel/atoms/matrix.h"

namespace kq {

struct TAtom;
struct TEventRec;

// The 15 code slots of an atom, numbered as the Triggers slots.
enum class TAtomTrigger : int {
    OnEvent = 1,
    OnEntering,
    OnEntered,
    OnExiting,
    OnExited,
    OnCreation,
    OnDestruction,
    OnReset,
    OnUser,
    OnOCReady,
    OnICReady,
    On2DDraw,
    On3DDraw,
    OnMessage,
    OnInit,
};
inline constexpr int kTriggerCount = 15;

// The name of each trigger in messages, slot 1 at index 0.
extern const std::array<std::string_view, kTriggerCount> gTriggerNames;

// The name of trigger Slot (1..15); empty for any other number.
std::string_view TriggerName(int slot);

// TAtomDrawFlags: the bits of TAtom::DrawFlags, read by the 2D and 3D engines.
enum : std::uint32_t {
    kDrawIcon = 1u << 0,
    kDraw2DOutline = 1u << 1,
    kDrawName = 1u << 2,
    kDraw3DOutline = 1u << 3,
    kDraw3DCode = 1u << 4,
    kDraw2DCode = 1u << 5,
    kDrawIconContour = 1u << 6,
    kDrawFillOutline = 1u << 7,
    kDrawOverrule = 1u << 8,
    kDrawContents = 1u << 10,
    kDrawHideChannels = 1u << 11,
    kDrawHide3DContents = 1u << 12,
    kDraw2DRotate = 1u << 13,
    kDrawNo2DClipping = 1u << 14,
    kDraw3DModel = 1u << 15,
    kDrawScaleIcon = 1u << 16,
    kDraw3DClipping = 1u << 17,
    kDrawScale3DModel = 1u << 18,
};
inline constexpr std::uint32_t kDefaultDrawFlags = 1226; // 2D and 3D outline, icon contour, fill, contents
inline constexpr std::int32_t kDefaultAtomIcon = 1;     // the icon a new atom shows

// A list of resource numbers; a slot below 1 is free.
using RResourceIDs = std::vector<std::int32_t>;

struct TPoint2f {
    float X = 0;
    float Y = 0;
};

// Red, green and blue in 0..1.
struct TColor3f {
    float R = 0;
    float G = 0;
    float B = 0;

    bool operator==(const TColor3f&) const = default;
};

// One named attribute of an atom: a number (IsNumber) or an expression. The attribute owns the
// compiled code of its expression.
struct TAttribute {
    double Value = 0;
    std::string Name;
    TExpression Expr;
    bool Shared = false;
    bool Inherited = false; // the value is read from the attribute of the same index of the mother
    bool IsNumber = true;

    TAttribute() = default;
    TAttribute(const TAttribute&) = delete;
    TAttribute& operator=(const TAttribute&) = delete;
    ~TAttribute() { FreeExprNode(Expr.Code); }
};

// Makes Attribute fresh: value 0, a number, empty name and expression (its code freed), neither
// shared nor inherited.
void InitAttribute(TAttribute& attribute);

// Channel pair n of an atom: input n and output n.
struct qchan {
    TAtom* InAtom = nullptr;     // the sender connected to input n
    TAtom* OutAtom = nullptr;    // the receiver connected to output n
    std::int32_t OutWaiting = 0; // contained atoms waiting to leave by output n
    std::uint16_t InPeer = 0;    // the sender's output number; 0 for a link made with output 0
    std::uint16_t OutPeer = 0;   // the receiver's input number; 0 likewise
    bool InOpen = true;
    bool OutOpen = true;
    bool Listening = false; // this atom listens to the sender of input n
    std::string InName;
    std::string OutName;
    std::uint8_t InStyle = 0;
    std::uint8_t OutStyle = 0;
};

// Makes Channel a fresh pair: unconnected, both sides open, no waiting atoms, no names, style 0.
void InitChannelRecord(qchan& channel);

// Time spent per status.
struct TStatusMonitor {
    double LastChange = 0;
    std::vector<double> Slots; // 256 when enabled, empty otherwise
    bool Enabled = false;
};

// A method to call when an atom is disposed; an entry without code is a free slot.
struct TOnAtomDestroyEvent {
    void (*Code)(void* object, TAtom& atom) = nullptr;
    void* Object = nullptr;
};

// The block of data of an event binding; the binding owns it.
struct TBindingData {
    virtual ~TBindingData() = default;
};

// A change notification: Kind 1 location or translation changed, 2 rotation changed, 3 and 4 camera
// bindings, 0 after unbinding; EventCode is passed to OnEvent.
struct TAtomEventBinding {
    std::int32_t Kind = 0;
    std::int32_t EventCode = 0;
    std::unique_ptr<TBindingData> Data;
};

// The part of a GUI-builder control that binds it to an atom. When the atom is disposed Atom is
// cleared and OnAtomDestroyed, when set, is called with the control.
struct TGuiAtomControl {
    TAtom* Atom = nullptr;
    std::function<void(TGuiAtomControl&)> OnAtomDestroyed;
};

// The open text file attached to an atom (file built-ins); the atom owns it.
struct TAttachedFile {
    virtual ~TAttachedFile() = default;
};

// The code slots of an atom, slot 1 at index 0. An atom gets them with its first code or text for one.
using TTriggerSlots = std::array<TExpression, kTriggerCount>;

// The parts of an atom that most atoms never use: texts, the attached file, 3D models, textures,
// sounds, status times, callbacks and bindings. An atom gets them on first use (TAtom::EditRare); until then it reads them empty.
struct TAtomRare {
    std::string Info;
    std::string Labels;
    std::string TreeIconSource;
    std::string AttachedFileName;
    std::unique_ptr<TAttachedFile> AttachedFileRecord;
    RResourceIDs Models3D;
    RResourceIDs Textures;
    RResourceIDs Sounds;
    TStatusMonitor StatusMonitor;
    std::vector<TGuiAtomControl*> GuiControls; // not owned
    std::vector<TOnAtomDestroyEvent> DestroyCallbacks;
    std::vector<TAtomEventBinding> EventBindings;
    // TreeIconSource was given as a text (a file name), not as script: it is saved as a text
    // whether or not the file is there.
    bool TreeIconIsText = false;
};

// One atom. A new record holds the template values: alive, inputs and outputs open, not visited by
// a route search, size 1 x 1 x 1, icon 1, draw flags 1226, layer 1, everything else zero or empty.
// The fields are ordered to leave little padding, and those an event reads come first: they lie
// in the first 32 bytes.
struct TAtom {
    TEventRec* PendingEvents = nullptr; // the first of its pending events; kept by the event list
    TAtom* Mother = nullptr; // the class atom whose code serves when the atom has none of its own
    std::unique_ptr<TTriggerSlots> TriggerSlots; // made on first use (EditTrigger)
    // The handle scripts see (atom_handles.h); 0 once disposed.
    std::uint32_t Handle = 0;
    bool Alive = true; // cleared by disposal
    // Pieces of code running on this atom (TAtomRunGuard). A disposed atom keeps its memory while code
    // runs on it or atoms still name it as their mother; FreePending marks it for the free then.
    bool FreePending = false;
    bool HasEvents = false; // set when an event is added for the atom, never cleared
    bool Destroying = false; // its destruction (TSimulator::DestroyAtom) is under way
    std::int32_t RunningCount = 0;
    std::int32_t MotherUses = 0; // atoms whose Mother is this one
    std::int32_t ID = 0;
    std::int32_t LoadID = 0; // scratch number while a model file runs; 0 otherwise; see SetLoadID
    TAtomRef KeptAtom;       // stored by scripts (cs, Setcs); reads nullptr once that atom is gone
    TAtom* Parent = nullptr; // container; nullptr for a root
    TAtom* FirstChild = nullptr;
    TAtom* LastChild = nullptr;
    TAtom* PrevSibling = nullptr;
    TAtom* NextSibling = nullptr;
    TAtom* Listener = nullptr; // the atom that listens to this one through one of its inputs
    std::string Name;          // searched ignoring ASCII case; changed only through RenameAtom
    std::int32_t Content = 0;  // number of atoms in the content list
    std::int32_t InputCount = 0;
    std::int32_t OutputCount = 0;
    std::int32_t ZeroChannelLinks = 0; // connections made with channel 0 on this atom's side
    double CreationTime = 0;
    double ContentIntegral = 0; // time integral of Content up to ContentStamp
    double ContentStamp = 0;
    double StatsStart = 0; // start of the period that the average content is taken over
    double EntryTime = 0;
    double TotalStay = 0;
    double MaxStay = 0;
    double Version = 0;
    Vector3d Location;
    Vector3d Translation;
    Vector3d Size{1, 1, 1};
    Vector3d Speed;
    Vector3d SpeedChange;
    double RotationSpeedAc = 0;
    double RotationAc = 0;
    double RotationSpeedAs = 0;
    double RotationAs = 0;
    double Stamp = 0;      // time at which Location, Speed and the angles hold
    TPoint2f DrawOrigin2D; // written by the 2D view before the atom's 2D draw code
    TColor3f Color;
    std::int32_t Icon = kDefaultAtomIcon;
    std::uint32_t DrawFlags = kDefaultDrawFlags;
    std::int32_t TreeIcon = 0;
    std::int32_t Layer = 1;
    std::int32_t MaxContent = 0;
    RResourceIDs Materials;
    std::unique_ptr<TMatrix> Table; // created on demand
    std::vector<std::unique_ptr<TAttribute>> Attributes;
    std::vector<qchan> Channels; // pair n at index n - 1
    void* TreeNode = nullptr;    // the model tree window's node; not owned
    std::unique_ptr<TAtomRare> RareParts; // made on first use (EditRare)
    std::uint16_t InputChannels = 0;
    std::uint16_t OutputChannels = 0;
    std::uint16_t MinInputs = 0;
    std::uint16_t MaxInputs = 0;
    std::uint16_t MinOutputs = 0;
    std::uint16_t MaxOutputs = 0;
    std::uint16_t CurrentInput = 0;
    std::uint16_t CurrentOutput = 0;
    std::uint8_t WaitingOutput = 0; // output of the container this atom waits at; 0 = none
    std::uint8_t Status = 0;
    bool RecordHistory = false;
    bool InputsOpen = true;
    bool OutputsOpen = true;
    bool RouteUnvisited = true;
    bool Moving = false; // a component of Speed or SpeedChange is not zero
    bool TreeExpanded = false;
    bool HasAttachedFile = false;
    bool AttachedFileOpen = false;
    // Set when AttachedFileName is script text that the script asked to evaluate at every open.
    bool AttachedFileIsExpression = false;
    bool LockPosition = false;
    bool LockSize = false;
    bool NoIconRotation = false;

    TAtom() = default;
    TAtom(const TAtom&) = delete;
    TAtom& operator=(const TAtom&) = delete;
    ~TAtom();

    std::uint16_t AttributeCount() const { return static_cast<std::uint16_t>(Attributes.size()); }
    // max(InputChannels, OutputChannels): the number of channel pairs.
    std::int32_t ChannelRecords() const { return static_cast<std::int32_t>(Channels.size()); }

    // Slot 1..15 of the triggers; an empty slot when the atom has none. Inline: every event reads it.
    const TExpression& Trigger(int slot) const {
        static const TExpression empty;
        return TriggerSlots ? (*TriggerSlots)[static_cast<std::size_t>(slot - 1)] : empty;
    }
    const TExpression& Trigger(TAtomTrigger trigger) const { return Trigger(static_cast<int>(trigger)); }
    // The same slot to write to: gives the atom its slots first.
    TExpression& EditTrigger(int slot);
    TExpression& EditTrigger(TAtomTrigger trigger) { return EditTrigger(static_cast<int>(trigger)); }

    // The rarely used parts; empty ones when the atom has none. Inline: every creation reads them.
    const TAtomRare& Rare() const {
        static const TAtomRare empty;
        return RareParts ? *RareParts : empty;
    }
    // The same to write to: gives the atom its own first.
    TAtomRare& EditRare();
};

// Sets one text of Atom's rare parts; an empty text gives an atom without them none.
inline void SetRareText(TAtom& atom, std::string TAtomRare::*field, std::string_view text) {
    if (text.empty() && !atom.RareParts) return;
    atom.EditRare().*field = text;
}

// Sets the source of Atom's tree icon and whether it was given as a text.
inline void SetTreeIconSource(TAtom& atom, std::string_view source, bool isText) {
    SetRareText(atom, &TAtomRare::TreeIconSource, source);
    if (atom.RareParts) atom.RareParts->TreeIconIsText = isText;
}

// Allocates an atom record with the template values and gives it a handle.
TAtom* NewAtomRecord();

// Frees the compiled code of every trigger slot (the texts stay).
void FreeTriggerCode(TAtom& atom);

// True when nothing keeps a disposed atom's memory: no code runs on it and no atom has it as mother.
bool CanFreeAtomRecord(const TAtom& atom);

// Frees Atom when it has been disposed (FreePending) and nothing keeps it any longer.
void FreeDisposedAtom(TAtom* atom);

// Keeps an atom's memory while code runs on it: a disposal in that time is finished (the record
// freed) when the last guard ends.
class TAtomRunGuard {
public:
    explicit TAtomRunGuard(TAtom* atom) : Atom_(atom) {
        if (Atom_ != nullptr) ++Atom_->RunningCount;
    }
    ~TAtomRunGuard() {
        if (Atom_ == nullptr) return;
        --Atom_->RunningCount;
        if (Atom_->FreePending) FreeDisposedAtom(Atom_);
    }
    TAtomRunGuard(const TAtomRunGuard&) = delete;
    TAtomRunGuard& operator=(const TAtomRunGuard&) = delete;

private:
    TAtom* Atom_;
};

} // namespace kq
