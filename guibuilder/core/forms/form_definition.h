#pragma once
// Form definitions: a form class is a tree of plain records, the form (TFormInfo) and its controls
// (TControlInfo), holding names, kinds, packed property values, event code and picture streams.
// The registry, the definition files and the live instances all work on these records.

#include <cstdint>
#include <string>
#include <vector>

#include "guibuilder/core/kinds/control_kinds.h"
#include "guibuilder/core/forms/ptr_list.h"

namespace kq::gui {

struct TControlInfo;
struct TFormInfo;

// The code of one event slot; a linked slot runs the code of the slot it is linked to.
struct TEventCodeInfo {
    std::string Code;
    TControlInfo* LinkControl = nullptr;
    int LinkEvent = -1; // position in LinkControl's event list
    bool Linked() const { return LinkControl != nullptr && LinkEvent >= 0; }
    bool InUse() const { return !Code.empty() || Linked(); }
};

struct TControlInfo {
    std::string Name;
    const TControlClassInfo* Kind = nullptr;
    std::string Values; // the stored properties in the kind's order, packed
    std::vector<TEventCodeInfo> Events;
    void* Designer = nullptr; // the design-time object while a design window is open
    TControlInfo* Parent = nullptr;
    TPtrListRec Children;
    std::string StreamClass;
    std::string StreamData;
};

struct TLibraryRecord;

// Flag bits of a form class.
inline constexpr std::uint16_t kFormRegistered = 1u << 0;
inline constexpr std::uint16_t kFormTestClass = 1u << 1;
inline constexpr std::uint16_t kFormBinary = 1u << 2;
inline constexpr std::uint16_t kFormProtected = 1u << 3;
inline constexpr std::uint16_t kFormUnlocked = 1u << 5;
inline constexpr std::uint16_t kFormAutoDestroy = 1u << 7;
inline constexpr std::uint16_t kFormDestroyOnHide = 1u << 8;

struct TFormInfo : TControlInfo {
    TPtrListRec AllControls; // every control, depth first; control index = position + 1
    std::uint16_t Flags = 0;
    std::int32_t RefCount = 0;
    std::string FileName;
    std::string Password;
    TFormInfo* Source = nullptr;
    TLibraryRecord* Library = nullptr;
};

struct TLibraryRecord {
    std::string Name;
    TPtrListRec Members;
};

// A new, empty entry of Kind with one empty event slot per event of the kind.
TControlInfo* NewControlDefinition(const TControlClassInfo& kind);
TFormInfo* NewFormDefinition();

TFormInfo* CopyFormInfo(const TFormInfo& source);
// Drops one instance reference; frees the definition when nothing holds it. Form becomes null.
void ReleaseFormInfo(TFormInfo*& form);
void FreeFormInfo(TFormInfo* form);
// Frees an entry and its descendants; the caller has unlinked it.
void FreeControlTree(TControlInfo* entry);
// Members without instances, registration or design window are freed; the record is freed.
void FreeLibraryRecord(TLibraryRecord*& library);
void SetEntryParent(TControlInfo* entry, TControlInfo* parent);

// Gives Entry a name unique among List (case of ASCII letters ignored); true when the name given
// was empty or a number had to be appended.
bool MakeUniqueName(TControlInfo& entry, const std::string& name, const TPtrListRec* list);
// The form, when it has no name, and every control without a name get a name of their kind, each
// control's unique among the form's controls.
void NameUnnamedEntries(TFormInfo& form);

// Non-visual components first, then windowless controls, then windowed ones, mirrored in AllControls.
void SortFormChildren(TFormInfo& form);

// The deepest nesting of controls that the readers accept.
inline constexpr int kMaxNesting = 64;

// The InstanceOptions value (0 AutoDestroy, 1 DestroyOnHide, 2 DestroyOnQ7Script) as flag bits 7
// and 8 of Form; other values change nothing.
void SetInstanceOptionFlags(TFormInfo& form, std::int32_t value);
std::int32_t InstanceOptionOfFlags(const TFormInfo& form);

// Reference indexes: 0 none, 1 the form, n + 2 the control at AllControls position n.
std::int32_t ReferenceIndexOf(const TFormInfo& form, const std::string& name);
// The reference index of Entry, 0 when it is not part of Form.
std::int32_t ReferenceIndexOfEntry(const TFormInfo& form, const TControlInfo* entry);
const TControlInfo* ReferencedEntry(const TFormInfo& form, std::int32_t index);
int KindOfReference(const TFormInfo& form, std::int32_t index);

// The packed value of the stored property at kind position Position; unassigned when the entry
// has no values. Offset receives where it starts (or npos).
TVariant StoredValue(const TFormInfo* form, const TControlInfo& entry, int position);
// Replaces the packed value of the stored property at kind position Position.
void SetStoredValue(const TFormInfo* form, TControlInfo& entry, int position, const TVariant& value);
// Packs the value every stored property of a new control of Kind starts with (StartValue).
void PackStartValues(const TFormInfo* form, const TControlClassInfo& kind, std::string& bytes);

// The number of entries below Entry, at every level.
int CountDescendants(const TControlInfo& entry);

// The control with the given name among AllControls, or none.
TControlInfo* FindControl(const TFormInfo& form, const std::string& name);

// The children of Entry's parent that stop Tab, in child order.
std::vector<TControlInfo*> TabSiblings(const TControlInfo& entry);
// Entry's 1-based place in the tab order of those children, by their stored TabOrder values.
int StoredTabPlace(const TFormInfo& form, const TControlInfo& entry);

// The value a definition file holds for the stored property at kind position Position: the packed
// value, the name from the entry, the tab place, and never a password (a protected class keeps it
// in its scrambled header only).
TVariant FileValue(const TFormInfo& form, const TControlInfo& entry, int position);

} // namespace kq::gui
