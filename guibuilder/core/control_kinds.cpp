#include "guibuilder/core/control_kinds.h"

#include <algorithm>
#include <strings.h>

#include "guibuilder/core/live_control.h"
#include "guibuilder/core/prop_values.h"

namespace kq::gui {

namespace {

// Type ids.
enum : int {
    kTypeBoolean = 0,
    kTypeAlignment = 1,
    kTypeAlign = 2,
    kTypeBorderStyle = 3,
    kTypeBorderIcons = 4,
    kTypeWindowControl = 5,
    kTypeString = 6,
    kTypeStringList = 7,
    kTypeScriptCode = 8,
    kTypeImageFile = 9,
    kTypeColour = 10,
    kTypeInteger = 11,
    kTypeInstanceOptions = 12,
    kTypePosition = 13,
    kTypeBevel = 14,
    kTypeAnchors = 15,
    kTypeComboStyle = 16,
    kTypeFloat = 17,
    kTypeVertex = 18,
    kTypeWindowState = 19,
    kTypeScrollBars = 20,
    kTypeMainMenu = 23,
    kTypePopupMenu = 25,
};

bool IsFloatText(const std::string& text) {
    try {
        PropSingle value(text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

bool IsVertexText(const std::string& text) {
    try {
        PropVertex3D value(text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

bool AcceptWindowControl(int kind) {
    return kind != kKindTimer && kind != kKindMainMenu && kind != kKindPopupMenu;
}
bool AcceptMainMenu(int kind) {
    return kind == kKindMainMenu;
}
bool AcceptPopupMenu(int kind) {
    return kind == kKindPopupMenu;
}

// Attribute categories.
constexpr std::uint16_t kCatLayout = 1u << 0;
constexpr std::uint16_t kCatLook = 1u << 1;
constexpr std::uint16_t kCatState = 1u << 2;
constexpr std::uint16_t kCatContent = 1u << 3;
constexpr std::uint16_t kCatWindow = 1u << 4;
constexpr std::uint16_t kCatHelp = 1u << 5;
constexpr std::uint16_t kCatMisc = 1u << 6;
constexpr std::uint16_t kCatView = 1u << 7;

struct TPropertyRow {
    int Id;
    const char* Name;
    int Type;
    std::uint16_t Categories;
};

// The properties by id (hint texts are 7900 + id).
constexpr TPropertyRow kPropertyRows[] = {
    {0, "Align", kTypeAlign, kCatLayout},
    {1, "Alignment", kTypeAlignment, kCatLook},
    {2, "Anchors", kTypeAnchors, kCatLayout},
    {3, "AutoSize", kTypeBoolean, kCatLayout},
    {4, "BevelInner", kTypeBevel, kCatLook},
    {5, "BevelOuter", kTypeBevel, kCatLook},
    {6, "BorderIcons", kTypeBorderIcons, kCatWindow},
    {7, "BorderStyle", kTypeBorderStyle, kCatWindow},
    {8, "BorderWidth", kTypeInteger, kCatLook},
    {9, "Checked", kTypeBoolean, kCatContent},
    {10, "Color", kTypeColour, kCatLook},
    {11, "Columns", kTypeInteger, kCatLook},
    {13, "Enabled", kTypeBoolean, kCatState},
    {14, "Binary", kTypeBoolean, kCatWindow},
    {15, "Caption", kTypeString, kCatContent},
    {18, "FocusControl", kTypeWindowControl, kCatMisc},
    {20, "Hint", kTypeString, kCatHelp},
    {22, "Interval", kTypeInteger, kCatState},
    {23, "ItemHeight", kTypeInteger, kCatLook},
    {24, "ItemIndex", kTypeInteger, kCatContent},
    {25, "Items", kTypeStringList, kCatContent},
    {26, "KeyPreview", kTypeBoolean, kCatWindow},
    {12, "Center", kTypeBoolean, kCatLook},
    {16, "Stretch", kTypeBoolean, kCatLook},
    {28, "Height", kTypeInteger, kCatLayout},
    {30, "Image", kTypeImageFile, kCatContent},
    {31, "InMemory", kTypeBoolean, kCatContent},
    {33, "InstanceOptions", kTypeInstanceOptions, kCatWindow},
    {36, "Left", kTypeInteger, kCatLayout},
    {37, "MaxLength", kTypeInteger, kCatContent},
    {38, "MaxHeight", kTypeInteger, kCatLayout},
    {39, "MaxWidth", kTypeInteger, kCatLayout},
    {40, "MinHeight", kTypeInteger, kCatLayout},
    {41, "MinWidth", kTypeInteger, kCatLayout},
    {42, "MultiSelect", kTypeBoolean, kCatState},
    {43, "Name", kTypeString, kCatMisc},
    {46, "PasswordChar", kTypeString, kCatContent},
    {48, "Position", kTypePosition, kCatWindow},
    {49, "ReadOnly", kTypeBoolean, kCatState},
    {51, "ShowHint", kTypeBoolean, kCatHelp},
    {52, "Sorted", kTypeBoolean, kCatContent},
    {53, "TabOrder", kTypeInteger, kCatState},
    {54, "TabStop", kTypeBoolean, kCatState},
    {55, "Text", kTypeString, kCatContent},
    {56, "Top", kTypeInteger, kCatLayout},
    {57, "Visible", kTypeBoolean, kCatState},
    {58, "Width", kTypeInteger, kCatLayout},
    {59, "WindowState", kTypeWindowState, kCatWindow},
    {60, "WordWrap", kTypeBoolean, kCatLook},
    {61, "Style", kTypeComboStyle, kCatLook},
    {62, "Transparent", kTypeBoolean, kCatLook},
    {63, "BackgroundColor", kTypeColour, kCatView},
    {64, "ViewPoint", kTypeVertex, kCatView},
    {65, "Zoom", kTypeFloat, kCatView},
    {66, "DropDownCount", kTypeInteger, kCatLook},
    {67, "Cancel", kTypeBoolean, kCatState},
    {68, "Default", kTypeBoolean, kCatState},
    {69, "ModalResult", kTypeInteger, kCatState},
    {70, "AllowGrayed", kTypeBoolean, kCatState},
};

struct TEventRow {
    int Index;
    const char* Name;
    std::vector<std::string> Params;
};

const std::vector<std::string> kMouseButtonParams = {"Button", "X",     "Y",   "Left", "Middle",
                                                     "Right",  "Shift", "Alt", "Ctrl"};
const std::vector<std::string> kMouseMoveParams = {"X",     "Y",     "Left", "Middle",
                                                   "Right", "Shift", "Alt",  "Ctrl"};
const std::vector<std::string> kKeyParams = {"Key", "Shift", "Alt", "Ctrl"};

// The event kinds by index (hint texts are 7200 + index).
const TEventRow kEventRows[] = {
    {0, "Apply", {}},
    {1, "Change", {}},
    {2, "Click", {}},
    {3, "Destroy", {}},
    {4, "Enter", {}},
    {5, "Exit", {}},
    {6, "Hide", {}},
    {7, "Init", {}},
    {8, "KeyDown", kKeyParams},
    {9, "KeyPress", {"Key"}},
    {10, "KeyUp", kKeyParams},
    {11, "MouseDown", kMouseButtonParams},
    {12, "MouseMove", kMouseMoveParams},
    {13, "MouseUp", kMouseButtonParams},
    {14, "Paint", {}},
    {15, "Show", {}},
    {16, "Timer", {}},
    {17, "Update", {}},
    {18, "AtomChange", {}},
    {19, "SelectCell", {"Row", "Col", "CanSelect"}},
    {20, "DropDown", {}},
    {21, "AtomDrop", {}},
    {22, "AtomClick", {}},
    {23, "Refresh", {}},
    {24, "Viewpointchange", {}},
    {25, "Resize", {}},
    {26, "NodeChange", {}},
    {27, "MenuItemClick", {}},
    {28, "TreeNodeEvent", {}},
    {29, "RightClick", {}},
};

constexpr std::int32_t kClBtnFace = static_cast<std::int32_t>(0x8000000F);
constexpr std::int32_t kClWindow = static_cast<std::int32_t>(0x80000005);

TVariant I(std::int32_t value) {
    return TVariant::Of(value);
}
TVariant S(const char* text) {
    return TVariant::OfText(text);
}

} // namespace

void TControlClassInfo::AddProperty(const TPropertyInfo& property, TVariant defaultValue) {
    Properties.push_back(&property);
    Defaults.push_back(std::move(defaultValue));
    if (property.Stored()) ++StoredCount;
    if (!property.StoredWithCategory()) return;
    const int position = static_cast<int>(Properties.size()) - 1;
    const auto before = std::find_if(DisplayOrder.begin(), DisplayOrder.end(), [&](int other) {
        return strcasecmp(Properties[static_cast<std::size_t>(other)]->Name.c_str(), property.Name.c_str()) >
               0;
    });
    DisplayOrder.insert(before, position);
}

void TControlClassInfo::AddEvent(const TEventInfo& event, bool isDefault) {
    Events.push_back(&event);
    if (isDefault) DefaultEvent = static_cast<int>(Events.size()) - 1;
}

int TControlClassInfo::IndexOfProperty(int id) const {
    return FindPropertyFrom(0, id);
}

int TControlClassInfo::FindPropertyFrom(int start, int id) const {
    for (int i = std::max(start, 0); i < static_cast<int>(Properties.size()); ++i)
        if (Properties[static_cast<std::size_t>(i)]->Id == id) return i;
    return -1;
}

int TControlClassInfo::IndexOfPropertyName(const std::string& name) const {
    for (std::size_t i = 0; i < Properties.size(); ++i)
        if (SameTextAscii(Properties[i]->Name, name)) return static_cast<int>(i);
    return -1;
}

int TControlClassInfo::IndexOfEvent(int eventKind) const {
    return FindEventFrom(0, eventKind);
}

int TControlClassInfo::FindEventFrom(int start, int eventKind) const {
    for (int i = std::max(start, 0); i < static_cast<int>(Events.size()); ++i)
        if (Events[static_cast<std::size_t>(i)]->Index == eventKind) return i;
    return -1;
}

int TControlClassInfo::IndexOfEventName(const std::string& name) const {
    for (std::size_t i = 0; i < Events.size(); ++i)
        if (SameTextAscii(Events[i]->Name, name)) return static_cast<int>(i);
    return -1;
}

TGuiVocabulary::TGuiVocabulary() {
    RegisterPropertyTypes();
    RegisterProperties();
    RegisterEventKinds();
    RegisterControlKinds();
}

const TPropertyInfo* TGuiVocabulary::Property(int id) const {
    id %= 128;
    return id < kPropertySlots ? Properties_[static_cast<std::size_t>(id)].get() : nullptr;
}

const TEventInfo* TGuiVocabulary::Event(int index) const {
    return index >= 0 && index < kEventKindSlots ? Events_[static_cast<std::size_t>(index)].get() : nullptr;
}

const TControlClassInfo* TGuiVocabulary::Kind(int number) const {
    return number >= 0 && number < kControlKindSlots ? Kinds_[static_cast<std::size_t>(number)].get()
                                                     : nullptr;
}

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

void TGuiVocabulary::SetKindDefault(int number, int propertyId, const TVariant& value) {
    if (number < 0 || number >= kControlKindSlots || Kinds_[static_cast<std::size_t>(number)] == nullptr)
        return;
    TControlClassInfo& kind = *Kinds_[static_cast<std::size_t>(number)];
    const int position = kind.IndexOfProperty(propertyId);
    if (position >= 0) kind.Defaults[static_cast<std::size_t>(position)] = value;
}

void TGuiVocabulary::RegisterPropertyTypes() {
    auto put = [this](TPropertyTypeInfo* type) { Types_[static_cast<std::size_t>(type->Id)].reset(type); };
    put(new TConstantType(kTypeBoolean, {{0, "False"}, {1, "True"}}));
    put(new TConstantType(kTypeAlignment, {{0, "LeftJustify"}, {1, "RightJustify"}, {2, "Center"}}));
    put(new TConstantType(
        kTypeAlign, {{0, "None"}, {1, "Top"}, {2, "Bottom"}, {3, "Left"}, {4, "Right"}, {5, "Client"}}));
    put(new TConstantType(
        kTypeBorderStyle,
        {{0, "None"}, {1, "Single"}, {2, "Sizeable"}, {3, "Dialog"}, {4, "ToolWindow"}, {5, "SizeToolWin"}}));
    put(new TSetType(kTypeBorderIcons, {{0, "SystemMenu"}, {1, "Minimize"}, {2, "Maximize"}, {3, "Help"}}));
    put(new TObjectType(kTypeWindowControl, AcceptWindowControl));
    put(new TTextType(kTypeString));
    put(new TTextType(kTypeStringList));
    put(new TTextType(kTypeScriptCode));
    put(new TTextType(kTypeImageFile));
    put(new TIntegerType(kTypeColour, true));
    put(new TIntegerType(kTypeInteger));
    put(new TConstantType(kTypeInstanceOptions,
                          {{0, "AutoDestroy"}, {1, "DestroyOnHide"}, {2, "DestroyOnQ7Script"}}));
    put(new TConstantType(kTypePosition, {{0, "Designed"},
                                          {1, "Default"},
                                          {2, "DefaultPosOnly"},
                                          {3, "DefaultSizeOnly"},
                                          {4, "ScreenCenter"},
                                          {5, "DesktopCenter"},
                                          {6, "MainFormCenter"},
                                          {7, "OwnerFormCenter"}}));
    put(new TConstantType(kTypeBevel, {{1, "Lowered"}, {0, "None"}, {2, "Raised"}}));
    put(new TSetType(kTypeAnchors, {{0, "Left"}, {1, "Top"}, {2, "Right"}, {3, "Bottom"}}));
    put(new TConstantType(kTypeComboStyle, {{0, "DropDown"}, {1, "Simple"}, {2, "DropDownList"}}));
    put(new TTextType(kTypeFloat, IsFloatText));
    put(new TTextType(kTypeVertex, IsVertexText));
    put(new TConstantType(kTypeWindowState, {{0, "Normal"}, {1, "Minimized"}, {2, "Maximized"}}));
    put(new TConstantType(kTypeScrollBars, {{0, "None"}, {1, "Horizontal"}, {2, "Vertical"}, {3, "Both"}}));
    put(new TObjectType(kTypeMainMenu, AcceptMainMenu));
    put(new TObjectType(kTypePopupMenu, AcceptPopupMenu));
}

void TGuiVocabulary::RegisterProperties() {
    for (const TPropertyRow& row : kPropertyRows) {
        auto property = std::make_unique<TPropertyInfo>();
        property->Id = row.Id;
        property->Name = row.Name;
        property->Type = Type(row.Type);
        property->Categories = row.Categories;
        property->HintText = 7900 + row.Id;
        Properties_[static_cast<std::size_t>(row.Id)] = std::move(property);
    }
    Properties_[kPropItems]->Access = 1;
    Properties_[kPropImage]->Flags |= kPropStream;
    Properties_[kPropInstanceOptions]->Getter = GetInstanceOptions;
    Properties_[kPropInstanceOptions]->Setter = SetInstanceOptions;
}

void TGuiVocabulary::RegisterEventKinds() {
    for (const TEventRow& row : kEventRows) {
        auto event = std::make_unique<TEventInfo>();
        event->Index = row.Index;
        event->Name = row.Name;
        event->ParamNames = row.Params;
        for (const std::string& name : row.Params)
            event->ParamList += (event->ParamList.empty() ? "" : ",") + name;
        event->HintText = 7200 + row.Index;
        Events_[static_cast<std::size_t>(row.Index)] = std::move(event);
    }
}

TControlClassInfo& TGuiVocabulary::NewKind(int number, const char* name, int imageIndex) {
    auto& kind = Kinds_[static_cast<std::size_t>(number)];
    kind = std::make_unique<TControlClassInfo>();
    kind->Kind = number;
    kind->Name = name;
    kind->ImageIndex = imageIndex;
    kind->AddProperty(P(kPropName));
    return *kind;
}

void TControlClassInfo::AddConstraintProperties(const TGuiVocabulary& vocabulary) {
    for (int id = 38; id <= 41; ++id)
        AddProperty(*vocabulary.Property(id), TVariant::Of(0));
}

void TGuiVocabulary::RegisterControlKinds() {
    // What most windowed controls share: place, state, hint and tab order.
    auto addPlace = [this](TControlClassInfo& kind, int width, int height) {
        kind.AddProperty(P(kPropLeft), I(0));
        kind.AddProperty(P(kPropTop), I(0));
        kind.AddProperty(P(kPropWidth), I(width));
        kind.AddProperty(P(kPropHeight), I(height));
        kind.AddProperty(P(2), I(3)); // Anchors (Left,Top)
        kind.AddProperty(P(kPropEnabled), I(1));
        kind.AddProperty(P(kPropVisible), I(1));
        kind.AddProperty(P(20), S(""));
        kind.AddProperty(P(51), I(0));
    };
    auto addTab = [this](TControlClassInfo& kind, int tabStop) {
        kind.AddProperty(P(kPropTabOrder), I(0));
        kind.AddProperty(P(kPropTabStop), I(tabStop));
    };
    auto addEvents = [this](TControlClassInfo& kind, std::initializer_list<int> events, int defaultEvent) {
        for (int index : events)
            kind.AddEvent(E(index), index == defaultEvent);
    };
    const std::initializer_list<int> keyAndMouse = {kEventKeyDown,   kEventKeyPress,  kEventKeyUp,
                                                    kEventMouseDown, kEventMouseMove, kEventMouseUp};

    TControlClassInfo& form = NewKind(kKindForm, "EditForm", -1);
    form.AddProperty(P(kPropCaption), S(""));
    form.AddProperty(P(kPropLeft), I(100));
    form.AddProperty(P(kPropTop), I(100));
    form.AddProperty(P(kPropWidth), I(400));
    form.AddProperty(P(kPropHeight), I(300));
    form.AddProperty(P(10), I(kClBtnFace));
    form.AddProperty(P(7), I(2)); // BorderStyle Sizeable
    form.AddProperty(P(6), I(7)); // BorderIcons (SystemMenu,Minimize,Maximize)
    form.AddProperty(P(48), I(0));
    form.AddProperty(P(59), I(0));
    form.AddProperty(P(kPropInstanceOptions), I(0));
    form.AddProperty(P(kPropBinary), I(0));
    form.AddProperty(P(kPropVisible), I(0));
    form.AddProperty(P(kPropEnabled), I(1));
    form.AddProperty(P(26), I(0));
    form.AddProperty(P(20), S(""));
    form.AddProperty(P(51), I(0));
    form.AddConstraintProperties(*this);
    addEvents(form, {kEventApply, kEventClick, kEventDestroy, kEventHide, kEventInit}, kEventShow);
    addEvents(form, keyAndMouse, -1);
    addEvents(form, {kEventPaint, kEventShow, kEventUpdate, kEventAtomChange, kEventResize}, kEventShow);

    TControlClassInfo& button = NewKind(kKindButton, "Button", 0);
    button.AddProperty(P(kPropCaption), S(""));
    addPlace(button, 75, 25);
    addTab(button, 1);
    button.AddProperty(P(68), I(0));
    button.AddProperty(P(67), I(0));
    button.AddProperty(P(69), I(0));
    button.AddConstraintProperties(*this);
    addEvents(button, {kEventApply, kEventClick, kEventEnter, kEventExit, kEventInit}, kEventClick);
    addEvents(button, keyAndMouse, -1);
    addEvents(button, {kEventUpdate}, -1);

    TControlClassInfo& checkBox = NewKind(kKindCheckBox, "CheckBox", 1);
    checkBox.AddProperty(P(kPropCaption), S(""));
    checkBox.AddProperty(P(kPropChecked), I(0));
    checkBox.AddProperty(P(70), I(0));
    checkBox.AddProperty(P(1), I(1));
    addPlace(checkBox, 97, 17);
    addTab(checkBox, 1);
    addEvents(checkBox, {kEventApply, kEventClick, kEventEnter, kEventExit, kEventInit}, kEventClick);
    addEvents(checkBox, keyAndMouse, -1);
    addEvents(checkBox, {kEventUpdate}, -1);

    TControlClassInfo& comboBox = NewKind(kKindComboBox, "ComboBox", 2);
    comboBox.AddProperty(P(kPropText), S(""));
    comboBox.AddProperty(P(kPropItems), S(""));
    comboBox.AddProperty(P(kPropItemIndex), I(-1));
    comboBox.AddProperty(P(61), I(0));
    comboBox.AddProperty(P(52), I(0));
    comboBox.AddProperty(P(66), I(8));
    comboBox.AddProperty(P(37), I(0));
    comboBox.AddProperty(P(10), I(kClWindow));
    addPlace(comboBox, 145, 21);
    addTab(comboBox, 1);
    addEvents(comboBox,
              {kEventApply, kEventChange, kEventClick, kEventDropDown, kEventEnter, kEventExit, kEventInit},
              kEventChange);
    addEvents(comboBox, {kEventKeyDown, kEventKeyPress, kEventKeyUp, kEventUpdate}, -1);

    TControlClassInfo& edit = NewKind(kKindEdit, "Edit", 3);
    edit.AddProperty(P(kPropText), S(""));
    edit.AddProperty(P(37), I(0));
    edit.AddProperty(P(49), I(0));
    edit.AddProperty(P(46), S(""));
    edit.AddProperty(P(10), I(kClWindow));
    addPlace(edit, 121, 21);
    addTab(edit, 1);
    addEvents(edit, {kEventApply, kEventChange, kEventClick, kEventEnter, kEventExit, kEventInit},
              kEventChange);
    addEvents(edit, keyAndMouse, -1);
    addEvents(edit, {kEventUpdate}, -1);

    TControlClassInfo& image = NewKind(kKindImage, "Image", 4);
    image.Windowless = true;
    image.AddProperty(P(kPropImage), S(""));
    image.AddProperty(P(kPropInMemory), I(0));
    image.AddProperty(P(16), I(0));
    image.AddProperty(P(12), I(0));
    image.AddProperty(P(3), I(0));
    image.AddProperty(P(62), I(0));
    addPlace(image, 105, 105);
    addEvents(
        image,
        {kEventApply, kEventClick, kEventInit, kEventMouseDown, kEventMouseMove, kEventMouseUp, kEventUpdate},
        kEventClick);

    TControlClassInfo& label = NewKind(kKindLabel, "Label", 5);
    label.Windowless = true;
    label.AddProperty(P(kPropCaption), S(""));
    label.AddProperty(P(1), I(0));
    label.AddProperty(P(3), I(1));
    label.AddProperty(P(60), I(0));
    label.AddProperty(P(62), I(0));
    label.AddProperty(P(18), I(0));
    label.AddProperty(P(10), I(kClBtnFace));
    addPlace(label, 32, 13);
    addEvents(
        label,
        {kEventApply, kEventClick, kEventInit, kEventMouseDown, kEventMouseMove, kEventMouseUp, kEventUpdate},
        kEventClick);

    TControlClassInfo& listBox = NewKind(kKindListBox, "ListBox", 6);
    listBox.AddProperty(P(kPropItems), S(""));
    listBox.AddProperty(P(kPropItemIndex), I(-1));
    listBox.AddProperty(P(23), I(13));
    listBox.AddProperty(P(42), I(0));
    listBox.AddProperty(P(52), I(0));
    listBox.AddProperty(P(11), I(0));
    listBox.AddProperty(P(10), I(kClWindow));
    addPlace(listBox, 121, 97);
    addTab(listBox, 1);
    addEvents(listBox, {kEventApply, kEventChange, kEventClick, kEventEnter, kEventExit, kEventInit},
              kEventClick);
    addEvents(listBox, keyAndMouse, -1);
    addEvents(listBox, {kEventUpdate}, -1);

    TControlClassInfo& panel = NewKind(kKindPanel, "Panel", 9);
    panel.Container = true;
    panel.AddProperty(P(kPropCaption), S(""));
    panel.AddProperty(P(1), I(2));
    panel.AddProperty(P(4), I(0));
    panel.AddProperty(P(5), I(2));
    panel.AddProperty(P(8), I(0));
    panel.AddProperty(P(0), I(0));
    panel.AddProperty(P(10), I(kClBtnFace));
    addPlace(panel, 185, 41);
    addTab(panel, 0);
    addEvents(panel,
              {kEventApply, kEventClick, kEventEnter, kEventExit, kEventInit, kEventMouseDown,
               kEventMouseMove, kEventMouseUp, kEventUpdate, kEventResize},
              kEventClick);

    TControlClassInfo& timer = NewKind(kKindTimer, "Timer", 15);
    timer.NonVisual = true;
    timer.AddProperty(P(kPropEnabled), I(1));
    timer.AddProperty(P(kPropInterval), I(1000));
    timer.AddProperty(P(kPropLeft), I(0));
    timer.AddProperty(P(kPropTop), I(0));
    addEvents(timer, {kEventApply, kEventInit, kEventTimer, kEventUpdate}, kEventTimer);

    auto addView = [&](TControlClassInfo& view) {
        view.AddProperty(P(0), I(0));
        addPlace(view, 200, 150);
        addTab(view, 1);
        view.AddProperty(P(kPropBackgroundColor), I(0x00FFFFFF));
        view.AddProperty(P(65), S("1"));
        addEvents(view,
                  {kEventApply, kEventClick, kEventInit, kEventMouseDown, kEventMouseMove, kEventMouseUp,
                   kEventPaint, kEventUpdate, kEventAtomDrop, kEventAtomClick, kEventRefresh, kEventResize},
                  kEventAtomClick);
    };
    TControlClassInfo& view2D = NewKind(kKindVisualization2D, "Visualization2D", 20);
    addView(view2D);
    addEvents(view2D, {kEventRightClick}, -1);
    TControlClassInfo& view3D = NewKind(kKindVisualization3D, "Visualization3D", 28);
    addView(view3D);
    view3D.AddProperty(P(64), S("0\x01"
                                "0\x01"
                                "0"));
    addEvents(view3D, {kEventViewpointChange, kEventRightClick}, -1);
}

TGuiVocabulary& Vocabulary() {
    static TGuiVocabulary vocabulary;
    return vocabulary;
}

} // namespace kq::gui
