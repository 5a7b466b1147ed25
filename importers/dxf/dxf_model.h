#pragma once
// The drawing model: one TDxf per drawing with its header record, tables, blocks, attribute
// definitions and entities. Every object derives from TDxfChild; layers and blocks own the
// entities added to them, the drawing owns everything. Entities draw through IDxfPaintDevice.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "importers/dxf/dxf_header.h"
#include "importers/dxf/dxf_vocabulary.h"

namespace kq::dxf {

struct TVec3 {
    float x = 0, y = 0, z = 0;
};

class TDxf;
class TDxfLayer;
class TDxfBlock;
class TDxfTextStyle;
class TDxfLineType;
class TDxfAttdef;

// What entities draw with. Colours are 0x00BBGGRR; widths are drawing units (0 = plain line).
class IDxfPaintDevice {
public:
    virtual ~IDxfPaintDevice() = default;
    virtual void PushMatrix() = 0;
    virtual void Translate(float x, float y, float z) = 0;
    virtual void Rotate(float degrees, float x, float y, float z) = 0;
    virtual void Scale(float x, float y, float z) = 0;
    virtual void PopMatrix() = 0;
    virtual void SelectFont(const TDxfTextStyle* style, const std::string& face, float height, bool bold) = 0;
    virtual void SetTextPosition(const TVec3& point) = 0;
    virtual void GetTextExtent(const std::string& text, float& width, float& height) = 0;
    virtual void DrawText(const std::string& text, std::int32_t colour, float oblique, float rotation,
                          float widthFactor, float spacing, bool underline) = 0;
    virtual void FillQuad(const TVec3& a, const TVec3& b, const TVec3& c, const TVec3& d, std::int32_t colour) = 0;
    virtual void FillStrip(const TVec3* points, int count, std::int32_t colour) = 0;
    virtual void DrawLine(const TVec3& from, const TVec3& to, std::int32_t colour, float fromWidth, float toWidth,
                          TDxfLineType* lineType) = 0;
    virtual void DrawPoint(const TVec3& point, std::int32_t colour) = 0;
};

enum class TDxfKind : std::uint8_t {
    Layer, Block, TextStyle, LineType,
    Line, XLine, Circle, Arc, Ellipse, Polyline, Polypart, Vertex, LwPolyline, Point, Solid, Face3D, Insert,
    Text, MText, Attdef, Attrib,
};

class TDxfChild {
public:
    TDxfChild(TDxf* owner, bool drawable) : Owner(owner), Drawable(drawable), Visible(drawable) {}
    virtual ~TDxfChild() = default;
    TDxfChild(const TDxfChild&) = delete;
    TDxfChild& operator=(const TDxfChild&) = delete;

    virtual TDxfKind Kind() const = 0;
    virtual float GetWidth() const;
    virtual float GetHeight() const;
    virtual float GetDepth() const;
    virtual void Draw(IDxfPaintDevice&) {}
    virtual void CalcBounds() {}
    // 0 or an error code; 6 when there is nothing to resolve.
    virtual std::int32_t Resolve() { return kDxfNotImplemented; }

    // A larger maximum or a smaller minimum coordinate of Other replaces the own.
    void ExtendBounds(const TDxfChild& other);
    void SetBounds(const TVec3& max, const TVec3& min) { Max = max, Min = min; }
    void ExtendByPoint(const TVec3& p, bool first);

    TDxf* Owner;
    TVec3 Max, Min;
    bool Drawable; // own visibility combined with the layer's
    bool Visible;  // the record's own visibility
};

// An owned list of children with the bounds and drawing that layers, blocks and collection
// entities share.
struct TDxfChildList {
    std::vector<std::unique_ptr<TDxfChild>> Items;
    void DrawDrawable(IDxfPaintDevice& device) const;
    // Each child's bounds; the first child's corners are copied into Target, the others widen them.
    void CalcBoundsInto(TDxfChild& target) const;
};

class TDxfCollection : public TDxfChild {
public:
    using TDxfChild::TDxfChild;
    virtual TDxfChild* Add(std::unique_ptr<TDxfChild> child);
    virtual void ChildAdded(TDxfChild*) {}
    TDxfChildList Children;
};

class TDxfLayerChild : public TDxfChild {
public:
    TDxfLayerChild(TDxf* owner, bool visible, TDxfLayer* layer);
    TDxfLayer* Layer;

protected:
    // The colour to draw with: Colour, or for a BYBLOCK entity of a block the colour of the insert
    // that draws the block.
    std::int32_t DrawColour(std::int32_t colour, std::int32_t aci) const;
};

class TDxfCollectionEntity : public TDxfLayerChild {
public:
    using TDxfLayerChild::TDxfLayerChild;
    TDxfChild* Add(std::unique_ptr<TDxfChild> child);
    virtual void ChildAdded(TDxfChild*) {}
    TDxfChildList Children;
};

class TDxfInsertBlock;

class TDxfLayer : public TDxfCollection {
public:
    TDxfLayer(TDxf* owner, bool visible, std::string handle, std::string name, std::int32_t flags,
              std::int32_t colour, std::string lineTypeName);
    TDxfKind Kind() const override { return TDxfKind::Layer; }
    void Draw(IDxfPaintDevice& device) override;
    void CalcBounds() override;
    TDxfChild* Add(std::unique_ptr<TDxfChild> child) override;
    bool IsVisible() const { return (Flags & 3) == 0 && Colour >= 0; }
    bool IsFrozen() const { return (Flags & 3) != 0; }
    bool IsLocked() const { return (Flags & 4) != 0; }

    std::string Handle; // at most 16 characters
    std::string Name;
    std::int32_t Flags;
    std::int32_t Colour; // ACI number; negative = off
    std::string LineTypeName;
    bool Frozen;
    std::vector<TDxfInsertBlock*> Inserts;
};

class TDxfBlock : public TDxfCollection {
public:
    TDxfBlock(TDxf* owner, bool visible, std::string handle, std::string name, std::int32_t flags, TVec3 base,
              std::string description);
    TDxfKind Kind() const override { return TDxfKind::Block; }
    float GetWidth() const override;
    float GetHeight() const override;
    float GetDepth() const override;
    void Draw(IDxfPaintDevice& device) override;
    void CalcBounds() override;

    std::string Handle;
    std::string Name;
    std::int32_t Flags;
    TVec3 Base;
    std::string Description;
    std::vector<TDxfInsertBlock*> Inserts;
    // Set while the block is drawn or measured, so that a block inserting itself ends there.
    bool Busy = false;
};

using TDxfProgressProc = std::function<void(std::int32_t position, std::int32_t total)>;
// Whether a font face is installed (the program asks fontconfig; none by default).
using TDxfFontExistsProc = std::function<bool(const std::string& face)>;
// Makes a font file usable under the face name Face; false when that fails.
using TDxfAddFontProc = std::function<bool(const std::string& path, const std::string& face)>;

// A plain C++ object without interface ids or reference counts: no code outside the program is
// handed it, so they would guard nothing; its holders (the 2D icon, the 3D model) own it. Only the
// converter library publishes its drawing through interfaces.
class TDxf {
public:
    TDxf();
    ~TDxf();
    TDxf(const TDxf&) = delete;
    TDxf& operator=(const TDxf&) = delete;

    // Fills the drawing from the file or raises EDxfException.
    void LoadFromFile(const std::string& fileName);
    // The same from bytes already in memory (FileName names them).
    void LoadFromBytes(const std::string& fileName, std::string_view bytes);
    void Clear();
    void Draw(IDxfPaintDevice& device);

    TDxfLayer* FindLayer(const std::string& name) const;
    // The layer an entity names. Layer "0" exists in every drawing, whether the LAYER table lists
    // it or not (many writers leave the table out): when missing, it is made here, colour 7.
    TDxfLayer* EntityLayer(const std::string& name);
    TDxfBlock* FindBlock(const std::string& name) const;
    TDxfAttdef* FindAttdef(const std::string& tag) const;
    TDxfLineType* FindLineType(const std::string& name) const;
    TDxfTextStyle* FindTextStyle(const std::string& name) const;
    void AddEntity(TDxfChild* entity) { Entities.push_back(entity); }
    // Removes the entities of Owner (and Owner itself) from the entity list, looking only at the
    // entries from index From on (everything Owner holds was added after that index). Each of Marks,
    // an index into the list, moves down by the entries removed before it, so that it stays before
    // the same entries.
    void ForgetEntitiesOf(const TDxfChild* owner, std::size_t from = 0,
                          std::initializer_list<std::size_t*> marks = {});
    void SetViewFromExtents();
    // Whether $EXTMIN and $EXTMAX make a view window: both read with three coordinates, finite,
    // inside the "empty" marker 1e20, and the maximum above the minimum in x and y.
    bool HeaderExtentsUsable() const;
    // The corners around the drawable entities of the drawable layers (infinite XLINEs left out, and
    // INSERTs when asked); false when nothing is drawn.
    bool DrawnExtents(TVec3& min, TVec3& max, bool leaveOutInserts = false) const;
    // Run once at the end of a load: header extents that are not usable, or that do not hold what
    // is drawn, are replaced, in the header record too, by the drawn extents (a side of no width
    // takes the other side's size, a single point a window of 1), and the view is set from the
    // result, so that every user of the drawing sees the same window. A drawing with neither gets
    // an empty window at the origin.
    void SettleExtents();
    // The angle step in radians for cutting curves into lines; never 0.
    double ArcStep(double radius) const;

    float ViewWidth() const { return ViewSize.x; }
    float ViewHeight() const { return ViewSize.y; }
    float ViewDepth() const { return ViewSize.z; }
    TVec3 HeaderPoint(std::size_t offset) const;
    void SetHeaderPoint(std::size_t offset, const TVec3& p);
    void SetHeaderText(std::size_t offset, std::string text);

    std::string FileName;
    std::int32_t ParseLine = 0;
    TVec3 ViewCentre;
    TDxfProgressProc Progress;
    TVec3 ViewOrigin;
    TVec3 ViewSize;
    bool Loaded = false;
    TDxfHeaderInfo Header;
    // Bits of the extents the header gave with all three coordinates: kExtMinRead, kExtMaxRead.
    std::uint8_t HeaderExtentsRead = 0;
    static constexpr std::uint8_t kExtMinRead = 1, kExtMaxRead = 2;
    std::string HeaderTexts[kHeaderTextCount];
    std::vector<std::unique_ptr<TDxfLayer>> Layers;
    std::vector<std::unique_ptr<TDxfBlock>> Blocks;
    std::vector<std::unique_ptr<TDxfTextStyle>> TextStyles;
    std::vector<std::unique_ptr<TDxfLineType>> LineTypes;
    std::vector<std::unique_ptr<TDxfAttdef>> Attdefs;
    std::vector<TDxfChild*> Entities;

    // Entities of the ENTITIES section left out because they name a layer the drawing lacks.
    std::int32_t DroppedForMissingLayer = 0;
    // Set by the reader while it reads the BLOCKS section, whose entities make block definitions.
    bool ReadingBlocks = false;
    // While an insert draws its block: the insert's colour (0x00BBGGRR), which the block's BYBLOCK
    // entities draw with.
    std::int32_t ByBlockColour = 0xFFFFFF;
    // Reader options the converter library turns off: it builds no 3DFACE entities, and its TEXT
    // and ATTRIB entities keep "%%nnn" sequences as written.
    bool Build3DFaces = true;
    bool DecodeTextPercent = true;
    // Text style fonts: installed faces and the folder of font files ("CAD/Fonts/" of the program).
    TDxfFontExistsProc FontExists;
    TDxfAddFontProc AddFont;
    std::function<void(const std::string& path)> RemoveFont;
    std::string FontFolder;
};

// The colour number an entity of Drawing draws with: the layer's for -1 and BYLAYER; the foreground
// for BYBLOCK outside a block definition, as CAD programs draw it; else Number.
std::int32_t DxfEntityAci(const TDxf& drawing, std::int32_t number, const TDxfLayer* layer);

// The warning a host shows after a load that left entities out for a missing layer; empty when none was.
std::string DxfDroppedEntitiesWarning(const TDxf& drawing);

} // namespace kq::dxf
