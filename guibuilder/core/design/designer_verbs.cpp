/*
 * Builds the form designer's context menu and carries out its commands on the selected controls.
 * The constructor registers the commands, PrepareMenu works out from the selection which of them
 * are shown, enabled and checked, and Run calls a command's action. Actions change the definition
 * through the virtual controls and then notify the editor. The functions at the end, which the
 * commands share, move entries among their siblings and renumber pages. They keep three things in
 * step: a container's Children, the form's flat AllControls list and the stored PageIndex of
 * pages.
 */
#include "guibuilder/core/design/designer_verbs.h"

#include <algorithm>
#include <optional>

#include "guibuilder/core/design/design_values.h"
#include "guibuilder/core/design/property_editing.h"
#include "kernel/base/lang_texts.h"

namespace kq::gui {

namespace {

// The type id ToggleVerb requires of a property, because Toggle writes plain 0 or 1.
constexpr int kBooleanType = 0;

// The values equal the order verb's id less 29, which is how OpenOrderDialog derives the mode.
enum TOrderMode { kOrderChildren = 0, kOrderTabs = 1, kOrderPages = 2 };

// The stacking band of a child: non-visual entries lowest, windowless controls next, windowed ones
// on top. NonVisual is tested first, so it decides whatever Windowless says. MoveInSiblings keeps
// an entry inside its band.
int ChildBand(const TControlInfo& entry) {
    return entry.Kind->NonVisual ? 0 : entry.Kind->Windowless ? 1 : 2;
}

// Rewrites the AllControls run below Container depth first in child order.
void Relist(TFormInfo& form, TControlInfo& container) {
    // The new order is collected completely before AllControls is touched. Each child is followed
    // at once by its own descendants, so a moved child takes its whole subtree along.
    std::vector<void*> order;
    auto visit = [&](auto& self, TControlInfo& at) -> void {
        for (void* child : at.Children.Items) {
            order.push_back(child);
            self(self, *static_cast<TControlInfo*>(child));
        }
    };
    visit(visit, container);
    // The form itself is not in AllControls, so its descendants start at 0; those of another
    // container start right after it. A container at position 3 with child A (holding B) and child
    // C gets A, B, C at 4, 5 and 6. The run keeps its length because a reorder neither adds nor
    // removes entries.
    const std::int32_t start = &container == &form ? 0 : PtrListIndexOf(form.AllControls, &container) + 1;
    std::copy(order.begin(), order.end(), form.AllControls.Items.begin() + start);
}

TVirtualControl* Primary(const TFormEditor& editor) {
    return editor.Primary();
}

// The page control of the selection: the selected one, or the selected page's.
TVirtualControl* PageControl(const TFormEditor& editor) {
    // Page commands are offered on a page as well as on its page control, so both lead to the same
    // control here. Null means that neither is the primary control.
    TVirtualControl* primary = Primary(editor);
    if (primary == nullptr) return nullptr;
    if (primary->Entry.Kind->Kind == kKindSinglePage) return primary->ParentControl();
    return primary->Entry.Kind->Kind == kKindMultiPage ? primary : nullptr;
}

bool HasPages(const TFormEditor& editor) {
    const TVirtualControl* pages = PageControl(editor);
    return pages != nullptr && pages->Entry.Children.Count() > 0;
}

// Index must be that of an existing child. The page is made active first and then becomes the
// selection, so a following page command starts from it.
void ShowPage(TFormEditor& editor, TVirtualControl& pages, int index) {
    SetActivePage(pages, index);
    editor.Select(editor.Form().Of(*PtrAt<TControlInfo>(pages.Entry.Children, index)), true);
    editor.NotifyDefinitionChanged();
}

void AddPage(TDesignerVerbs&, TFormEditor& editor, const TDesignerVerb&) {
    TVirtualControl* pages = PageControl(editor);
    if (pages == nullptr) return;
    TVirtualControl& page = editor.AddChildControl(*pages, *Vocabulary().Kind(kKindSinglePage));
    // Gives the pages their PageIndex values, including the new one, before the last page is
    // shown.
    RestackChildren(editor.Form(), pages->Entry);
    ShowPage(editor, *pages, pages->Entry.Children.Count() - 1);
    (void)page;
}

// Needs a page control with at least one page, the condition HasPages tests for the menu. The
// remainder wraps round: from page 2 of 3 (counted from 0), (2 + 1) % 3 gives 0.
void NextPage(TDesignerVerbs&, TFormEditor& editor, const TDesignerVerb&) {
    TVirtualControl* pages = PageControl(editor);
    const int count = pages->Entry.Children.Count();
    ShowPage(editor, *pages, (ActivePageOf(pages->Entry) + 1) % count);
}

void PreviousPage(TDesignerVerbs&, TFormEditor& editor, const TDesignerVerb&) {
    TVirtualControl* pages = PageControl(editor);
    const int count = pages->Entry.Children.Count();
    if (count < 2) return;
    // Adding count before taking 1 keeps the dividend from going below 0 at the first page: with 3
    // pages, (0 + 3 - 1) % 3 gives 2, the last page.
    ShowPage(editor, *pages, (ActivePageOf(pages->Entry) + count - 1) % count);
}

void Toggle(TDesignerVerbs& verbs, TFormEditor& editor, const TDesignerVerb& verb) {
    const int property = verb.Rule.Items.front();
    // The new value is the opposite of the check mark PrepareMenu read from the primary control.
    // The selected controls that have the property all get this one value, so a mixed selection
    // becomes uniform instead of each control flipping.
    const TVariant value = TVariant::Of(verbs.Item(verb.Id).Checked ? 0 : 1);
    const std::vector<TVirtualControl*> selection = editor.Selection();
    // Runs from the back so that the primary control, at the front of the selection, is written
    // last.
    for (auto at = selection.rbegin(); at != selection.rend(); ++at)
        if ((*at)->Has(property)) (*at)->SetValue(property, value);
    editor.NotifyPropertyChanged({property});
    editor.NotifyDefinitionChanged();
}

// The property's editor on the primary control's value; what it gives goes to every selected
// control that has the property, the last first.
void OpenPropertyDialog(TDesignerVerbs& verbs, TFormEditor& editor, const TDesignerVerb& verb) {
    const int id = verb.Rule.Items.front();
    // An installed EditProperty takes over the whole edit, including writing the result; the steps
    // below are then skipped.
    if (verbs.Dialogs.EditProperty) {
        verbs.Dialogs.EditProperty(editor, id);
        return;
    }
    TVirtualControl* primary = Primary(editor);
    if (primary == nullptr || !primary->Has(id)) return;
    TFormInfo& form = editor.Form().Form;
    // The editor starts from the value as the inspector shows it, so a picture held in memory
    // appears without a file name. An empty result writes nothing.
    const std::optional<TVariant> value =
        EditValue(*Vocabulary().Property(id), DesignValue(form, primary->Entry, id), form.FileName);
    if (value) editor.SetSelectionValue(id, *value);
}

// Snaps the top left corner and leaves the size alone. The form is skipped even when it is part of
// the selection.
void AlignToGrid(TDesignerVerbs&, TFormEditor& editor, const TDesignerVerb&) {
    for (TVirtualControl* control : editor.Selection()) {
        if (control->IsForm()) continue;
        TDesignRect r = control->Bounds();
        r.Left = SnapToGrid(r.Left);
        r.Top = SnapToGrid(r.Top);
        control->SetBounds(r);
    }
    // The grabbers of a single selected control are placed again because its bounds have just
    // changed.
    if (editor.Selection().size() == 1 && editor.MarksMode() == kMarksGrabbers) editor.PlaceGrabbers(editor.Primary());
    editor.NotifyPropertyChanged({kPropLeft, kPropTop});
    editor.NotifyDefinitionChanged();
}

// Works from the back of the selection, so the primary control moves last and ends up outermost.
// With A (primary) and B of the same parent and band, bringing to front leaves B, A at the end;
// sending to back leaves A, B at the start.
void Restack(TFormEditor& editor, bool front) {
    const std::vector<TVirtualControl*> selection = editor.Selection();
    for (auto at = selection.rbegin(); at != selection.rend(); ++at) {
        TControlInfo& entry = (*at)->Entry;
        if (entry.Parent == nullptr) continue;
        // Asks for the very end or start of the siblings; MoveInSiblings then limits this to the
        // entry's band.
        MoveInSiblings(editor.Form(), entry, front ? entry.Parent->Children.Count() - 1 : 0);
    }
    editor.NotifyDefinitionChanged();
}

void BringToFront(TDesignerVerbs&, TFormEditor& editor, const TDesignerVerb&) {
    Restack(editor, true);
}
void SendToBack(TDesignerVerbs&, TFormEditor& editor, const TDesignerVerb&) {
    Restack(editor, false);
}

// Moves just the primary control by one place. A step past either end of the siblings does
// nothing, and one that would leave the band is held back by MoveInSiblings.
void Step(TFormEditor& editor, int by) {
    TVirtualControl* primary = Primary(editor);
    if (primary == nullptr || primary->Entry.Parent == nullptr) return;
    const int position = PtrListIndexOf(primary->Entry.Parent->Children, &primary->Entry) + by;
    if (position < 0 || position >= primary->Entry.Parent->Children.Count()) return;
    MoveInSiblings(editor.Form(), primary->Entry, position);
    editor.NotifyDefinitionChanged();
}

void BringForward(TDesignerVerbs&, TFormEditor& editor, const TDesignerVerb&) {
    Step(editor, 1);
}
void SendBackward(TDesignerVerbs&, TFormEditor& editor, const TDesignerVerb&) {
    Step(editor, -1);
}

// Moves the selected page to an index its row of tabs has (first, last, one left or right).
void MovePage(TFormEditor& editor, int verbId) {
    TVirtualControl* page = Primary(editor);
    if (page == nullptr || page->Entry.Parent == nullptr) return;
    TControlInfo& pages = *page->Entry.Parent;
    const int count = pages.Children.Count();
    const int index = PtrListIndexOf(pages.Children, &page->Entry);
    // Verb 21 is first, 22 last, 26 one to the left and 27 one to the right. The last of 3 pages
    // moved right gives target 3, which the next line rejects.
    int target = verbId == 21 ? 0 : verbId == 22 ? count - 1 : verbId == 26 ? index - 1 : index + 1;
    if (target < 0 || target >= count || target == index) return;
    MoveInSiblings(editor.Form(), page->Entry, target);
    // PageIndex values follow the child order, so they are rewritten after the move; then the
    // moved page is made active at its new index.
    RestackChildren(editor.Form(), pages);
    SetActivePage(editor.Form().Of(pages), target);
    if (page->Selected) editor.NotifyPropertyChanged({kPropPageIndex});
    editor.NotifyDefinitionChanged();
}

// Serves verbs 21, 22, 26 and 27 alike; the id passed on picks the direction.
void PageFirst(TDesignerVerbs&, TFormEditor& editor, const TDesignerVerb& verb) {
    MovePage(editor, verb.Id);
}

void OpenOrderDialog(TDesignerVerbs& verbs, TFormEditor& editor, const TDesignerVerb& verb) {
    TVirtualControl* primary = Primary(editor);
    if (primary == nullptr || !verbs.Dialogs.EditOrder) return;
    const int mode = verb.Id - 29;
    TVirtualControl* container = primary;
    // For a control that cannot hold children, the dialog orders its siblings by opening on its
    // parent. Page order stays with the selected page control itself.
    if (mode != kOrderPages && !primary->AcceptsChildren()) container = primary->ParentControl();
    if (container == nullptr) return;
    verbs.Dialogs.EditOrder(editor, container->Entry, mode);
    if (mode == kOrderTabs) editor.NotifyPropertyChanged({kPropTabOrder});
}

// Apart from routine rules, which get the whole selection, a rule looks at the primary control,
// and one matching item is enough. With nothing selected, a kind rule fails and an inverted one
// therefore matches.
bool Matches(const TVerbRule& rule, const std::vector<TVirtualControl*>& selection) {
    const TVirtualControl* primary = selection.empty() ? nullptr : selection.front();
    const auto has = [&](auto test) { return std::any_of(rule.Items.begin(), rule.Items.end(), test); };
    bool result = false;
    switch (rule.Kind & static_cast<std::uint8_t>(~kRuleInverted)) {
    case kRuleAlways:
        result = true;
        break;
    case kRuleProperties:
    case kRuleToggle:
    case kRuleProperty:
        result = primary != nullptr && has([&](int id) { return primary->Has(id); });
        break;
    case kRuleEvents:
        result = primary != nullptr && has([&](int kind) { return primary->Entry.Kind->IndexOfEvent(kind) >= 0; });
        break;
    case kRuleKinds:
        result = primary != nullptr && has([&](int kind) { return primary->Entry.Kind->Kind == kind; });
        break;
    case kRuleRoutine:
        result = rule.Routine != nullptr && rule.Routine(selection, 4);
        break;
    default:
        break;
    }
    return (rule.Kind & kRuleInverted) != 0 ? !result : result;
}

// The property the rule found on the primary control; -1 for rules without properties.
int RuleProperty(const TVerbRule& rule, const TVirtualControl* primary) {
    const std::uint8_t kind = rule.Kind & static_cast<std::uint8_t>(~kRuleInverted);
    if (primary == nullptr || (kind != kRuleProperties && kind != kRuleToggle && kind != kRuleProperty)) return -1;
    // The first item in the rule's order wins, even when the control has several of them.
    for (int id : rule.Items)
        if (primary->Has(id)) return id;
    return -1;
}

TDesignerVerb NewVerb(int id, int text, const char* caption = "") {
    TDesignerVerb verb;
    verb.Id = id;
    verb.CaptionText = text;
    verb.Caption = caption;
    return verb;
}

// With inverted set, the kinds are the ones excluded: {kKindForm} inverted offers the command on
// anything but the form.
TDesignerVerb KindVerb(int id, int text, std::vector<int> kinds, bool inverted, TVerbAction action,
                       TVerbTest test = nullptr) {
    TDesignerVerb verb = NewVerb(id, text);
    verb.HasRule = true;
    verb.Rule = {static_cast<std::uint8_t>(kRuleKinds | (inverted ? kRuleInverted : 0)), std::move(kinds)};
    verb.Action = action;
    verb.Test = test;
    return verb;
}

TDesignerVerb ToggleVerb(int id, int text, int property) {
    TDesignerVerb verb = NewVerb(id, text);
    // A property of another type gets the bare verb, without the toggle rule and action.
    if (Vocabulary().Property(property)->Type->Id != kBooleanType) return verb;
    verb.HasRule = true;
    verb.Rule = {kRuleToggle, {property}};
    verb.Action = Toggle;
    return verb;
}

TDesignerVerb DialogVerb(int id, int text, const char* caption, int property) {
    TDesignerVerb verb = NewVerb(id, text, caption);
    verb.HasRule = true;
    verb.Rule = {kRuleProperty, {property}};
    verb.Action = OpenPropertyDialog;
    return verb;
}

TDesignerVerb Separator(int id) {
    return NewVerb(id, 0, "-");
}

} // namespace

TDesignerVerbs::TDesignerVerbs() {
    const std::vector<int> pageKinds = {kKindMultiPage, kKindSinglePage};
    // Register stores by id into this vector, so it must have its full size first.
    Verbs_.resize(kVerbCount);
    // The menu order is the order of registration: by id, except 12 before 11 and 32 after 16.
    Register(KindVerb(0, 7502, pageKinds, false, AddPage));
    Register(KindVerb(1, 7503, pageKinds, false, NextPage, HasPages));
    Register(KindVerb(2, 7504, pageKinds, false, PreviousPage, HasPages));
    Register(Separator(3));
    Register(ToggleVerb(4, 7505, kPropActive));
    Register(ToggleVerb(5, 7506, kPropCancel));
    Register(ToggleVerb(6, 7507, kPropCenter));
    Register(ToggleVerb(7, 7508, kPropChecked));
    Register(ToggleVerb(8, 7509, kPropDefault));
    Register(ToggleVerb(9, 7510, kPropDoubleBuffered));
    Register(ToggleVerb(10, 7511, kPropEnabled));
    Register(ToggleVerb(12, 7512, kPropStretch));
    Register(ToggleVerb(11, 7513, kPropTabStop));
    Register(ToggleVerb(13, 7514, kPropVisible));
    Register(DialogVerb(14, 7515, "", kPropImage));
    Register(DialogVerb(15, 7516, "", kPropItems));
    Register(DialogVerb(16, 7517, "", kPropLines));
    Register(DialogVerb(32, 0, "Color", kPropColor));
    Register(Separator(17));
    Register(KindVerb(18, 7518, {kKindForm}, true, AlignToGrid));
    Register(KindVerb(19, 7519, {kKindForm, kKindSinglePage}, true, BringToFront));
    Register(KindVerb(20, 7520, {kKindForm, kKindSinglePage}, true, SendToBack));
    // MovePage tells the page moves apart by the ids 21, 22 and 26, so these numbers cannot change
    // on their own.
    Register(KindVerb(21, 7521, {kKindSinglePage}, false, PageFirst));
    Register(KindVerb(22, 7522, {kKindSinglePage}, false, PageFirst));
    Register(Separator(23));
    Register(KindVerb(24, 7523, {kKindForm, kKindSinglePage}, true, BringForward));
    Register(KindVerb(25, 7524, {kKindForm, kKindSinglePage}, true, SendBackward));
    Register(KindVerb(26, 7525, {kKindSinglePage}, false, PageFirst));
    Register(KindVerb(27, 7526, {kKindSinglePage}, false, PageFirst));
    Register(Separator(28));
    // The ids 29, 30 and 31 must stay consecutive and in this order, since the mode is the id less
    // 29.
    Register(KindVerb(29, 7527, {kKindMultiPage}, true, OpenOrderDialog));
    Register(KindVerb(30, 7528, {kKindMultiPage}, true, OpenOrderDialog));
    Register(KindVerb(31, 7529, {kKindMultiPage}, false, OpenOrderDialog));
}

// Keeps two views of a verb: Items_ in menu order and Verbs_ by id, so an id must be below
// kVerbCount. The caption is looked up here once; a verb with text number 0 uses its literal
// caption.
void TDesignerVerbs::Register(TDesignerVerb verb) {
    TVerbItem item;
    item.Id = verb.Id;
    item.Separator = verb.IsSeparator();
    item.Caption = verb.CaptionText != 0 ? GetLangText(verb.CaptionText) : verb.Caption;
    Items_.push_back(item);
    Verbs_[static_cast<std::size_t>(verb.Id)] = std::move(verb);
}

// Searches because Items_ is in menu order, not by id. The id must be a registered one.
const TVerbItem& TDesignerVerbs::Item(int id) const {
    return *std::find_if(Items_.begin(), Items_.end(), [id](const TVerbItem& item) { return item.Id == id; });
}

// Refreshes the items in two passes, commands first, because whether a separator shows depends on
// the commands around it. An item hidden by its rule or by the category filter keeps its earlier
// Enabled and Checked values.
const std::vector<TVerbItem>& TDesignerVerbs::PrepareMenu(const TFormEditor& editor, std::uint16_t shownCategories) {
    const std::vector<TVirtualControl*>& selection = editor.Selection();
    const TVirtualControl* primary = editor.Primary();
    for (TVerbItem& item : Items_) {
        if (item.Separator) continue;
        const TDesignerVerb& verb = Verb(item.Id);
        item.Visible = !verb.HasRule || Matches(verb.Rule, selection);
        item.Property = verb.HasRule ? RuleProperty(verb.Rule, primary) : -1;
        // A command tied to a property also needs that property to share at least one category bit
        // with the shown ones.
        if (item.Visible && item.Property >= 0 &&
            (Vocabulary().Property(item.Property)->Categories & shownCategories) == 0)
            item.Visible = false;
        if (!item.Visible) continue;
        item.Enabled = verb.Test == nullptr || verb.Test(editor);
        // The primary control exists here, since a toggle rule does not match without one.
        if (verb.HasRule && verb.Rule.Kind == kRuleToggle)
            item.Checked = primary->Value(item.Property).Int != 0;
    }
    // A separator shows only between visible commands.
    bool commandSince = false;
    TVerbItem* lastSeparator = nullptr;
    for (TVerbItem& item : Items_) {
        if (!item.Separator) {
            commandSince = commandSince || item.Visible;
            continue;
        }
        // A separator needs a visible command since the previous separator, so a group with
        // nothing visible does not leave two lines in a row.
        item.Visible = commandSince;
        if (item.Visible) lastSeparator = &item;
        commandSince = false;
    }
    // Removes a line left at the end of the menu. With one visible command followed by three
    // separators, the first is shown by the loop, the other two are not, and the first is hidden
    // here.
    if (lastSeparator != nullptr && !commandSince) lastSeparator->Visible = false;
    return Items_;
}

// Ids out of range and verbs without an action do nothing. The action gets this object too, to
// reach Dialogs and the item states.
void TDesignerVerbs::Run(int id, TFormEditor& editor) {
    if (id < 0 || id >= kVerbCount) return;
    const TDesignerVerb& verb = Verb(id);
    if (verb.Action != nullptr) verb.Action(*this, editor, verb);
}

// Returns the index the entry ends up with, which may differ from the one asked for, or -1 when it
// has no parent or is not among the parent's children.
int MoveInSiblings(TVirtualForm& form, TControlInfo& entry, int position) {
    if (entry.Parent == nullptr) return -1;
    TPtrListRec& siblings = entry.Parent->Children;
    const int old = PtrListIndexOf(siblings, &entry);
    if (old < 0) return -1;
    const int count = siblings.Count();
    position = std::clamp(position, 0, count - 1);
    if (position == old) return old;
    // Finds where the bands begin; count stands for a band with no entries. Two non-visual, two
    // windowless and two windowed children give firstControl 2 and firstWindowed 4. A windowless
    // child may then go to 2 or 3, so a request for 5 ends at 3, while a windowed one goes no
    // lower than 4.
    int firstControl = count, firstWindowed = count;
    for (int i = count - 1; i >= 0; --i) {
        const int band = ChildBand(*PtrAt<TControlInfo>(siblings, i));
        if (band >= 1) firstControl = i;
        if (band == 2) firstWindowed = i;
    }
    switch (ChildBand(entry)) {
    case 2:
        position = std::max(position, firstWindowed);
        break;
    case 1:
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires.
        position = std::clamp(position, firstControl, std::max(firstControl, firstWindowed - 1));
        break;
    default:
        position = std::min(position, std::max(0, firstControl - 1));
        break;
    }
    position = std::clamp(position, 0, count - 1);
    if (position == old) return old;
    // Created before either list changes and destroyed on return, so its lifetime spans both the
    // move in Children and the rewrite of AllControls.
    TReferenceKeeper keeper(form.Form);
    PtrListMove(siblings, old, position);
    Relist(form.Form, *entry.Parent);
    return position;
}

// Stores each page's place, counted from 1, as its PageIndex. Other containers are left alone, so
// callers need not check the kind.
void RestackChildren(TVirtualForm& form, TControlInfo& container) {
    if (container.Kind->Kind != kKindMultiPage) return;
    for (std::int32_t i = 0; i < container.Children.Count(); ++i)
        form.Of(*PtrAt<TControlInfo>(container.Children, i)).SetValue(kPropPageIndex, TVariant::Of(i + 1));
}

// PageIndex counts from 1; 0 or less means the first place and a number past the end the last: 9
// among 4 pages gives index 3.
void MovePageTo(TVirtualForm& form, TControlInfo& page, int pageIndex) {
    if (page.Parent == nullptr || page.Parent->Kind->Kind != kKindMultiPage) return;
    TControlInfo& pages = *page.Parent;
    const int active = ActivePageOf(pages);
    // Remembers the active page by pointer, because the move can shift its index. With A, B, C and
    // B active, moving A to place 3 gives B, C, A, and B is made active again at index 0.
    TControlInfo* shown = active >= 0 ? PtrAt<TControlInfo>(pages.Children, active) : nullptr;
    MoveInSiblings(form, page, pageIndex <= 0 ? 0 : std::min(pageIndex, pages.Children.Count()) - 1);
    RestackChildren(form, pages);
    if (shown != nullptr) SetActivePage(form.Of(pages), PtrListIndexOf(pages.Children, shown));
}

void ApplyChildOrder(TVirtualForm& form, TControlInfo& container, const std::vector<TControlInfo*>& order,
                     int mode) {
    if (mode == kOrderTabs) {
        // Places count from 1 and are assigned in rising order, each write going through the
        // design-time rule that moves a control among its tab siblings.
        for (std::size_t i = 0; i < order.size(); ++i)
            WriteDesignValue(form.Form, *order[i], kPropTabOrder, TVariant::Of(static_cast<std::int32_t>(i) + 1));
        return;
    }
    // Going upwards, an entry brought forward to place i leaves those before it where they are.
    // The bands still hold: asking for a windowed control before a windowless one leaves the
    // windowless one first.
    for (std::size_t i = 0; i < order.size(); ++i)
        MoveInSiblings(form, *order[i], static_cast<int>(i));
    RestackChildren(form, container);
}

} // namespace kq::gui
