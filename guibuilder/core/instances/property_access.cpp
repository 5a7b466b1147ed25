#include "guibuilder/core/kinds/property_access.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <vector>

#include "guibuilder/core/forms/image_picture.h"
#include "guibuilder/core/instances/control_layout.h"
#include "guibuilder/core/instances/instance.h"
#include "guibuilder/core/instances/item_records.h"
#include "guibuilder/core/instances/live_control.h"
#include "guibuilder/core/kinds/prop_values.h"
#include "guibuilder/core/kinds/tab_order.h"
#include "kernel/base/number_text.h"
#include "kernel/base/text_routines.h"

namespace kq::gui {

namespace {

bool IsKind(const TLiveControl& control, std::initializer_list<int> kinds) {
    return std::find(kinds.begin(), kinds.end(), control.Kind.Kind) != kinds.end();
}

bool IsMenu(const TLiveControl& control) {
    return IsKind(control, {kKindMainMenu, kKindPopupMenu});
}

bool IsViewPanel(const TLiveControl& control) {
    return IsKind(control, {kKindVisualization2D, kKindVisualization3D});
}

// Stores the value; a view panel hands it on to its open engine.
void Store(TLiveControl& control, int propertyId, const TVariant& value) {
    control.SetValue(propertyId, value);
    if (IsViewPanel(control)) control.Items().View->Forward(propertyId);
}

// A view panel's value as its open engine has it now (kept as the panel's value), else the stored.
TVariant GetLive(const TLiveControl& control, int propertyId) {
    std::string text;
    std::int32_t number = 0;
    if (!IsViewPanel(control) || !control.Items().View->LiveValue(propertyId, text, number))
        return control.Value(propertyId);
    const TVariant value = text.empty() ? TVariant::Of(number) : TVariant::OfText(text);
    if (propertyId != 81 && propertyId != 82)
        const_cast<TLiveControl&>(control).StoreFromView(propertyId, value);
    return value;
}

// A property that only the listed kinds have: others read Empty and ignore writes.
template <int... Kinds> TVariant GetOnly(const TLiveControl& control, int propertyId) {
    if (IsKind(control, {Kinds...})) return control.Value(propertyId);
    return propertyId == 125 ? TVariant::OfText("") : TVariant::Of(0);
}
template <int... Kinds> void SetOnly(TLiveControl& control, int propertyId, const TVariant& value) {
    if (IsKind(control, {Kinds...})) Store(control, propertyId, value);
}

void Ignore(TLiveControl&, int, const TVariant&) {}

// A live control's name is its entry's; scripts find controls by it, so writing it changes nothing.
TVariant GetEntryName(const TLiveControl& control, int) {
    return TVariant::OfText(control.Instance.Entry(control.Index).Name);
}

// A form's style takes effect only while its instance is being created: Normal (0) or StayOnTop
// (3); later writes and other values change nothing.
void SetFormStyle(TLiveControl& control, int propertyId, const TVariant& value) {
    if ((control.Instance.Flags & kInstanceBeingCreated) == 0 || (value.Int != 0 && value.Int != 3)) return;
    control.SetValue(propertyId, value);
}

// A control's place, size, Align, visibility, size limits and borders: what they move is laid out
// anew, once the instance is made (while it is made its definition's values are taken as they are,
// and laid out together at the end).
void SetPlacing(TLiveControl& control, int propertyId, const TVariant& value) {
    if ((control.Instance.Flags & kInstanceBeingCreated) != 0) return Store(control, propertyId, value);
    SetPlacingValue(control, propertyId, value);
}

void SetBevelWidth(TLiveControl& control, int propertyId, const TVariant& value) {
    SetPlacing(control, propertyId, TVariant::Of(std::max(1, value.Int)));
}

// FixedCols and FixedRows stay below the column and row counts.
void SetFixed(TLiveControl& control, int propertyId, const TVariant& value) {
    const TVariant count = control.Value(propertyId == 25 ? 18 : 49);
    const int most = count.Assigned() ? std::max(0, count.Int - 1) : value.Int; // not yet sized
    Store(control, propertyId, TVariant::Of(std::clamp(value.Int, 0, std::max(0, most))));
}

// A table's grid takes its DefaultWidth and DefaultHeight as its default column width and row height.
void SetGridDefault(TLiveControl& control, int propertyId, const TVariant& value) {
    control.SetValue(propertyId, value);
    if (control.Kind.Kind != kKindTable) return;
    TakeGridDefaults(control);
    control.ItemsChanged(kPropCells);
}

// A table's grid has ColCount columns and RowCount rows, at least one each, with a window or without
// one; the cells inside keep their texts. The grid is sized before the value reaches the window.
void SetGridCount(TLiveControl& control, int propertyId, const TVariant& value) {
    if (control.Kind.Kind == kKindTable) {
        TStringGrid& grid = control.Items().Grid;
        const int count = std::max(1, value.Int);
        if (propertyId == kPropColCount)
            grid.SetSize(grid.RowCount(), count);
        else
            grid.SetSize(count, grid.ColCount());
    }
    Store(control, propertyId, value);
}

// A sheet's 1-based place among its page control's pages (0 or less the first, beyond the count
// the last); the other pages move up or down to make room. A page without a place yet counts as
// standing behind the others.
void SetPageIndex(TLiveControl& control, int propertyId, const TVariant& value) {
    if (control.Parent == nullptr || control.Parent->Kind.Kind != kKindMultiPage) return;
    std::vector<TLiveControl*> pages;
    for (const auto& sibling : control.Instance.Controls)
        if (sibling->Parent == control.Parent && sibling.get() != &control) pages.push_back(sibling.get());
    const auto place = [propertyId](const TLiveControl* page) {
        const TVariant index = page->Value(propertyId);
        return index.Assigned() ? index.Int : std::numeric_limits<std::int32_t>::max();
    };
    std::stable_sort(pages.begin(), pages.end(),
                     [&](const TLiveControl* a, const TLiveControl* b) { return place(a) < place(b); });
    const int target = value.Int <= 0 ? 0 : std::min<int>(value.Int, static_cast<int>(pages.size()) + 1) - 1;
    pages.insert(pages.begin() + target, &control);
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i] != &control) pages[i]->StoreFromView(propertyId, TVariant::Of(static_cast<std::int32_t>(i) + 1));
    Store(control, propertyId, TVariant::Of(target + 1));
}

// The windowed controls beside Control under its parent, in child order.
std::vector<TLiveControl*> TabSiblings(const TLiveControl& control) {
    std::vector<TLiveControl*> siblings;
    for (const auto& sibling : control.Instance.Controls)
        if (sibling->Parent == control.Parent && sibling->Kind.IndexOfProperty(kPropTabOrder) >= 0)
            siblings.push_back(sibling.get());
    return siblings;
}

std::int32_t StoredTabOrder(const TLiveControl& control) {
    return control.IntValue(kPropTabOrder);
}

TVariant GetTabOrder(const TLiveControl& control, int) {
    return TVariant::Of(TabPlaceOf(TabSiblings(control), control, StoredTabOrder));
}

// While the instance is made, its definition's values are taken as they are, so that no sibling
// made earlier is renumbered; the places follow from them.
void SetTabOrder(TLiveControl& control, int propertyId, const TVariant& value) {
    if ((control.Instance.Flags & kInstanceBeingCreated) != 0) return Store(control, propertyId, value);
    MoveInTabOrder(TabSiblings(control), control, value.Int, StoredTabOrder,
                   [propertyId](TLiveControl& sibling, int place) { Store(sibling, propertyId, TVariant::Of(place)); });
}

int PageCount(const TLiveControl& pages) {
    return static_cast<int>(std::count_if(pages.Instance.Controls.begin(), pages.Instance.Controls.end(),
                                          [&pages](const auto& page) { return page->Parent == &pages; }));
}

// A page control with pages shows one of them: the first while it names none of them (a file
// without ActivePage gives the kind's default -1).
TVariant GetActivePage(const TLiveControl& control, int propertyId) {
    const int count = PageCount(control);
    const std::int32_t active = control.IntValue(propertyId);
    return TVariant::Of(count == 0 ? 0 : active >= 1 && active <= count ? active : 1);
}

// The pages come after their page control as the instance is made; later a page that does not
// exist changes nothing.
void SetActivePage(TLiveControl& control, int propertyId, const TVariant& value) {
    if ((control.Instance.Flags & kInstanceBeingCreated) != 0 || (value.Int >= 1 && value.Int <= PageCount(control)))
        Store(control, propertyId, value);
}

TVariant GetBinary(const TLiveControl& control, int) {
    return TVariant::Of((control.Instance.Definition->Flags & kFormBinary) != 0 ? 1 : 0);
}

// An item index is 1-based: 0, and any index below it (the kinds' default is -1), chooses no item.
TVariant ItemIndexOf(const TVariant& value) {
    return TVariant::Of(std::max(0, value.Int));
}

void SetItemIndex(TLiveControl& control, int propertyId, const TVariant& value) {
    Store(control, propertyId, ItemIndexOf(value));
}

// A radio group keeps the index written last as its tag, so items that come later select it.
void SetGroupIndex(TLiveControl& control, int propertyId, const TVariant& value) {
    SetItemIndex(control, propertyId, value);
    if (control.Kind.Kind == kKindRadioGroup) control.StoreFromView(kPropApply, ItemIndexOf(value));
}

// A sorted list keeps its lines in order, letter case ignored.
TVariant SortedLines(const TLiveControl& control, const TVariant& value) {
    if (!IsKind(control, {kKindComboBox, kKindListBox}) || control.IntValue(51) == 0) return value;
    std::vector<std::string> lines = Lines(value.Text);
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    });
    return TVariant::OfText(JoinLines(lines));
}

void SetSorted(TLiveControl& control, int propertyId, const TVariant& value) {
    if (!IsKind(control, {kKindComboBox, kKindListBox})) return;
    Store(control, propertyId, value);
    if (value.Int != 0) Store(control, kPropItems, SortedLines(control, control.Value(kPropItems)));
}

// New items of a radio group: an ItemIndex written before them (its tag) selects its item now;
// without one the group keeps its choice, within its items.
void SetLines(TLiveControl& control, int propertyId, const TVariant& value) {
    Store(control, propertyId, SortedLines(control, value));
    if (control.Kind.Kind != kKindRadioGroup) return;
    const std::int32_t tag = control.IntValue(kPropApply);
    if (tag != 0) {
        control.StoreFromView(kPropApply, TVariant::Of(0));
        return Store(control, kPropGroupIndex, TVariant::Of(tag));
    }
    const auto count = static_cast<std::int32_t>(Lines(value.Text).size());
    if (control.IntValue(kPropGroupIndex) > count) Store(control, kPropGroupIndex, TVariant::Of(count));
}

TVariant GetSorted(const TLiveControl& control, int propertyId) {
    return IsKind(control, {kKindComboBox, kKindListBox}) ? control.Value(propertyId) : TVariant::Of(0);
}

TVariant GetMenuItems(const TLiveControl& control, int) {
    return TVariant::OfText(IsMenu(control) ? control.Items().Menu.StoredItemsText() : std::string());
}
void SetMenuItems(TLiveControl& control, int propertyId, const TVariant& value) {
    if (!IsMenu(control)) return;
    control.Items().Menu.SetItemsText(value.Text);
    control.ItemsChanged(propertyId);
}

TVariant GetTreeItems(const TLiveControl& control, int) {
    return TVariant::OfText(control.Kind.Kind == kKindTreeView ? control.Items().Tree.NodesText() : "");
}
void SetTreeItems(TLiveControl& control, int propertyId, const TVariant& value) {
    if (control.Kind.Kind != kKindTreeView) return;
    control.Items().Tree.SetNodesText(value.Text);
    control.ItemsChanged(propertyId);
}

TVariant GetSelectedNode(const TLiveControl& control, int) {
    if (control.Kind.Kind != kKindTreeView) return TVariant::OfText("");
    const TTreeNodeData* node = control.Items().Tree.Selected();
    return TVariant::OfText(node != nullptr ? node->NodeName : "");
}
void SetSelectedNode(TLiveControl& control, int propertyId, const TVariant& value) {
    if (control.Kind.Kind != kKindTreeView || control.Parent == nullptr) return;
    if (TTreeNodeData* node = control.Items().Tree.Find(value.Text)) {
        control.Items().Tree.Select(node);
        control.ItemsChanged(propertyId);
    }
}

TVariant GetPanels(const TLiveControl& control, int) {
    return TVariant::OfText(control.Kind.Kind == kKindStatusBar ? ExportPanelsToString(control.Items().Panels)
                                                                : "");
}
void SetPanels(TLiveControl& control, int propertyId, const TVariant& value) {
    if (control.Kind.Kind != kKindStatusBar) return;
    control.Items().Panels = LoadPanelsFromString(value.Text);
    control.ItemsChanged(propertyId);
}

// The code a menu item or tree node is about to run.
TVariant GetItemCode(const TLiveControl& control, int propertyId) {
    if (IsMenu(control)) return TVariant::OfText(control.Items().Menu.ClickedCode);
    if (control.Kind.Kind == kKindTreeView) return TVariant::OfText(control.Items().Tree.PendingCode);
    return propertyId == 89 ? control.Value(propertyId) : TVariant::OfText("");
}
void SetItemCode(TLiveControl& control, int propertyId, const TVariant& value) {
    if (IsMenu(control))
        control.Items().Menu.ClickedCode = value.Text;
    else if (control.Kind.Kind == kKindTreeView)
        control.Items().Tree.PendingCode = value.Text;
    else if (propertyId == 89)
        Store(control, propertyId, value);
}

// The current cell of a table, 0-based, written only inside the grid.
void SetActiveCell(TLiveControl& control, int propertyId, const TVariant& value) {
    if (control.Kind.Kind != kKindTable) return;
    const int count = control.IntValue(propertyId == 113 ? 18 : 49);
    if (value.Int >= 0 && value.Int < count) Store(control, propertyId, value);
}

// Number texts of the view panels: a text that is not a number keeps the old one; Scale and
// GridSize must be above 0.
void SetNumberText(TLiveControl& control, int propertyId, const TVariant& value) {
    long double number = 0;
    if (!ReadNumber(value.Text, number)) return;
    if ((propertyId == 71 || propertyId == 68) && number <= 0) return;
    Store(control, propertyId, TVariant::OfText(value.Text));
}

// Vertex texts are kept as given (a component that is no number counts as 0); one with a component
// outside the single range raises EConvertError, so the value is refused.
void SetVertexText(TLiveControl& control, int propertyId, const TVariant& value) {
    [[maybe_unused]] const PropVertex3D checked(value.Text);
    Store(control, propertyId, TVariant::OfText(value.Text));
}

// An Image control names its file relative to the folder of its definition's file.
const std::string& ImageDefinitionFile(const TLiveControl& control) {
    return control.Instance.Definition->FileName;
}

TVariant GetLiveImageName(const TLiveControl& control, int) {
    if (control.Kind.Kind != kKindImage) return TVariant::OfText("");
    const TLiveImage& image = control.Items().Image;
    return TVariant::OfText(image.InMemory ? std::string() : RelativeFileName(ImageDefinitionFile(control), image.FileName));
}

// The picture of a new file name is loaded; a file that does not load leaves everything as it was.
// An empty name clears the picture. The picture then comes from the file, not from memory.
void SetLiveImageName(TLiveControl& control, int propertyId, const TVariant& value) {
    if (control.Kind.Kind != kKindImage) return;
    TLiveImage& image = control.Items().Image;
    const std::string name = FullPictureFileName(ImageDefinitionFile(control), value.Text);
    if (name.empty())
        image.Picture = {};
    else if (!SameTextAscii(name, image.FileName) && !LoadPictureFile(name, image.Picture))
        return;
    image.InMemory = false;
    image.FileName = name;
    control.SetValue(propertyId, TVariant::OfText(name));
}

TVariant GetLiveInMemory(const TLiveControl& control, int) {
    return TVariant::Of(control.Kind.Kind == kKindImage && control.Items().Image.InMemory ? 1 : 0);
}

// A picture that came from a file stays with its file; one without file goes with the memory.
void SetLiveInMemory(TLiveControl& control, int propertyId, const TVariant& value) {
    if (control.Kind.Kind != kKindImage) return;
    TLiveImage& image = control.Items().Image;
    const bool on = value.Int != 0;
    if (on == image.InMemory || (on && !image.FileName.empty())) return;
    if (!on && image.FileName.empty()) image.Picture = {};
    image.InMemory = on;
    control.SetValue(propertyId, TVariant::Of(on ? 1 : 0));
}

// A track bar's or progress bar's position stays within Min .. Max, as its class keeps it; a range
// moved past the position takes the position along.
void SetRanged(TLiveControl& control, int propertyId, const TVariant& value) {
    Store(control, propertyId, value);
    const int position = RangedPositionProperty(control.Kind.Kind);
    if (position < 0) return;
    const std::int32_t at = control.IntValue(position);
    const std::int32_t kept = PositionInRange(at, control.IntValue(kPropMin), control.IntValue(kPropMax));
    if (kept != at) Store(control, position, TVariant::Of(kept));
}

constexpr int k2D = kKindVisualization2D, k3D = kKindVisualization3D;

const TPropertyAccess kAccess[] = {
    {kPropActive, GetOnly<kKindTimer>, SetOnly<kKindTimer>},
    {kPropActivePage, GetActivePage, SetActivePage},
    {kPropBinary, GetBinary, Ignore},
    {kPropTabOrder, GetTabOrder, SetTabOrder},
    {kPropBevelWidth, nullptr, SetBevelWidth},
    {kPropAlign, nullptr, SetPlacing},
    {kPropLeft, nullptr, SetPlacing},
    {kPropTop, nullptr, SetPlacing},
    {kPropWidth, nullptr, SetPlacing},
    {kPropHeight, nullptr, SetPlacing},
    {kPropMaxHeight, nullptr, SetPlacing},
    {kPropMaxWidth, nullptr, SetPlacing},
    {kPropMinHeight, nullptr, SetPlacing},
    {kPropMinWidth, nullptr, SetPlacing},
    {kPropVisible, nullptr, SetPlacing},
    {kPropBorderWidth, nullptr, SetPlacing},
    {kPropBevelInner, nullptr, SetPlacing},
    {kPropBevelOuter, nullptr, SetPlacing},
    {kPropDefaultWidth, nullptr, SetGridDefault},
    {kPropDefaultHeight, nullptr, SetGridDefault},
    {kPropColCount, nullptr, SetGridCount},
    {kPropRowCount, nullptr, SetGridCount},
    {kPropFixedCols, nullptr, SetFixed},
    {kPropFixedRows, nullptr, SetFixed},
    {kPropMin, nullptr, SetRanged},
    {kPropMax, nullptr, SetRanged},
    {kPropTrackPosition, nullptr, SetRanged},
    {kPropProgress, nullptr, SetRanged},
    {kPropGroupIndex, nullptr, SetGroupIndex},
    {kPropItemIndex, nullptr, SetItemIndex},
    {kPropItems, nullptr, SetLines},
    {kPropLines, nullptr, SetLines},
    {kPropPageIndex, nullptr, SetPageIndex},
    {kPropImage, GetLiveImageName, SetLiveImageName},
    {kPropInMemory, GetLiveInMemory, SetLiveInMemory},
    {kPropSorted, GetSorted, SetSorted},
    {kPropFormStyle, nullptr, SetFormStyle},
    {kPropName, GetEntryName, Ignore},
    {kPropDisplayAtom, GetLive, SetOnly<k2D, k3D>},
    {kPropContainsScript, GetOnly<kKindScriptEdit, kKindSyntaxComboBox>,
     SetOnly<kKindScriptEdit, kKindSyntaxComboBox>},
    {kPropBackgroundColor, GetOnly<k2D, k3D>, SetOnly<k2D, k3D>},
    {kPropShowGrid, nullptr, Store},
    {kPropGridColor, nullptr, Store},
    {kPropStatusbarFormat, nullptr, Store},
    {kPropChannels, GetLive, Store},
    {kPropFocusBorder, nullptr, Store},
    {kPropSnapToGrid, nullptr, Store},
    {kPropSelectionMode, GetLive, Store},
    {kPropShowChannels, GetOnly<k2D, k3D>, SetOnly<k2D>},
    {kPropShowStatusbar, GetOnly<k2D, k3D, kKindCodeEditor>, SetOnly<k2D, k3D, kKindCodeEditor>},
    {kPropGridSize, GetLive, SetNumberText},
    {kPropScale, GetLive, SetNumberText},
    {kPropMaxScale, nullptr, SetNumberText},
    {kPropMinScale, nullptr, SetNumberText},
    {kPropWorldX, GetLive, SetNumberText},
    {kPropWorldY, GetLive, SetNumberText},
    {kPropMinWorldX, nullptr, SetNumberText},
    {kPropMinWorldY, nullptr, SetNumberText},
    {kPropMaxWorldX, nullptr, SetNumberText},
    {kPropMaxWorldY, nullptr, SetNumberText},
    {kPropEngine2D, GetLive, Ignore},
    {kPropEngine3D, GetLive, Ignore},
    {kPropCode, GetItemCode, SetItemCode},
    {kPropMainMenuItems, GetMenuItems, SetMenuItems},
    {kPropTreeItems, GetTreeItems, SetTreeItems},
    {kPropStatusPanels, GetPanels, SetPanels},
    {kPropAlignment, GetOnly<kKindPopupMenu>, SetOnly<kKindPopupMenu>},
    {kPropPopupMenuItems, GetMenuItems, SetMenuItems},
    {kPropFieldOfView, GetLive, SetNumberText},
    {kPropNearPlane, GetLive, SetNumberText},
    {kPropFarPlane, GetLive, SetNumberText},
    {kPropCameraPosition, GetLive, SetVertexText},
    {kPropCameraRotation, GetLive, SetVertexText},
    {kPropICode, GetItemCode, SetItemCode},
    {kPropActiveColumn, nullptr, SetActiveCell},
    {kPropActiveRow, nullptr, SetActiveCell},
    {kPropResultCode, GetOnly<kKindSyntaxComboBox>, SetOnly<kKindSyntaxComboBox>},
    {kPropSelected, GetSelectedNode, SetSelectedNode},
    {kPropInstanceOptions, GetInstanceOptions, SetInstanceOptions},
    {kPropPassword, GetPassword, SetPassword},
};

} // namespace

std::span<const TPropertyAccess> PropertyAccessTable() {
    return kAccess;
}

} // namespace kq::gui
