/*
 * Builds one shared catalogue of control kinds, with the property types, properties and events
 * they are made of. Rows from two .def files and the KindRows table are read once, when
 * Vocabulary() is first called, and turned into objects that TGuiVocabulary owns in arrays indexed
 * by number. The registration steps run in a fixed order, because properties point to types, and
 * kinds point to properties and events. Afterwards callers look entries up by number or name and
 * ask a kind for positions, defaults and start values. SetKindDefault can still change a default,
 * and everyone using the catalogue then sees the change.
 */
#include "guibuilder/core/kinds/control_kinds.h"

#include <algorithm>
#include <strings.h>

#include "guibuilder/core/kinds/property_access.h"
#include "kernel/base/lang_texts.h"

namespace kq::gui {

namespace {

// Type ids.
enum : int {
    // Each id is also the slot of Types_ in which RegisterPropertyTypes puts the type object, so
    // two types must not share a number: the later one would replace and delete the earlier.
    kTypeBoolean = kBooleanTypeId,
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

// These exclusions match the flags set at the end of RegisterControlKinds: the timer and the two
// menus are NonVisual, the label and the image Windowless, and the form is left out as well. A new
// kind of either sort has to be entered in both places, since neither list is derived from the
// other.
bool AcceptWindowControl(int kind) {
    return kind != kKindForm && kind != kKindTimer && kind != kKindMainMenu && kind != kKindPopupMenu &&
           kind != kKindLabel && kind != kKindImage;
}
// TObjectType gets this as a plain function pointer, so it can rest only on the kind number and
// not on a particular control.
bool AcceptMainMenu(int kind) {
    return kind == kKindMainMenu;
}
bool AcceptPopupMenu(int kind) {
    return kind == kKindPopupMenu;
}

// Attribute categories as a set of bit numbers.
constexpr std::uint16_t Cats(std::initializer_list<int> bits) {
    // Bit n stands for category n, so Cats({0, 2}) gives 1 + 4 = 5. The result has 16 bits:
    // numbers 0 to 15 fit, while bit 16 would be cut off by the cast. The cast is there because
    // the shift and the or work in a wider type.
    std::uint16_t set = 0;
    for (int bit : bits)
        set = static_cast<std::uint16_t>(set | (1u << bit));
    return set;
}

// The usual flags of a property: AddProperty counts a stored one in StoredCount, and
// IndexOfStoredProperty finds only stored ones.
constexpr std::uint8_t kFlagsUsual = kPropStored | kPropDefaultForNew;

// The fields stand in the order in which GUI_PROPERTY writes its initializer below. Moving a field
// without changing the macro would put values in the wrong place, and neighbours of the same type
// would still compile.
struct TPropertyRow {
    int Id;
    const char* Name;
    int Type;
    std::uint16_t Categories;
    int HelpText;           // language text number, 0 none
    const char* HelpQuoted; // an English help text where no language text is used
    std::uint8_t Flags;
    std::uint8_t Access;
};

// The .def file is a list of GUI_PROPERTY calls, and this definition of the macro turns each one
// into a table row. The id argument is not used in this expansion: the row's number comes from the
// constant kProp plus the second argument. The macro is undefined afterwards, so the name is free
// for another expansion.
const TPropertyRow kPropertyRows[] = {
#define GUI_PROPERTY(id, constant, name, type, categories, help, quoted, flags, access)                      \
    {kProp##constant, name, type, categories, help, quoted, flags, access},
#include "guibuilder/core/kinds/property_ids.def"
#undef GUI_PROPERTY
};

// Unlike a property row, this one holds a vector of strings, so the table is built at run time and
// not laid down as constant data. Index is the slot in Events_, and Params become both the list of
// names and the joined text of the event.
struct TEventRow {
    int Index;
    const char* Name;
    int HelpText;
    std::uint8_t Categories;
    std::vector<std::string> Params;
};

// The same packing as Cats, but into 8 bits: Behaviour({0, 3}) gives 1 + 8 = 9, and only bit
// numbers 0 to 7 fit.
constexpr std::uint8_t Behaviour(std::initializer_list<int> bits) {
    std::uint8_t set = 0;
    for (int bit : bits)
        set = static_cast<std::uint8_t>(set | (1u << bit));
    return set;
}

// Works like the property table. What follows the categories in a GUI_EVENT call is taken as the
// parameter names, so an event may have none, one or several. The index argument is not used in
// this expansion, the kEvent constant is.
const TEventRow kEventRows[] = {
#define GUI_EVENT(index, constant, name, help, categories, ...)                                              \
    {kEvent##constant, name, help, categories, {__VA_ARGS__}},
#include "guibuilder/core/kinds/event_kinds.def"
#undef GUI_EVENT
};

TVariant I(std::int32_t value) {
    return TVariant::Of(value);
}
TVariant S(const char* text) {
    return TVariant::OfText(text);
}
const TVariant N{}; // no default: the control keeps what its class gives it

// One property of a kind with its default; id kSizeLimits stands for MaxHeight, MaxWidth,
// MinHeight and MinWidth, each with default 0.
struct TKindProperty {
    int Id;
    TVariant Default;
};
// Negative, so that it cannot meet a real property id, which serves as an index into Properties_.
// RegisterControlKinds has to catch it before looking up the property.
constexpr int kSizeLimits = -1;

// DefaultEvent names an event kind, not a position in Events; AddEvent turns it into a position.
// With -1 no event matches and the kind gets no default event. A DefaultEvent that is not also
// listed in Events would have the same effect, so it must appear in both.
struct TKindRow {
    int Slot;
    const char* Name;
    int Image;
    std::vector<TKindProperty> Properties; // after Name, which every kind has first
    std::vector<int> Events;
    int DefaultEvent;
};

// The default in this entry is never read: the four limits get their 0 from
// AddConstraintProperties.
const TKindProperty kSL{kSizeLimits, {}};
// Read as a set with the bit numbers of kTypeAnchors, 3 is 1 + 2, that is bit 0 (Left) and bit 1
// (Top).
const TVariant kAnchorsLeftTop = TVariant::Of(3);
// All 24 low bits are set: 255 * 65536 + 255 * 256 + 255.
constexpr std::int32_t kWhite = 16777215;

// The kinds by slot: properties in list order with their defaults, then the events.
const std::vector<TKindRow>& KindRows() {
    // The order of a list fixes the positions that the lookups return, with Name at 0. In
    // EditForm, ActiveControl is at 1 and Left at 11; kSL then opens into 12 to 15, so Password is
    // at 16. Inserting an entry shifts those behind it. In the camera texts the literals are split
    // after \x01 where a digit follows, because a hex escape would otherwise take in that digit as
    // well. The table is a local static, so it is built on the first call and not at program
    // start.
    static const std::vector<TKindRow> rows = {
        {kKindForm,
         "EditForm",
         -1,
         {{kPropActiveControl, I(0)},
          {kPropBinary, I(0)},
          {kPropBorderIcons, I(7)},
          {kPropBorderStyle, I(2)},
          {kPropBorderWidth, I(0)},
          {kPropCaption, N},
          {kPropDoubleBuffered, I(0)},
          {kPropFormStyle, I(0)},
          {kPropHeight, I(320)},
          {kPropInstanceOptions, I(0)},
          {kPropLeft, I(0)},
          kSL,
          {kPropPassword, S("")},
          {kPropPosition, I(0)},
          {kPropShowHint, N},
          {kPropTop, I(0)},
          {kPropWidth, I(240)},
          {kPropVisible, N},
          {kPropMainMenu, I(0)},
          {kPropChildren, N},
          {kPropControls, N},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventApply, kEventAtomChange, kEventClick, kEventDestroy, kEventHide, kEventInit, kEventShow,
          kEventUpdate},
         kEventInit},
        {kKindButton,
         "Button",
         1,
         {{kPropAnchors, kAnchorsLeftTop},
          {kPropApply, I(0)},
          {kPropCancel, I(0)},
          {kPropCaption, N},
          {kPropDefault, I(0)},
          {kPropDoubleBuffered, I(0)},
          {kPropEnabled, I(1)},
          {kPropHeight, I(25)},
          {kPropHint, S("")},
          {kPropLeft, N},
          kSL,
          {kPropModalResult, I(0)},
          {kPropPopupMenu, I(0)},
          {kPropTabOrder, I(kLastTabPlace)},
          {kPropTabStop, I(1)},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(75)},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventClick, kEventEnter, kEventExit},
         kEventClick},
        {kKindCheckBox,
         "CheckBox",
         2,
         {{kPropAnchors, kAnchorsLeftTop},
          {kPropCaption, N},
          {kPropChecked, I(0)},
          {kPropDoubleBuffered, I(0)},
          {kPropEnabled, I(1)},
          {kPropHeight, I(17)},
          {kPropHint, S("")},
          {kPropLeft, N},
          kSL,
          {kPropTabOrder, I(kLastTabPlace)},
          {kPropTabStop, I(1)},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(97)},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventApply, kEventChange, kEventEnter, kEventExit, kEventInit, kEventUpdate},
         kEventChange},
        {kKindComboBox,
         "ComboBox",
         3,
         {{kPropAnchors, kAnchorsLeftTop},
          {kPropStyle, I(0)},
          {kPropDoubleBuffered, I(0)},
          {kPropEnabled, I(1)},
          {kPropHeight, I(25)},
          {kPropHint, S("")},
          {kPropItemIndex, I(-1)},
          {kPropItems, S("")},
          {kPropLeft, N},
          kSL,
          {kPropSorted, I(0)},
          {kPropTabOrder, I(kLastTabPlace)},
          {kPropTabStop, I(1)},
          {kPropText, S("")},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(145)},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventApply, kEventChange, kEventDropDown, kEventEnter, kEventExit, kEventInit, kEventKeyDown,
          kEventKeyPress, kEventKeyUp, kEventUpdate},
         kEventChange},
        {kKindEdit,
         "Edit",
         4,
         {{kPropAnchors, kAnchorsLeftTop},
          {kPropDoubleBuffered, I(0)},
          {kPropEnabled, I(1)},
          {kPropHeight, I(25)},
          {kPropHint, S("")},
          {kPropLeft, N},
          kSL,
          {kPropReadOnly, I(0)},
          {kPropTabOrder, I(kLastTabPlace)},
          {kPropTabStop, I(1)},
          {kPropText, S("")},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(121)},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventApply, kEventChange, kEventEnter, kEventExit, kEventInit, kEventKeyDown, kEventKeyPress,
          kEventKeyUp, kEventUpdate},
         kEventChange},
        {kKindImage,
         "Image",
         5,
         {{kPropAlign, I(0)},
          {kPropAnchors, kAnchorsLeftTop},
          {kPropCenter, I(0)},
          {kPropHeight, I(105)},
          {kPropHint, S("")},
          {kPropLeft, N},
          {kPropImage, S("")},
          {kPropInMemory, I(0)},
          kSL,
          {kPropStretch, I(0)},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(105)},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventClick},
         kEventClick},
        {kKindLabel,
         "Label",
         6,
         {{kPropAlign, I(0)},
          {kPropAnchors, kAnchorsLeftTop},
          {kPropCaption, N},
          {kPropEnabled, I(1)},
          {kPropFocusControl, I(0)},
          {kPropHeight, I(17)},
          {kPropHint, S("")},
          {kPropLeft, N},
          {kPropWordWrap, I(0)},
          kSL,
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(65)},
          {kPropParent, N},
          {kPropClass, N}},
         {},
         -1},
        {kKindListBox,
         "ListBox",
         7,
         {{kPropAlign, I(0)},
          {kPropAnchors, kAnchorsLeftTop},
          {kPropDoubleBuffered, I(0)},
          {kPropEnabled, I(1)},
          {kPropHeight, I(97)},
          {kPropHint, S("")},
          {kPropItemIndex, I(-1)},
          {kPropItems, S("")},
          {kPropLeft, N},
          kSL,
          {kPropPopupMenu, I(0)},
          {kPropSorted, I(0)},
          {kPropTabOrder, I(kLastTabPlace)},
          {kPropTabStop, I(1)},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(121)},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventApply, kEventChange, kEventEnter, kEventExit, kEventInit, kEventKeyDown, kEventKeyPress,
          kEventKeyUp, kEventUpdate},
         kEventChange},
        {kKindMemo,
         "Memo",
         8,
         {{kPropAlign, I(0)},
          {kPropAnchors, kAnchorsLeftTop},
          {kPropDoubleBuffered, I(0)},
          {kPropEnabled, I(1)},
          {kPropLines, S("")},
          {kPropHeight, I(89)},
          {kPropHint, S("")},
          {kPropLeft, N},
          kSL,
          {kPropPopupMenu, I(0)},
          {kPropReadOnly, I(0)},
          {kPropTabOrder, I(kLastTabPlace)},
          {kPropTabStop, I(1)},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(185)},
          {kPropWordWrap, I(1)},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventApply, kEventChange, kEventEnter, kEventExit, kEventInit, kEventKeyDown, kEventKeyPress,
          kEventKeyUp, kEventUpdate},
         kEventChange},
        {kKindMultiPage,
         "MultiPage",
         9,
         {{kPropAlign, I(0)},
          {kPropAnchors, kAnchorsLeftTop},
          {kPropActivePage, I(-1)},
          {kPropDoubleBuffered, I(0)},
          {kPropHeight, I(193)},
          {kPropHint, S("")},
          {kPropLeft, N},
          kSL,
          {kPropPopupMenu, I(0)},
          {kPropTabOrder, I(kLastTabPlace)},
          {kPropTabStop, I(1)},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(289)},
          {kPropChildren, N},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventApply, kEventChange, kEventEnter, kEventExit, kEventInit, kEventUpdate},
         kEventChange},
        {kKindPanel,
         "Panel",
         10,
         {{kPropAlign, I(0)},
          {kPropAnchors, kAnchorsLeftTop},
          {kPropBevelInner, I(0)},
          {kPropBevelOuter, I(2)},
          {kPropBevelWidth, I(1)},
          {kPropBorderWidth, I(0)},
          {kPropCaption, N},
          {kPropDoubleBuffered, I(0)},
          {kPropHeight, I(41)},
          {kPropHint, S("")},
          {kPropLeft, N},
          kSL,
          {kPropTabOrder, I(kLastTabPlace)},
          {kPropTabStop, I(0)},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(185)},
          {kPropPopupMenu, I(0)},
          {kPropChildren, N},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventClick, kEventEnter, kEventExit, kEventMouseDown, kEventMouseMove, kEventMouseUp, kEventPaint,
          kEventResize},
         kEventClick},
        {kKindRadioButton,
         "RadioButton",
         11,
         {{kPropAnchors, kAnchorsLeftTop},
          {kPropCaption, N},
          {kPropChecked, I(0)},
          {kPropDoubleBuffered, I(0)},
          {kPropEnabled, I(1)},
          {kPropHeight, I(17)},
          {kPropHint, S("")},
          {kPropLeft, N},
          kSL,
          {kPropPopupMenu, I(0)},
          {kPropTabOrder, I(kLastTabPlace)},
          {kPropTabStop, I(1)},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(113)},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventApply, kEventChange, kEventEnter, kEventExit, kEventInit, kEventUpdate},
         kEventChange},
        {kKindRadioGroup,
         "RadioGroup",
         12,
         {{kPropAlign, I(0)},
          {kPropAnchors, kAnchorsLeftTop},
          {kPropBorderWidth, I(0)},
          {kPropCaption, N},
          {kPropColCount, I(1)},
          {kPropDoubleBuffered, I(0)},
          {kPropEnabled, I(1)},
          {kPropHeight, I(105)},
          {kPropHint, S("")},
          {kPropItems, S("")},
          {kPropGroupIndex, I(-1)},
          {kPropLeft, N},
          kSL,
          {kPropPopupMenu, I(0)},
          {kPropTabOrder, I(kLastTabPlace)},
          {kPropTabStop, I(0)},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(185)},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventApply, kEventChange, kEventEnter, kEventExit, kEventInit, kEventUpdate},
         kEventChange},
        {kKindSinglePage,
         "SinglePage",
         -1,
         {{kPropBorderWidth, I(0)},
          {kPropCaption, N},
          {kPropDoubleBuffered, I(0)},
          {kPropEnabled, I(1)},
          {kPropHint, S("")},
          {kPropPopupMenu, I(0)},
          {kPropPageIndex, I(2147483647)},
          {kPropVisible, I(1)},
          {kPropChildren, N},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventEnter, kEventExit, kEventMouseDown, kEventMouseMove, kEventMouseUp},
         -1},
        {kKindStaticText,
         "StaticText",
         13,
         {{kPropAlign, I(0)},
          {kPropAnchors, kAnchorsLeftTop},
          {kPropStaticBorder, N},
          {kPropCaption, N},
          {kPropDoubleBuffered, I(0)},
          {kPropEnabled, I(1)},
          {kPropFocusControl, I(0)},
          {kPropHeight, I(17)},
          {kPropHint, S("")},
          {kPropLeft, N},
          kSL,
          {kPropPopupMenu, I(0)},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(65)},
          {kPropParent, N},
          {kPropClass, N}},
         {},
         -1},
        {kKindTable,
         "Table",
         14,
         {{kPropActiveColumn, N},
          {kPropActiveRow, N},
          {kPropAnchors, kAnchorsLeftTop},
          {kPropCells, N},
          {kPropColCount, I(5)},
          {kPropColumns, N},
          {kPropColWidths, N},
          {kPropDefaultHeight, I(15)},
          {kPropDefaultWidth, I(64)},
          {kPropDoubleBuffered, I(0)},
          {kPropEnabled, I(1)},
          {kPropFixedCols, I(1)},
          {kPropFixedRows, I(1)},
          {kPropHeight, I(75)},
          {kPropHint, S("")},
          {kPropLeft, N},
          kSL,
          {kPropOptions, I(31)},
          {kPropRowCount, I(5)},
          {kPropRowHeights, N},
          {kPropRows, N},
          {kPropTabOrder, N},
          {kPropTabStop, I(1)},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(320)},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventApply, kEventEnter, kEventExit, kEventInit, kEventKeyDown, kEventKeyPress, kEventKeyUp,
          kEventMouseDown, kEventMouseMove, kEventMouseUp, kEventSelectCell, kEventUpdate},
         kEventSelectCell},
        {kKindTimer,
         "Timer",
         15,
         {{kPropActive, I(1)}, {kPropInterval, I(1000)}, {kPropClass, N}},
         {kEventTimer},
         kEventTimer},
        {kKindTabs,
         "Tabs",
         16,
         {{kPropAlign, I(0)},
          {kPropAnchors, kAnchorsLeftTop},
          {kPropDoubleBuffered, I(0)},
          {kPropHeight, I(41)},
          {kPropHint, S("")},
          {kPropItems, N},
          {kPropLeft, N},
          kSL,
          {kPropTabOrder, I(kLastTabPlace)},
          {kPropTabStop, I(0)},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(185)},
          {kPropItemIndex, N},
          {kPropChildren, N},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventApply, kEventChange, kEventEnter, kEventExit, kEventInit, kEventMouseDown, kEventMouseMove,
          kEventMouseUp, kEventUpdate},
         kEventChange},
        {kKindColorPicker,
         "Colorpicker",
         17,
         {{kPropAnchors, kAnchorsLeftTop},
          {kPropActive, I(1)},
          {kPropAlign, I(0)},
          {kPropColor, I(kWhite)},
          {kPropDoubleBuffered, I(0)},
          {kPropHeight, I(28)},
          {kPropHint, S("")},
          {kPropLeft, N},
          {kPropPopupMenu, I(0)},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(28)},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventChange},
         kEventChange},
        {kKindScriptEdit,
         "ScriptEdit",
         18,
         {{kPropAnchors, kAnchorsLeftTop},
          {kPropActive, I(1)},
          {kPropContainsScript, I(1)},
          {kPropDoubleBuffered, I(0)},
          {kPropEnabled, I(1)},
          {kPropHeight, I(20)},
          {kPropHint, S("")},
          {kPropLeft, N},
          {kPropPopupMenu, I(0)},
          {kPropCode, S("")},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(125)},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventChange},
         -1},
        {kKindSyntaxComboBox,
         "SyntaxComboBox",
         19,
         {{kPropAnchors, kAnchorsLeftTop},
          {kPropContainsScript, I(1)},
          {kPropCodeItems, S("")},
          {kPropResultCode, S("")},
          {kPropDoubleBuffered, I(0)},
          {kPropEnabled, I(1)},
          {kPropHeight, I(25)},
          {kPropHint, S("")},
          {kPropItemIndex, I(-1)},
          {kPropLeft, N},
          kSL,
          {kPropPopupMenu, I(0)},
          {kPropSorted, I(0)},
          {kPropTabOrder, I(kLastTabPlace)},
          {kPropTabStop, I(1)},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(145)},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventApply, kEventChange, kEventDropDown, kEventEnter, kEventExit, kEventInit, kEventKeyDown,
          kEventKeyPress, kEventKeyUp, kEventUpdate},
         kEventChange},
        {kKindVisualization2D,
         "Visualization2D",
         20,
         {{kPropScale, S("15")},
          {kPropShowGrid, I(1)},
          {kPropGridColor, I(12632256)},
          {kPropBackgroundColor, I(kWhite)},
          {kPropShowChannels, I(0)},
          {kPropShowStatusbar, I(1)},
          {kPropStatusbarFormat, S("")},
          {kPropChannels, I(0)},
          {kPropMinScale, S("0.01")},
          {kPropMaxScale, S("100")},
          {kPropWorldX, S("0")},
          {kPropWorldY, S("0")},
          {kPropMinWorldX, S("0")},
          {kPropMinWorldY, S("0")},
          {kPropMaxWorldX, S("0")},
          {kPropMaxWorldY, S("0")},
          {kPropGridSize, S("1.0")},
          {kPropViewOnly, I(0)},
          {kPropFocusBorder, I(1)},
          {kPropSnapToGrid, I(1)},
          {kPropSelectionMode, I(1)},
          {kPropEngine2D, I(0)},
          {kPropDisplayAtom, I(0)},
          {kPropAlign, I(0)},
          {kPropAnchors, kAnchorsLeftTop},
          {kPropHeight, I(150)},
          {kPropHint, S("")},
          {kPropLeft, N},
          kSL,
          {kPropTabOrder, I(kLastTabPlace)},
          {kPropTabStop, I(0)},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(200)},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventRightClick, kEventEnter, kEventExit, kEventMouseDown, kEventMouseMove, kEventMouseUp,
          kEventViewpointChange, kEventRefresh, kEventAtomClick, kEventAtomDrop},
         -1},
        {kKindIcon,
         "Icon",
         21,
         {{kPropHeight, I(30)}, {kPropLeft, N}, {kPropWidth, I(100)}, {kPropTop, N}, kSL, {kPropIcon, I(0)}},
         {kEventChange},
         -1},
        {kKindCodeEditor,
         "CodeEditor",
         22,
         {{kPropAlign, I(0)},
          {kPropAnchors, kAnchorsLeftTop},
          {kPropHint, S("")},
          {kPropHeight, I(200)},
          {kPropLeft, N},
          kSL,
          {kPropPopupMenu, I(0)},
          {kPropShowStatusbar, I(1)},
          {kPropCode, N},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(185)},
          {kPropReadOnly, I(0)}},
         {},
         -1},
        {kKindSmartEdit,
         "SmartEdit",
         23,
         {{kPropLeft, N},
          {kPropLines, N},
          {kPropString, N},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(185)}},
         {},
         -1},
        {kKindMainMenu,
         "MainMenu",
         24,
         {{kPropMainMenuItems, S("")}, {kPropClass, N}, {kPropICode, S("")}},
         {kEventMenuItem},
         -1},
        {kKindTreeView,
         "TreeView",
         25,
         {{kPropEnabled, I(1)},
          {kPropHeight, I(120)},
          {kPropHint, S("")},
          {kPropLeft, N},
          kSL,
          {kPropPopupMenu, I(0)},
          {kPropHotTrack, I(0)},
          {kPropTop, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(120)},
          {kPropTreeItems, S("")},
          {kPropParent, N},
          {kPropClass, N},
          {kPropICode, S("")},
          {kPropSelected, S("")}},
         {kEventTreeNode, kEventNodeChange},
         -1},
        {kKindStatusBar,
         "StatusBar",
         26,
         {{kPropAlign, I(2)},
          {kPropHint, S("")},
          {kPropEnabled, I(1)},
          {kPropHeight, I(19)},
          {kPropLeft, N},
          {kPropTop, N},
          {kPropPopupMenu, I(0)},
          {kPropSizeGrip, I(1)},
          {kPropVisible, I(1)},
          {kPropWidth, I(10)},
          {kPropStatusPanels, S("")}},
         {kEventResize},
         -1},
        {kKindPopupMenu,
         "PopupMenu",
         27,
         {{kPropAlignment, I(0)}, {kPropPopupMenuItems, S("")}, {kPropClass, N}, {kPropICode, S("")}},
         {kEventMenuItem},
         -1},
        {kKindVisualization3D,
         "Visualization3D",
         28,
         {{kPropShowStatusbar, I(1)},
          {kPropStatusbarFormat, S("Position (%cx, %cy, %cz)|Yaw %ca Pitch %cb Roll %cc")},
          {kPropBackgroundColor, I(kWhite)},
          {kPropCameraMode, I(0)},
          {kPropFieldOfView, S("67.5")},
          {kPropNearPlane, S("0.5")},
          {kPropFarPlane, S("65535")},
          {kPropCameraPosition, S("0\x01-5\x01"
                                  "0")},
          {kPropCameraRotation, S("0\x01"
                                  "270\x01"
                                  "0")},
          {kPropShowChannels, I(0)},
          {kPropChannels, I(0)},
          {kPropEngine3D, I(0)},
          {kPropDisplayAtom, I(0)},
          {kPropWidth, I(150)},
          {kPropTop, N},
          {kPropLeft, N},
          {kPropHeight, I(120)},
          kSL,
          {kPropVisible, I(1)},
          {kPropAnchors, kAnchorsLeftTop},
          {kPropHint, S("")},
          {kPropAlign, I(0)}},
         {kEventAtomClick},
         -1},
        {kKindTrackbar,
         "Trackbar",
         29,
         {{kPropActive, I(1)},
          {kPropDoubleBuffered, I(0)},
          {kPropEnabled, I(1)},
          {kPropHeight, I(28)},
          {kPropHint, S("")},
          {kPropLeft, N},
          {kPropTop, N},
          {kPropMin, N},
          {kPropMax, N},
          {kPropTrackPosition, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(120)},
          {kPropParent, N},
          {kPropClass, N}},
         {kEventChange},
         -1},
        {kKindProgressbar,
         "Progressbar",
         30,
         {{kPropActive, I(1)},
          {kPropAlign, I(0)},
          {kPropDoubleBuffered, I(0)},
          {kPropEnabled, I(1)},
          {kPropHeight, I(28)},
          {kPropHint, S("")},
          {kPropLeft, N},
          {kPropTop, N},
          {kPropMin, N},
          {kPropMax, N},
          {kPropProgress, N},
          {kPropVisible, I(1)},
          {kPropWidth, I(120)},
          {kPropParent, N},
          {kPropClass, N}},
         {},
         -1}};
    return rows;
}

} // namespace

// Keeps only a pointer to the property, so the vocabulary that owns it must outlive this kind.
// Nothing checks for a property added twice: both entries would stay, and IndexOfProperty would
// find the first.
void TControlClassInfo::AddProperty(const TPropertyInfo& property, TVariant defaultValue) {
    // Properties and Defaults grow together and share their positions. DefaultOf and
    // SetKindDefault depend on that, so neither list may be changed alone.
    Properties.push_back(&property);
    Defaults.push_back(std::move(defaultValue));
    if (property.Stored()) ++StoredCount;
    // What is left out of DisplayOrder is still in Properties: it keeps its position and can be
    // found by id and by name.
    if (!property.StoredWithCategory()) return;
    // DisplayOrder holds positions in Properties, not ids. The new property was pushed above, so
    // its position is the size less one.
    const int position = static_cast<int>(Properties.size()) - 1;
    // Finds the first entry whose name sorts after the new one, without regard to case, and
    // inserts before it; the list is thus sorted after each call. When Name, Caption and Left are
    // added in that order and all are displayed, it goes from 0 to 1 0 and then to 1 2 0. Among
    // equal names the earlier one stays in front, as the comparison is strict. With no later name
    // the result is end() and the entry is appended.
    const auto before = std::find_if(DisplayOrder.begin(), DisplayOrder.end(), [&](int other) {
        return strcasecmp(Properties[static_cast<std::size_t>(other)]->Name.c_str(), property.Name.c_str()) >
               0;
    });
    DisplayOrder.insert(before, position);
}

namespace {

// The values of TControlClassInfo::ClassValue; kind -1 stands for every kind.
struct TClassValue {
    // A kind may be -1 here because real kinds are slot numbers from 0 up.
    int Kind;
    int Id;
    std::int32_t Value;
};
// Searched from the top, and the first match wins, so a row for a particular kind must stand
// before a -1 row with the same property id to have an effect.
const TClassValue kClassValues[] = {
    {kKindTrackbar, kPropMax, 10},
    {kKindProgressbar, kPropMax, 100},
    {-1, kPropTabOrder, kLastTabPlace},
};

} // namespace

// The value a control's class gives a property by itself, used where the kind table has no
// default. It is unassigned if the table of class values does not cover the property.
TVariant TControlClassInfo::ClassValue(int id) const {
    // Needed for the rows with kind -1, which would otherwise match kinds without the property: a
    // Label has no TabOrder, so it gets no value rather than kLastTabPlace.
    if (IndexOfProperty(id) < 0) return {};
    for (const TClassValue& value : kClassValues)
        if ((value.Kind == Kind || value.Kind < 0) && value.Id == id) return TVariant::Of(value.Value);
    return {};
}

// Tries three sources in turn: the default of the kind, the class value, and last an empty value
// that suits the type. A Button's Height is 25 from the first. A Trackbar's Max has no default
// there and gets 10 from the second, as a Table's TabOrder gets kLastTabPlace. The position must
// be one that a lookup returned, not -1.
TVariant TControlClassInfo::StartValue(int position) const {
    if (const TVariant& given = DefaultOf(position); given.Assigned()) return given;
    const TPropertyInfo& property = *Properties[static_cast<std::size_t>(position)];
    if (TVariant value = ClassValue(property.Id); value.Assigned()) return value;
    // An object reference counts as a number here even if its type reports text, so it starts as
    // 0. Other text types start with an empty text, and the remaining types with 0.
    return property.Type->IsText() && !property.Type->IsObjectReference() ? TVariant::OfText({})
                                                                          : TVariant::Of(0);
}

// Names the property that has to stay between Min and Max for the two kinds that have one. For
// other kinds the result is -1, which is no property id, so callers must test for it before a
// lookup.
int RangedPositionProperty(int kind) {
    return kind == kKindTrackbar ? kPropTrackPosition : kind == kKindProgressbar ? kPropProgress : -1;
}

// std::clamp requires that the lower bound is not above the upper one, so a max below min is
// raised to min first. With the range 0 to 100 a position of 150 becomes 100; with min 10 and max
// 5 the result is 10 whatever the position.
std::int32_t PositionInRange(std::int32_t position, std::int32_t min, std::int32_t max) {
    return std::clamp(position, min, std::max(min, max));
}

// DefaultEvent is set to a position in Events, not to an event kind: Init is the sixth event of
// EditForm, so the value there is 5. If several events were added as default, the last would
// count.
void TControlClassInfo::AddEvent(const TEventInfo& event, bool isDefault) {
    Events.push_back(&event);
    if (isDefault) DefaultEvent = static_cast<int>(Events.size()) - 1;
}

// Gives the position of a property in this kind, or -1 if the kind does not have it. The position
// belongs to this kind alone: the same id may stand elsewhere in another.
int TControlClassInfo::IndexOfProperty(int id) const {
    return FindPropertyFrom(0, id);
}

// The result is still a position in the whole property list, not a count among the stored ones. A
// property that exists but is not stored gives -1, just like one the kind lacks.
int TControlClassInfo::IndexOfStoredProperty(int id) const {
    const int position = IndexOfProperty(id);
    return position >= 0 && Properties[static_cast<std::size_t>(position)]->Stored() ? position : -1;
}

// The start lets a caller go on from where an earlier search or a sequential read stopped. It is
// the first position tried, so passing the position just found returns it again; add 1 to move on.
// A negative start counts as 0, and one past the end gives -1.
int TControlClassInfo::FindPropertyFrom(int start, int id) const {
    for (int i = std::max(start, 0); i < static_cast<int>(Properties.size()); ++i)
        if (Properties[static_cast<std::size_t>(i)]->Id == id) return i;
    return -1;
}

// Names are matched with SameTextAscii, in list order and not in display order, and the first
// match is returned.
int TControlClassInfo::IndexOfPropertyName(const std::string& name) const {
    for (std::size_t i = 0; i < Properties.size(); ++i)
        if (SameTextAscii(Properties[i]->Name, name)) return static_cast<int>(i);
    return -1;
}

// Takes an event kind, the number used in the event table, and gives its position in this control
// kind, or -1. For a Button, whose events are Click, Enter and Exit, kEventExit gives 2.
int TControlClassInfo::IndexOfEvent(int eventKind) const {
    return FindEventFrom(0, eventKind);
}

// Follows the rules of FindPropertyFrom: start itself is tried, and a negative start means 0.
int TControlClassInfo::FindEventFrom(int start, int eventKind) const {
    for (int i = std::max(start, 0); i < static_cast<int>(Events.size()); ++i)
        if (Events[static_cast<std::size_t>(i)]->Index == eventKind) return i;
    return -1;
}

// Searches only the events of this kind; EventByName of the vocabulary searches them regardless of
// kind.
int TControlClassInfo::IndexOfEventName(const std::string& name) const {
    for (std::size_t i = 0; i < Events.size(); ++i)
        if (SameTextAscii(Events[i]->Name, name)) return static_cast<int>(i);
    return -1;
}

// The order matters. RegisterProperties stores pointers to the types, and RegisterControlKinds
// dereferences properties and events through P and E, so each step needs the results of those
// before it.
TGuiVocabulary::TGuiVocabulary() {
    RegisterPropertyTypes();
    RegisterProperties();
    RegisterEventKinds();
    RegisterControlKinds();
}

// Ids are taken modulo 128 before the lookup, so 130 finds the same property as 2. After that the
// result is null if the number is not below kPropertySlots or its slot was not filled. The pointer
// stays owned by the vocabulary.
const TPropertyInfo* TGuiVocabulary::Property(int id) const {
    id %= 128;
    return id < kPropertySlots ? Properties_[static_cast<std::size_t>(id)].get() : nullptr;
}

// Null stands both for a number out of range and for a slot that no row filled, so callers can
// pass a number they have read and test only the result.
const TEventInfo* TGuiVocabulary::Event(int index) const {
    return index >= 0 && index < kEventKindSlots ? Events_[static_cast<std::size_t>(index)].get() : nullptr;
}

// Same contract as Event: any number may be passed, and null means there is no such kind.
const TControlClassInfo* TGuiVocabulary::Kind(int number) const {
    return number >= 0 && number < kControlKindSlots ? Kinds_[static_cast<std::size_t>(number)].get()
                                                     : nullptr;
}

// The slots need not all be filled, hence the null test before the name is read. With equal names
// the lowest slot would win.
const TControlClassInfo* TGuiVocabulary::KindByName(const std::string& name) const {
    for (const auto& kind : Kinds_)
        if (kind != nullptr && SameTextAscii(kind->Name, name)) return kind.get();
    return nullptr;
}

const TEventInfo* TGuiVocabulary::EventByName(const std::string& name) const {
    for (const auto& event : Events_)
        if (event != nullptr && SameTextAscii(event->Name, name)) return event.get();
    return nullptr;
}

// Changes the default in the shared catalogue, so it affects what StartValue gives from then on
// for that kind; the KindRows table keeps its old value. An unknown kind or a property the kind
// lacks is passed over silently. An unassigned value takes the default away, and StartValue then
// falls back to the class value and the type.
void TGuiVocabulary::SetKindDefault(int number, int propertyId, const TVariant& value) {
    if (number < 0 || number >= kControlKindSlots || Kinds_[static_cast<std::size_t>(number)] == nullptr)
        return;
    TControlClassInfo& kind = *Kinds_[static_cast<std::size_t>(number)];
    const int position = kind.IndexOfProperty(propertyId);
    if (position >= 0) kind.Defaults[static_cast<std::size_t>(position)] = value;
}

void TGuiVocabulary::RegisterPropertyTypes() {
    // Takes ownership of the new object and files it under its own Id, so the number is written
    // only once, in the constructor call.
    auto put = [this](TPropertyTypeInfo* type) { Types_[static_cast<std::size_t>(type->Id)].reset(type); };
    put(new TConstantType(kTypeBoolean, {{0, "False"}, {1, "True"}}));
    put(new TIntegerType(kTypeInteger));
    put(new TTextType(kTypeString));
    put(new TTextType(kTypeStringList));
    put(new TTextType(kTypeImageFile));
    // The flag is added to the type object itself and so holds for each property of this type. It
    // has to come after the put above, since the slot is empty before that.
    Types_[kTypeImageFile]->Flags |= 0x08;
    put(new TObjectType(kTypeWindowControl, AcceptWindowControl, true));
    put(new TConstantType(
        kTypeAlign, {{0, "None"}, {1, "Top"}, {2, "Bottom"}, {3, "Left"}, {4, "Right"}, {5, "Client"}}));
    // The pairs are value and name, and their order in the list need not follow the values:
    // Lowered comes first here but has value 1. Use the number in a pair, not its place, when
    // writing a default.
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
                                             {10, "YesToAll"}},
                          true)); // any number too; an empty text is None
    put(new TConstantType(kTypePosition, {{0, "Designed"},
                                          {1, "Default"},
                                          {2, "DefaultPos"},
                                          {3, "DefaultSize"},
                                          {4, "ScreenCenter"},
                                          {5, "DesktopCenter"},
                                          {6, "ApplicationCenter"},
                                          {7, "ParentCenter"}}));
    // In a set type the numbers are bit numbers, in a constant type they are the values
    // themselves. Right is 2 here and thus adds 4 to the stored number; Left, Top and Right
    // together are 1 + 2 + 4 = 7.
    put(new TSetType(kTypeAnchors, {{0, "Left"}, {1, "Top"}, {2, "Right"}, {3, "Bottom"}}));
    put(new TSetType(kTypeBorderIcons, {{0, "SystemMenu"}, {1, "Minimize"}, {2, "Maximize"}}));
    put(new TConstantType(
        kTypeFormBorderStyle,
        {{0, "None"}, {1, "Single"}, {2, "Sizeable"}, {3, "Dialog"}, {4, "ToolWindow"}, {5, "SizeToolWin"}}));
    put(new TConstantType(kTypeStaticBorderStyle, {{0, "None"}, {1, "Single"}, {2, "Sunken"}}));
    // The values have a gap: StayOnTop is 3, and 1 and 2 have no name here. The numbers must not
    // be closed up, or stored forms would change their meaning.
    put(new TConstantType(kTypeFormStyle, {{0, "Normal"}, {3, "StayOnTop"}}));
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
    // A constant type and not a set, so an instance has exactly one of these three and 2 is a
    // choice of its own, not a bit.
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
    // DropDownList is 2 and 1 has no name, so a position in this list cannot be used as the value.
    put(new TConstantType(kTypeComboStyle, {{0, "Dropdown"}, {2, "DropDownList"}}));
    put(new TConstantType(kTypeMenuAlignment, {{0, "Left"}, {1, "Right"}, {2, "Center"}}));
    put(new TTextType(kTypeStatusPanels));
    put(new TConstantType(kTypeCameraMode, {{0, "FreeHand"}, {1, "Target"}}));
    put(new TTextType(kTypeVertex));
}

void TGuiVocabulary::RegisterProperties() {
    // Each row becomes an object of its own in the slot of its id, which must be below
    // kPropertySlots. Two rows with one id would leave only the later one.
    for (const TPropertyRow& row : kPropertyRows) {
        auto property = std::make_unique<TPropertyInfo>();
        property->Id = row.Id;
        property->Name = row.Name;
        // The type is looked up now and only the pointer is kept, so a type put into its slot
        // later would not reach this property.
        property->Type = Type(row.Type);
        property->Categories = row.Categories;
        property->Flags = row.Flags;
        property->HintText = row.HelpText;
        // The pointer may be null where a language text is used instead, and a std::string must
        // not be assigned from null.
        property->Help = row.HelpQuoted != nullptr ? row.HelpQuoted : "";
        property->Access = row.Access;
        Properties_[static_cast<std::size_t>(row.Id)] = std::move(property);
    }
    // A second pass, because the getters and setters come from a table of their own, which is
    // matched by id and not by order. An entry there needs a row in property_ids.def, since the
    // slot is dereferenced without a test. A property without an entry keeps the Getter and Setter
    // it was created with.
    for (const TPropertyAccess& access : PropertyAccessTable()) {
        Properties_[static_cast<std::size_t>(access.Id)]->Getter = access.Getter;
        Properties_[static_cast<std::size_t>(access.Id)]->Setter = access.Setter;
    }
}

void TGuiVocabulary::RegisterEventKinds() {
    for (const TEventRow& row : kEventRows) {
        auto event = std::make_unique<TEventInfo>();
        event->Index = row.Index;
        event->Name = row.Name;
        event->ParamNames = row.Params;
        // Joins the names with commas and no blanks: the names Key and Shift would give
        // "Key,Shift". The test for an empty list keeps a comma from standing in front.
        for (const std::string& name : row.Params)
            event->ParamList += (event->ParamList.empty() ? "" : ",") + name;
        event->HintText = row.HelpText;
        event->Categories = row.Categories;
        Events_[static_cast<std::size_t>(row.Index)] = std::move(event);
    }
    // The parameter of this event is a translated word, so it replaces what the table gave.
    // ParamNames and ParamList describe the same thing and must be changed together. The text is
    // fetched once, while the vocabulary is being built, so the language should be chosen before
    // that; nothing here renews it after a later change.
    TEventInfo& apply = *Events_[kEventApply];
    apply.ParamNames = {TranslateText(7211, "Apply")};
    apply.ParamList = apply.ParamNames.front();
    // The table of events has no column for a quoted help text, so this one is set by hand once
    // the event exists.
    Events_[kEventRightClick]->Help =
        "The event fires when the user clicks on the control with the right mouse button.";
}

// Starts a kind in its slot with Name as its first property, which is why the rows of KindRows
// leave it out and count from position 1. The number must be below kControlKindSlots. A second
// call for the same number destroys the earlier kind, and pointers to it handed out by Kind would
// dangle. The reference returned stays valid while the slot is not replaced, as the object lives
// on the heap.
TControlClassInfo& TGuiVocabulary::NewKind(int number, const char* name, int imageIndex) {
    auto& kind = Kinds_[static_cast<std::size_t>(number)];
    kind = std::make_unique<TControlClassInfo>();
    kind->Kind = number;
    kind->Name = name;
    kind->ImageIndex = imageIndex;
    kind->AddProperty(P(kPropName));
    return *kind;
}

// Adds the four limits at the place where it is called, in this order, each with 0. The vocabulary
// is passed in because this runs inside its constructor: calling Vocabulary() from here would
// enter the initialization of the static object again before it has finished.
void TControlClassInfo::AddConstraintProperties(const TGuiVocabulary& vocabulary) {
    for (int id : {kPropMaxHeight, kPropMaxWidth, kPropMinHeight, kPropMinWidth})
        AddProperty(*vocabulary.Property(id), TVariant::Of(0));
}

void TGuiVocabulary::RegisterControlKinds() {
    for (const TKindRow& row : KindRows()) {
        TControlClassInfo& kind = NewKind(row.Slot, row.Name, row.Image);
        for (const TKindProperty& property : row.Properties) {
            // One entry of the table becomes four properties here. The test must come before P,
            // since the marker is not a property id.
            if (property.Id == kSizeLimits)
                kind.AddConstraintProperties(*this);
            else
                kind.AddProperty(P(property.Id), property.Default);
        }
        // The comparison is by event kind and true for at most one event when a list has no
        // duplicates, so a row with DefaultEvent -1 adds its events without marking one.
        for (int event : row.Events)
            kind.AddEvent(E(event), event == row.DefaultEvent);
    }
    // These marks have no column in the table. They are set after the loop because the slots must
    // be filled before they are dereferenced.
    Kinds_[kKindPanel]->Container = true;
    Kinds_[kKindTabs]->Container = true;
    Kinds_[kKindSinglePage]->Container = true;
    // The two lines state one rule from both ends: a MultiPage takes only SinglePage children, and
    // a SinglePage goes only into a MultiPage. Change them together, or one end would allow what
    // the other forbids.
    Kinds_[kKindMultiPage]->OnlyChild = kKindSinglePage;
    Kinds_[kKindSinglePage]->OnlyParent = kKindMultiPage;
    // Keep this list and the next one in step with AcceptWindowControl, which excludes the same
    // five kinds and the form.
    for (int kind : {kKindTimer, kKindMainMenu, kKindPopupMenu})
        Kinds_[static_cast<std::size_t>(kind)]->NonVisual = true;
    for (int kind : {kKindLabel, kKindImage})
        Kinds_[static_cast<std::size_t>(kind)]->Windowless = true;
}

// The one vocabulary of the program, built on the first call and shared from then on; C++ makes
// sure it is constructed only once even if threads call at the same time. The reference is not
// const, so SetKindDefault can be used through it, and such later changes are not locked. The
// first call should come after program start and not from the initializer of a global in another
// source file, whose order against the event table here is not fixed.
TGuiVocabulary& Vocabulary() {
    static TGuiVocabulary vocabulary;
    return vocabulary;
}

} // namespace kq::gui
