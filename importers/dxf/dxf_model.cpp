/*
 * Holds a drawing's objects, measures them, settles the window they are seen through and passes
 * drawing on to them. Layers and blocks own their children, while the Entities list and the
 * Inserts lists hold plain pointers to objects owned elsewhere. Drawing goes from TDxf through the
 * drawable layers to their drawable children. SettleExtents reads corners that must already have
 * been calculated, and ArcStep and Draw depend on the view it sets.
 */
#include "importers/dxf/dxf_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include "importers/dxf/dxf_entities.h"
#include "importers/dxf/dxf_styles.h"
#include "importers/dxf/dxf_text.h"

namespace kq::dxf {

namespace {
// The smallest angle step: a full circle in at most 3600 lines, whatever the view (an empty view
// would make the step 0, and an arc would never end).
constexpr double kMinArcStep = 2 * std::numbers::pi / 3600;
// Handles keep at most 16 characters.
std::string ClipHandle(std::string handle) {
    // The size test matters: resize on a shorter handle would pad it with null characters.
    if (handle.size() > 16) handle.resize(16);
    return handle;
}
} // namespace

float TDxfChild::GetWidth() const { return std::fabs(Max.x - Min.x); }
float TDxfChild::GetHeight() const { return std::fabs(Max.y - Min.y); }
float TDxfChild::GetDepth() const { return std::fabs(Max.z - Min.z); }

void TDxfChild::ExtendBounds(const TDxfChild& other) {
    Max.x = std::max(Max.x, other.Max.x), Max.y = std::max(Max.y, other.Max.y), Max.z = std::max(Max.z, other.Max.z);
    Min.x = std::min(Min.x, other.Min.x), Min.y = std::min(Min.y, other.Min.y), Min.z = std::min(Min.z, other.Min.z);
}

void TDxfChild::ExtendByPoint(const TVec3& p, bool first) {
    if (first) {
        Max = Min = p;
        return;
    }
    Max.x = std::max(Max.x, p.x), Max.y = std::max(Max.y, p.y), Max.z = std::max(Max.z, p.z);
    Min.x = std::min(Min.x, p.x), Min.y = std::min(Min.y, p.y), Min.z = std::min(Min.z, p.z);
}

void TDxfChildList::DrawDrawable(IDxfPaintDevice& device) const {
    for (const auto& child : Items)
        if (child->Drawable) child->Draw(device);
}

// Hidden children are measured as well, unlike in DrawnExtents. The first child's corners are
// copied because the target may still have the zero corners it was made with, and merging with
// those would pull the origin into the bounds.
void TDxfChildList::CalcBoundsInto(TDxfChild& target) const {
    bool first = true;
    for (const auto& child : Items) {
        child->CalcBounds();
        if (first)
            target.SetBounds(child->Max, child->Min);
        else
            target.ExtendBounds(*child);
        first = false;
    }
}

// The plain pointer is taken before the move, which leaves the unique_ptr empty. The list keeps
// ownership, and ChildAdded runs when the child is already in it.
TDxfChild* TDxfCollection::Add(std::unique_ptr<TDxfChild> child) {
    TDxfChild* added = child.get();
    Children.Items.push_back(std::move(child));
    ExtendBounds(*added);
    ChildAdded(added);
    return added;
}

TDxfLayerChild::TDxfLayerChild(TDxf* owner, bool visible, TDxfLayer* layer) : TDxfChild(owner, visible), Layer(layer) {
    // This takes the layer's state at construction; a later change of the layer's Drawable does
    // not reach the entity by itself. Without a layer, the entity's own visibility decides alone.
    if (layer) Drawable = visible && layer->Drawable;
}

// Does the same as TDxfCollection::Add, which is not a base of this class, so a change to one
// usually belongs in the other.
TDxfChild* TDxfCollectionEntity::Add(std::unique_ptr<TDxfChild> child) {
    TDxfChild* added = child.get();
    Children.Items.push_back(std::move(child));
    ExtendBounds(*added);
    ChildAdded(added);
    return added;
}

TDxfLayer::TDxfLayer(TDxf* owner, bool visible, std::string handle, std::string name, std::int32_t flags,
                     std::int32_t colour, std::string lineTypeName)
    : TDxfCollection(owner, visible), Handle(ClipHandle(std::move(handle))), Name(std::move(name)), Flags(flags),
      Colour(colour), LineTypeName(std::move(lineTypeName)), Frozen((flags & 3) != 0) {
    // Needs Flags and Colour already set, since IsVisible reads them. A layer with flags 0 and
    // colour -7 is off and not drawn; one with flags 4 is only locked and still drawn.
    Drawable = visible && IsVisible();
}

void TDxfLayer::Draw(IDxfPaintDevice& device) { Children.DrawDrawable(device); }

// A hidden or empty layer keeps the corners it had.
void TDxfLayer::CalcBounds() {
    if (Drawable && !Children.Items.empty()) Children.CalcBoundsInto(*this);
}

TDxfChild* TDxfLayer::Add(std::unique_ptr<TDxfChild> child) {
    TDxfChild* added = TDxfCollection::Add(std::move(child));
    // The cast is unchecked, so a class that reports the kind Insert must be a TDxfInsertBlock.
    // Inserts does not own these pointers; Children does.
    if (added->Kind() == TDxfKind::Insert) Inserts.push_back(static_cast<TDxfInsertBlock*>(added));
    return added;
}

TDxfBlock::TDxfBlock(TDxf* owner, bool visible, std::string handle, std::string name, std::int32_t flags, TVec3 base,
                     std::string description)
    : TDxfCollection(owner, visible), Handle(ClipHandle(std::move(handle))), Name(std::move(name)), Flags(flags),
      Base(base), Description(std::move(description)) {}

float TDxfBlock::GetWidth() const { return std::fabs(Max.x - Min.x) - Base.x; }
float TDxfBlock::GetHeight() const { return std::fabs(Max.y - Min.y) - Base.y; }
float TDxfBlock::GetDepth() const { return std::fabs(Max.z - Min.z) - Base.z; }

void TDxfBlock::Draw(IDxfPaintDevice& device) { Children.DrawDrawable(device); }

void TDxfBlock::CalcBounds() {
    if (!Children.Items.empty()) Children.CalcBoundsInto(*this);
}

TDxf::TDxf() { DxfFillTrigTables(); }

TDxf::~TDxf() { Clear(); }

// Entities goes first because it points at objects the lists below free. The callbacks and the
// reader options, such as Build3DFaces, are left as they were.
void TDxf::Clear() {
    Entities.clear();
    Attdefs.clear();
    Blocks.clear();
    Layers.clear();
    LineTypes.clear();
    TextStyles.clear();
    FileName.clear();
    Header = TDxfHeaderInfo();
    HeaderExtentsRead = 0;
    DroppedForMissingLayer = 0;
    for (std::string& text : HeaderTexts) text.clear();
    Loaded = false;
    ReadingBlocks = false;
}

void TDxf::Draw(IDxfPaintDevice& device) {
    // The width is 0 before a view is set and after SettleExtents finds nothing to show.
    if (ViewSize.x == 0) return;
    for (const auto& layer : Layers)
        if (layer->Drawable) layer->Draw(device);
}

// Capitals count, and of layers with the same name the first one wins.
TDxfLayer* TDxf::FindLayer(const std::string& name) const {
    for (const auto& layer : Layers)
        if (layer->Name == name) return layer.get();
    return nullptr;
}

TDxfLayer* TDxf::EntityLayer(const std::string& name) {
    if (TDxfLayer* layer = FindLayer(name)) return layer;
    if (name != "0") return nullptr;
    // Growing the vector moves only the owning pointers, so layer addresses already held by
    // entities stay valid.
    Layers.push_back(std::make_unique<TDxfLayer>(this, true, "", "0", 0, kDxfForeground, "CONTINUOUS"));
    return Layers.back().get();
}

TDxfBlock* TDxf::FindBlock(const std::string& name) const {
    for (const auto& block : Blocks)
        if (block->Name == name) return block.get();
    return nullptr;
}

TDxfAttdef* TDxf::FindAttdef(const std::string& tag) const {
    for (const auto& attdef : Attdefs)
        if (attdef->Tag == tag) return attdef.get();
    return nullptr;
}

TDxfLineType* TDxf::FindLineType(const std::string& name) const {
    for (const auto& lineType : LineTypes)
        if (lineType->Name == name) return lineType.get();
    return nullptr;
}

// Capitals are ignored for A to Z only, so "Standard" finds "STANDARD". An unknown name gets the
// first style, so the result is null only when the drawing has no styles.
TDxfTextStyle* TDxf::FindTextStyle(const std::string& name) const {
    auto same = [&](const std::string& other) {
        return std::equal(name.begin(), name.end(), other.begin(), other.end(), [](char a, char b) {
            auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
            return lower(a) == lower(b);
        });
    };
    for (const auto& style : TextStyles)
        if (same(style->Name)) return style.get();
    return TextStyles.empty() ? nullptr : TextStyles.front().get();
}

// Collects the owner and everything nested in it, then closes the gaps in the list in one pass.
// The owner and its children must still be alive, because the walk reads them. With 6 entries,
// from 2, entries 3 and 4 going and a mark at 5, the list ends with 4 entries and the mark at 3,
// still before the same entry.
void TDxf::ForgetEntitiesOf(const TDxfChild* owner, std::size_t from, std::initializer_list<std::size_t*> marks) {
    if (from >= Entities.size()) return; // nothing joined the list after the owner opened
    std::unordered_set<const TDxfChild*> gone{owner};
    // The lambda gets itself as an argument because it cannot name itself; this lets it follow
    // collection entities to any depth.
    auto collect = [&](const TDxfChildList& list, auto& self) -> void {
        for (const auto& child : list.Items) {
            gone.insert(child.get());
            if (auto* entity = dynamic_cast<const TDxfCollectionEntity*>(child.get())) self(entity->Children, self);
        }
    };
    if (auto* collection = dynamic_cast<const TDxfCollection*>(owner)) collect(collection->Children, collect);
    if (auto* entity = dynamic_cast<const TDxfCollectionEntity*>(owner)) collect(entity->Children, collect);
    // Each mark moves to the count of entries before it that stay.
    std::vector<std::pair<std::size_t*, std::size_t>> moved;
    // Marks up to from have no removed entries before them. The old value is kept beside the
    // pointer because the loop below overwrites the mark but must go on comparing with the
    // original index.
    for (std::size_t* mark : marks)
        if (*mark > from) moved.emplace_back(mark, *mark);
    std::size_t kept = from;
    for (std::size_t i = from; i < Entities.size(); ++i) {
        // Marks are set before the entry at i is looked at, so kept counts only the entries that
        // stay before it.
        for (auto& [mark, before] : moved)
            if (i == before) *mark = kept;
        if (!gone.contains(Entities[i])) Entities[kept++] = Entities[i];
    }
    // A mark at the old end is never met in the loop, so it drops by the total removed: 6 becomes
    // 4 in the example above. This needs the old size and so comes before the resize.
    for (auto& [mark, before] : moved)
        if (before >= Entities.size()) *mark -= Entities.size() - kept;
    Entities.resize(kept);
}

// Suits only variables of kind Point3; on a two-coordinate point the third read would take the
// next variable's bytes.
TVec3 TDxf::HeaderPoint(std::size_t offset) const {
    return {Header.Real(offset), Header.Real(offset + 4), Header.Real(offset + 8)};
}

void TDxf::SetHeaderPoint(std::size_t offset, const TVec3& p) {
    Header.SetReal(offset, p.x);
    Header.SetReal(offset + 4, p.y);
    Header.SetReal(offset + 8, p.z);
}

// The string is stored first and its pointer taken afterwards, because the assignment can replace
// the buffer. Offset 28, DWGCODEPAGE, goes to slot 7.
void TDxf::SetHeaderText(std::size_t offset, std::string text) {
    HeaderTexts[offset / 4] = std::move(text);
    Header.Texts[offset / 4] = HeaderTexts[offset / 4].c_str();
}

// The view is a copy of the header's corners, so this must run again after they change. Corners
// (10, 20) and (30, 50) give a size of 20 by 30 and a centre of (20, 35).
void TDxf::SetViewFromExtents() {
    const TVec3 min = HeaderPoint(kHeaderExtMin), max = HeaderPoint(kHeaderExtMax);
    ViewOrigin = min;
    ViewSize = {max.x - min.x, max.y - min.y, max.z - min.z};
    ViewCentre = {min.x + ViewSize.x / 2, min.y + ViewSize.y / 2, min.z + ViewSize.z / 2};
}

namespace {

// Writers mark a drawing with nothing in it by $EXTMIN 1e20 and $EXTMAX -1e20.
constexpr float kEmptyExtentsMarker = 1e20f;

bool Usable(const TVec3& p) {
    // The finite test is needed for NaN, which would pass the size comparison because comparing it
    // gives false.
    for (float v : {p.x, p.y, p.z})
        if (!std::isfinite(v) || std::fabs(v) >= kEmptyExtentsMarker) return false;
    return true;
}

// A side of no width takes the other side's size about its middle; a point gets a window of 1.
void WidenFlatSides(TVec3& min, TVec3& max) {
    const float width = max.x - min.x, height = max.y - min.y;
    // The side is fixed before either direction is widened. A line from (0, 5) to (10, 5) gets y
    // from 0 to 10; a point at (3, 4) gets x from 2.5 to 3.5 and y from 3.5 to 4.5.
    const float side = std::max({width, height}) > 0 ? std::max(width, height) : 1.0f;
    auto widen = [side](float& low, float& high) {
        if (high - low > 0) return;
        low -= side / 2, high += side / 2;
    };
    widen(min.x, max.x);
    widen(min.y, max.y);
}

} // namespace

bool TDxf::HeaderExtentsUsable() const {
    const TVec3 min = HeaderPoint(kHeaderExtMin), max = HeaderPoint(kHeaderExtMax);
    // Depth is not compared, so a flat drawing with equal z values passes.
    return HeaderExtentsRead == (kExtMinRead | kExtMaxRead) && Usable(min) && Usable(max) && max.x > min.x &&
           max.y > min.y;
}

// Reads the children's corners as they stand and calculates none. A child with a corner that is
// not finite or reaches 1e20 is skipped, so it cannot stretch the window. When the result is
// false, min and max are untouched.
bool TDxf::DrawnExtents(TVec3& min, TVec3& max, bool leaveOutInserts) const {
    bool first = true;
    for (const auto& layer : Layers) {
        if (!layer->Drawable) continue;
        for (const auto& child : layer->Children.Items) {
            if (!child->Drawable || child->Kind() == TDxfKind::XLine || !Usable(child->Min) || !Usable(child->Max) ||
                (leaveOutInserts && child->Kind() == TDxfKind::Insert))
                continue;
            if (first) min = child->Min, max = child->Max;
            min = {std::min(min.x, child->Min.x), std::min(min.y, child->Min.y), std::min(min.z, child->Min.z)};
            max = {std::max(max.x, child->Max.x), std::max(max.y, child->Max.y), std::max(max.z, child->Max.z)};
            first = false;
        }
    }
    return !first;
}

namespace {

// Whether the drawn corners lie inside the header's, in x and y, give or take a rounding of the
// writer's (a thousandth of the header's size).
bool HeaderHoldsDrawing(const TVec3& headerMin, const TVec3& headerMax, const TVec3& min, const TVec3& max) {
    // A header from 0 to 1000 allows one unit: a drawing from -0.5 to 1000.8 is held, one starting
    // at -2 is not. A header much larger than the drawing also passes.
    const float slackX = (headerMax.x - headerMin.x) / 1000, slackY = (headerMax.y - headerMin.y) / 1000;
    return min.x >= headerMin.x - slackX && max.x <= headerMax.x + slackX && min.y >= headerMin.y - slackY &&
           max.y <= headerMax.y + slackY;
}

} // namespace

void TDxf::SettleExtents() {
    // An INSERT's corners are not those of what it draws (neither turned nor moved by the block's
    // own minimum), so inserts cannot show that the header misses the drawing.
    TVec3 min, max;
    // When nothing but inserts is drawn, there is nothing to test against and a usable header is
    // kept.
    const bool headerHolds = HeaderExtentsUsable() &&
                             (!DrawnExtents(min, max, true) ||
                              HeaderHoldsDrawing(HeaderPoint(kHeaderExtMin), HeaderPoint(kHeaderExtMax), min, max));
    if (!headerHolds) {
        // Inserts count this time, so a drawing made only of inserts still gets a window.
        if (DrawnExtents(min, max))
            WidenFlatSides(min, max);
        else
            min = max = {};
        // The corners must be in the header before SetViewFromExtents, which reads them from
        // there.
        SetHeaderPoint(kHeaderExtMin, min);
        SetHeaderPoint(kHeaderExtMax, max);
    }
    SetViewFromExtents();
}

// The step shrinks as the radius grows, which keeps the chords about equally long in the view.
// With a shorter view side of 100, radius 10 gives 5 degrees, or 72 lines a circle; radius 1 would
// give 50 degrees and is held to 45; radius 1000 is raised to the minimum of 0.1 degree.
double TDxf::ArcStep(double radius) const {
    const double view = std::min(ViewSize.x, ViewSize.y);
    double step = std::numbers::pi / 360 * view / std::fabs(radius);
    // The test is negated because a NaN fails each comparison and would slip past a plain "less
    // than".
    if (!(step >= kMinArcStep)) step = kMinArcStep; // also a NaN, a zero or an inverted view
    return std::min(step, std::numbers::pi / 4);
}

std::int32_t TDxfLayerChild::DrawColour(std::int32_t colour, std::int32_t aci) const {
    // The insert's colour is read at drawing time, so one block can come out in a different colour
    // for each insert.
    return aci == kDxfByBlock ? Owner->ByBlockColour : colour;
}

std::int32_t DxfEntityAci(const TDxf& drawing, std::int32_t number, const TDxfLayer* layer) {
    // -1 and 256 both mean the layer's colour.
    if ((number == -1 || number == kDxfByLayer) && layer) return layer->Colour;
    // While blocks are read, BYBLOCK is returned unchanged so that DrawColour can still recognise
    // it later.
    if (number == kDxfByBlock && !drawing.ReadingBlocks) return kDxfForeground;
    return number;
}

std::string DxfDroppedEntitiesWarning(const TDxf& drawing) {
    // Call this before Clear, which resets both the count and the file name.
    if (drawing.DroppedForMissingLayer == 0) return {};
    return drawing.FileName + ": " + std::to_string(drawing.DroppedForMissingLayer) +
           " entities were left out because the layer they name is not in the drawing's LAYER table.";
}

} // namespace kq::dxf
