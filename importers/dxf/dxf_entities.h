#pragma once
// The geometric entities: lines, curves, polylines, points, filled areas and block references,
// with their builders (from a finished record), bounds and drawing.

#include <cstdint>
#include <memory>
#include <vector>

#include "importers/dxf/dxf_model.h"
#include "importers/dxf/dxf_record.h"
#include "importers/dxf/dxf_vocabulary.h"

namespace kq::dxf {

// What every entity takes from its record: layer (group 8), colour (62) and line type (6).
struct TEntityCommon {
    TDxfLayer* Layer = nullptr;
    std::int32_t Aci = -1;    // the colour number after the layer rule
    std::int32_t Colour = -1; // 0x00BBGGRR, -1 outside the palette
    TDxfLineType* LineType = nullptr;
    bool Visible = true;
};

class TDxfLine : public TDxfLayerChild {
public:
    TDxfLine(TDxf* owner, const TEntityCommon& common, TVec3 from, TVec3 to);
    TDxfKind Kind() const override { return TDxfKind::Line; }
    void Draw(IDxfPaintDevice& device) override;
    void CalcBounds() override;
    TVec3 From, To;
    TDxfLineType* LineType;
    std::int32_t Colour, Aci;
};

class TDxfXLine : public TDxfLayerChild {
public:
    TDxfXLine(TDxf* owner, const TEntityCommon& common, TVec3 base, TVec3 direction);
    TDxfKind Kind() const override { return TDxfKind::XLine; }
    void Draw(IDxfPaintDevice& device) override;
    TVec3 Base, Direction;
    std::int32_t Colour, Aci;
    TDxfLineType* LineType;
};

class TDxfCircle : public TDxfLayerChild {
public:
    TDxfCircle(TDxf* owner, const TEntityCommon& common, TVec3 centre, float radius);
    TDxfKind Kind() const override { return TDxfKind::Circle; }
    void Draw(IDxfPaintDevice& device) override;
    void CalcBounds() override;
    TVec3 Centre;
    float Radius;
    std::int32_t Colour, Aci;
    TDxfLineType* LineType;
};

class TDxfArc : public TDxfLayerChild {
public:
    TDxfArc(TDxf* owner, const TEntityCommon& common, TVec3 centre, float radius, float start, float end);
    TDxfKind Kind() const override { return TDxfKind::Arc; }
    void Draw(IDxfPaintDevice& device) override;
    void CalcBounds() override;
    TVec3 Centre;
    float Radius;
    std::int32_t Colour, Aci;
    float StartAngle, EndAngle; // degrees, as read
    TDxfLineType* LineType;
};

class TDxfEllipse : public TDxfLayerChild {
public:
    TDxfEllipse(TDxf* owner, const TEntityCommon& common, TVec3 centre, TVec3 major, float ratio, double start,
                double end);
    TDxfKind Kind() const override { return TDxfKind::Ellipse; }
    void Draw(IDxfPaintDevice& device) override;
    void CalcBounds() override;
    // The outline points, one per whole degree from start to end.
    std::vector<TVec3> Points() const;
    TVec3 Centre;
    float Ratio;
    std::int32_t Colour, Aci;
    std::int32_t Start, End, Rotation; // whole degrees
    float RadiusX, RadiusY;
    TDxfLineType* LineType;
};

class TDxfPolypart : public TDxfLayerChild {
public:
    TDxfPolypart(TDxf* owner, const TEntityCommon& common) : TDxfLayerChild(owner, common.Visible, common.Layer) {}
    TDxfKind Kind() const override { return TDxfKind::Polypart; }
    std::int32_t Flags = 0;
    float StartWidth = 0, EndWidth = 0;
    std::int32_t Values71To75[5] = {};
    std::int32_t Colour = -1, Aci = -1;
    TDxfLineType* LineType = nullptr;
};

class Vertex3fEntity : public TDxfLayerChild {
public:
    Vertex3fEntity(TDxf* owner, const TEntityCommon& common, TVec3 position, std::int32_t flags, float startWidth,
                   float endWidth);
    TDxfKind Kind() const override { return TDxfKind::Vertex; }
    void CalcBounds() override { SetBounds(Position, Position); }
    TVec3 Position;
    std::int32_t Flags;
    float StartWidth, EndWidth;
};

class TDxfPolyline : public TDxfCollectionEntity {
public:
    using TDxfCollectionEntity::TDxfCollectionEntity;
    TDxfKind Kind() const override { return TDxfKind::Polyline; }
    void Draw(IDxfPaintDevice& device) override;
    void CalcBounds() override;
    const TDxfPolypart* Part() const;
    std::vector<const Vertex3fEntity*> Vertices() const;
};

struct TLwVertex {
    float X = 0, Y = 0, Z = 0, StartWidth = 0, EndWidth = 0, Bulge = 0;
};

class TDxfLwPolyLine : public TDxfLayerChild {
public:
    TDxfLwPolyLine(TDxf* owner, const TEntityCommon& common, std::int32_t flags, float width,
                   std::vector<TLwVertex> vertices);
    TDxfKind Kind() const override { return TDxfKind::LwPolyline; }
    void Draw(IDxfPaintDevice& device) override;
    void CalcBounds() override;
    std::int32_t Flags;
    float ConstantWidth;
    std::int32_t Colour, Aci;
    std::vector<TLwVertex> Vertices;
    TDxfLineType* LineType;
};

class TDxfPoint : public TDxfLayerChild {
public:
    TDxfPoint(TDxf* owner, const TEntityCommon& common, TVec3 position);
    TDxfKind Kind() const override { return TDxfKind::Point; }
    void Draw(IDxfPaintDevice& device) override;
    void CalcBounds() override { SetBounds(Position, Position); }
    TVec3 Position;
    std::int32_t Colour, Aci;
};

class TDxfSolid : public TDxfLayerChild {
public:
    TDxfSolid(TDxf* owner, const TEntityCommon& common, const TVec3 (&corners)[4], int cornerCount);
    TDxfKind Kind() const override { return TDxfKind::Solid; }
    void Draw(IDxfPaintDevice& device) override;
    void CalcBounds() override;
    TVec3 Corners[4];
    int CornerCount;
    std::int32_t Colour, Aci;
};

class TDxf3DFace : public TDxfLayerChild {
public:
    TDxf3DFace(TDxf* owner, const TEntityCommon& common, const TVec3 (&corners)[4], std::int32_t edgeFlags);
    TDxfKind Kind() const override { return TDxfKind::Face3D; }
    void Draw(IDxfPaintDevice& device) override;
    void CalcBounds() override;
    std::vector<TVec3> ShownCorners() const;
    TVec3 Corners[4];
    std::int32_t Colour, Aci;
    TDxfLineType* LineType;
    std::int32_t EdgeFlags;
};

class TDxfInsertBlock : public TDxfCollectionEntity {
public:
    TDxfInsertBlock(TDxf* owner, const TEntityCommon& common);
    TDxfKind Kind() const override { return TDxfKind::Insert; }
    void Draw(IDxfPaintDevice& device) override;
    void CalcBounds() override;
    std::int32_t Resolve() override;
    void ChildAdded(TDxfChild* child) override;

    std::string Handle;
    TVec3 Position;
    std::int32_t Rotation = 0;
    TVec3 ScaleXYZ{1, 1, 1};
    std::int32_t Columns = 1, Rows = 1;
    float ColumnSpacing = 0, RowSpacing = 0;
    std::string BlockName;
    TDxfBlock* Block = nullptr;
    bool AttributesFollow = false;
    // The colour the block's BYBLOCK entities take (group 62 by the entity colour rule).
    std::int32_t Aci = kDxfForeground, Colour = 0xFFFFFF;

    // The copies an array insert draws: columns × rows, each at least 1, at most kMaxInsertCopies
    // (rows beyond that are left out), each copy's offset in the insert's own unturned, unscaled
    // frame: (column × column spacing, row × row spacing).
    static constexpr std::int64_t kMaxInsertCopies = 100000;
    std::int32_t CopyColumns() const;
    std::int32_t CopyRows() const;
    TVec3 CopyOffset(std::int32_t column, std::int32_t row) const {
        return {static_cast<float>(column) * ColumnSpacing, static_cast<float>(row) * RowSpacing, 0};
    }
};

// Builders: each picks its values out of the record (error 4 on too few or bad values).
TEntityCommon ReadEntityCommon(TDxf& drawing, const TDxfValues& values, const TDxfRecord& record, bool layerLineType);
std::unique_ptr<TDxfChild> BuildGeometricEntity(TDxf& drawing, const std::string& kind, const TDxfRecord& record);
std::unique_ptr<TDxfPolyline> BuildPolyline(TDxf& drawing, const TDxfRecord& record);
std::unique_ptr<Vertex3fEntity> BuildVertex(TDxf& drawing, const TDxfRecord& record);
std::unique_ptr<TDxfInsertBlock> BuildInsert(TDxf& drawing, const TDxfRecord& record);

// The points of the bulge arc from From to To (drawing units), none when the arc is empty.
std::vector<TVec3> DxfBulgePoints(const TDxf& drawing, const TLwVertex& from, const TLwVertex& to);

} // namespace kq::dxf
