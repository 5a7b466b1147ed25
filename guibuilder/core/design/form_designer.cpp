/*
 * Turns mouse, key and menu input in the form designer into changes of the selection and of the
 * selected controls' bounds, and tells the surrounding window through Observer. One byte, State_,
 * holds the marks mode, the running operation and a flag that keeps marks off; Remark derives the
 * marks from the selection again after a change. A drag goes from MouseDown through StartMove,
 * StartSize or StartBand to MouseMove, and ends in EndOperation or CancelOperation. Moving and
 * sizing work on outline rectangles, and the controls' bounds are written when the drag ends.
 * Copy, paste, delete and placing edit the form definition itself, with a TReferenceKeeper around
 * the steps that shift positions in AllControls.
 */
#include "guibuilder/core/design/form_designer.h"

#include <algorithm>
#include <cstdlib>

#include "guibuilder/core/design/design_values.h"
#include "guibuilder/core/design/designer_verbs.h"
#include "guibuilder/core/forms/gui_text_form.h"

namespace kq::gui {

namespace {

// Added to Y alone: a hint for the point (40, 20) is placed at (40, 36).
constexpr int kHintDistance = 16;

// The rows EndOperation reports after a drag. A move reports width and height too, as it shares
// the path with sizing.
const std::vector<int> kBoundsRows = {kPropLeft, kPropTop, kPropWidth, kPropHeight};

// The search starts at the parent, so the control's own Selected flag does not count.
bool HasSelectedAncestor(const TVirtualControl& control) {
    for (const TVirtualControl* at = control.ParentControl(); at != nullptr; at = at->ParentControl())
        if (at->Selected) return true;
    return false;
}

// The grabber's side decides which edge a sizing step moves: (dx, dy, dh, dw) per grabber.
std::array<int, 4> SizingStep(int grabber, int sx, int sy) {
    // A left or top grabber moves the origin and changes the size by the opposite amount, so the
    // far edge stays. Grabber 0 dragged by (8, -8) gives {8, -8, 8, -8}: left edge 8 to the right,
    // top edge 8 up, 8 higher and 8 narrower. Mind the order of the result, height before width,
    // which MoveSize shares.
    switch (grabber) {
    case 0: return {sx, sy, -sy, -sx};
    case 1: return {0, sy, -sy, 0};
    case 2: return {0, sy, -sy, sx};
    case 3: return {sx, 0, 0, -sx};
    case 4: return {0, 0, 0, sx};
    case 5: return {sx, 0, sy, -sx};
    case 6: return {0, 0, sy, 0};
    default: return {0, 0, sy, sx};
    }
}

// Has to agree with the rows of SizingStep that move the left edge (dx not 0); MoveOutlines relies
// on it to cut a step on the right side.
bool GrabberOnLeft(int grabber) {
    return grabber == 0 || grabber == 3 || grabber == 5;
}
// The same agreement for the rows of SizingStep with dy not 0.
bool GrabberOnTop(int grabber) {
    return grabber == 0 || grabber == 1 || grabber == 2;
}

} // namespace

// The closing Remark brings state and marks in line with the still empty selection, which
// MarkSelection fills with the form when refilling is allowed.
TFormEditor::TFormEditor(TFormInfo& form) : Form_(std::make_unique<TVirtualForm>(form)) {
    Remark();
}

// The selection holds plain pointers to controls of Form_, so it is emptied before the members are
// destroyed.
TFormEditor::~TFormEditor() {
    Selection_.clear();
}

// --- selection ---

std::vector<TControlInfo*> TFormEditor::SelectedEntries() const {
    // The entries keep the selection's order, so the primary control comes first.
    std::vector<TControlInfo*> entries;
    for (TVirtualControl* control : Selection_)
        entries.push_back(&control->Entry);
    return entries;
}

// The Selected flag and membership in Selection_ change together here, in RemoveFromSelection and
// in ClearSelection; setting one alone would allow duplicates or leave a control marked. None of
// the three updates marks or tells the observer, so callers follow with Remark and
// SelectionChanged where these are due.
void TFormEditor::AddToSelection(TVirtualControl& control) {
    if (control.Selected) return;
    // The form stands alone in the selection.
    if (control.IsForm() || (Primary() != nullptr && Primary()->IsForm())) ClearSelection();
    control.Selected = true;
    Selection_.push_back(&control);
}

void TFormEditor::RemoveFromSelection(TVirtualControl& control) {
    control.Selected = false;
    std::erase(Selection_, &control);
}

void TFormEditor::MakePrimary(TVirtualControl& control) {
    const auto found = std::find(Selection_.begin(), Selection_.end(), &control);
    if (found == Selection_.end()) return;
    // The control goes to the front and the others keep their order: making C primary turns A B C
    // D into C A B D.
    std::rotate(Selection_.begin(), found, found + 1);
}

void TFormEditor::ClearSelection() {
    for (TVirtualControl* control : Selection_)
        control->Selected = false;
    Selection_.clear();
}

void TFormEditor::SelectControls(const std::vector<TVirtualControl*>& controls) {
    // An empty list means the form. When the form is already the whole selection nothing happens,
    // and the observer gets no needless notice.
    if (controls.empty()) {
        if (Primary() == nullptr || !Primary()->IsForm() || Selection_.size() != 1) Select(Form(), true);
        return;
    }
    // Dropping the marks mode has to come before ClearSelection: SetState resets Outline.Drawn on
    // the controls it finds in Selection_, which must still be the old ones.
    SetState(State_ & static_cast<std::uint8_t>(~kMarksMask));
    ClearSelection();
    for (TVirtualControl* control : controls)
        AddToSelection(*control);
    Remark();
    SelectionChanged();
}

void TFormEditor::KeepParent(const TControlInfo* parent) {
    // Walks a copy, because RemoveFromSelection erases from Selection_ during the loop.
    for (TVirtualControl* control : std::vector<TVirtualControl*>(Selection_))
        if (control->Entry.Parent != parent) RemoveFromSelection(*control);
}

void TFormEditor::Select(TVirtualControl& control, bool clearFirst) {
    if (clearFirst) ClearSelection();
    if (control.Selected)
        MakePrimary(control);
    else
        AddToSelection(control);
    // The operation bits are handed on, so selecting does not end a running operation; calling
    // Remark without them would replace the state.
    Remark(State_ & kOperationMask);
    SelectionChanged();
}

void TFormEditor::Deselect(TVirtualControl& control) {
    RemoveFromSelection(control);
    Remark(State_ & kOperationMask);
    SelectionChanged();
}

void TFormEditor::SelectNext(bool forward) {
    const TPtrListRec& all = Form().Form.AllControls;
    const int count = all.Count();
    if (count == 0) return;
    // The index is -1 for an empty selection or a primary control not listed in AllControls; then
    // forward starts at the first entry and backward at the last. Both directions wrap: with 5
    // entries, forward from 4 gives 0 and backward from 0 gives 4.
    const int at = Primary() != nullptr ? PtrListIndexOf(all, &Primary()->Entry) : -1;
    int next = 0;
    if (forward)
        next = at < 0 ? 0 : (at + 1) % count;
    else
        next = at <= 0 ? count - 1 : at - 1;
    Select(Form().Of(*PtrAt<TControlInfo>(all, next)), true);
}

void TFormEditor::SelectParent() {
    if (Primary() == nullptr) return;
    TVirtualControl* parent = Primary()->ParentControl();
    // Without a parent the primary control is selected again, now alone.
    Select(parent != nullptr ? *parent : *Primary(), true);
}

void TFormEditor::SelectionChanged() {
    if (Observer.SelectionChanged) Observer.SelectionChanged(SelectedEntries());
}

void TFormEditor::SetSelectionValue(int propertyId, const TVariant& value) {
    if (Primary() == nullptr) return;
    // A name has to stay unique, so it goes to the primary control alone, however many are
    // selected.
    if (propertyId == kPropName) {
        Primary()->SetUniqueName(value.Text);
    } else {
        // Written from the last control to the first, so the primary control gets the value last.
        // Controls without the property are skipped.
        for (auto at = Selection_.rbegin(); at != Selection_.rend(); ++at) {
            if (!(*at)->Has(propertyId)) continue;
            if (propertyId == kPropPageIndex)
                MovePageTo(Form(), (*at)->Entry, value.Int);
            else
                WriteDesignValue(Form().Form, (*at)->Entry, propertyId, value);
        }
    }
    // The value may have changed the bounds, and the grabbers are stored rectangles that do not
    // follow by themselves.
    if (MarksMode() == kMarksGrabbers) PlaceGrabbers(Primary());
    NotifyPropertyChanged(DesignChangedIds(propertyId));
    NotifyDefinitionChanged();
}

void TFormEditor::NotifyPropertyChanged(const std::vector<int>& propertyIds) {
    if (Observer.PropertiesChanged) Observer.PropertiesChanged(propertyIds);
}

void TFormEditor::NotifyDefinitionChanged() {
    if (Observer.DefinitionChanged) Observer.DefinitionChanged();
}

// --- marks and state ---

void TFormEditor::Remark(std::uint8_t bits) {
    // While kKeepMarksOff is set, the whole state is replaced by that flag: marks and operation
    // are dropped, and the bits passed in are ignored. Whoever wants marks back clears the flag in
    // State_ first, as MouseUp and RightDown do.
    if ((State_ & kKeepMarksOff) != 0 || bits == kKeepMarksOff)
        SetState(kKeepMarksOff);
    else
        MarkSelection(bits);
    if (Observer.MadeCurrent) Observer.MadeCurrent();
}

void TFormEditor::MarkSelection(std::uint8_t bits) {
    // Falls back to the form so that something is selected; DeleteSelection switches this off
    // while controls are being removed.
    if (Selection_.empty() && RefillAllowed_) AddToSelection(Form());
    // Several controls get kMarksSelection, a single one grabbers, and the form alone or an empty
    // selection no marks.
    std::uint8_t mode = kMarksSelection;
    if (Selection_.empty())
        mode = kMarksNone;
    else if (Selection_.size() == 1)
        mode = Primary()->IsForm() ? kMarksNone : kMarksGrabbers;
    ShowPagesOf(Primary());
    SetState(static_cast<std::uint8_t>(mode | bits));
}

void TFormEditor::ShowPagesOf(TVirtualControl* control) {
    // A page control shows the page that holds the selected control.
    bool changed = false;
    // Climbs through all ancestors, so with nested page controls each level turns to the page
    // holding the control. The definition notice is sent once at the end, and not at all when the
    // right pages were already showing.
    for (TVirtualControl* at = control; at != nullptr && !at->IsForm(); at = at->ParentControl()) {
        if (at->Entry.Kind->Kind != kKindSinglePage || at->Entry.Parent == nullptr) continue;
        TVirtualControl& pages = Form().Of(*at->Entry.Parent);
        const int index = PtrListIndexOf(pages.Entry.Children, &at->Entry);
        if (ActivePageOf(pages.Entry) == index) continue;
        SetActivePage(pages, index);
        changed = true;
    }
    if (changed) NotifyDefinitionChanged();
}

void TFormEditor::SetState(std::uint8_t state) {
    // The old mode and operation are read before State_ is replaced, as the steps below depend on
    // what changed. Code that writes State_ directly skips these steps and calls Remark or
    // SetState afterwards where they are needed.
    const std::uint8_t oldMode = MarksMode();
    const std::uint8_t oldOperation = Operation();
    State_ = state;
    if (MarksMode() != oldMode) {
        for (TVirtualControl* control : Selection_)
            control->Outline.Drawn = false;
        PlaceGrabbers(MarksMode() == kMarksGrabbers ? Primary() : nullptr);
        if (MarksMode() == kMarksOutlines) TakeOutlines();
    }
    if (Operation() == kOperationMoving && oldOperation != kOperationMoving) TakeOutlines();
    // Done even when the mode is unchanged, since the primary control or its bounds may be
    // different now.
    if (MarksMode() == kMarksGrabbers) PlaceGrabbers(Primary());
}

void TFormEditor::TakeOutlines() {
    // Copies the present bounds, relative to the parent, as the starting rectangle of a drag; the
    // controls themselves stay put until EndOperation.
    for (TVirtualControl* control : Selection_)
        control->Outline = {control->Bounds(), true};
}

void TFormEditor::PlaceGrabbers(const TVirtualControl* control) {
    GrabbersShown_ = control != nullptr;
    if (control == nullptr) return;
    const TDesignRect r = Form().FormBounds(*control);
    const int cx = (r.Left + r.Right()) / 2;
    const int cy = (r.Top + r.Bottom()) / 2;
    // The order is the grabber numbering that SizingStep, GrabberOnLeft and GrabberOnTop count on:
    // top row 0 to 2, left and right middle 3 and 4, bottom row 5 to 7. Each grabber is centred on
    // its point.
    const std::array<TDesignPoint, 8> at = {{{r.Left, r.Top},
                                             {cx, r.Top},
                                             {r.Right(), r.Top},
                                             {r.Left, cy},
                                             {r.Right(), cy},
                                             {r.Left, r.Bottom()},
                                             {cx, r.Bottom()},
                                             {r.Right(), r.Bottom()}}};
    for (std::size_t i = 0; i < at.size(); ++i)
        Grabbers_[i] = {at[i].X - kGrabberSize / 2, at[i].Y - kGrabberSize / 2, kGrabberSize, kGrabberSize};
}

int TFormEditor::GrabberAt(TDesignPoint point) const {
    if (!GrabbersShown_) return -1;
    // Grabber 0 lies on top of the others.
    for (std::size_t i = 0; i < Grabbers_.size(); ++i) {
        const TDesignRect& g = Grabbers_[i];
        // Left and top edges belong to the grabber, right and bottom ones do not.
        if (point.X >= g.Left && point.X < g.Right() && point.Y >= g.Top && point.Y < g.Bottom())
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<TDesignRect> TFormEditor::Outlines() const {
    std::vector<TDesignRect> outlines;
    if (MarksMode() != kMarksOutlines) return outlines;
    for (const TVirtualControl* control : Selection_) {
        const TDesignRect& r = control->Outline.Rect;
        const TVirtualControl* parent = control->ParentControl();
        // Outline rectangles are relative to the parent, while the result is in form coordinates.
        const TDesignPoint origin = parent != nullptr ? Form().ToForm(*parent, {r.Left, r.Top}) : TDesignPoint{};
        outlines.push_back({origin.X, origin.Y, r.Width, r.Height});
    }
    return outlines;
}

TDesignRect TFormEditor::Band() const {
    if (Operation() != kOperationBand) return {};
    // The drag may run in any direction: from (50, 40) to (20, 60) gives left 20, top 40, width
    // 30, height 20.
    return {std::min(Start_.X, Current_.X), std::min(Start_.Y, Current_.Y), std::abs(Current_.X - Start_.X),
            std::abs(Current_.Y - Start_.Y)};
}

void TFormEditor::ShowHint(const std::string& text, TDesignPoint at) {
    HintText_ = text;
    HintPlace_ = {at.X, at.Y + kHintDistance};
    HintShown_ = true;
}

void TFormEditor::HideHint() {
    HintShown_ = false;
    HintControl_ = nullptr;
}

bool TFormEditor::ShowControlHint(TDesignPoint point) {
    if (MenuOpen) return false;
    const TVirtualControl& control = Form().ControlAt(point);
    // A second call on the control whose hint is up takes the hint down and forgets the control,
    // so a later call can show it again. True is returned just when a hint was put up.
    if (Operation() != 0 || control.IsForm() || &control == HintControl_) {
        HideHint();
        return false;
    }
    ShowHint(control.GetName() + ": " + control.Entry.Kind->Name, point);
    HintControl_ = &control;
    return true;
}

TDesignPoint TFormEditor::SelectionOrigin() const {
    // The result takes the smallest left and the smallest top separately: controls at (40, 8) and
    // (16, 24) give (16, 8), where no control need lie. An empty selection leaves both at
    // INT32_MAX.
    TDesignPoint origin{INT32_MAX, INT32_MAX};
    for (const TVirtualControl* control : Selection_) {
        const TDesignRect r = control->Outline.Drawn ? control->Outline.Rect : control->Bounds();
        origin = {std::min(origin.X, r.Left), std::min(origin.Y, r.Top)};
    }
    return origin;
}

std::string TFormEditor::SizeText() const {
    // Needs a primary control whose outline was taken before, as StartSize does.
    const TDesignRect& r = Primary()->Outline.Rect;
    return std::to_string(r.Width) + " x " + std::to_string(r.Height);
}

// --- mouse ---

void TFormEditor::MouseDown(TDesignPoint point, unsigned shift, bool doubleClick, std::uint32_t time) {
    const int grabber = GrabberAt(point);
    if (grabber >= 0) {
        // A press on a grabber with Shift, Ctrl or the right button is used up without effect; it
        // does not reach the control below.
        if ((shift & (kDesignShift | kDesignCtrl | kDesignRight)) == 0) StartSize(point, grabber);
        return;
    }
    TVirtualControl& target = Form().ControlAt(point);
    if (target.Entry.Kind->Kind == kKindMultiPage && ClickOnTab(target, point, shift)) return;
    MouseDownOn(target, point, shift, doubleClick, time);
}

// A tab of the selected page control shows its page; Shift on the tabs of an unselected one
// adds it to the selection. False when the click goes on as an ordinary one.
bool TFormEditor::ClickOnTab(TVirtualControl& pages, TDesignPoint point, unsigned shift) {
    const int tab = TabAt ? TabAt(pages.Entry, Form().FromForm(pages, point)) : -1;
    // With a kind chosen in the palette, the click goes on to place the new control instead of
    // turning the page.
    if (tab < 0 || PaletteKind >= 0) return false;
    if (pages.Selected) {
        if (tab == ActivePageOf(pages.Entry)) return false;
        SetActivePage(pages, tab);
        if ((shift & kDesignShift) != 0) SelectionChanged();
        NotifyPropertyChanged({kPropActivePage});
        NotifyDefinitionChanged();
        return true;
    }
    if ((shift & kDesignShift) == 0) return false;
    Select(pages, false);
    return true;
}

void TFormEditor::MouseDownOn(TVirtualControl& control, TDesignPoint point, unsigned shift, bool doubleClick,
                              std::uint32_t time) {
    if (!doubleClick) {
        // The unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is
        // 32. A recognised double click clears LastClickValid_, so a third quick click starts a
        // new pair.
        doubleClick = LastClickValid_ && time - LastClickTime_ <= DoubleClickTime &&
                      std::abs(point.X - LastClickPoint_.X) <= DoubleClickDistance &&
                      std::abs(point.Y - LastClickPoint_.Y) <= DoubleClickDistance;
        LastClickValid_ = !doubleClick;
        LastClickTime_ = time;
        LastClickPoint_ = point;
    }
    // Counts as a double click when the control is the whole selection; otherwise it is handled as
    // an ordinary press. The method returns even without a default event, so no move starts.
    if (doubleClick && Selection_.size() == 1 && Primary() == &control) {
        LastClickValid_ = false;
        const int slot = control.Entry.Kind->DefaultEvent;
        if (slot >= 0 && Observer.EditEventCode)
            Observer.EditEventCode(control.Entry, control.Entry.Kind->Events[static_cast<std::size_t>(slot)]->Index);
        return;
    }
    HideHint();
    if (PaletteKind >= 0) {
        const TControlClassInfo* kind = Vocabulary().Kind(PaletteKind);
        // Reset before placing, so one choice in the palette places one control.
        PaletteKind = -1;
        if (kind != nullptr) PlaceNewControl(*kind, control, Form().FromForm(control, point));
        return;
    }
    const bool withShift = (shift & kDesignShift) != 0;
    const bool withRight = (shift & kDesignRight) != 0;
    if ((shift & kDesignCtrl) == 0 && !control.IsForm()) {
        if (control.Selected) {
            if (withShift) {
                // Shift with both buttons down on a selected control does nothing.
                if (!withRight) Deselect(control);
            } else {
                // The other selected controls stay selected, so pressing on one of a group lets
                // the whole group be dragged.
                MakePrimary(control);
                Remark(State_ & kOperationMask);
                SelectionChanged();
                if (!withRight) StartMove(point);
            }
        } else if (withShift) {
            Select(control, false);
        } else {
            // Set before Select, whose Remark then shows no grabbers while the button is down.
            // StartMove replaces the flag with its own state; with the right button down it stays
            // until MouseUp or RightDown clears it.
            State_ |= kKeepMarksOff;
            Select(control, true);
            if (!withRight) StartMove(point);
        }
        return;
    }
    if (!withShift) {
        ClearSelection();
        SelectionChanged();
    }
    // Reached with Ctrl or on the form. Shift has kept the old selection, in which EndBand then
    // toggles what the band touches.
    StartBand(&control, point);
}

void TFormEditor::PrepareOperation(TDesignPoint point) {
    // The parent comes first, because ClipToParent reads it. Controls with another parent leave
    // the selection, so all outlines of the drag share one coordinate system.
    OperationParent_ = Primary()->Entry.Parent;
    KeepParent(OperationParent_);
    Start_ = Current_ = ClipToParent(point);
    SelectionOrigin_ = SelectionOrigin();
}

void TFormEditor::StartMove(TDesignPoint point) {
    if (Primary() == nullptr || Primary()->IsForm()) return;
    PrepareOperation(point);
    SetState(kMarksOutlines | kOperationMoving);
    HintText_ = std::to_string(SelectionOrigin_.X) + ", " + std::to_string(SelectionOrigin_.Y);
    HintPlace_ = {point.X, point.Y + kHintDistance};
    HintShown_ = false; // shown at the first step
}

void TFormEditor::StartSize(TDesignPoint point, int grabber) {
    if (Primary() == nullptr || Primary()->IsForm()) return;
    PrepareOperation(point);
    GrabberIndex_ = grabber;
    SetState(kMarksOutlines | kOperationSizing);
    TakeOutlines();
    ShowHint(SizeText(), point);
}

void TFormEditor::StartBand(TVirtualControl* control, TDesignPoint point) {
    TVirtualControl* parent = control;
    // A control that cannot hold children hands the band to its parent, whose children EndBand
    // then tests.
    if (parent != nullptr && !parent->AcceptsChildren()) parent = parent->ParentControl();
    if (parent == nullptr) parent = &Form();
    OperationParent_ = &parent->Entry;
    SetState(kOperationBand);
    Start_ = Current_ = ClipToParent(point);
}

TDesignPoint TFormEditor::ClipToParent(TDesignPoint point) const {
    if (OperationParent_ == nullptr) return point;
    const TDesignRect area = Form().FormBounds(Form().Of(*OperationParent_));
    return {std::clamp(point.X, area.Left, area.Right()), std::clamp(point.Y, area.Top, area.Bottom())};
}

void TFormEditor::MouseMove(TDesignPoint point, unsigned shift) {
    if (MenuOpen) return;
    if (MarksMode() != kMarksOutlines && Operation() == 0) return;
    // The left button is up although the operation still runs, so the release did not arrive here;
    // the drag ends as MouseUp would end it.
    if ((shift & kDesignLeft) == 0) {
        EndOperation();
        return;
    }
    point = ClipToParent(point);
    if (Operation() == kOperationBand) {
        Current_ = point;
        return;
    }
    // Movement is applied in whole grid steps. Start_ advances by what was applied, not to the
    // pointer, so the remainder counts towards the next step.
    const int sx = GridSteps(point.X - Start_.X) * kGridStep;
    const int sy = GridSteps(point.Y - Start_.Y) * kGridStep;
    if (sx == 0 && sy == 0) {
        if (Operation() == kOperationMoving && !HintShown_) HintShown_ = true;
        return;
    }
    // Has to come before MoveSize: MoveOutlines corrects Start_ when it cuts a step short.
    Start_ = {Start_.X + sx, Start_.Y + sy};
    if (Operation() == kOperationMoving) {
        HideHint();
        MoveSize(sx, sy, 0, 0);
        SelectionOrigin_ = {SelectionOrigin_.X + sx, SelectionOrigin_.Y + sy};
        ShowHint(std::to_string(SelectionOrigin_.X) + ", " + std::to_string(SelectionOrigin_.Y), point);
    } else if (Operation() == kOperationSizing) {
        const std::array<int, 4> step = SizingStep(GrabberIndex_, sx, sy);
        MoveSize(step[0], step[1], step[2], step[3]);
        ShowHint(SizeText(), point);
    }
}

void TFormEditor::MouseUp(TDesignPoint, unsigned) {
    if (Operation() != 0 || MarksMode() == kMarksOutlines) {
        EndOperation();
    } else if ((State_ & kKeepMarksOff) != 0) {
        State_ &= static_cast<std::uint8_t>(~kKeepMarksOff);
        Remark();
    }
}

void TFormEditor::RightDown(TDesignPoint point) {
    TVirtualControl& control = Form().ControlAt(point);
    // Without this, Remark would keep the marks off and the control under the menu would show
    // none.
    State_ &= static_cast<std::uint8_t>(~kKeepMarksOff);
    if (control.IsForm()) {
        ClearSelection();
        Remark();
        SelectionChanged();
    } else if (control.Selected) {
        MakePrimary(control);
        Remark();
        SelectionChanged();
    } else {
        Select(control, true);
    }
    RightPending_ = true;
}

void TFormEditor::RightUp(TDesignPoint point) {
    if (!RightPending_) return;
    // Cleared before the observer runs, so one press opens the menu at most once.
    RightPending_ = false;
    if (Observer.ShowVerbMenu) Observer.ShowVerbMenu(point);
}

void TFormEditor::CancelOperation() {
    // The outlines are dropped without being written, so the controls keep the bounds they had
    // before the drag.
    State_ &= static_cast<std::uint8_t>(~(kOperationMask | kKeepMarksOff));
    SetState(State_ & kMarksMask);
    Remark();
    OperationParent_ = nullptr;
    HideHint();
}

void TFormEditor::EndOperation() {
    const std::uint8_t operation = Operation();
    const bool outlines = MarksMode() == kMarksOutlines;
    HideHint();
    if (operation == kOperationBand) {
        EndBand();
    } else if (outlines) {
        // Leaves the outline mode first: this resets Outline.Drawn but keeps Outline.Rect, which
        // is then written as the new bounds. Remark follows the writing, so the grabbers land on
        // the new place.
        SetState(kMarksNone);
        for (TVirtualControl* control : Selection_)
            control->SetBounds(control->Outline.Rect);
        Remark();
        OperationParent_ = nullptr;
        NotifyPropertyChanged(kBoundsRows);
        NotifyDefinitionChanged();
    } else {
        SetState(State_ & kMarksMask);
        Remark();
    }
}

void TFormEditor::EndBand() {
    // Read before the operation bits are cleared, since Band returns an empty rectangle outside a
    // band operation.
    const TDesignRect band = Band();
    TVirtualControl& parent = Form().Of(*OperationParent_);
    State_ &= static_cast<std::uint8_t>(~kOperationMask);
    const TDesignPoint origin = Form().ToForm(parent, {0, 0});
    // The band is in form coordinates, the children's bounds relative to their parent: with the
    // parent's origin at (40, 40), a band starting at (60, 50) starts at (20, 10) here.
    const TDesignRect local{band.Left - origin.X, band.Top - origin.Y, band.Width, band.Height};
    for (void* item : std::vector<void*>(parent.Entry.Children.Items)) {
        TVirtualControl& child = Form().Of(*static_cast<TControlInfo*>(item));
        const TDesignRect r = child.Bounds();
        // Touching edges do not overlap. A band of zero size still catches a child that has the
        // point strictly inside, so Ctrl and a click without dragging selects a control.
        const bool overlaps = r.Left < local.Right() && r.Right() > local.Left && r.Top < local.Bottom() &&
                              r.Bottom() > local.Top;
        if (!overlaps) continue;
        if (child.Selected)
            RemoveFromSelection(child);
        else
            AddToSelection(child);
    }
    Remark();
    OperationParent_ = nullptr;
    SelectionChanged();
}

// --- keys ---

bool TFormEditor::KeyDown(int virtualKey, unsigned shift) {
    const bool withShift = (shift & kDesignShift) != 0;
    const bool withCtrl = (shift & kDesignCtrl) != 0;
    const bool plain = !withShift && !withCtrl;
    switch (virtualKey) {
    case kVkTab:
        SelectNext(!withShift);
        return true;
    case kVkEscape:
        if (plain) SelectParent();
        return plain;
    case kVkLeft:
    case kVkRight:
    case kVkUp:
    case kVkDown: {
        // Arrows alone are left to the caller. Shift sizes by 1, Ctrl moves by 1, and both
        // together move by kGridStep.
        if (plain) return false;
        const int step = withCtrl && withShift ? kGridStep : 1;
        const int dx = virtualKey == kVkLeft ? -step : virtualKey == kVkRight ? step : 0;
        const int dy = virtualKey == kVkUp ? -step : virtualKey == kVkDown ? step : 0;
        MoveOrSizeSelection(dx, dy, withCtrl);
        return true;
    }
    case kVkDelete:
        if (plain) DeleteSelection();
        return plain;
    case kVkC:
    case kVkV:
    case kVkX:
        if (!withCtrl || withShift) return false;
        if (virtualKey == kVkC) CopySelection();
        if (virtualKey == kVkX) CutSelection();
        if (virtualKey == kVkV) Paste(Observer.ClipboardText ? Observer.ClipboardText() : Clipboard_);
        return true;
    case kVkF5:
        if (plain && Observer.TestForm) Observer.TestForm();
        return plain;
    case kVkF11:
        if (plain && Observer.ShowInspector) Observer.ShowInspector();
        return plain;
    default:
        return false;
    }
}

void TFormEditor::Character(int character, unsigned shift) {
    // Control characters (codes up to 31) and Ctrl combinations do not start editing.
    if ((shift & kDesignCtrl) != 0 || character <= 31) return;
    if (Observer.StartEditing) Observer.StartEditing(character);
}

// --- edits of the selection ---

void TFormEditor::MoveSize(int dx, int dy, int dh, int dw) {
    if (Primary() == nullptr || Primary()->IsForm()) return;
    if (MarksMode() != kMarksOutlines) {
        for (const TVirtualControl* control : Selection_) {
            const TDesignRect r = control->Bounds();
            // Shared by the whole selection, so the narrowest control limits it: widths 5 and 40
            // with dw -8 give dw -5 and widths 0 and 35. Height works the same way.
            dw = std::max(dw, -r.Width);
            dh = std::max(dh, -r.Height);
        }
        if (dx == 0 && dy == 0 && dh == 0 && dw == 0) return;
        for (TVirtualControl* control : Selection_) {
            const TDesignRect r = control->Bounds();
            control->SetBounds({r.Left + dx, r.Top + dy, r.Width + dw, r.Height + dh});
        }
        if (Selection_.size() == 1) PlaceGrabbers(Primary());
        NotifyDefinitionChanged();
        return;
    }
    if (Selection_.size() == 1) {
        MoveOutline(*Primary(), dx, dy, dh, dw);
        return;
    }
    MoveOutlines(dx, dy, dh, dw);
}

void TFormEditor::MoveOutline(TVirtualControl& control, int dx, int dy, int dh, int dw) {
    TDesignRect& r = control.Outline.Rect;
    r = {r.Left + dx, r.Top + dy, r.Width + dw, r.Height + dh};
    // Dragged past the opposite edge, a single outline turns over. Left 10, width 20 and grabber 3
    // dragged by 30 give left 40, width -10, which becomes left 30, width 10. The grabber index is
    // mirrored so that the next step sizes from the edge now under the pointer. Left is corrected
    // first, while the width is still negative.
    if (r.Width < 0) {
        r.Left += r.Width;
        r.Width = -r.Width;
        GrabberIndex_ = kMirrorHorizontally[static_cast<std::size_t>(GrabberIndex_)];
    }
    if (r.Height < 0) {
        r.Top += r.Height;
        r.Height = -r.Height;
        GrabberIndex_ = kMirrorVertically[static_cast<std::size_t>(GrabberIndex_)];
    }
    control.Outline.Drawn = true;
}

void TFormEditor::MoveOutlines(int dx, int dy, int dh, int dw) {
    int smallestWidth = INT32_MAX, smallestHeight = INT32_MAX;
    for (const TVirtualControl* control : Selection_) {
        smallestWidth = std::min(smallestWidth, control->Outline.Rect.Width + dw);
        smallestHeight = std::min(smallestHeight, control->Outline.Rect.Height + dh);
    }
    // Several outlines never turn over: the step is cut where the narrowest reaches 0, the edge
    // opposite the grabber stays, and the start point keeps the part of the drag not applied.
    if (smallestWidth < 0) {
        // With the narrowest outline 10 wide, grabber 3 dragged by 14 gives -4 here: dw goes from
        // -14 to -10, dx from 14 to 10, and Start_ steps back by 4.
        dw -= smallestWidth;
        if (GrabberOnLeft(GrabberIndex_)) dx += smallestWidth, Start_.X += smallestWidth;
        else Start_.X -= smallestWidth;
    }
    if (smallestHeight < 0) {
        dh -= smallestHeight;
        if (GrabberOnTop(GrabberIndex_)) dy += smallestHeight, Start_.Y += smallestHeight;
        else Start_.Y -= smallestHeight;
    }
    for (TVirtualControl* control : Selection_) {
        TDesignRect& r = control->Outline.Rect;
        r = {r.Left + dx, r.Top + dy, r.Width + dw, r.Height + dh};
        control->Outline.Drawn = true;
    }
}

void TFormEditor::MoveOrSizeSelection(int dx, int dy, bool move) {
    // Refuses keyboard steps while outlines are dragged, so the bounds are not changed under a
    // running drag.
    if (MarksMode() != kMarksGrabbers && MarksMode() != kMarksSelection) return;
    if (Primary() == nullptr || Primary()->IsForm()) return;
    if (move)
        MoveSize(dx, dy, 0, 0);
    else
        MoveSize(0, 0, dy, dx);
    NotifyPropertyChanged(move ? std::vector<int>{kPropLeft, kPropTop} : std::vector<int>{kPropWidth, kPropHeight});
}

void TFormEditor::DeleteSelection() {
    if (Primary() == nullptr || Primary()->IsForm()) return;
    HideHint();
    RefillAllowed_ = false;
    std::vector<TVirtualControl*> doomed;
    // A control below another selected one is left out, as it goes with its ancestor; removing it
    // separately would touch it twice.
    for (TVirtualControl* control : Selection_)
        if (!HasSelectedAncestor(*control)) doomed.push_back(control);
    // Emptied before the removal, so Selection_ holds no pointer to a deleted control.
    ClearSelection();
    {
        // References and event links to the deleted controls are cleared; the rest follow the
        // new positions of their targets.
        TReferenceKeeper keeper(Form().Form);
        for (TVirtualControl* control : doomed)
            Form().RemoveControl(*control);
    }
    RefillAllowed_ = true;
    Remark();
    SelectionChanged();
    NotifyDefinitionChanged();
}

std::string TFormEditor::CopySelection() {
    if (Primary() == nullptr || Primary()->IsForm()) return {};
    // Narrows the real selection, not just the copied text, so CutSelection afterwards deletes the
    // same controls that were copied.
    if (Primary()->Entry.Parent != nullptr) KeepParent(Primary()->Entry.Parent);
    StorePictures(Form().Form);
    // One stream list serves all copied controls; its blocks are written once, after the last
    // control.
    TStreamList streams;
    std::string text;
    for (const TVirtualControl* control : Selection_) {
        if (!text.empty()) text += ",\r\n";
        text += WriteControlText(Form().Form, control->Entry, 0, streams);
    }
    text += WriteStreamBlocks(streams);
    if (Observer.SetClipboardText)
        Observer.SetClipboardText(text);
    else
        Clipboard_ = text;
    return text;
}

void TFormEditor::CutSelection() {
    // The empty text for the form or an empty selection keeps a cut from deleting anything.
    if (CopySelection().empty()) return;
    DeleteSelection();
}

void TFormEditor::Paste(const std::string& text) {
    // The target is the primary control when there is one, otherwise the form.
    TControlInfo* target = Primary() != nullptr ? &Primary()->Entry : &Form().Form;
    std::vector<TControlInfo*> pasted;
    {
        TReferenceKeeper keeper(Form().Form);
        if (ReadPasteText(text, Form().Form, *target, pasted) == 0) throw EGUI("Paste went wrong.");
    }
    // Comes before the calls of Of below, which look up the designer controls of the entries just
    // read.
    Form().AdoptNewEntries();
    std::vector<TVirtualControl*> tops;
    for (TControlInfo* entry : pasted) {
        TVirtualControl& control = Form().Of(*entry);
        // Renames the whole pasted subtree, as copied names may already be in use on the form. The
        // lambda gets itself as an argument in order to recurse.
        auto rename = [&](auto& self, TVirtualControl& at) -> void {
            at.SetUniqueName(at.Entry.Name);
            for (void* child : at.Entry.Children.Items)
                self(self, Form().Of(*static_cast<TControlInfo*>(child)));
        };
        rename(rename, control);
        const TDesignRect area = control.ParentControl()->Bounds();
        TDesignRect r = control.Bounds();
        // Pulls the control into its parent: left 180, width 50 in a parent 200 wide becomes 150.
        // A control wider than the parent ends at 0.
        r.Left = std::max(0, std::min(r.Left, area.Width - r.Width));
        r.Top = std::max(0, std::min(r.Top, area.Height - r.Height));
        control.SetBounds(r);
        tops.push_back(&control);
    }
    SelectControls(tops);
    NotifyDefinitionChanged();
}

TVirtualControl& TFormEditor::AddChildControl(TVirtualControl& parent, const TControlClassInfo& kind) {
    // Inserting into the middle of AllControls shifts the entries behind it, so references have to
    // be kept across the whole method.
    TReferenceKeeper keeper(Form().Form);
    TVirtualControl& added = Form().AddControl(kind);
    TPtrListRec& all = Form().Form.AllControls;
    PtrListRemove(all, &added.Entry);
    // Worked out with the new entry taken out of the list and not yet attached, so neither the
    // index nor the parent's count includes it. The entry goes behind the parent's subtree, or to
    // the end for the form.
    const int position = parent.IsForm() ? all.Count() : PtrListIndexOf(all, &parent.Entry) + parent.CountControls();
    PtrListInsert(all, &added.Entry, position);
    added.SetParentControl(&parent);
    return added;
}

TVirtualControl* TFormEditor::PlaceNewControl(const TControlClassInfo& kind, TVirtualControl& control,
                                              TDesignPoint point) {
    TVirtualControl* parent = &control;
    // Both sides have to agree: the container accepts the kind, and the kind may be placed there.
    // Each step up turns the point into the next parent's coordinates: (5, 6) in a panel at (100,
    // 50) becomes (105, 56). Null is returned when no ancestor fits, and nothing is added.
    while (parent != nullptr && !(parent->Entry.Kind->AcceptsChild(kind.Kind) && kind.PlaceableIn(parent->Entry.Kind->Kind))) {
        const TDesignRect bounds = parent->Bounds();
        point = {point.X + bounds.Left, point.Y + bounds.Top};
        parent = parent->ParentControl();
    }
    if (parent == nullptr) return nullptr;
    TVirtualControl* added = &AddChildControl(*parent, kind);
    const TDesignRect area = parent->Bounds();
    TDesignRect r = added->Bounds();
    // Kept inside the parent first, then snapped to the grid.
    r.Left = std::max(0, std::min(point.X, area.Width - r.Width));
    r.Top = std::max(0, std::min(point.Y, area.Height - r.Height));
    r.Left = SnapToGrid(r.Left);
    r.Top = SnapToGrid(r.Top);
    added->SetBounds(r);
    Select(*added, true);
    NotifyDefinitionChanged();
    return added;
}

} // namespace kq::gui
