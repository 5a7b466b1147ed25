#pragma once
// Value types of the drawing layer that the core computes with, whether or not a view is open:
// single-precision vectors and colours, resource-id lists, the layer table, the engine globals and
// the exception classes of the drawing layer.

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace kq {

struct TAtom;
class IDrawEngine;
class ICamera;
class ILight;

using TWindowHandle = std::uintptr_t; // 0 = no window

struct Vector3f {
    float X = 0, Y = 0, Z = 0;
};

struct Color4f {
    float R = 0, G = 0, B = 0, A = 0;
};

// Column-major in OpenGL order: M[column][row]; M[3] holds the translation.
struct Matrix4f {
    float M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct Matrix4d {
    double M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct Vertex2f {
    float X = 0, Y = 0;
};

// A position in 2D model units.
struct Vertex2d {
    double X = 0, Y = 0;
};

// Two points, or the rectangle between them.
struct Segment4f {
    float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// One step of a transformation list: Kind 0 translate (X, Y, Z in Data[0..2]), 1 scale (likewise),
// 2 rotate (angle in degrees, then the axis), 3 multiply by the column-major matrix in Data.
struct TTransformation {
    std::uint8_t Kind = 0;
    float Data[16] = {};
};
using TTransformations = std::vector<TTransformation>;

// A picture handed over between the core and the views, in one layout: 24 bits per pixel, rows top
// down, R G B bytes, rows packed (Width x Height x 3 bytes).
struct TBitmap {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;
};

// Colour integers are red + 256 * green + 65536 * blue (+ 2^24 * alpha).
Vector3f ColorToVector3f(std::int32_t color);
Color4f ColorToColor4f(std::int32_t color);
std::int32_t Vector3fToColor(const Vector3f& v);
std::int32_t Color4fToARGB(const Color4f& c);
bool SameVector3f(const Vector3f& a, const Vector3f& b);
Vector3f MakeVector3f(float x, float y, float z);
Color4f MakeColor4f(float r, float g, float b, float a);
// MulDiv(N, PixelsPerInch, 72), rounded to the nearest integer.
int PointsToPixels(int points, int pixelsPerInch);

// The resource numbers an atom refers to; a slot below 1 is free.
using RResourceIDs = std::vector<std::int32_t>;
// Puts Id into the first free slot or appends it; returns the slot index.
int AddResourceRef(RResourceIDs& list, std::int32_t id);
void CopyResourceIds(const RResourceIDs& source, RResourceIDs& dest);
// Frees the 1-based Slot (ReleaseResourceRefAt: 0-based Index) when it holds an id; false when it
// does not exist or is free already.
bool ReleaseResourceRef(RResourceIDs& list, int slot);
bool ReleaseResourceRefAt(RResourceIDs& list, int index);
bool ResourceIdsContain(const RResourceIDs& list, std::int32_t id);
// Removes the slots that hold 0; the others keep their order.
void PackResourceIds(RResourceIDs& list);

// Extra information stored with a resource: kind 0 none, 1 sprite information, 2 metafile block.
struct TSpriteInfo {
    std::uint8_t Setting1 = 0;
    std::uint8_t Setting2 = 0;
    std::uint8_t Mode = 0;
    std::int32_t Value = 0;
    std::string FileName;
};
struct TVectorInfo {
    std::int32_t I1 = 0, I2 = 0;
    float F1 = 0, F2 = 0;
    std::uint8_t Flag = 0;
};
using TResourceExtraInfo = std::variant<std::monostate, TSpriteInfo, TVectorInfo>;
// The block of Kind (0, 1 or 2); any other kind gives none.
TResourceExtraInfo NewResourceExtraInfo(int kind);
int ResourceExtraInfoKind(const TResourceExtraInfo& info);
void DisposeResourceExtraInfo(TResourceExtraInfo& info);

// Layer flags: the two script options and the system bit that keeps a layer from deletion.
enum : std::uint8_t { kLayerVisible = 1, kLayerLocked = 2, kLayerSystem = 4 };

struct TLayer {
    std::int32_t Id = 0; // 0 marks a free slot
    std::string Name;
    std::uint8_t Flags = 0;
};

std::uint8_t IntToLayerOptions(std::int32_t mask);
std::int32_t LayerOptionsToInt(std::uint8_t flags);

// gLayers with gLastLayerId and gCurrentLayer.
class TLayerTable {
public:
    // Empties the table: last id 0, current layer 1.
    void Clear();
    std::int32_t RegisterLayer(const std::string& name, std::uint8_t flags, std::int32_t id);
    TLayer* FindLayer(std::int32_t id);
    TLayer* FindLayerByName(const std::string& name);
    void DeleteLayer(std::int32_t id);
    bool IsLayerVisible(std::int32_t id);
    bool IsLayerLocked(std::int32_t id);
    const std::vector<TLayer>& Layers() const { return Layers_; }
    std::int32_t LastLayerId() const { return LastLayerId_; }
    std::int32_t CurrentLayer = 1;

private:
    std::vector<TLayer> Layers_;
    std::int32_t LastLayerId_ = 0;
};

// The 2D background record. InPixels: X, Y, Width and Height are pixels from the view's top-left
// corner, else model units. Width and Height (either not 0) stretch the picture first; ScaleX and
// ScaleY then scale it. Mode 0 at (X, Y), 1 centred, 2 over the whole view, 3 tiled.
struct TBackground2D {
    std::int32_t IconId = 0;
    std::uint8_t InPixels = 0;
    double X = 0, Y = 0, Width = 0, Height = 0;
    double ScaleX = 0, ScaleY = 0;
    std::uint8_t Mode = 0;
};

// gActive2DEngine ... gCurrent3DEngine: nil when none.
struct TEngineGlobals {
    IDrawEngine* Active2D = nullptr;
    IDrawEngine* Active3D = nullptr;
    IDrawEngine* LastActive = nullptr;
    IDrawEngine* Current = nullptr;
    IDrawEngine* Current2D = nullptr;
    IDrawEngine* Current3D = nullptr;
    // Frames of views being drawn at this moment (nested, or one view drawing inside another's
    // frame): what the views use stays until the last of them is done.
    int FramesDrawing = 0;

    void SetActive2DEngine(IDrawEngine* engine);
    void SetActive3DEngine(IDrawEngine* engine);
    void SetCurrent2DEngine(IDrawEngine* engine);
    void SetCurrent3DEngine(IDrawEngine* engine);
    // Balanced pair around drawing a view while script runs.
    void PushCurrentEngines();
    void PopCurrentEngines();
    // Clears every global, and every level saved by PushCurrentEngines, that refers to Engine (it
    // left the registry).
    void Forget(const IDrawEngine* engine);

private:
    struct Saved {
        IDrawEngine* Current2D;
        IDrawEngine* Current3D;
        IDrawEngine* Current;
    };
    std::vector<Saved> Stack_;
};

struct TWindowFont {
    std::int32_t FontId = 0;
    std::int32_t WindowKey = 0;
    std::string FaceName;
    double Size = 0; // the size the script asked for
    bool Bold = false;
};

// The globals of the views that built-ins read or set.
struct TViewGlobals {
    std::vector<ICamera*> Cameras;
    std::vector<ILight*> Lights;
    int LightCount = 0;
    double MaxFlySpeed = 0;
    std::int32_t CurrentMaterial = 0;
    TBackground2D Background2D;
    bool Background2DVisible = false;
    int GlobalGridSnap = 0; // 0 each view's flag, 1 all snap, 2 none snap
    double GlobalExtraClip = 0;
    double MouseX = 0, MouseY = 0, MouseModelX = 0, MouseModelY = 0;
    double DropX = 0, DropY = 0;
    std::vector<TWindowFont> WindowFonts = std::vector<TWindowFont>(4);
};

// Exception classes of the drawing layer and the resource lists.
class EAnimEngine : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class E2DException : public EAnimEngine {
public:
    using EAnimEngine::EAnimEngine;
};
class E3DException : public EAnimEngine {
public:
    using EAnimEngine::EAnimEngine;
};
class MMException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The class factory's exception (a plain exception, not of the drawing family).
class EOGLAnimClassFactory : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The classes a vector image or a 3D model is made of, by the extension of its file (with the dot,
// any letter case). Any other extension raises EOGLAnimClassFactory.
enum class TVectorImageClass { MetaFile, DxfDrawing };
enum class TModel3DClass { Vrml, ThreeDS, DxfModel };
TVectorImageClass VectorImageClassOf(const std::string& extension);
TModel3DClass Model3DClassOf(const std::string& extension);

// An operation of the drawing interface was called that its implementation does not provide.
class EAbstractError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Raises EAbstractError "Abstract operation <Class.Operation> called.".
[[noreturn]] void AbstractOperation(const char* operation);

// True for faults of the run-time library (allocation, casts, conversions, system errors, the
// arithmetic faults: overflow, underflow, range and domain errors, abstract calls); false for the program's own
// exception classes. Such exceptions go to the crash reporter.
bool IsRuntimeException(const std::exception_ptr& e);

} // namespace kq
