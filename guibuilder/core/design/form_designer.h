#pragma once
// The form designer as a model: the selection of one form being designed, its marks (grabbers or
// selection marks), moving and sizing by outlines snapped to the 8-pixel grid, the rubber band,
// placing new controls from the palette, the design-surface keys, delete, copy and paste. Points
// are in the form's client coordinates; the Qt design surface feeds mouse and keys in and paints
// what the model says (grabbers, outlines, band, hint).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "guibuilder/core/design/virtual_control.h"

namespace kq::gui {

// Internal failures of the GUI builder.
class EGUI : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Button and key state of designer mouse calls.
inline constexpr unsigned kDesignLeft = 1;
inline constexpr unsigned kDesignRight = 2;
inline constexpr unsigned kDesignShift = 4;
inline constexpr unsigned kDesignCtrl = 8;
inline constexpr unsigned kDesignMiddle = 16;

// State bits: marks mode, operation, keep-marks-off.
inline constexpr std::uint8_t kMarksNone = 0;
inline constexpr std::uint8_t kMarksOutlines = 1;
inline constexpr std::uint8_t kMarksGrabbers = 2;
inline constexpr std::uint8_t kMarksSelection = 3;
inline constexpr std::uint8_t kMarksMask = 3;
inline constexpr std::uint8_t kOperationMoving = 4;
inline constexpr std::uint8_t kOperationSizing = 8;
inline constexpr std::uint8_t kOperationBand = 12;
inline constexpr std::uint8_t kOperationMask = 12;
inline constexpr std::uint8_t kKeepMarksOff = 0x10;

inline constexpr int kGridStep = 8;
inline constexpr int kGrabberSize = 6;
inline constexpr int kMarkSize = 5;

// A new control's left or top snapped to the grid.
inline int SnapToGrid(int value) {
    return (value + 3) / kGridStep * kGridStep;
}
// The whole grid steps of a mouse delta: 5 pixels right or 4 left make one step.
inline int GridSteps(int delta) {
    return delta >= 0 ? (delta + 3) / kGridStep : (delta - 4) / kGridStep;
}

// The grabber a sizing drag continues with when the outline turns over horizontally or vertically.
inline constexpr std::array<int, 8> kMirrorHorizontally = {2, 1, 0, 4, 3, 7, 6, 5};
inline constexpr std::array<int, 8> kMirrorVertically = {5, 6, 7, 3, 4, 0, 1, 2};

// Virtual-key numbers the design surface acts on.
inline constexpr int kVkTab = 9;
inline constexpr int kVkEscape = 27;
inline constexpr int kVkLeft = 37;
inline constexpr int kVkUp = 38;
inline constexpr int kVkRight = 39;
inline constexpr int kVkDown = 40;
inline constexpr int kVkDelete = 46;
inline constexpr int kVkC = 67;
inline constexpr int kVkV = 86;
inline constexpr int kVkX = 88;
inline constexpr int kVkF5 = 116;
inline constexpr int kVkF11 = 122;

// What the designer tells the Form Inspector and the window around it. Every member may be empty.
struct TDesignerObserver {
    // The selection changed (primary first); the inspector shows these controls.
    std::function<void(const std::vector<TControlInfo*>& selection)> SelectionChanged;
    // Values of the selected controls changed; the inspector re-reads these rows.
    std::function<void(const std::vector<int>& propertyIds)> PropertiesChanged;
    // The definition changed (values or structure); views of it rebuild.
    std::function<void()> DefinitionChanged;
    // A double click on the only selected control: edit the code of that event.
    std::function<void(TControlInfo& entry, int eventKind)> EditEventCode;
    // The right button was released over the design surface: open the verb menu there.
    std::function<void(TDesignPoint formPoint)> ShowVerbMenu;
    // A character typed on the design surface starts editing the inspector's current row.
    std::function<void(int character)> StartEditing;
    std::function<void()> TestForm;      // F5
    std::function<void()> ShowInspector; // F11
    std::function<void(const std::string& text)> SetClipboardText;
    std::function<std::string()> ClipboardText;
    // The marks were set anew: this design window's form becomes the inspector's current editor.
    std::function<void()> MadeCurrent;
};

class TFormEditor {
public:
    // Opens Form for design; the form is selected.
    explicit TFormEditor(TFormInfo& form);
    ~TFormEditor();
    TFormEditor(const TFormEditor&) = delete;
    TFormEditor& operator=(const TFormEditor&) = delete;

    TVirtualForm& Form() { return *Form_; }
    const TVirtualForm& Form() const { return *Form_; }
    TDesignerObserver Observer;

    // The palette: the kind the next click places, -1 for the pointer.
    int PaletteKind = -1;
    // Double-click recognition: the system's time (ms) and distance.
    std::uint32_t DoubleClickTime = 500;
    int DoubleClickDistance = 4;
    // Set while the verb menu is open: mouse moves are ignored.
    bool MenuOpen = false;
    // The tab of a page control under a point in its client coordinates, -1 for none; the design
    // window knows where the tabs are drawn.
    std::function<int(const TControlInfo& pages, TDesignPoint local)> TabAt;

    // --- selection ---
    const std::vector<TVirtualControl*>& Selection() const { return Selection_; }
    TVirtualControl* Primary() const { return Selection_.empty() ? nullptr : Selection_.front(); }
    std::vector<TControlInfo*> SelectedEntries() const;
    void AddToSelection(TVirtualControl& control);
    void RemoveFromSelection(TVirtualControl& control);
    void MakePrimary(TVirtualControl& control);
    void ClearSelection();
    void SelectControls(const std::vector<TVirtualControl*>& controls);
    // Keeps only the selected controls whose parent is Parent.
    void KeepParent(const TControlInfo* parent);
    // Selects Control (alone when ClearFirst); an already selected one becomes primary.
    void Select(TVirtualControl& control, bool clearFirst);
    void Deselect(TVirtualControl& control);
    void SelectNext(bool forward);
    void SelectParent();

    // --- marks and state ---
    std::uint8_t State() const { return State_; }
    std::uint8_t MarksMode() const { return State_ & kMarksMask; }
    std::uint8_t Operation() const { return State_ & kOperationMask; }
    void Remark(std::uint8_t bits = 0);
    void SetState(std::uint8_t state);
    // The eight grabbers (form coordinates) around Control, or hidden.
    void PlaceGrabbers(const TVirtualControl* control);
    bool GrabbersShown() const { return GrabbersShown_; }
    const std::array<TDesignRect, 8>& Grabbers() const { return Grabbers_; }
    int GrabberAt(TDesignPoint point) const; // -1 when none
    int GrabberIndex() const { return GrabberIndex_; }
    // The outlines of the selected controls during a move or size, in form coordinates.
    std::vector<TDesignRect> Outlines() const;
    // The rubber band in form coordinates (normalised); empty while none runs.
    TDesignRect Band() const;
    const TControlInfo* OperationParent() const { return OperationParent_; }
    // The hint beside the cursor while moving or sizing.
    bool HintShown() const { return HintShown_; }
    const std::string& HintText() const { return HintText_; }
    TDesignPoint HintPlace() const { return HintPlace_; }

    // The control hint while the pointer rests: the name and kind of the control under Point,
    // 16 pixels below it. True when a hint for another control shows; false when the hint went
    // (over the form, over the control whose hint was up, during an operation) or the verb menu
    // is open.
    bool ShowControlHint(TDesignPoint point);
    void HideHint();

    // --- mouse, in form coordinates ---
    void MouseDown(TDesignPoint point, unsigned shift, bool doubleClick = false, std::uint32_t time = 0);
    void MouseMove(TDesignPoint point, unsigned shift);
    void MouseUp(TDesignPoint point, unsigned shift);
    void RightDown(TDesignPoint point);
    void RightUp(TDesignPoint point);
    bool RightPending() const { return RightPending_; }
    void CancelOperation();
    void EndOperation();

    // --- keys ---
    // A key press (virtual-key number) with kDesignShift and kDesignCtrl; true when it acted.
    bool KeyDown(int virtualKey, unsigned shift);
    void Character(int character, unsigned shift);

    // --- edits of the selection ---
    void MoveSize(int dx, int dy, int dh, int dw);
    void MoveOrSizeSelection(int dx, int dy, bool move);
    void DeleteSelection();
    // The text form of the selection, also handed to the clipboard; empty with the form selected.
    std::string CopySelection();
    void CutSelection();
    // Reads Text as pasted controls into the primary control (or up its parents); throws EGUI
    // "Paste went wrong." when the text cannot be read, the form unchanged.
    void Paste(const std::string& text);
    // A new control of Kind in Parent, listed after Parent's last descendant; not yet selected.
    TVirtualControl& AddChildControl(TVirtualControl& parent, const TControlClassInfo& kind);
    // Places a new control of Kind at Point of Control (client coordinates), as a palette click.
    TVirtualControl* PlaceNewControl(const TControlClassInfo& kind, TVirtualControl& control, TDesignPoint point);

    // A value the inspector gives: written into every selected control that has the property, the
    // last first (a name renames the primary control only, kept unique); the views rebuild.
    void SetSelectionValue(int propertyId, const TVariant& value);

    // Tells the observer that values of the selection changed.
    void NotifyPropertyChanged(const std::vector<int>& propertyIds);
    void NotifyDefinitionChanged();

private:
    // Marks the selection by its size (refilled with the form when empty); State becomes that
    // mode with Bits.
    void MarkSelection(std::uint8_t bits);
    bool ClickOnTab(TVirtualControl& pages, TDesignPoint point, unsigned shift);
    void MouseDownOn(TVirtualControl& control, TDesignPoint point, unsigned shift, bool doubleClick,
                     std::uint32_t time);
    void StartMove(TDesignPoint point);
    void StartSize(TDesignPoint point, int grabber);
    void StartBand(TVirtualControl* control, TDesignPoint point);
    void PrepareOperation(TDesignPoint point);
    TDesignPoint ClipToParent(TDesignPoint point) const;
    void MoveOutline(TVirtualControl& control, int dx, int dy, int dh, int dw);
    void MoveOutlines(int dx, int dy, int dh, int dw);
    void ShowHint(const std::string& text, TDesignPoint at);
    void SelectionChanged();
    void ShowPagesOf(TVirtualControl* control);
    void EndBand();
    void TakeOutlines();
    TDesignPoint SelectionOrigin() const;
    std::string SizeText() const;

    std::unique_ptr<TVirtualForm> Form_;
    std::vector<TVirtualControl*> Selection_;
    std::uint8_t State_ = 0;
    std::array<TDesignRect, 8> Grabbers_{};
    bool GrabbersShown_ = false;
    TDesignPoint Start_, Current_; // form coordinates
    int GrabberIndex_ = 0;
    TControlInfo* OperationParent_ = nullptr;
    bool RightPending_ = false;
    TDesignPoint SelectionOrigin_;
    bool RefillAllowed_ = true;
    bool LastClickValid_ = false;
    std::uint32_t LastClickTime_ = 0;
    TDesignPoint LastClickPoint_;
    bool HintShown_ = false;
    std::string HintText_;
    TDesignPoint HintPlace_;
    const void* HintControl_ = nullptr; // the control whose hint is up (compared, never used)
    std::string Clipboard_; // used when the observer has no clipboard
};

} // namespace kq::gui
