#pragma once
// The vocabulary of the GUI builder, registered once at start-up and read by number afterwards:
// property types (ids 0-33), properties (ids 0-126), event kinds (0-29) and control kinds (0-31),
// each kind with its properties, their defaults and its events.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "guibuilder/core/kinds/property_types.h"

namespace kq::gui {

class TLiveControl;
class TGuiVocabulary;

inline constexpr int kPropertyTypeSlots = 34;
inline constexpr int kPropertySlots = 127;
inline constexpr int kEventKindSlots = 30;
inline constexpr int kControlKindSlots = 32;

// Property ids, named from the property table.
enum TPropertyId : int {
#define GUI_PROPERTY(id, constant, ...) kProp##constant = id,
#include "guibuilder/core/kinds/property_ids.def"
#undef GUI_PROPERTY
};

// Event kind indexes, named from the event table.
enum TEventKind : int {
#define GUI_EVENT(index, constant, ...) kEvent##constant = index,
#include "guibuilder/core/kinds/event_kinds.def"
#undef GUI_EVENT
};

// Control kind numbers.
enum TKindNumber : int {
    kKindForm = 0,
    kKindButton = 1,
    kKindCheckBox = 2,
    kKindComboBox = 3,
    kKindEdit = 4,
    kKindImage = 5,
    kKindLabel = 6,
    kKindListBox = 7,
    kKindMemo = 8,
    kKindMultiPage = 9,
    kKindPanel = 10,
    kKindRadioButton = 11,
    kKindRadioGroup = 12,
    kKindSinglePage = 13,
    kKindStaticText = 14,
    kKindTable = 15,
    kKindTimer = 16,
    kKindTabs = 17,
    kKindColorPicker = 18,
    kKindScriptEdit = 19,
    kKindSyntaxComboBox = 20,
    kKindVisualization2D = 21,
    kKindIcon = 22,
    kKindCodeEditor = 23,
    kKindSmartEdit = 24,
    kKindMainMenu = 25,
    kKindTreeView = 26,
    kKindStatusBar = 27,
    kKindPopupMenu = 28,
    kKindVisualization3D = 29,
    kKindTrackbar = 30,
    kKindProgressbar = 31,
};

// The property that holds a track bar's or a progress bar's position, which its class keeps within
// the range Min .. Max; -1 for the other kinds.
int RangedPositionProperty(int kind);
// Where Position lies within Min .. Max (a Max below Min counting as Min).
std::int32_t PositionInRange(std::int32_t position, std::int32_t min, std::int32_t max);

// The type id of the flags (False, True).
inline constexpr int kBooleanTypeId = 0;

// The place a new windowed control takes in its parent's tab order: after every sibling there
// (tab_order.h keeps equal values in child order).
inline constexpr std::int32_t kLastTabPlace = 32767;

// Property flag bits.
inline constexpr std::uint8_t kPropStored = 0x01;
inline constexpr std::uint8_t kPropDefaultForNew = 0x02;
inline constexpr std::uint8_t kPropStructural = 0x04; // a control's place in the structure: no script sets it
inline constexpr std::uint8_t kPropStream = 0x08;

using TGetter = TVariant (*)(const TLiveControl& control, int propertyId);
using TSetter = void (*)(TLiveControl& control, int propertyId, const TVariant& value);

struct TPropertyInfo {
    int Id = 0;
    std::string Name;
    const TPropertyTypeInfo* Type = nullptr;
    std::uint16_t Categories = 1u << 6;
    std::uint8_t Flags = kPropStored | kPropDefaultForNew;
    int HintText = 0;
    TGetter Getter = nullptr; // none: the live control's value
    TSetter Setter = nullptr; // none: the live control's value
    std::string Help;        // an English help text where HintText is 0
    std::uint8_t Access = 0; // 0 a value, 1 lines, 2 indexed integers, 3 indexed lists, 4 cells,
                             // 5 a list of controls, 6 a named reference

    bool Stored() const { return (Flags & kPropStored) != 0; }
    bool StoredWithCategory() const { return Stored() && Categories != 0; }
    bool IsStream() const { return (Flags & kPropStream) != 0; }
    // The structural properties (Parent, Children, Controls) change only through the control
    // structure functions, never by setting them.
    bool ReadOnly() const { return (Flags & kPropStructural) != 0; }
};

struct TEventInfo {
    int Index = 0;
    std::string Name;
    std::vector<std::string> ParamNames;
    std::string ParamList; // the names joined with ","
    int HintText = 0;
    std::string Help;                  // an English help text where HintText is 0
    std::uint8_t Categories = 1u << 1; // behaviour categories
    bool HasHook = true;
    int ParamCount() const { return static_cast<int>(ParamNames.size()); }
};

class TControlClassInfo {
public:
    int Kind = 0;
    std::string Name; // the default name, also the kind name in definition texts
    int ImageIndex = -1;
    std::vector<const TPropertyInfo*> Properties;
    std::vector<TVariant> Defaults; // parallel to Properties
    std::vector<int> DisplayOrder;  // positions of the stored properties with a category, by name
    int StoredCount = 0;
    std::vector<const TEventInfo*> Events;
    int DefaultEvent = -1;
    bool Container = false;  // accepts children of every kind but the form
    int OnlyChild = -1;      // when set, the one kind it accepts as child
    int OnlyParent = -1;     // when set, the one kind it may stand in
    bool NonVisual = false;  // a component without window (Timer)
    bool Windowless = false; // a control without a window of its own (Label)

    void AddProperty(const TPropertyInfo& property, TVariant defaultValue = {});
    void AddConstraintProperties(const TGuiVocabulary& vocabulary);
    void AddEvent(const TEventInfo& event, bool isDefault = false);

    bool AcceptsChild(int childKind) const {
        if (OnlyChild >= 0) return childKind == OnlyChild;
        return (Kind == kKindForm || Container) && childKind != kKindForm;
    }
    // Whether the kind may stand in a parent of ParentKind (-1: at top level).
    bool PlaceableIn(int parentKind) const {
        if (Kind == kKindForm) return parentKind < 0;
        return OnlyParent >= 0 ? parentKind == OnlyParent : parentKind >= 0;
    }

    int IndexOfProperty(int id) const;                      // position, -1 when none
    int IndexOfStoredProperty(int id) const;                // position of a stored property, -1 when none
    int IndexOfPropertyName(const std::string& name) const; // ASCII case ignored
    int FindPropertyFrom(int start, int id) const;
    int IndexOfEvent(int eventKind) const;
    int IndexOfEventName(const std::string& name) const;
    int FindEventFrom(int start, int eventKind) const;
    const TVariant& DefaultOf(int position) const { return Defaults[static_cast<std::size_t>(position)]; }
    // What the control's class gives property Id before anything is set: a track bar ranges from 0
    // to 10, a progress bar from 0 to 100, a new windowed control takes the last place in its
    // parent's tab order. Unassigned where the class gives nothing of its own.
    TVariant ClassValue(int id) const;
    // The value a new control starts with at Position: the kind's default, else its class's value,
    // else an empty one (0, or an empty text).
    TVariant StartValue(int position) const;
};

class TGuiVocabulary {
public:
    TGuiVocabulary();
    const TPropertyTypeInfo* Type(int id) const {
        id %= 128;
        return id < kPropertyTypeSlots ? Types_[static_cast<std::size_t>(id)].get() : nullptr;
    }
    const TPropertyInfo* Property(int id) const;
    const TEventInfo* Event(int index) const;
    const TControlClassInfo* Kind(int number) const;
    const TControlClassInfo* KindByName(const std::string& name) const; // ASCII case ignored
    const TEventInfo* EventByName(const std::string& name) const;
    // The default of property Id in kind Number becomes Value.
    void SetKindDefault(int number, int propertyId, const TVariant& value);

private:
    void RegisterPropertyTypes();
    void RegisterProperties();
    void RegisterEventKinds();
    void RegisterControlKinds();
    TControlClassInfo& NewKind(int number, const char* name, int imageIndex);
    const TPropertyInfo& P(int id) const { return *Properties_[static_cast<std::size_t>(id)]; }
    const TEventInfo& E(int index) const { return *Events_[static_cast<std::size_t>(index)]; }

    std::array<std::unique_ptr<TPropertyTypeInfo>, kPropertyTypeSlots> Types_;
    std::array<std::unique_ptr<TPropertyInfo>, kPropertySlots> Properties_;
    std::array<std::unique_ptr<TEventInfo>, kEventKindSlots> Events_;
    std::array<std::unique_ptr<TControlClassInfo>, kControlKindSlots> Kinds_;
};

// The one vocabulary, built on first use.
TGuiVocabulary& Vocabulary();

} // namespace kq::gui
