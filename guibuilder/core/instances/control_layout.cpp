#include "guibuilder/core/instances/control_layout.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "guibuilder/core/forms/form_definition.h"
#include "guibuilder/core/instances/instance.h"

namespace kq::gui {

namespace {

// Align values.
constexpr int kAlignNone = 0, kAlignTop = 1, kAlignBottom = 2, kAlignLeft = 3, kAlignRight = 4, kAlignClient = 5;
// Anchor bits.
constexpr std::int32_t kAnchorLeft = 1, kAnchorTop = 2, kAnchorRight = 4, kAnchorBottom = 8;
// The anchors an Align value gives its control, by Align.
constexpr std::int32_t kAnchorsOfAlign[] = {
    kAnchorLeft | kAnchorTop,
    kAnchorLeft | kAnchorTop | kAnchorRight,
    kAnchorLeft | kAnchorRight | kAnchorBottom,
    kAnchorLeft | kAnchorTop | kAnchorBottom,
    kAnchorRight | kAnchorTop | kAnchorBottom,
    kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom,
};
// The pages of a page control, and the children of a tab control, lie below the row of tabs and
// inside the frame around them.
constexpr int kTabFrame = 4, kTabRowBottom = 24;

bool Has(const TLayoutControls& controls, int control, int propertyId) {
    return controls.KindOf(control).IndexOfProperty(propertyId) >= 0;
}

std::int32_t ValueOr(const TLayoutControls& controls, int control, int propertyId, std::int32_t otherwise) {
    return Has(controls, control, propertyId) ? controls.Value(control, propertyId) : otherwise;
}

int AlignOf(const TLayoutControls& controls, int control) {
    const int align = ValueOr(controls, control, kPropAlign, kAlignNone);
    return align >= kAlignNone && align <= kAlignClient ? align : kAlignNone;
}

TLayoutBox Inset(const TLayoutBox& box, int left, int top, int width, int height) {
    return {box.Left + left, box.Top + top, std::max(0, box.Width - width), std::max(0, box.Height - height)};
}

TLayoutBox InsetAround(const TLayoutBox& box, int border) {
    return Inset(box, border, border, 2 * border, 2 * border);
}

// A sheet fills its page control's client area; its border lies inside it.
TLayoutBox SheetClient(const TLayoutControls& controls, int sheet, const TLayoutBox& pages) {
    return InsetAround({0, 0, pages.Width, pages.Height}, ValueOr(controls, sheet, kPropBorderWidth, 0));
}

// A size within the limits (0 no limit); a minimum goes before a maximum.
int Limited(int size, std::int32_t least, std::int32_t most) {
    if (least > 0 && size < least) return least;
    if (most > 0 && size > most) return most;
    return size;
}

TLayoutBox Constrained(const TLayoutControls& controls, int control, TLayoutBox box) {
    box.Width = Limited(box.Width, ValueOr(controls, control, kPropMinWidth, 0), ValueOr(controls, control, kPropMaxWidth, 0));
    box.Height =
        Limited(box.Height, ValueOr(controls, control, kPropMinHeight, 0), ValueOr(controls, control, kPropMaxHeight, 0));
    return box;
}

void StoreIfChanged(TLayoutControls& controls, int control, int propertyId, std::int32_t value) {
    if (Has(controls, control, propertyId) && controls.Value(control, propertyId) != value)
        controls.Store(control, propertyId, value);
}

// Control goes to Box, within its size limits; the box it took.
TLayoutBox Place(TLayoutControls& controls, int control, const TLayoutBox& box) {
    const TLayoutBox placed = Constrained(controls, control, box);
    if (control != 0) {
        StoreIfChanged(controls, control, kPropLeft, placed.Left);
        StoreIfChanged(controls, control, kPropTop, placed.Top);
    }
    StoreIfChanged(controls, control, kPropWidth, placed.Width);
    StoreIfChanged(controls, control, kPropHeight, placed.Height);
    return placed;
}

// Whether C goes before D along the side of Align: nearer to that side. Equal places keep the
// order in which the controls were taken, except at the bottom and the right, where the one taken
// later goes nearer to the side.
bool GoesBefore(const TLayoutBox& c, const TLayoutBox& d, int align) {
    switch (align) {
    case kAlignTop:
        return c.Top < d.Top;
    case kAlignBottom:
        return c.Top + c.Height >= d.Top + d.Height;
    case kAlignLeft:
        return c.Left < d.Left;
    case kAlignRight:
        return c.Left + c.Width >= d.Left + d.Width;
    default:
        return false;
    }
}

struct TEdges {
    int Left, Top, Right, Bottom;
};

// Places one aligned control at its side of Rest and takes the room it took from Rest (a control
// its limits keep smaller gives the difference back).
void Position(TLayoutControls& controls, int control, int align, TEdges& rest) {
    const TLayoutBox own = BoundsOf(controls, control);
    int width = rest.Right - rest.Left;
    if (width < 0 || align == kAlignLeft || align == kAlignRight) width = own.Width;
    int height = rest.Bottom - rest.Top;
    if (height < 0 || align == kAlignTop || align == kAlignBottom) height = own.Height;
    const int left = align == kAlignRight ? rest.Right - width : rest.Left;
    const int top = align == kAlignBottom ? rest.Bottom - height : rest.Top;
    const TLayoutBox placed = Place(controls, control, {left, top, width, height});
    switch (align) {
    case kAlignTop:
        rest.Top += placed.Height;
        break;
    case kAlignBottom:
        rest.Bottom -= placed.Height;
        break;
    case kAlignLeft:
        rest.Left += placed.Width;
        break;
    case kAlignRight:
        rest.Right -= placed.Width;
        break;
    default:
        break;
    }
}

// The aligned children of Parent take their places, side by side in the class library's order.
void AlignChildren(TLayoutControls& controls, int parent, int moved) {
    const TLayoutBox client = ClientAreaOf(controls, parent);
    TEdges rest{client.Left, client.Top, client.Left + client.Width, client.Top + client.Height};
    const std::vector<int> children = controls.ChildrenOf(parent);
    for (int align = kAlignTop; align <= kAlignClient; ++align) {
        auto takesPart = [&](int child) { return AlignOf(controls, child) == align && controls.Takes(child); };
        std::vector<int> side;
        if (std::find(children.begin(), children.end(), moved) != children.end() && takesPart(moved))
            side.push_back(moved);
        for (int child : children) {
            if (child == moved || !takesPart(child)) continue;
            const TLayoutBox bounds = BoundsOf(controls, child);
            auto at = side.begin();
            while (at != side.end() && !GoesBefore(bounds, BoundsOf(controls, *at), align))
                ++at;
            side.insert(at, child);
        }
        for (int child : side)
            Position(controls, child, align, rest);
    }
}

// A control that is not aligned keeps its distance to the sides its anchors name: anchored to
// both sides of a direction it stretches, to the far side alone it moves.
void FollowAnchors(TLayoutControls& controls, int control, int dw, int dh) {
    if (AlignOf(controls, control) != kAlignNone || !Has(controls, control, kPropLeft)) return;
    const std::int32_t anchors = ValueOr(controls, control, kPropAnchors, kAnchorLeft | kAnchorTop);
    TLayoutBox box = BoundsOf(controls, control);
    if ((anchors & kAnchorRight) != 0) {
        if ((anchors & kAnchorLeft) != 0)
            box.Width = std::max(0, box.Width + dw);
        else
            box.Left += dw;
    }
    if ((anchors & kAnchorBottom) != 0) {
        if ((anchors & kAnchorTop) != 0)
            box.Height = std::max(0, box.Height + dh);
        else
            box.Top += dh;
    }
    Place(controls, control, box);
}

struct TEarlierClient {
    int Control;
    TLayoutBox Client;
};

// The client area Child had before its parent, then of OldParent's size, changed.
TLayoutBox EarlierClient(const TLayoutControls& controls, int child, const TLayoutBox& oldParent,
                         const std::optional<TEarlierClient>& known) {
    if (known && known->Control == child) return known->Client;
    if (controls.KindOf(child).Kind == kKindSinglePage) return SheetClient(controls, child, oldParent);
    return ClientAreaOf(controls, child);
}

// Parent's client area was OldClient: its anchored children follow the change of size, its
// aligned children take their places, and each child whose own client area changed does the same.
void Arrange(TLayoutControls& controls, int parent, const TLayoutBox& oldClient, int moved,
             const std::optional<TEarlierClient>& known) {
    const std::vector<int> children = controls.ChildrenOf(parent);
    std::vector<TLayoutBox> before;
    for (int child : children)
        before.push_back(EarlierClient(controls, child, oldClient, known));
    const TLayoutBox client = ClientAreaOf(controls, parent);
    if (!client.SameSize(oldClient))
        for (int child : children)
            FollowAnchors(controls, child, client.Width - oldClient.Width, client.Height - oldClient.Height);
    AlignChildren(controls, parent, moved);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (!ClientAreaOf(controls, children[i]).SameSize(before[i]))
            Arrange(controls, children[i], before[i], -1, std::nullopt);
}

void ArrangeAll(TLayoutControls& controls, int parent) {
    AlignChildren(controls, parent, -1);
    for (int child : controls.ChildrenOf(parent))
        ArrangeAll(controls, child);
}

// An aligned control's anchors are those of its side; turned from a side across to a side along
// the other direction, its width becomes its height.
void TakeAlign(TLayoutControls& controls, int control, int oldAlign) {
    const int align = AlignOf(controls, control);
    StoreIfChanged(controls, control, kPropAnchors, kAnchorsOfAlign[align]);
    const bool wasAcross = oldAlign == kAlignTop || oldAlign == kAlignBottom;
    const bool isAlong = align == kAlignLeft || align == kAlignRight;
    auto noSide = [](int side) { return side == kAlignNone || side == kAlignClient; };
    if (noSide(oldAlign) || noSide(align) || wasAcross != isAlong) return;
    const TLayoutBox box = BoundsOf(controls, control);
    Place(controls, control, {box.Left, box.Top, box.Height, box.Width});
}

const std::set<int> kPlacingIds = {kPropAlign,    kPropLeft,       kPropTop,         kPropWidth,      kPropHeight,
                                   kPropMaxHeight, kPropMaxWidth,  kPropMinHeight,   kPropMinWidth,   kPropVisible,
                                   kPropBorderWidth, kPropBevelInner, kPropBevelOuter, kPropBevelWidth};

// Writes property Id through Write and lays out what it moves.
template <class TWrite>
void WritePlacing(TLayoutControls& controls, int control, int propertyId, TWrite write) {
    const TLayoutBox old = ClientAreaOf(controls, control);
    const int oldAlign = AlignOf(controls, control);
    write();
    if (propertyId == kPropAlign) TakeAlign(controls, control, oldAlign);
    Realign(controls, control, old);
}

// --- a live instance ---

class TLiveLayout : public TLayoutControls {
public:
    explicit TLiveLayout(TInstance& instance) : Instance_(instance) {}
    TLiveLayout(const TLiveLayout&) = delete;
    TLiveLayout& operator=(const TLiveLayout&) = delete;
    // The views hear of what the layout changed, once it is done.
    ~TLiveLayout() override {
        for (const auto& [control, propertyId] : Changed_) {
            TLiveControl& live = Instance_.Control(control);
            if (live.View != nullptr) live.View->PropertyChanged(propertyId, live.Value(propertyId));
        }
    }

    const TControlClassInfo& KindOf(int control) const override { return Instance_.Control(control).Kind; }
    int ParentOf(int control) const override {
        const TLiveControl* parent = Instance_.Control(control).Parent;
        return parent != nullptr ? parent->Index : -1;
    }
    std::vector<int> ChildrenOf(int control) const override {
        std::vector<int> children;
        for (const auto& live : Instance_.Controls)
            if (live->Parent != nullptr && live->Parent->Index == control) children.push_back(live->Index);
        return children;
    }
    std::int32_t Value(int control, int propertyId) const override {
        return Instance_.Control(control).IntValue(propertyId);
    }
    void Store(int control, int propertyId, std::int32_t value) override {
        Instance_.Control(control).StoreFromView(propertyId, TVariant::Of(value));
        Changed_.insert({control, propertyId});
    }
    bool Takes(int control) const override { return ValueOr(*this, control, kPropVisible, 1) != 0; }

private:
    TInstance& Instance_;
    std::set<std::pair<int, int>> Changed_;
};

// --- a definition being designed ---

class TDefinitionLayout : public TLayoutControls {
public:
    explicit TDefinitionLayout(TFormInfo& form) : Form_(form) {
        Entries_.push_back(&Form_);
        for (void* entry : Form_.AllControls.Items)
            Entries_.push_back(static_cast<TControlInfo*>(entry));
    }
    int IndexOf(const TControlInfo* entry) const {
        const auto at = std::find(Entries_.begin(), Entries_.end(), entry);
        return at != Entries_.end() ? static_cast<int>(at - Entries_.begin()) : -1;
    }

    const TControlClassInfo& KindOf(int control) const override { return *Entry(control).Kind; }
    int ParentOf(int control) const override { return IndexOf(Entry(control).Parent); }
    std::vector<int> ChildrenOf(int control) const override {
        std::vector<int> children;
        for (void* child : Entry(control).Children.Items)
            if (const int index = IndexOf(static_cast<TControlInfo*>(child)); index >= 0) children.push_back(index);
        return children;
    }
    std::int32_t Value(int control, int propertyId) const override {
        const int position = Entry(control).Kind->IndexOfStoredProperty(propertyId);
        return position >= 0 ? StoredValue(&Form_, Entry(control), position).Int : 0;
    }
    void Store(int control, int propertyId, std::int32_t value) override {
        const int position = Entry(control).Kind->IndexOfStoredProperty(propertyId);
        if (position >= 0) SetStoredValue(&Form_, Entry(control), position, TVariant::Of(value));
    }
    // The designer shows every control where it stands, the invisible ones too.
    bool Takes(int) const override { return true; }

private:
    TControlInfo& Entry(int control) const { return *Entries_[static_cast<std::size_t>(control)]; }
    TFormInfo& Form_;
    std::vector<TControlInfo*> Entries_;
};

} // namespace

TLayoutBox BoundsOf(const TLayoutControls& controls, int control) {
    if (controls.KindOf(control).Kind == kKindSinglePage) { // it fills its page control's client area
        const int pages = controls.ParentOf(control);
        return pages >= 0 ? ClientAreaOf(controls, pages) : TLayoutBox{};
    }
    const bool form = control == 0;
    return {form ? 0 : ValueOr(controls, control, kPropLeft, 0), form ? 0 : ValueOr(controls, control, kPropTop, 0),
            ValueOr(controls, control, kPropWidth, 0), ValueOr(controls, control, kPropHeight, 0)};
}

TLayoutBox ClientAreaOf(const TLayoutControls& controls, int control) {
    const int kind = controls.KindOf(control).Kind;
    if (kind == kKindSinglePage) {
        const int pages = controls.ParentOf(control);
        return SheetClient(controls, control, pages >= 0 ? ClientAreaOf(controls, pages) : TLayoutBox{});
    }
    const TLayoutBox bounds = BoundsOf(controls, control);
    const TLayoutBox own{0, 0, bounds.Width, bounds.Height};
    if (kind == kKindMultiPage || kind == kKindTabs)
        return Inset(own, kTabFrame, kTabRowBottom, 2 * kTabFrame, kTabRowBottom + kTabFrame);
    if (kind != kKindPanel) return own;
    // A panel's border, then its outer and inner bevels, lie inside it.
    const std::int32_t bevel = ValueOr(controls, control, kPropBevelWidth, 1);
    const int border = ValueOr(controls, control, kPropBorderWidth, 0) +
                       (ValueOr(controls, control, kPropBevelOuter, 0) != 0 ? bevel : 0) +
                       (ValueOr(controls, control, kPropBevelInner, 0) != 0 ? bevel : 0);
    return InsetAround(own, border);
}

void AlignAllControls(TLayoutControls& controls) {
    ArrangeAll(controls, 0);
}

void Realign(TLayoutControls& controls, int control, const TLayoutBox& oldClient) {
    if (controls.KindOf(control).Kind != kKindSinglePage) Place(controls, control, BoundsOf(controls, control));
    const int parent = controls.ParentOf(control);
    if (parent < 0)
        Arrange(controls, control, oldClient, -1, std::nullopt);
    else
        Arrange(controls, parent, ClientAreaOf(controls, parent), control, TEarlierClient{control, oldClient});
}

bool IsPlacingProperty(int propertyId) {
    return kPlacingIds.contains(propertyId);
}

void AlignInstanceControls(TInstance& instance) {
    TLiveLayout layout(instance);
    AlignAllControls(layout);
}

void SetPlacingValue(TLiveControl& control, int propertyId, const TVariant& value) {
    {
        TLiveLayout layout(control.Instance);
        WritePlacing(layout, control.Index, propertyId, [&] { control.StoreFromView(propertyId, value); });
    }
    // The view hears of the property itself, as the layout left it.
    control.SetValue(propertyId, control.Value(propertyId));
}

void ResizeLiveForm(TLiveControl& form, int width, int height) {
    TLiveLayout layout(form.Instance);
    const TLayoutBox old = ClientAreaOf(layout, 0);
    form.StoreFromView(kPropWidth, TVariant::Of(width));
    form.StoreFromView(kPropHeight, TVariant::Of(height));
    Realign(layout, 0, old);
}

void AlignDefinition(TFormInfo& form) {
    TDefinitionLayout layout(form);
    AlignAllControls(layout);
}

TLayoutBox EntryClientArea(TFormInfo& form, const TControlInfo& entry) {
    const TDefinitionLayout layout(form);
    const int index = layout.IndexOf(&entry);
    return index >= 0 ? ClientAreaOf(layout, index) : TLayoutBox{};
}

void RealignEntry(TFormInfo& form, const TControlInfo& entry, const TLayoutBox& oldClient) {
    TDefinitionLayout layout(form);
    if (const int index = layout.IndexOf(&entry); index >= 0) Realign(layout, index, oldClient);
}

void WritePlacingValue(TFormInfo& form, TControlInfo& entry, int propertyId, const TVariant& value) {
    TDefinitionLayout layout(form);
    const int index = layout.IndexOf(&entry);
    const int position = entry.Kind->IndexOfStoredProperty(propertyId);
    if (position < 0) return;
    if (index < 0) return SetStoredValue(&form, entry, position, value);
    WritePlacing(layout, index, propertyId, [&] { SetStoredValue(&form, entry, position, value); });
}

} // namespace kq::gui
