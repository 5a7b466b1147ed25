#pragma once
// Where aligned and anchored controls stand. The core lays them out, so that a run without a
// display reads the same Left, Top, Width and Height as the windows show, and a designed form is
// marked where its controls are. Inside a parent's client area the class library's order holds:
// the controls aligned to the top, then to the bottom, the left and the right, each side in the
// order of the places they stood at (child order among equals, a control just moved or sized
// first), then the client-aligned ones in what is left. When a parent's size changes, the other
// controls keep their distances to the sides their anchors name. Sizes keep within the size limits.
// One routine serves live instances (windowless or shown by Qt) and definitions being designed.

#include <cstdint>
#include <vector>

#include "guibuilder/core/kinds/control_kinds.h"

namespace kq::gui {

struct TFormInfo;
struct TControlInfo;
class TInstance;
class TLiveControl;

struct TLayoutBox {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool SameSize(const TLayoutBox& other) const { return Width == other.Width && Height == other.Height; }
    bool operator==(const TLayoutBox&) const = default;
};

// The controls of one form as the layout reads and writes them; control 0 is the form.
class TLayoutControls {
public:
    virtual ~TLayoutControls() = default;
    virtual const TControlClassInfo& KindOf(int control) const = 0;
    virtual int ParentOf(int control) const = 0;                // -1 for the form
    virtual std::vector<int> ChildrenOf(int control) const = 0; // in child order
    virtual std::int32_t Value(int control, int propertyId) const = 0;
    virtual void Store(int control, int propertyId, std::int32_t value) = 0;
    // Whether an aligned control takes its place: a visible one, or every one of a designed form.
    virtual bool Takes(int control) const = 0;
};

// Left, Top, Width and Height of Control (the form's client size at 0, 0).
TLayoutBox BoundsOf(const TLayoutControls& controls, int control);
// The area of Control in which its children align, in their coordinates.
TLayoutBox ClientAreaOf(const TLayoutControls& controls, int control);

// Lays out every container from the form down, as a form read from its definition is laid out.
void AlignAllControls(TLayoutControls& controls);
// Control was moved or sized, or its Align, visibility, size limits or borders changed (its client
// area was OldClient): it keeps within its limits, its parent lays out its aligned children again,
// and every container whose client area changed lays out its own.
void Realign(TLayoutControls& controls, int control, const TLayoutBox& oldClient);

// Whether writing property Id can move or size a control or change its children's room.
bool IsPlacingProperty(int propertyId);

// --- live instances ---

// Lays out the controls of a new instance once its values are in.
void AlignInstanceControls(TInstance& instance);
// Writes property Id of a live control and lays out what it moves; the views hear of every change.
void SetPlacingValue(TLiveControl& control, int propertyId, const TVariant& value);
// The form's client area was sized on the screen: the form takes the size and its controls follow.
void ResizeLiveForm(TLiveControl& form, int width, int height);

// --- definitions being designed ---

void AlignDefinition(TFormInfo& form);
TLayoutBox EntryClientArea(TFormInfo& form, const TControlInfo& entry);
// Entry was moved or sized (its client area was OldClient).
void RealignEntry(TFormInfo& form, const TControlInfo& entry, const TLayoutBox& oldClient);
// Writes property Id of a designed entry and lays out what it moves.
void WritePlacingValue(TFormInfo& form, TControlInfo& entry, int propertyId, const TVariant& value);

} // namespace kq::gui
