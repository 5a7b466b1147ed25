/*
 * Builds the vocabulary of GUI controls from constant tables: property types, properties, events
 * and the kinds of control that combine them. The constructor of TGuiVocabulary fills its slot
 * arrays stage by stage, and later stages keep pointers to objects made by earlier ones, so the
 * order is fixed. Each TControlClassInfo then holds parallel lists of properties and defaults,
 * addressed by position, while ids, event numbers and names are searched for. Callers share the
 * one object behind Vocabulary(), so a default changed there through SetKindDefault is seen by the
 * whole program.
 */
#include "guibuilder/core/control_kinds.h"

#include <algorithm>
#include <strings.h>

#include "guibuilder/core/live_control.h"
#include "guibuilder/core/prop_values.h"
#include "guibuilder/core/property_access.h"

namespace kq::gui {

namespace {

// Type ids.
enum : int {
    // The number is both the slot in Types_ and what the property rows refer to, so it must be
    // unique. 19 and 21 are not assigned here, and RegisterPropertyTypes puts one object for each
    // id of this list.
    kTypeBoolean = 0,
    kTypeInteger = 1,
    kTypeString = 2,
    kTypeStringList = 3,
    kTypeImageFile = 4,
    kTypeWindowControl = 5,
    kTypeAlign = 6,
    kTypeBevel = 7,
    kTypeModalResult = 8,
    kTypePosition = 9,
    kTypeAnchors = 10,
    kTypeBorderIcons = 11,
    kTypeFormBorderStyle = 12,
    kTypeStaticBorderStyle = 13,
    kTypeFormStyle = 14,
    kTypeGridOptions = 15,
    kTypeInstanceOptions = 16,
    kTypeChannels = 17,
    kTypeSelectionMode = 18,
    kTypeColour = 20,
    kTypeScriptCode = 22,
    kTypeMainMenu = 23,
    kTypeMainMenuItems = 24,
    kTypePopupMenu = 25,
    kTypePopupMenuItems = 26,
    kTypeTreeItems = 27,
    kTypeScriptCodeList = 28,
    kTypeComboStyle = 29,
    kTypeMenuAlignment = 30,
    kTypeStatusPanels = 31,
    kTypeCameraMode = 32,
    kTypeVertex = 33,
};

// Lets the constructor of PropVertex3D do the parsing and drops the value; its EConvertError
// becomes false, while an exception of another type would pass on to the caller. The vertex type
// takes this function as its check, for properties such as CameraPosition.
bool IsVertexText(const std::string& text) {
    try {
        PropVertex3D value(text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

// Filter for ActiveControl and FocusControl. It lists what is refused, so a newly added kind is
// accepted until it is named here. Apart from the form, the refused kinds are the ones
// RegisterControlKinds marks NonVisual or Windowless; keep both places in step.
bool AcceptWindowControl(int kind) {
    return kind != kKindForm && kind != kKindTimer && kind != kKindMainMenu && kind != kKindPopupMenu &&
           kind != kKindLabel && kind != kKindImage;
}
// Filter for the form's MainMenu property. Unlike the window control filter it names the one
// accepted kind, so new kinds are refused.
bool AcceptMainMenu(int kind) {
    return kind == kKindMainMenu;
}
// The same for the PopupMenu property, which many kinds carry; a main menu is refused here.
bool AcceptPopupMenu(int kind) {
    return kind == kKindPopupMenu;
}

// Attribute categories as a set of bit numbers.
constexpr std::uint16_t Cats(std::initializer_list<int> bits) {
    // Each number sets one bit: Cats({3, 6}) gives 8 + 64 = 72. Numbers must stay within 0 to 15,
    // since the cast to 16 bits drops higher ones. An empty list gives 0, which some rows write
    // directly.
    std::uint16_t set = 0;
    for (int bit : bits)
        set = static_cast<std::uint16_t>(set | (1u << bit));
    return set;
}

// Six rows below id 112 (2, 34, 35, 37, 59 and 61) carry kPropStored without kPropDefaultForNew,
// and the rows from 112 on carry neither. Look at both flags when adding a row, because
// AddProperty counts and lists a property by what its flags say.
constexpr std::uint8_t kFlagsUsual = kPropStored | kPropDefaultForNew;

// Raw form of a TPropertyInfo, copied field by field in RegisterProperties. A name may occur under
// several ids (BorderStyle 11 and 12, ItemIndex 34 and 120, EngineID 81 and 82), so the id is the
// identity and a name has meaning just within one kind.
struct TPropertyRow {
    // Used directly as the index into Properties_, so it must be unique and below kPropertySlots.
    int Id;
    const char* Name;
    // One of the type ids above; RegisterProperties turns it into the type object, which must
    // exist by then.
    int Type;
    // Bit set made by Cats; 16 bits wide because category numbers up to 9 are in use, which would
    // not fit the 8 bits that events have.
    std::uint16_t Categories;
    int HelpText;           // language text number, 0 none
    const char* HelpQuoted; // an English help text where no language text is used
    std::uint8_t Flags;
    std::uint8_t Access;
};

// The properties by id; id 86 is unused.
const TPropertyRow kPropertyRows[] = {
    {0, "Active", kTypeBoolean, Cats({3, 6}), 7902, nullptr, kFlagsUsual, 0},
    {1, "ActiveControl", kTypeWindowControl, Cats({5, 9}), 7903, nullptr, kFlagsUsual, 0},
    {2, "ActivePage", kTypeInteger, Cats({9}), 7904, nullptr, kPropStored, 0},
    {3, "Align", kTypeAlign, Cats({0}), 7905, nullptr, kFlagsUsual, 0},
    {4, "Anchors", kTypeAnchors, Cats({0}), 7906, nullptr, kFlagsUsual, 0},
    {5, "Apply", kTypeInteger, Cats({5}), 7907, nullptr, kFlagsUsual, 0},
    {6, "BevelInner", kTypeBevel, Cats({1}), 7908, nullptr, kFlagsUsual, 0},
    {7, "BevelOuter", kTypeBevel, Cats({1}), 7909, nullptr, kFlagsUsual, 0},
    {8, "BevelWidth", kTypeInteger, Cats({1}), 0, nullptr, kFlagsUsual, 0},
    {9, "Binary", kTypeBoolean, Cats({8}), 7910, nullptr, kFlagsUsual, 0},
    {10, "BorderIcons", kTypeBorderIcons, Cats({1}), 7911, nullptr, kFlagsUsual, 0},
    {11, "BorderStyle", kTypeFormBorderStyle, Cats({1}), 7912, nullptr, kFlagsUsual, 0},
    {12, "BorderStyle", kTypeStaticBorderStyle, Cats({1}), 7913, nullptr, kFlagsUsual, 0},
    {13, "BorderWidth", kTypeInteger, Cats({1}), 7914, nullptr, kFlagsUsual, 0},
    {14, "Cancel", kTypeBoolean, Cats({5}), 7915, nullptr, kFlagsUsual, 0},
    {15, "Caption", kTypeString, Cats({9}), 7916, nullptr, kFlagsUsual, 0},
    {16, "Center", kTypeBoolean, Cats({9}), 7917, nullptr, kFlagsUsual, 0},
    {17, "Checked", kTypeBoolean, Cats({3, 9}), 7918, nullptr, kFlagsUsual, 0},
    {18, "ColCount", kTypeInteger, Cats({5, 9}), 7919, nullptr, kFlagsUsual, 0},
    {19, "Default", kTypeBoolean, Cats({5}), 7920, nullptr, kFlagsUsual, 0},
    {20, "DefaultHeight", kTypeInteger, Cats({9}), 7921, nullptr, kFlagsUsual, 0},
    {21, "DefaultWidth", kTypeInteger, Cats({9}), 7922, nullptr, kFlagsUsual, 0},
    {22, "DoubleBuffered", kTypeBoolean, Cats({9}), 7923, nullptr, kFlagsUsual, 0},
    {23, "Enabled", kTypeBoolean, Cats({3, 5, 9}), 7924, nullptr, kFlagsUsual, 0},
    {24, "FocusControl", kTypeWindowControl, Cats({5}), 7927, nullptr, kFlagsUsual, 0},
    {25, "FixedCols", kTypeInteger, Cats({3, 5, 9}), 7925, nullptr, kFlagsUsual, 0},
    {26, "FixedRows", kTypeInteger, Cats({3, 5, 9}), 7926, nullptr, kFlagsUsual, 0},
    {27, "FormStyle", kTypeFormStyle, Cats({6}), 7928, nullptr, kFlagsUsual, 0},
    {28, "Height", kTypeInteger, Cats({7, 9}), 7929, nullptr, kFlagsUsual, 0},
    {29, "Hint", kTypeString, Cats({4}), 7930, nullptr, kFlagsUsual, 0},
    {30, "Image", kTypeImageFile, Cats({9}), 7931, nullptr, kFlagsUsual | kPropStream, 0},
    {31, "InMemory", kTypeBoolean, Cats({3, 6}), 7932, nullptr, kFlagsUsual, 0},
    {32, "Interval", kTypeInteger, Cats({3, 6}), 7934, nullptr, kFlagsUsual, 0},
    {33, "InstanceOptions", kTypeInstanceOptions, Cats({6}), 7933, nullptr, kFlagsUsual, 0},
    {34, "ItemIndex", kTypeInteger, Cats({3, 9}), 7935, nullptr, kPropStored, 0},
    {35, "Items", kTypeStringList, Cats({3}), 7936, nullptr, kPropStored, 1},
    {36, "Left", kTypeInteger, Cats({7, 9}), 7937, nullptr, kFlagsUsual, 0},
    {37, "Lines", kTypeStringList, Cats({3, 9}), 7938, nullptr, kPropStored, 1},
    {38, "MaxHeight", kTypeInteger, Cats({2}), 7939, nullptr, kFlagsUsual, 0},
    {39, "MaxWidth", kTypeInteger, Cats({2}), 7940, nullptr, kFlagsUsual, 0},
    {40, "MinHeight", kTypeInteger, Cats({2}), 7941, nullptr, kFlagsUsual, 0},
    {41, "MinWidth", kTypeInteger, Cats({2}), 7942, nullptr, kFlagsUsual, 0},
    {42, "ModalResult", kTypeModalResult, Cats({6}), 7943, nullptr, kFlagsUsual, 0},
    {43, "Name", kTypeString, Cats({6}), 7944, nullptr, kFlagsUsual, 0},
    {44, "Options", kTypeGridOptions, Cats({2, 5, 6}), 7945, nullptr, kFlagsUsual, 0},
    {45, "PageIndex", kTypeInteger, Cats({6}), 7946, nullptr, kFlagsUsual, 0},
    {46, "Password", kTypeString, Cats({8}), 7947, nullptr, kFlagsUsual, 0},
    {47, "Position", kTypePosition, Cats({7}), 7948, nullptr, kFlagsUsual, 0},
    {48, "ReadOnly", kTypeBoolean, Cats({3, 5}), 7949, nullptr, kFlagsUsual, 0},
    {49, "RowCount", kTypeInteger, Cats({3, 5, 9}), 7950, nullptr, kFlagsUsual, 0},
    {50, "ShowHint", kTypeBoolean, Cats({4}), 7951, nullptr, kFlagsUsual, 0},
    {51, "Sorted", kTypeBoolean, Cats({3}), 7952, nullptr, kFlagsUsual, 0},
    {52, "Stretch", kTypeBoolean, Cats({9}), 7953, nullptr, kFlagsUsual, 0},
    {53, "TabOrder", kTypeInteger, Cats({5}), 7954, nullptr, kFlagsUsual, 0},
    {54, "TabStop", kTypeBoolean, Cats({5}), 7955, nullptr, kFlagsUsual, 0},
    {55, "Text", kTypeString, Cats({3, 9}), 7956, nullptr, kFlagsUsual, 0},
    {56, "Top", kTypeInteger, Cats({7, 9}), 7957, nullptr, kFlagsUsual, 0},
    {57, "Visible", kTypeBoolean, Cats({5, 9}), 7958, nullptr, kFlagsUsual, 0},
    {58, "Width", kTypeInteger, Cats({7, 9}), 7959, nullptr, kFlagsUsual, 0},
    {59, "WordWrap", kTypeBoolean, Cats({3, 5, 9}), 7960, nullptr, kPropStored, 0},
    {60, "DisplayAtom", kTypeInteger, 0, 0, nullptr, kFlagsUsual, 0},
    {61, "Color", kTypeColour, Cats({3, 9}), 0, "The color of the control", kPropStored, 0},
    {62, "ContainsQ7S", kTypeBoolean, Cats({3, 9}), 9763, nullptr, kFlagsUsual, 0},
    {63, "ShowGrid", kTypeBoolean, Cats({9}), 9765, nullptr, kFlagsUsual, 0},
    {64, "GridColor", kTypeColour, Cats({3, 9}), 9767, nullptr, kFlagsUsual, 0},
    {65, "BackgroundColor", kTypeColour, Cats({3, 9}), 9771, nullptr, kFlagsUsual, 0},
    {66, "ShowChannels", kTypeBoolean, Cats({9}), 9773, nullptr, kFlagsUsual, 0},
    {67, "ShowStatusbar", kTypeBoolean, Cats({9}), 9775, nullptr, kFlagsUsual, 0},
    {68, "GridSize", kTypeString, Cats({3, 9}), 9769, nullptr, kFlagsUsual, 0},
    {69, "StatusbarFormat", kTypeString, Cats({9}), 9777, nullptr, kFlagsUsual, 0},
    {70, "Channels", kTypeChannels, Cats({9}), 9779, nullptr, kFlagsUsual, 0},
    {71, "Scale", kTypeString, Cats({9}), 9781, nullptr, kFlagsUsual, 0},
    {72, "MaxScale", kTypeString, Cats({9}), 9783, nullptr, kFlagsUsual, 0},
    {73, "MinScale", kTypeString, Cats({9}), 9785, nullptr, kFlagsUsual, 0},
    {74, "WorldX", kTypeString, Cats({9}), 9787, nullptr, kFlagsUsual, 0},
    {75, "WorldY", kTypeString, Cats({9}), 9789, nullptr, kFlagsUsual, 0},
    {76, "MinWorldX", kTypeString, Cats({9}), 9791, nullptr, kFlagsUsual, 0},
    {77, "MinWorldY", kTypeString, Cats({9}), 9793, nullptr, kFlagsUsual, 0},
    {78, "MaxWorldX", kTypeString, Cats({9}), 9795, nullptr, kFlagsUsual, 0},
    {79, "MaxWorldY", kTypeString, Cats({9}), 9797, nullptr, kFlagsUsual, 0},
    {80, "ViewOnly", kTypeBoolean, Cats({9}), 9799, nullptr, kFlagsUsual, 0},
    {81, "EngineID", kTypeInteger, 0, 0, nullptr, kFlagsUsual, 0},
    {82, "EngineID", kTypeInteger, 0, 0, nullptr, kFlagsUsual, 0},
    {83, "FocusBorder", kTypeBoolean, Cats({9}), 9801, nullptr, kFlagsUsual, 0},
    {84, "SnapToGrid", kTypeBoolean, Cats({9}), 9803, nullptr, kFlagsUsual, 0},
    {85, "Icon", kTypeInteger, Cats({9}), 0, "Determines the icon", kFlagsUsual, 0},
    {87, "String", kTypeString, Cats({5, 9}), 0, nullptr, kFlagsUsual, 0},
    {88, "SelectionMode", kTypeSelectionMode, Cats({9}), 9805, nullptr, kFlagsUsual, 0},
    {89, "Code", kTypeScriptCode, Cats({5, 9}), 9807, nullptr, kFlagsUsual, 0},
    {90, "MainMenu", kTypeMainMenu, Cats({5, 9}), 9821, nullptr, kFlagsUsual, 0},
    {91, "MainMenuItems", kTypeMainMenuItems, Cats({5, 9}), 9825, nullptr, kFlagsUsual, 0},
    {92, "TreeItems", kTypeTreeItems, Cats({5, 9}), 9827, nullptr, kFlagsUsual, 0},
    {93, "CodeItems", kTypeScriptCodeList, Cats({3, 5}), 9809, nullptr, kFlagsUsual, 0},
    {94, "Style", kTypeComboStyle, Cats({5, 9}), 9811, nullptr, kFlagsUsual, 0},
    {95, "StatusPanels", kTypeStatusPanels, Cats({5, 9}), 9813, nullptr, kFlagsUsual, 0},
    {96, "SizeGrip", kTypeBoolean, Cats({5, 9}), 9815, nullptr, kFlagsUsual, 0},
    {97, "HotTrack", kTypeBoolean, Cats({3, 5, 9}), 9817, nullptr, kFlagsUsual, 0},
    {98, "Alignment", kTypeMenuAlignment, Cats({5, 9}), 9819, nullptr, kFlagsUsual, 0},
    {99, "PopupMenu", kTypePopupMenu, Cats({5, 9}), 9823, nullptr, kFlagsUsual, 0},
    {100, "PopupMenuItems", kTypePopupMenuItems, Cats({5, 9}), 9825, nullptr, kFlagsUsual, 0},
    {101, "CameraMode", kTypeCameraMode, Cats({5, 9}), 0, "Controls the mode of the camera", kFlagsUsual, 0},
    {102, "FOV", kTypeString, Cats({5, 9}), 0, "Controls the control's Field Of View", kFlagsUsual, 0},
    {103, "NearPlane", kTypeString, Cats({5, 9}), 0, "Controls the NearPlane", kFlagsUsual, 0},
    {104, "FarPlane", kTypeString, Cats({5, 9}), 0, "Controls the FarPlane", kFlagsUsual, 0},
    {105, "CameraPosition", kTypeVertex, Cats({5, 9}), 0, "Controls the position of the camera", kFlagsUsual,
     0},
    {106, "CameraRotation", kTypeVertex, Cats({5, 9}), 0,
     "Controls the camera's yaw (x), pitch (y) and roll (z).", kFlagsUsual, 0},
    {107, "Min", kTypeInteger, Cats({5, 9}), 0, "Controls the trackbar's minimum value", kFlagsUsual, 0},
    {108, "Max", kTypeInteger, Cats({5, 9}), 0, "Controls the trackbar's maximum value", kFlagsUsual, 0},
    {109, "TrackPosition", kTypeInteger, Cats({5, 9}), 0, "Controls the trackbar's position", kFlagsUsual, 0},
    {110, "Progress", kTypeInteger, Cats({5, 9}), 0, "Controls the progressbar's position", kFlagsUsual, 0},
    {111, "LocalString", kTypeInteger, Cats({5, 9}), 0, "Local string ID", kFlagsUsual, 0},
    {112, "ICode", kTypeString, 0, 0, nullptr, 0, 0},
    {113, "ActiveColumn", kTypeInteger, 0, 0, nullptr, 0, 0},
    {114, "ActiveRow", kTypeInteger, 0, 0, nullptr, 0, 0},
    {115, "Cells", kTypeString, 0, 0, nullptr, 0, 4},
    {116, "Children", kTypeString, 0, 0, nullptr, kPropStructural, 5},
    {117, "Columns", kTypeString, 0, 0, nullptr, 0, 3},
    {118, "ColWidths", kTypeInteger, 0, 0, nullptr, 0, 2},
    {119, "Controls", kTypeString, 0, 0, nullptr, kPropStructural, 5},
    {120, "ItemIndex", kTypeInteger, 0, 0, nullptr, 0, 0},
    {121, "Parent", kTypeInteger, 0, 0, nullptr, kPropStructural, 6},
    {122, "RowHeights", kTypeInteger, 0, 0, nullptr, 0, 2},
    {123, "Rows", kTypeString, 0, 0, nullptr, 0, 3},
    {124, "Class", kTypeString, 0, 0, nullptr, 0, 6},
    {125, "ResultCode", kTypeString, 0, 0, nullptr, 0, 0},
    {126, "Selected", kTypeString, 0, 0, nullptr, 0, 0},
};

// Raw form of a TEventInfo. Index is the slot in Events_ and the number that the kind rows use in
// their event lists, so renumbering an event means changing those lists too.
struct TEventRow {
    int Index;
    const char* Name;
    int HelpText;
    std::uint8_t Categories;
    // Parameter names in call order; RegisterEventKinds copies the list and also joins it into one
    // text.
    std::vector<std::string> Params;
};

// Counterpart of Cats for events, with 8 bits, so numbers run from 0 to 7. Behaviour({1, 4}) gives
// 2 + 16 = 18.
constexpr std::uint8_t Behaviour(std::initializer_list<int> bits) {
    std::uint8_t set = 0;
    for (int bit : bits)
        set = static_cast<std::uint8_t>(set | (1u << bit));
    return set;
}

// Shared by MouseDown and MouseUp. This list and the next two must stay above kEventRows, which
// copies them: objects at namespace level are initialised in the order they stand in the file, and
// a later definition would still be empty when copied.
const std::vector<std::string> kMouseButtonParams = {
    "Button", "X", "Y", "LeftDown", "MiddleDown", "RightDown", "ShiftDown", "AltDown", "CtrlDown"};
// MouseMove has no button of its own, so the list is the one above without its first name.
const std::vector<std::string> kMouseMoveParams = {"X",         "Y",         "LeftDown", "MiddleDown",
                                                   "RightDown", "ShiftDown", "AltDown",  "CtrlDown"};
// For KeyDown and KeyUp; KeyPress passes the key without the three modifier states and writes its
// own list.
const std::vector<std::string> kKeyParams = {"Key", "ShiftDown", "AltDown", "CtrlDown"};

// The event kinds by index. Kinds 27 and 28 carry no name and no category: they serve only the
// items of menus and the nodes of trees. The help of RightClick is an English text (help 0).
const TEventRow kEventRows[] = {
    {0, "Apply", 7210, Behaviour({0}), {"Apply"}},
    {1, "Change", 7213, Behaviour({1}), {}},
    {2, "Click", 7215, Behaviour({1, 4}), {}},
    {3, "Destroy", 7217, Behaviour({0}), {}},
    {4, "Enter", 7219, Behaviour({2}), {}},
    {5, "Exit", 7221, Behaviour({2}), {}},
    {6, "Hide", 7223, Behaviour({0}), {}},
    {7, "Init", 7225, Behaviour({0}), {}},
    {8, "KeyDown", 7227, Behaviour({3}), kKeyParams},
    {9, "KeyPress", 7229, Behaviour({3}), {"Key"}},
    {10, "KeyUp", 7231, Behaviour({3}), kKeyParams},
    {11, "MouseDown", 7233, Behaviour({4}), kMouseButtonParams},
    {12, "MouseMove", 7235, Behaviour({4}), kMouseMoveParams},
    {13, "MouseUp", 7237, Behaviour({4}), kMouseButtonParams},
    {14, "Paint", 7239, Behaviour({5}), {}},
    {15, "Show", 7241, Behaviour({0}), {}},
    {16, "Timer", 7243, Behaviour({0}), {}},
    {17, "Update", 7245, Behaviour({0}), {}},
    {18, "AtomChange", 7247, Behaviour({0}), {}},
    {19, "SelectCell", 7249, Behaviour({0, 1}), {"Row", "Column", "CanSelect"}},
    {20, "DropDown", 7253, Behaviour({0, 1}), {}},
    {21, "AtomDrop", 9753, Behaviour({0, 1}), {}},
    {22, "AtomClick", 9755, Behaviour({0, 1}), {}},
    {23, "Refresh", 9757, Behaviour({0, 1}), {}},
    {24, "Viewpointchange", 9759, Behaviour({0, 1}), {}},
    {25, "Resize", 9761, Behaviour({0, 1}), {}},
    {26, "NodeChange", 9751, Behaviour({1}), {}},
    {27, "", 0, 0, {}},
    {28, "", 0, 0, {}},
    {29, "RightClick", 0, Behaviour({1, 4}), {}},
};

// Short name that keeps the kind table readable. The parameter is 32 bits wide, which the largest
// default in the table, 2147483647 for PageIndex, just fits.
TVariant I(std::int32_t value) {
    return TVariant::Of(value);
}
// An empty text made here is a real default and differs from N, which gives none.
TVariant S(const char* text) {
    return TVariant::OfText(text);
}
const TVariant N{}; // no default: the control keeps what its class gives it

// One property of a kind with its default; id kSizeLimits stands for MaxHeight, MaxWidth,
// MinHeight and MinWidth, each with default 0.
struct TKindProperty {
    // A property id, or kSizeLimits for the group of four; the group's Default is not read.
    int Id;
    TVariant Default;
};
// Negative so that it cannot meet a property id, as those start at 0.
constexpr int kSizeLimits = -1;

// Raw form of a TControlClassInfo. The order of both lists is kept, and the resulting positions
// are what the search methods return, so inserting an entry shifts the positions behind it.
struct TKindRow {
    // Index into Kinds_. The flags at the end of RegisterControlKinds use the kKind constants for
    // the same slots, so the two must agree.
    int Slot;
    const char* Name;
    // Image number, -1 for EditForm and SinglePage. Because SinglePage takes slot 13 without an
    // image, images trail the slot by one from slot 14 on: StaticText is slot 14 with image 13.
    int Image;
    std::vector<TKindProperty> Properties; // after Name, which every kind has first
    // Event indexes from kEventRows, not names.
    std::vector<int> Events;
    // An event index that should also occur in Events, or -1 for no default. It is not a position:
    // EditForm says 7 (Init), which stands at position 5 of its list, and 5 is what AddEvent
    // records.
    int DefaultEvent;
};

// One entry of a row that expands in place to four properties, so those behind it land three
// positions further on than in the row.
const TKindProperty kSL{kSizeLimits, {}};
// Anchors are a set with Left as bit 0 and Top as bit 1, so 1 + 2 = 3.
const TVariant kAnchorsLeftTop = TVariant::Of(3);
// 16777215 is 0xFFFFFF, with all three colour bytes at 255, so the order of the bytes does not
// matter.
constexpr std::int32_t kWhite = 16777215;

// The kinds by slot: properties in list order with their defaults, then the events.
const std::vector<TKindRow>& KindRows() {
    // Built at the first call and kept. Defaults of set types are sums of bits: BorderIcons 7 is 1
    // + 2 + 4, all three icons, and the table's Options 31 is bits 0 to 4, FixedVertLine to
    // RangeSelect. Camera vectors separate their three numbers with the character 1; their
    // literals are split after the escape where a digit follows, because a hex escape takes in
    // every hex digit behind it and "\x01" joined to "270" would be read as one number.
    static const std::vector<TKindRow> rows = {
        {0,
         "EditForm",
         -1,
         {{1, I(0)},  {9, I(0)},  {10, I(7)}, {11, I(2)},  {13, I(0)}, {22, I(0)}, {27, I(0)},   {28, I(320)},
          {33, I(0)}, {36, I(0)}, kSL,        {46, S("")}, {47, I(0)}, {56, I(0)}, {58, I(240)}, {90, I(0)},
          {15, N},    {50, N},    {57, N},    {116, N},    {119, N},   {121, N},   {124, N}},
         {0, 18, 2, 3, 6, 7, 15, 17},
         7},
        {1,
         "Button",
         1,
         {{4, kAnchorsLeftTop}, {5, I(0)},   {14, I(0)}, {15, N},     {19, I(0)}, {22, I(0)}, {23, I(1)},
          {28, I(25)},          {29, S("")}, {36, N},    kSL,         {42, I(0)}, {99, I(0)}, {53, I(32767)},
          {54, I(1)},           {56, N},     {57, I(1)}, {58, I(75)}, {121, N},   {124, N}},
         {2, 4, 5},
         2},
        {2,
         "CheckBox",
         2,
         {{4, kAnchorsLeftTop},
          {15, N},
          {17, I(0)},
          {22, I(0)},
          {23, I(1)},
          {28, I(17)},
          {29, S("")},
          {36, N},
          kSL,
          {53, I(32767)},
          {54, I(1)},
          {56, N},
          {57, I(1)},
          {58, I(97)},
          {121, N},
          {124, N}},
         {0, 1, 4, 5, 7, 17},
         1},
        {3,
         "ComboBox",
         3,
         {{4, kAnchorsLeftTop},
          {94, I(0)},
          {22, I(0)},
          {23, I(1)},
          {28, I(25)},
          {29, S("")},
          {120, I(-1)},
          {35, S("")},
          {36, N},
          kSL,
          {51, I(0)},
          {53, I(32767)},
          {54, I(1)},
          {55, S("")},
          {56, N},
          {57, I(1)},
          {58, I(145)},
          {121, N},
          {124, N}},
         {0, 1, 20, 4, 5, 7, 8, 9, 10, 17},
         1},
        {4,
         "Edit",
         4,
         {{4, kAnchorsLeftTop},
          {22, I(0)},
          {23, I(1)},
          {28, I(25)},
          {29, S("")},
          {36, N},
          kSL,
          {48, I(0)},
          {53, I(32767)},
          {54, I(1)},
          {55, S("")},
          {56, N},
          {57, I(1)},
          {58, I(121)},
          {121, N},
          {124, N}},
         {0, 1, 4, 5, 7, 8, 9, 10, 17},
         1},
        {5,
         "Image",
         5,
         {{3, I(0)},
          {4, kAnchorsLeftTop},
          {16, I(0)},
          {28, I(105)},
          {29, S("")},
          {36, N},
          {30, S("")},
          {31, I(0)},
          kSL,
          {52, I(0)},
          {56, N},
          {57, I(1)},
          {58, I(105)},
          {121, N},
          {124, N}},
         {2},
         2},
        {6,
         "Label",
         6,
         {{3, I(0)},
          {4, kAnchorsLeftTop},
          {15, N},
          {23, I(1)},
          {24, I(0)},
          {28, I(17)},
          {29, S("")},
          {36, N},
          {59, I(0)},
          kSL,
          {56, N},
          {57, I(1)},
          {58, I(65)},
          {121, N},
          {124, N}},
         {},
         -1},
        {7,
         "ListBox",
         7,
         {{3, I(0)},
          {4, kAnchorsLeftTop},
          {22, I(0)},
          {23, I(1)},
          {28, I(97)},
          {29, S("")},
          {120, I(-1)},
          {35, S("")},
          {36, N},
          kSL,
          {99, I(0)},
          {51, I(0)},
          {53, I(32767)},
          {54, I(1)},
          {56, N},
          {57, I(1)},
          {58, I(121)},
          {121, N},
          {124, N}},
         {0, 1, 4, 5, 7, 8, 9, 10, 17},
         1},
        {8,
         "Memo",
         8,
         {{3, I(0)},
          {4, kAnchorsLeftTop},
          {22, I(0)},
          {23, I(1)},
          {37, S("")},
          {28, I(89)},
          {29, S("")},
          {36, N},
          kSL,
          {99, I(0)},
          {48, I(0)},
          {53, I(32767)},
          {54, I(1)},
          {56, N},
          {57, I(1)},
          {58, I(185)},
          {59, I(1)},
          {121, N},
          {124, N}},
         {0, 1, 4, 5, 7, 8, 9, 10, 17},
         1},
        {9,
         "MultiPage",
         9,
         {{3, I(0)},
          {4, kAnchorsLeftTop},
          {2, I(-1)},
          {22, I(0)},
          {28, I(193)},
          {29, S("")},
          {36, N},
          kSL,
          {99, I(0)},
          {53, I(32767)},
          {54, I(1)},
          {56, N},
          {57, I(1)},
          {58, I(289)},
          {116, N},
          {121, N},
          {124, N}},
         {0, 1, 4, 5, 7, 17},
         1},
        {10,
         "Panel",
         10,
         {{3, I(0)},  {4, kAnchorsLeftTop}, {6, I(0)},    {7, I(2)},  {8, I(1)}, {13, I(0)},     {15, N},
          {22, I(0)}, {28, I(41)},          {29, S("")},  {36, N},    kSL,       {53, I(32767)}, {54, I(0)},
          {56, N},    {57, I(1)},           {58, I(185)}, {99, I(0)}, {116, N},  {121, N},       {124, N}},
         {2, 4, 5, 11, 12, 13, 14, 25},
         2},
        {11,
         "RadioButton",
         11,
         {{4, kAnchorsLeftTop},
          {15, N},
          {17, I(0)},
          {22, I(0)},
          {23, I(1)},
          {28, I(17)},
          {29, S("")},
          {36, N},
          kSL,
          {99, I(0)},
          {53, I(32767)},
          {54, I(1)},
          {56, N},
          {57, I(1)},
          {58, I(113)},
          {121, N},
          {124, N}},
         {0, 1, 4, 5, 7, 17},
         1},
        {12,
         "RadioGroup",
         12,
         {{3, I(0)},   {4, kAnchorsLeftTop}, {13, I(0)},     {15, N},
          {18, I(1)},  {22, I(0)},           {23, I(1)},     {28, I(105)},
          {29, S("")}, {35, S("")},          {34, I(-1)},    {36, N},
          kSL,         {99, I(0)},           {53, I(32767)}, {54, I(0)},
          {56, N},     {57, I(1)},           {58, I(185)},   {121, N},
          {124, N}},
         {0, 1, 4, 5, 7, 17},
         1},
        {13,
         "SinglePage",
         -1,
         {{13, I(0)},
          {15, N},
          {22, I(0)},
          {23, I(1)},
          {29, S("")},
          {99, I(0)},
          {45, I(2147483647)},
          {57, I(1)},
          {116, N},
          {121, N},
          {124, N}},
         {4, 5, 11, 12, 13},
         -1},
        {14,
         "StaticText",
         13,
         {{3, I(0)},
          {4, kAnchorsLeftTop},
          {12, N},
          {15, N},
          {22, I(0)},
          {23, I(1)},
          {24, I(0)},
          {28, I(17)},
          {29, S("")},
          {36, N},
          kSL,
          {99, I(0)},
          {56, N},
          {57, I(1)},
          {58, I(65)},
          {121, N},
          {124, N}},
         {},
         -1},
        {15,
         "Table",
         14,
         {{113, N},   {114, N},     {4, kAnchorsLeftTop},
          {115, N},   {18, I(5)},   {117, N},
          {118, N},   {20, I(15)},  {21, I(64)},
          {22, I(0)}, {23, I(1)},   {25, I(1)},
          {26, I(1)}, {28, I(75)},  {29, S("")},
          {36, N},    kSL,          {44, I(31)},
          {49, I(5)}, {122, N},     {123, N},
          {53, N},    {54, I(1)},   {56, N},
          {57, I(1)}, {58, I(320)}, {121, N},
          {124, N}},
         {0, 4, 5, 7, 8, 9, 10, 11, 12, 13, 19, 17},
         19},
        {16, "Timer", 15, {{0, I(1)}, {32, I(1000)}, {124, N}}, {16}, 16},
        {17,
         "Tabs",
         16,
         {{3, I(0)},
          {4, kAnchorsLeftTop},
          {22, I(0)},
          {28, I(41)},
          {29, S("")},
          {35, N},
          {36, N},
          kSL,
          {53, I(32767)},
          {54, I(0)},
          {56, N},
          {57, I(1)},
          {58, I(185)},
          {120, N},
          {116, N},
          {121, N},
          {124, N}},
         {0, 1, 4, 5, 7, 11, 12, 13, 17},
         1},
        {18,
         "Colorpicker",
         17,
         {{4, kAnchorsLeftTop},
          {0, I(1)},
          {3, I(0)},
          {61, I(kWhite)},
          {22, I(0)},
          {28, I(28)},
          {29, S("")},
          {36, N},
          {99, I(0)},
          {56, N},
          {57, I(1)},
          {58, I(28)},
          {121, N},
          {124, N}},
         {1},
         1},
        {19,
         "ScriptEdit",
         18,
         {{4, kAnchorsLeftTop},
          {0, I(1)},
          {62, I(1)},
          {22, I(0)},
          {23, I(1)},
          {28, I(20)},
          {29, S("")},
          {36, N},
          {99, I(0)},
          {89, S("")},
          {56, N},
          {57, I(1)},
          {58, I(125)},
          {121, N},
          {124, N}},
         {1},
         -1},
        {20,
         "SyntaxComboBox",
         19,
         {{4, kAnchorsLeftTop}, {62, I(1)},     {93, S("")}, {125, S("")},
          {22, I(0)},           {23, I(1)},     {28, I(25)}, {29, S("")},
          {120, I(-1)},         {36, N},        kSL,         {99, I(0)},
          {51, I(0)},           {53, I(32767)}, {54, I(1)},  {56, N},
          {57, I(1)},           {58, I(145)},   {121, N},    {124, N}},
         {0, 1, 20, 4, 5, 7, 8, 9, 10, 17},
         1},
        {21,
         "Visualization2D",
         20,
         {{71, S("15")},
          {63, I(1)},
          {64, I(12632256)},
          {65, I(kWhite)},
          {66, I(0)},
          {67, I(1)},
          {69, S("")},
          {70, I(0)},
          {73, S("0.01")},
          {72, S("100")},
          {74, S("0")},
          {75, S("0")},
          {76, S("0")},
          {77, S("0")},
          {78, S("0")},
          {79, S("0")},
          {68, S("1.0")},
          {80, I(0)},
          {83, I(1)},
          {84, I(1)},
          {88, I(1)},
          {81, I(0)},
          {60, I(0)},
          {3, I(0)},
          {4, kAnchorsLeftTop},
          {28, I(150)},
          {29, S("")},
          {36, N},
          kSL,
          {53, I(32767)},
          {54, I(0)},
          {56, N},
          {57, I(1)},
          {58, I(200)},
          {121, N},
          {124, N}},
         {29, 4, 5, 11, 12, 13, 24, 23, 22, 21},
         -1},
        {22, "Icon", 21, {{28, I(30)}, {36, N}, {58, I(100)}, {56, N}, kSL, {85, I(0)}}, {1}, -1},
        {23,
         "CodeEditor",
         22,
         {{3, I(0)},
          {4, kAnchorsLeftTop},
          {29, S("")},
          {28, I(200)},
          {36, N},
          kSL,
          {99, I(0)},
          {67, I(1)},
          {89, N},
          {56, N},
          {57, I(1)},
          {58, I(185)},
          {48, I(0)}},
         {},
         -1},
        {24, "SmartEdit", 23, {{36, N}, {37, N}, {87, N}, {56, N}, {57, I(1)}, {58, I(185)}}, {}, -1},
        {25, "MainMenu", 24, {{91, S("")}, {124, N}, {112, S("")}}, {27}, -1},
        {26,
         "TreeView",
         25,
         {{23, I(1)},
          {28, I(120)},
          {29, S("")},
          {36, N},
          kSL,
          {99, I(0)},
          {97, I(0)},
          {56, N},
          {57, I(1)},
          {58, I(120)},
          {92, S("")},
          {121, N},
          {124, N},
          {112, S("")},
          {126, S("")}},
         {28, 26},
         -1},
        {27,
         "StatusBar",
         26,
         {{3, I(2)},
          {29, S("")},
          {23, I(1)},
          {28, I(19)},
          {36, N},
          {56, N},
          {99, I(0)},
          {96, I(1)},
          {57, I(1)},
          {58, I(10)},
          {95, S("")}},
         {25},
         -1},
        {28, "PopupMenu", 27, {{98, I(0)}, {100, S("")}, {124, N}, {112, S("")}}, {27}, -1},
        {29,
         "Visualization3D",
         28,
         {{67, I(1)},
          {69, S("Position (%cx, %cy, %cz)|Yaw %ca Pitch %cb Roll %cc")},
          {65, I(kWhite)},
          {101, I(0)},
          {102, S("67.5")},
          {103, S("0.5")},
          {104, S("65535")},
          {105, S("0\x01-5\x01"
                  "0")},
          {106, S("0\x01"
                  "270\x01"
                  "0")},
          {66, I(0)},
          {70, I(0)},
          {82, I(0)},
          {60, I(0)},
          {58, I(150)},
          {56, N},
          {36, N},
          {28, I(120)},
          kSL,
          {57, I(1)},
          {4, kAnchorsLeftTop},
          {29, S("")},
          {3, I(0)}},
         {22},
         -1},
        {30,
         "Trackbar",
         29,
         {{0, I(1)},
          {22, I(0)},
          {23, I(1)},
          {28, I(28)},
          {29, S("")},
          {36, N},
          {56, N},
          {107, N},
          {108, N},
          {109, N},
          {57, I(1)},
          {58, I(120)},
          {121, N},
          {124, N}},
         {1},
         -1},
        {31,
         "Progressbar",
         30,
         {{0, I(1)},
          {3, I(0)},
          {22, I(0)},
          {23, I(1)},
          {28, I(28)},
          {29, S("")},
          {36, N},
          {56, N},
          {107, N},
          {108, N},
          {110, N},
          {57, I(1)},
          {58, I(120)},
          {121, N},
          {124, N}},
         {},
         -1},
    };
    // A reference to the static, so no copy is made. RegisterControlKinds copies the defaults out,
    // and later changes through SetKindDefault leave these rows as they are.
    return rows;
}

} // namespace

// Appends one property and keeps four members in step: Properties and Defaults share positions,
// StoredCount counts the stored ones, and DisplayOrder lists positions sorted by name. The
// property is held by address, so it has to outlive this object; the vocabulary owns it.
void TControlClassInfo::AddProperty(const TPropertyInfo& property, TVariant defaultValue) {
    Properties.push_back(&property);
    // Pushed even when the default is void, since a skipped entry would shift the defaults of all
    // later properties.
    Defaults.push_back(std::move(defaultValue));
    if (property.Stored()) ++StoredCount;
    // Properties that fail this test stay reachable by position, id and name; they are just
    // missing from DisplayOrder.
    if (!property.StoredWithCategory()) return;
    // Taken after the push, so it is the index of the property just added.
    const int position = static_cast<int>(Properties.size()) - 1;
    // Finds the first listed property whose name sorts after the new one, ignoring case. With
    // Name, Anchors and Apply added in that order at positions 0, 1 and 2, and all three passing
    // the test above, DisplayOrder goes from {0} to {1, 0} to {1, 2, 0}.
    const auto before = std::find_if(DisplayOrder.begin(), DisplayOrder.end(), [&](int other) {
        return strcasecmp(Properties[static_cast<std::size_t>(other)]->Name.c_str(), property.Name.c_str()) >
               0;
    });
    // With no greater name the iterator is the end and the position is appended; equal names keep
    // the order in which they were added. Entries of DisplayOrder are positions, which stay valid
    // because properties are added at the end.
    DisplayOrder.insert(before, position);
}

// Appends the event by address, under the same lifetime rule as AddProperty. No check for
// duplicates is made: a second copy would get its own position, and the searches from the start
// would return the first.
void TControlClassInfo::AddEvent(const TEventInfo& event, bool isDefault) {
    Events.push_back(&event);
    // Stores the position in Events, not the event's index; if several events are added as
    // default, the last one wins. When none is, the member keeps its initial value.
    if (isDefault) DefaultEvent = static_cast<int>(Events.size()) - 1;
}

// Gives the position of the first match or -1. The position also indexes Defaults, which
// SetKindDefault relies on.
int TControlClassInfo::IndexOfProperty(int id) const {
    return FindPropertyFrom(0, id);
}

// Search that can be continued: pass the last result plus one to find the next match. Start itself
// is included, and a start past the end gives -1.
int TControlClassInfo::FindPropertyFrom(int start, int id) const {
    // A negative start is raised to 0, since the cast to size_t below would turn it into a huge
    // index. The size is cast to int so that both sides of the comparison are signed.
    for (int i = std::max(start, 0); i < static_cast<int>(Properties.size()); ++i)
        if (Properties[static_cast<std::size_t>(i)]->Id == id) return i;
    return -1;
}

// First match in list order. In the kind rows no kind holds two properties of one name, for
// example EditForm has BorderStyle 11 and StaticText has 12, so the name is enough here although
// it is not across the whole vocabulary.
int TControlClassInfo::IndexOfPropertyName(const std::string& name) const {
    for (std::size_t i = 0; i < Properties.size(); ++i)
        if (SameTextAscii(Properties[i]->Name, name)) return static_cast<int>(i);
    return -1;
}

// Takes the event's index in the vocabulary and returns its position in this kind, or -1. For
// EditForm, event 18 (AtomChange) is at position 1.
int TControlClassInfo::IndexOfEvent(int eventKind) const {
    return FindEventFrom(0, eventKind);
}

// Works as FindPropertyFrom does, with the same treatment of start, but over Events.
int TControlClassInfo::FindEventFrom(int start, int eventKind) const {
    for (int i = std::max(start, 0); i < static_cast<int>(Events.size()); ++i)
        if (Events[static_cast<std::size_t>(i)]->Index == eventKind) return i;
    return -1;
}

// Returns a position for use with Events, or -1 when this kind lacks the event, even if
// EventByName of the vocabulary finds it.
int TControlClassInfo::IndexOfEventName(const std::string& name) const {
    for (std::size_t i = 0; i < Events.size(); ++i)
        if (SameTextAscii(Events[i]->Name, name)) return static_cast<int>(i);
    return -1;
}

// Each call needs what the ones before it made: properties look up their type objects, and kinds
// store the addresses of properties and events. Moving a call up would leave those lookups with
// empty slots.
TGuiVocabulary::TGuiVocabulary() {
    RegisterPropertyTypes();
    RegisterProperties();
    RegisterEventKinds();
    RegisterControlKinds();
}

const TPropertyInfo* TGuiVocabulary::Property(int id) const {
    // Ids wrap at 128, so 130 reads the same slot as 2.
    id %= 128;
    // The result is null for a slot without a row, such as 86, so callers with an id from outside
    // must test it.
    return id < kPropertySlots ? Properties_[static_cast<std::size_t>(id)].get() : nullptr;
}

// Unlike Property this does not wrap: an index outside the slots gives null, as does a slot that
// no row fills. The vocabulary keeps ownership of the result.
const TEventInfo* TGuiVocabulary::Event(int index) const {
    return index >= 0 && index < kEventKindSlots ? Events_[static_cast<std::size_t>(index)].get() : nullptr;
}

// Null for a number outside the slots or a slot without a kind, otherwise the object that NewKind
// made.
const TControlClassInfo* TGuiVocabulary::Kind(int number) const {
    return number >= 0 && number < kControlKindSlots ? Kinds_[static_cast<std::size_t>(number)].get()
                                                     : nullptr;
}

// Walks the slots from 0 up and returns the first match, or null. The null test comes first
// because a slot need not be filled.
const TControlClassInfo* TGuiVocabulary::KindByName(const std::string& name) const {
    for (const auto& kind : Kinds_)
        if (kind != nullptr && SameTextAscii(kind->Name, name)) return kind.get();
    return nullptr;
}

// The same walk over the events. The result is the vocabulary's event; whether a given kind has it
// must be asked with IndexOfEvent.
const TEventInfo* TGuiVocabulary::EventByName(const std::string& name) const {
    for (const auto& event : Events_)
        if (event != nullptr && SameTextAscii(event->Name, name)) return event.get();
    return nullptr;
}

// Replaces the default of one property of one kind, for everyone who uses this vocabulary. An
// unknown kind, or a property that the kind does not have, is ignored without a sign to the
// caller.
void TGuiVocabulary::SetKindDefault(int number, int propertyId, const TVariant& value) {
    // The range is tested before the slot is read, and the slot before it is dereferenced two
    // lines down.
    if (number < 0 || number >= kControlKindSlots || Kinds_[static_cast<std::size_t>(number)] == nullptr)
        return;
    TControlClassInfo& kind = *Kinds_[static_cast<std::size_t>(number)];
    const int position = kind.IndexOfProperty(propertyId);
    // Properties and Defaults share positions, so the index found in one is good for the other. A
    // property whose default was void gets one this way.
    if (position >= 0) kind.Defaults[static_cast<std::size_t>(position)] = value;
}

// Makes one type object per type id. In constant types the number of a pair is the stored value;
// in set types it is a bit position. The kind table's defaults are written in these numbers, so
// changing one here changes what those defaults mean.
void TGuiVocabulary::RegisterPropertyTypes() {
    // Takes ownership of the new object and files it under its own Id. A second object with the
    // same id would delete the first, so no type may be replaced once properties point to it.
    auto put = [this](TPropertyTypeInfo* type) { Types_[static_cast<std::size_t>(type->Id)].reset(type); };
    // Booleans are constants with two values, which is why the kind rows write them as I(0) and
    // I(1).
    put(new TConstantType(kTypeBoolean, {{0, "False"}, {1, "True"}}));
    put(new TIntegerType(kTypeInteger));
    // The text types share a class but get separate objects, so a property's type id still tells,
    // say, a string list from an image file.
    put(new TTextType(kTypeString));
    put(new TTextType(kTypeStringList));
    put(new TTextType(kTypeImageFile));
    // Comes after the put that fills the slot, and adds the bit to whatever flags the constructor
    // set.
    Types_[kTypeImageFile]->Flags |= 0x08;
    // The function decides by kind number which controls the property may refer to; the two menu
    // types further down work the same way with their own filters.
    put(new TObjectType(kTypeWindowControl, AcceptWindowControl));
    put(new TConstantType(
        kTypeAlign, {{0, "None"}, {1, "Top"}, {2, "Bottom"}, {3, "Left"}, {4, "Right"}, {5, "Client"}}));
    // List order and values differ: None stands second but is 0. Panel's defaults of 0 for
    // BevelInner and 2 for BevelOuter therefore mean None and Raised.
    put(new TConstantType(kTypeBevel, {{1, "Lowered"}, {0, "None"}, {2, "Raised"}}));
    put(new TConstantType(kTypeModalResult, {{0, "None"},
                                             {1, "Ok"},
                                             {2, "Cancel"},
                                             {3, "Abort"},
                                             {4, "Retry"},
                                             {5, "Ignore"},
                                             {6, "Yes"},
                                             {7, "No"},
                                             {8, "All"},
                                             {9, "NoToAll"},
                                             {10, "YesToAll"}}));
    put(new TConstantType(kTypePosition, {{0, "Designed"},
                                          {1, "Default"},
                                          {2, "DefaultPos"},
                                          {3, "DefaultSize"},
                                          {4, "ScreenCenter"},
                                          {5, "DesktopCenter"},
                                          {6, "ApplicationCenter"},
                                          {7, "ParentCenter"}}));
    // Bit positions, not values: Left alone is 1, Top alone 2, and both together 3, the default of
    // kAnchorsLeftTop. All four anchors give 15.
    put(new TSetType(kTypeAnchors, {{0, "Left"}, {1, "Top"}, {2, "Right"}, {3, "Bottom"}}));
    put(new TSetType(kTypeBorderIcons, {{0, "SystemMenu"}, {1, "Minimize"}, {2, "Maximize"}}));
    // EditForm's default of 2 is Sizeable.
    put(new TConstantType(
        kTypeFormBorderStyle,
        {{0, "None"}, {1, "Single"}, {2, "Sizeable"}, {3, "Dialog"}, {4, "ToolWindow"}, {5, "SizeToolWin"}}));
    // Separate from the form's list because the same number means something else: 2 is Sunken here
    // and Sizeable there. Hence the two BorderStyle properties, 11 and 12.
    put(new TConstantType(kTypeStaticBorderStyle, {{0, "None"}, {1, "Single"}, {2, "Sunken"}}));
    // Values 1 and 2 have no name here; StayOnTop must keep its 3 and not be renumbered to close
    // the gap.
    put(new TConstantType(kTypeFormStyle, {{0, "Normal"}, {3, "StayOnTop"}}));
    // Fifteen bits, 0 to 14. The default 31 is 1 + 2 + 4 + 8 + 16, so the four line options and
    // RangeSelect are on and the rest is off.
    put(new TSetType(kTypeGridOptions, {{0, "FixedVertLine"},
                                        {1, "FixedHorzLine"},
                                        {2, "VertLine"},
                                        {3, "HorzLine"},
                                        {4, "RangeSelect"},
                                        {5, "DrawFocusSelected"},
                                        {6, "RowSizing"},
                                        {7, "ColSizing"},
                                        {8, "RowMoving"},
                                        {9, "ColMoving"},
                                        {10, "Editing"},
                                        {11, "Tabs"},
                                        {12, "RowSelect"},
                                        {13, "AlwaysShowEditor"},
                                        {14, "ThumbTracking"}}));
    put(new TConstantType(kTypeInstanceOptions,
                          {{0, "AutoDestroy"}, {1, "DestroyOnHide"}, {2, "DestroyOnQ7Script"}}));
    put(new TConstantType(kTypeChannels, {{0, "Arc"}, {1, "Straight"}, {2, "Direct"}}));
    put(new TConstantType(kTypeSelectionMode, {{0, "LevelSelect"}, {1, "SelectVisible"}}));
    put(new TIntegerType(kTypeColour, true));
    put(new TTextType(kTypeScriptCode));
    put(new TObjectType(kTypeMainMenu, AcceptMainMenu));
    put(new TTextType(kTypeMainMenuItems));
    put(new TObjectType(kTypePopupMenu, AcceptPopupMenu));
    put(new TTextType(kTypePopupMenuItems));
    put(new TTextType(kTypeTreeItems));
    put(new TTextType(kTypeScriptCodeList));
    // Another list with a gap: DropDownList is 2, and 1 has no name. ComboBox starts with 0,
    // Dropdown.
    put(new TConstantType(kTypeComboStyle, {{0, "Dropdown"}, {2, "DropDownList"}}));
    put(new TConstantType(kTypeMenuAlignment, {{0, "Left"}, {1, "Right"}, {2, "Center"}}));
    put(new TTextType(kTypeStatusPanels));
    put(new TConstantType(kTypeCameraMode, {{0, "FreeHand"}, {1, "Target"}}));
    // The one text type built with a check function; IsVertexText turns down text that
    // PropVertex3D cannot convert.
    put(new TTextType(kTypeVertex, IsVertexText));
}

// Copies the rows into objects and then attaches the getters and setters. The accessors come
// second because they are written into objects that the first loop makes.
void TGuiVocabulary::RegisterProperties() {
    for (const TPropertyRow& row : kPropertyRows) {
        auto property = std::make_unique<TPropertyInfo>();
        property->Id = row.Id;
        property->Name = row.Name;
        // Gets the type object from its slot, so RegisterPropertyTypes has to have run.
        property->Type = Type(row.Type);
        property->Categories = row.Categories;
        property->Flags = row.Flags;
        property->HintText = row.HelpText;
        // A null text becomes an empty one, so readers of Help need no null test.
        property->Help = row.HelpQuoted != nullptr ? row.HelpQuoted : "";
        property->Access = row.Access;
        // Filed by id and not by row position. The two part after 85, because 86 has no row: the
        // row of id 87 is the 87th, at array index 86.
        Properties_[static_cast<std::size_t>(row.Id)] = std::move(property);
    }
    // Each id in the access table must have a row above, since its slot is dereferenced without a
    // test. Properties that the table does not mention keep the Getter and Setter of a new
    // TPropertyInfo.
    for (const TPropertyAccess& access : PropertyAccessTable()) {
        Properties_[static_cast<std::size_t>(access.Id)]->Getter = access.Getter;
        Properties_[static_cast<std::size_t>(access.Id)]->Setter = access.Setter;
    }
    // These two properties get their accessors by name. Coming after the loop, the assignments win
    // over an entry for the same id in the access table.
    Properties_[kPropInstanceOptions]->Getter = GetInstanceOptions;
    Properties_[kPropInstanceOptions]->Setter = SetInstanceOptions;
    Properties_[kPropPassword]->Getter = GetPassword;
    Properties_[kPropPassword]->Setter = SetPassword;
}

// Makes one TEventInfo per row. It needs nothing from the other stages but must run before the
// kinds, which keep pointers to these objects.
void TGuiVocabulary::RegisterEventKinds() {
    for (const TEventRow& row : kEventRows) {
        auto event = std::make_unique<TEventInfo>();
        event->Index = row.Index;
        event->Name = row.Name;
        event->ParamNames = row.Params;
        // Puts a comma before each name but the first. KeyDown gets
        // "Key,ShiftDown,AltDown,CtrlDown", and an event without parameters keeps an empty
        // ParamList.
        for (const std::string& name : row.Params)
            event->ParamList += (event->ParamList.empty() ? "" : ",") + name;
        event->HintText = row.HelpText;
        event->Categories = row.Categories;
        // The slot is the row's own index, so the order of the rows has no effect on lookups by
        // number.
        Events_[static_cast<std::size_t>(row.Index)] = std::move(event);
    }
    // Has to follow the loop, which creates the object written to here.
    Events_[kEventRightClick]->Help =
        "The event fires when the user clicks on the control with the right mouse button.";
}

// Starts a kind in its slot and returns it for filling. The reference stays valid until the slot
// is assigned again; a second call with the same number would destroy the first kind and
// everything added to it.
TControlClassInfo& TGuiVocabulary::NewKind(int number, const char* name, int imageIndex) {
    auto& kind = Kinds_[static_cast<std::size_t>(number)];
    kind = std::make_unique<TControlClassInfo>();
    kind->Kind = number;
    kind->Name = name;
    kind->ImageIndex = imageIndex;
    // Name goes in before any row entry, so it has position 0 in every kind made here. That is why
    // the rows leave it out; listing it there would add it twice.
    kind->AddProperty(P(kPropName));
    return *kind;
}

// Adds MaxHeight, MaxWidth, MinHeight and MinWidth, in that order and each with default 0. The
// vocabulary is passed in because this object has no link back to it.
void TControlClassInfo::AddConstraintProperties(const TGuiVocabulary& vocabulary) {
    // Relies on the four limits having the consecutive ids 38 to 41 in kPropertyRows; giving one
    // of them another id would add a wrong property here. The result of Property is dereferenced
    // untested, so the properties must be registered first.
    for (int id = 38; id <= 41; ++id)
        AddProperty(*vocabulary.Property(id), TVariant::Of(0));
}

// Turns the rows into kinds, then sets the traits that the rows have no column for. For Button,
// Name takes position 0, Anchors 1 and Left 10; kSL fills 11 to 14, so ModalResult, entry 11 of
// the row counted from 0, ends at position 15.
void TGuiVocabulary::RegisterControlKinds() {
    for (const TKindRow& row : KindRows()) {
        TControlClassInfo& kind = NewKind(row.Slot, row.Name, row.Image);
        for (const TKindProperty& property : row.Properties) {
            // The marker is tested before P is called, since -1 is not a property id.
            if (property.Id == kSizeLimits)
                kind.AddConstraintProperties(*this);
            else
                kind.AddProperty(P(property.Id), property.Default);
        }
        // The comparison is between event indexes; a DefaultEvent of -1 matches none, and the kind
        // stays without a default.
        for (int event : row.Events)
            kind.AddEvent(E(event), event == row.DefaultEvent);
    }
    // These assignments follow the loop because they write into the kinds it creates. EditForm and
    // MultiPage are not marked here, although both list the Children property.
    Kinds_[kKindPanel]->Container = true;
    Kinds_[kKindTabs]->Container = true;
    Kinds_[kKindSinglePage]->Container = true;
    // The pair is tied from both sides: MultiPage names SinglePage as its one child kind, and
    // SinglePage names MultiPage as its one parent kind. Change the two lines together.
    Kinds_[kKindMultiPage]->OnlyChild = kKindSinglePage;
    Kinds_[kKindSinglePage]->OnlyParent = kKindMultiPage;
    // AcceptWindowControl refuses these three kinds and the two windowless ones below by name, not
    // by flag, so a kind added to either list must be added there as well.
    for (int kind : {kKindTimer, kKindMainMenu, kKindPopupMenu})
        Kinds_[static_cast<std::size_t>(kind)]->NonVisual = true;
    for (int kind : {kKindLabel, kKindImage})
        Kinds_[static_cast<std::size_t>(kind)]->Windowless = true;
}

// The vocabulary is made at the first call and lives until the program ends; since C++11 that
// construction happens once even when threads meet here. The first call must come after this
// file's own tables are initialised, so not from the initialiser of a global elsewhere. The
// reference is not const, and changes made through it have no lock.
TGuiVocabulary& Vocabulary() {
    static TGuiVocabulary vocabulary;
    return vocabulary;
}

} // namespace kq::gui
