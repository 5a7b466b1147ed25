/*
 * Converts a VRML scene in two walks over the same node tree. The mesh pass creates meshes,
 * materials, textures and fonts in the model; the list pass then sends the OpenGL commands and
 * looks those objects up by node sequence number, so it must run second. TWalk gives both the same
 * traversal, prototype instances and limits included, while each pass decides in Enter and Leave
 * what a node does. Both keep a stack of states that a Separator copies and drops. Their
 * transformations have to match, since opaque meshes are placed by the list's commands and
 * transparent ones by the matrix collected in the mesh pass.
 */
#include "importers/model_gl/vrml_conversion.h"

#include <GL/gl.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "importers/model_gl/gl_vrml_model.h"
#include "kernel/paths.h"
#include "kernel/windows1252.h"
#include "views/anim_util.h"
#include "views/material.h"
#include "views/mesh.h"
#include "views/shapes.h"
#include "views/texture.h"

namespace kq {

namespace {

using vrml::TVRMLNode;
namespace fs = std::filesystem;

// Node kinds the passes act on.
enum TKind : std::uint8_t {
    // The values are compared with the Kind the reader gives each node, so they cannot be
    // renumbered here alone.
    kAsciiText = 0, kCone = 1, kCube = 2, kCylinder = 3, kIndexedFaceSet = 4, kIndexedLineSet = 5, kSphere = 7,
    kMatrixTransform = 8, kRotation = 9, kScale = 10, kTransform = 11, kTranslation = 12, kSeparator = 19,
    kSwitch = 20, kTransformSeparator = 21, kFontStyle = 26, kMaterial = 29, kMaterialBinding = 30,
    kNormalBinding = 32, kShapeHints = 33, kTexture2 = 34, kTexture2Transform = 35, kAppearance = 41, kBox = 45,
    kImageTexture = 54, kShape = 66, kText = 69, kPrototype = 75,
};

// Prototype instances inside instances, and nodes met in one walk: a scene that uses its nodes
// over and over is refused before it exhausts time or memory.
constexpr int kMaxInstanceDepth = 32;
constexpr std::int64_t kMaxVisits = 1'000'000;

// Codes of the VRML 1.0 enumerants (1 << (position + 2)).
constexpr std::int32_t Code(int position) { return std::int32_t(1) << (position + 2); }

const std::vector<float>& Floats(const TVRMLNode& node, const char* field) { return node.GetProperty(field).Floats; }

float FloatAt(const TVRMLNode& node, const char* field, std::size_t i, float fallback = 0) {
    const std::vector<float>& f = Floats(node, field);
    return i < f.size() ? f[i] : fallback;
}

// Takes the list or the fallback as a whole: with fewer than three floats the fallback stands for
// all three components.
Vector3f Vec3(const TVRMLNode& node, const char* field, Vector3f fallback = {}) {
    const std::vector<float>& f = Floats(node, field);
    return f.size() >= 3 ? Vector3f{f[0], f[1], f[2]} : fallback;
}

std::int32_t Long(const TVRMLNode& node, const char* field) { return node.GetProperty(field).Long; }

bool Bool(const TVRMLNode& node, const char* field) { return node.GetProperty(field).Bool; }

TVRMLNode* NodeOf(const TVRMLNode& node, const char* field) {
    if (!node.HasProperty(field)) return nullptr;
    const auto& nodes = node.GetProperty(field).Nodes;
    return nodes.empty() ? nullptr : nodes[0].get();
}

std::string FirstString(const TVRMLNode& node, const char* field) {
    const auto& strings = node.GetProperty(field).Strings;
    return strings.empty() ? std::string() : strings[0];
}

// Entry I of an index list; -1 (which every accessor refuses) when the list is too short.
std::int32_t At(const std::vector<std::int32_t>& list, std::size_t i) {
    return i < list.size() ? list[i] : -1;
}

// The index list of a field, empty when it holds only -1 (VRML 1.0 absence).
std::vector<std::int32_t> IndexList(const TVRMLNode& node, const char* field) {
    std::vector<std::int32_t> list = node.GetProperty(field).Longs;
    if (list.size() == 1 && list[0] == -1) list.clear();
    return list;
}

// Reduces a VRML 1.0 binding to 0 for one value overall, 1 for one per part or face and 2 for one
// per vertex. Code(4), which is 64, gives 1. The indexed variants fall in with the plain ones, as
// the presence of an index list settles later which entry is read.
int Binding(std::int32_t code) {
    if (code == Code(0) || code == Code(1)) return 0;
    if (code >= Code(2) && code <= Code(5)) return 1;
    if (code == Code(6) || code == Code(7)) return 2;
    return 0;
}

Vector3f ToVector(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }

// A texture file as written when it exists, else its name part in the scene file's folder; empty
// when neither exists.
std::string TextureFile(const std::string& name, const std::string& sceneFile) {
    std::error_code error;
    const std::string written = ResolvePath(name);
    if (fs::is_regular_file(written, error)) return written;
    // For a scene models/room.wrl naming maps/wood.jpg, this second try is models/wood.jpg.
    const std::string beside =
        ResolvePath((fs::path(sceneFile).parent_path() / fs::path(written).filename()).string());
    return fs::is_regular_file(beside, error) ? beside : std::string();
}

// The walk both passes share: the node's action, its children, its closing action.
class TWalk {
public:
    explicit TWalk(vrml::TVRML& scene) : Scene_(scene) {}
    virtual ~TWalk() = default;

    void Roots() {
        for (const vrml::TVRMLNodeRef& root : Scene_.Roots) Walk(root.get());
    }
    // Null is accepted, so optional fields can be passed straight in. A node counts at each visit,
    // not once, so a shared node reached by many paths uses up the limit. A prototype instance
    // gets no Enter or Leave of its own; its body is walked instead.
    void Walk(TVRMLNode* node) {
        if (node == nullptr) return;
        if (++Visits_ > kMaxVisits) throw EOGLVRML("The scene has too many nodes to draw.");
        if (node->Kind == kPrototype) {
            Instance(*node);
            return;
        }
        if (Enter(*node)) WalkChildren(*node);
        // Runs whatever Enter returned, so what a pass pushes in Enter it can pop in Leave without
        // knowing whether children were walked.
        Leave(*node);
    }

protected:
    bool V1() const { return Scene_.Version == 1; }
    void WalkChildren(const TVRMLNode& node) {
        for (TVRMLNode* child : node.GetChildren()) Walk(child);
    }
    void WalkField(const TVRMLNode& node, const char* field) {
        if (node.HasProperty(field)) Walk(NodeOf(node, field));
    }
    // The chosen child of a VRML 2.0 Switch.
    void WalkChoice(const TVRMLNode& node) {
        // A choice of -1, or one past the last child, draws nothing.
        const std::int32_t which = Long(node, "whichChoice");
        const auto& choices = node.GetProperty("choice").Nodes;
        if (which >= 0 && std::size_t(which) < choices.size()) Walk(choices[std::size_t(which)].get());
    }
    // False: the children are not walked (the action walked what it needed).
    virtual bool Enter(TVRMLNode& node) = 0;
    virtual void Leave(TVRMLNode& node) = 0;

    vrml::TVRML& Scene_;

private:
    void Instance(TVRMLNode& node) {
        if (node.Prototype == nullptr) return;
        // Checked before the count goes up: 32 instances may be nested, and the next one inside
        // them raises.
        if (InstanceDepth_ >= kMaxInstanceDepth) throw EOGLVRML("Prototypes are instantiated inside one another too deeply.");
        ++InstanceDepth_;
        // The reference is held until the group has been walked. What the list pass needs later is
        // found by sequence number, so no pointer to these nodes has to outlive the walk.
        const vrml::TVRMLNodeRef group = node.Prototype->Instantiate(&node);
        Walk(group.get());
        --InstanceDepth_;
    }
    int InstanceDepth_ = 0;
    std::int64_t Visits_ = 0;
};

// ---- the mesh pass

struct TFace {
    // First is a position in coordIndex and Count the vertices from there on; the -1 that ends the
    // face is not counted.
    std::size_t First, Count;
};

// What nodes set for the nodes after them; a Separator works on a copy. CurrentMaterial is an
// entry of the model's material table, 0 being the default. The bindings are results of Binding.
// VertexOrdering is 0 for unknown, 1 for clockwise and 2 for counter-clockwise, and ShapeType is 1
// for solids. TransformationCount says how many of the pass's transformations are in force.
struct TMeshState {
    int CurrentMaterial = 0;
    int NormalBinding = 0, MaterialBinding = 0;
    int VertexOrdering = 0, ShapeType = 0;
    int TransformationCount = 0;
};

// VRML 1.0 faces are one-sided for solid shapes of known vertex order; counter-clockwise ones
// lose their back faces, clockwise ones their front faces.
void VersionOneCulling(const TMeshState& state, bool& oneSided, bool& cullBack) {
    // A solid of ordering 2 gives oneSided and cullBack; one of ordering 1 gives oneSided alone,
    // which drops the front faces. With ordering 0 both sides are drawn.
    oneSided = state.ShapeType == 1 && state.VertexOrdering != 0;
    cullBack = state.VertexOrdering == 2;
}

class TMeshPass : public TWalk {
public:
    TMeshPass(glVRML& model, vrml::TVRML& scene) : TWalk(scene), Model_(model) { States_.emplace_back(); }

private:
    bool Enter(TVRMLNode& node) override;
    void Leave(TVRMLNode& node) override;
    TMeshState& State() { return States_.back(); }
    const TMeshState& State() const { return States_.back(); }

    void AddTransformation(std::uint8_t kind, std::initializer_list<float> data);
    void AddRotation(const std::vector<float>& rotation, float sign);
    void TransformNode(const TVRMLNode& node);
    void PlaceMesh(const TVRMLNode& node, TMesh* mesh);
    void ShapeHints(const TVRMLNode& node);
    void Material(TVRMLNode& node);
    void Texture2(const TVRMLNode& node);
    void ImageTexture(const TVRMLNode& node);
    void TexturedMaterial(const TVRMLNode& node, int textureEntry, std::int32_t wrapS, std::int32_t wrapT);
    void Font(TVRMLNode& node);
    void Primitive(const TVRMLNode& node);
    std::uint8_t Parts(const TVRMLNode& node, bool cylinder) const;
    void FaceSet(TVRMLNode& node);

    glVRML& Model_;
    std::vector<TMeshState> States_;
    // A stack cut lazily: leaving a branch only lowers TransformationCount, and the entries above
    // it stay until the next transformation is added. Read no further than the count.
    TTransformations Transformations_;
    std::vector<int> Saved_; // transformation counts to restore (VRML 2.0 Transform, TransformSeparator)
};

// Meshes are made at once from the state reached so far, so a node's effect depends on the order
// of the walk. What is pushed here must be popped in Leave for the same kind.
bool TMeshPass::Enter(TVRMLNode& node) {
    switch (node.Kind) {
    case kSeparator: States_.push_back(State()); return true;
    case kTransform:
        Saved_.push_back(State().TransformationCount);
        TransformNode(node);
        return true;
    case kTransformSeparator: Saved_.push_back(State().TransformationCount); return true;
    case kTranslation: AddTransformation(0, {FloatAt(node, "translation", 0), FloatAt(node, "translation", 1),
                                             FloatAt(node, "translation", 2)}); return true;
    case kScale: AddTransformation(1, {FloatAt(node, "scaleFactor", 0), FloatAt(node, "scaleFactor", 1),
                                       FloatAt(node, "scaleFactor", 2)}); return true;
    case kRotation: AddRotation(Floats(node, "rotation"), 1); return true;
    case kMatrixTransform: {
        const std::vector<float>& m = Floats(node, "matrix");
        if (m.size() < 16) return true;
        TTransformation t;
        // Kind 3 is a whole matrix; the other kinds in use are 0 for a translation, 1 for a scale
        // and 2 for a rotation.
        t.Kind = 3;
        std::copy_n(m.begin(), 16, t.Data);
        // Cuts off what closed branches left behind: with five entries stored and a count of 2,
        // three go, and the matrix becomes entry 2.
        Transformations_.resize(std::size_t(State().TransformationCount));
        Transformations_.push_back(t);
        ++State().TransformationCount;
        return true;
    }
    case kSwitch:
        if (V1()) return true;
        WalkChoice(node);
        return false;
    case kNormalBinding: State().NormalBinding = Binding(Long(node, "value")); return true;
    case kMaterialBinding: State().MaterialBinding = Binding(Long(node, "value")); return true;
    case kShapeHints: ShapeHints(node); return true;
    case kMaterial: Material(node); return true;
    case kShape:
        // The appearance comes first, because the geometry takes the current material when its
        // mesh is made.
        WalkField(node, "appearance");
        WalkField(node, "geometry");
        return false;
    case kAppearance:
        // The material comes before the texture, which copies the current material and adds itself
        // to the copy.
        WalkField(node, "material");
        WalkField(node, "texture");
        return false;
    case kText: WalkField(node, "fontStyle"); return false;
    case kTexture2: Texture2(node); return true;
    case kImageTexture: ImageTexture(node); return true;
    case kAsciiText:
    case kFontStyle: Font(node); return true;
    case kCube: case kBox: case kSphere: case kCone: case kCylinder: Primitive(node); return true;
    case kIndexedFaceSet: FaceSet(node); return true;
    default: return true;
    }
}

void TMeshPass::Leave(TVRMLNode& node) {
    switch (node.Kind) {
    // The copied state goes as a whole, and with it the bindings, the material and the
    // transformations added since the Separator began.
    case kSeparator: States_.pop_back(); return;
    case kTransform:
        // A VRML 1.0 Transform holds for the nodes after it until the enclosing Separator or
        // TransformSeparator ends; a VRML 2.0 one holds for its children only.
        if (!V1()) State().TransformationCount = Saved_.back();
        Saved_.pop_back();
        return;
    case kTransformSeparator:
        State().TransformationCount = Saved_.back();
        Saved_.pop_back();
        return;
    default: return;
    }
}

void TMeshPass::AddTransformation(std::uint8_t kind, std::initializer_list<float> data) {
    TTransformation t;
    t.Kind = kind;
    std::copy(data.begin(), data.end(), t.Data);
    Transformations_.resize(std::size_t(State().TransformationCount));
    Transformations_.push_back(t);
    ++State().TransformationCount;
}

void TMeshPass::AddRotation(const std::vector<float>& r, float sign) {
    // The angle comes first and the axis after it, so a sign of -1 turns the rotation back. A list
    // of fewer than four floats adds nothing.
    if (r.size() >= 4) AddTransformation(2, {r[0] * sign, r[1], r[2], r[3]});
}

void TMeshPass::TransformNode(const TVRMLNode& node) {
    const Vector3f t = Vec3(node, "translation"), c = Vec3(node, "center");
    const Vector3f s = Vec3(node, V1() ? "scaleFactor" : "scale", {1, 1, 1});
    // A point is moved by -center first and by translation last, the reverse of the order here.
    // With center (1, 0, 0) and scale 2 the point (1, 0, 0) stays, and (2, 0, 0) goes to (3, 0,
    // 0). TListPass::Transform makes the same steps in the same order; a change to one alone would
    // part the transparent meshes from the opaque ones.
    AddTransformation(0, {t.X, t.Y, t.Z});
    AddTransformation(0, {c.X, c.Y, c.Z});
    AddRotation(Floats(node, "rotation"), 1);
    AddRotation(Floats(node, "scaleOrientation"), 1);
    AddTransformation(1, {s.X, s.Y, s.Z});
    AddRotation(Floats(node, "scaleOrientation"), -1);
    AddTransformation(0, {-c.X, -c.Y, -c.Z});
}

void TMeshPass::PlaceMesh(const TVRMLNode& node, TMesh* mesh) {
    // The model owns the mesh from here on, also when AddMesh raises because of the vertex limit.
    Model_.AddMesh(node, mesh);
    if (State().TransformationCount == 0) return;
    Matrix4f m;
    TransformationsToMatrix(Transformations_.data(), State().TransformationCount, m);
    mesh->SetMatrix(m);
}

void TMeshPass::ShapeHints(const TVRMLNode& node) {
    const std::int32_t ordering = Long(node, "vertexOrdering");
    // An ordering of any other code leaves the earlier setting in force.
    if (ordering == Code(1)) State().VertexOrdering = 0;
    else if (ordering == Code(2)) State().VertexOrdering = 1;
    else if (ordering == Code(3)) State().VertexOrdering = 2;
    const std::int32_t shape = Long(node, "shapeType");
    State().ShapeType = shape == Code(1) ? 0 : shape == Code(2) ? 1 : shape;
}

void TMeshPass::Material(TVRMLNode& node) {
    const std::int32_t count = node.GetMaterialCount();
    // Each material is entered under its position in the node, the number by which UseMaterial
    // asks for it when a face set binds materials per face or vertex.
    for (std::int32_t i = 0; i < count; ++i) State().CurrentMaterial = Model_.RegisterMaterial(node, node.GetMaterial(i), i);
}

std::uint8_t WrapMode(std::int32_t code) {
    // 0 clamps and 1 repeats, the same values ImageTexture passes for its flags. Any other code
    // fails the load.
    if (code == Code(1)) return 0;
    if (code == Code(0)) return 1;
    throw EOGLVRML("Could not convert VRML enumeration (" + std::to_string(code) + ") to wrap mode.");
}

void TMeshPass::TexturedMaterial(const TVRMLNode& node, int textureEntry, std::int32_t wrapS, std::int32_t wrapT) {
    glTexture* texture = Model_.Textures[std::size_t(textureEntry)].Texture;
    texture->SetWrap(static_cast<std::uint8_t>(wrapS), static_cast<std::uint8_t>(wrapT));
    // The texture goes on a copy of the current material, so that shapes using the plain one stay
    // untextured.
    const int entry = Model_.RegisterTexturedMaterial(node, State().CurrentMaterial);
    Model_.Materials[std::size_t(entry)].Material->SetTexture(texture);
    State().CurrentMaterial = entry;
}

// The pixel layout of an image of that many components.
void ImageFormat(std::int32_t components, GLint& internal, GLenum& format) {
    switch (components) {
    case 1: internal = GL_INTENSITY8; format = GL_LUMINANCE; return;
    case 2: internal = GL_LUMINANCE8_ALPHA8; format = GL_LUMINANCE_ALPHA; return;
    case 3: internal = GL_RGB; format = GL_RGB; return;
    case 4: internal = GL_RGBA; format = GL_RGBA; return;
    default: throw EOGLVRML("Invalid internal format for VRML texture.");
    }
}

void TMeshPass::Texture2(const TVRMLNode& node) {
    const std::string name = FirstString(node, "filename");
    const vrml::TVRMLImage& image = node.GetProperty("image").Image;
    int entry = -1;
    if (!name.empty()) {
        const std::string file = TextureFile(name, Scene_.FileName);
        // A named file wins over an embedded image. When it cannot be found, the node changes
        // nothing and the shapes keep the current material.
        if (file.empty()) return;
        entry = Model_.RegisterTexture(node, file);
    } else if (image.Width > 0 && image.Height > 0) {
        GLint internal = 0;
        GLenum format = 0;
        ImageFormat(image.Components, internal, format);
        entry = Model_.RegisterTexture(node, "");
        // Pixels the file left out are black.
        std::vector<std::uint8_t> pixels = image.Pixels;
        // The upload reads Width * Height * Components bytes, 2 * 2 * 3 = 12 for a tiny RGB image,
        // so the buffer must be exactly filled up to that.
        pixels.resize(std::size_t(image.Width) * std::size_t(image.Height) * std::size_t(image.Components));
        GLint alignment = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        // The rows are packed without padding: at an alignment of 4, a row of three RGB pixels, 9
        // bytes, would be read as 12. The former value is put back afterwards.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        Model_.Textures[std::size_t(entry)].Texture->UploadPixels(pixels.data(), image.Width, image.Width, image.Height,
                                                                  internal, format, GL_UNSIGNED_BYTE, 0, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    }
    if (entry < 0) return;
    TexturedMaterial(node, entry, WrapMode(Long(node, "wrapS")), WrapMode(Long(node, "wrapT")));
}

void TMeshPass::ImageTexture(const TVRMLNode& node) {
    const std::vector<std::string>& urls = node.GetProperty("url").Strings;
    if (urls.empty() || urls[0].empty()) return;
    for (const std::string& url : urls) {
        const std::string file = TextureFile(url, Scene_.FileName);
        if (file.empty()) continue;
        const int entry = Model_.RegisterTexture(node, file);
        if (entry >= 0) TexturedMaterial(node, entry, Bool(node, "repeatS") ? 1 : 0, Bool(node, "repeatT") ? 1 : 0);
    }
}

void TMeshPass::Font(TVRMLNode& node) {
    std::string face = "Times new roman";
    bool bold = false, italic = false;
    if (V1()) {
        // VRML 1.0 enters the font under the AsciiText node, with the style of the FontStyle
        // before it; VRML 2.0 enters it under the FontStyle. The list pass looks fonts up by the
        // same nodes, so both must agree on this.
        if (node.Kind == kFontStyle) return;
        if (const TVRMLNode* style = node.FindPreceding(kFontStyle)) {
            const std::int32_t family = Long(*style, "family"), bits = Long(*style, "style");
            if (family == Code(2)) face = "Helvetica";
            else if (family == Code(3)) face = "Courier";
            // The style is a set of bits: 16 is bold, 32 italic, and 48 both.
            bold = (bits & Code(2)) != 0;
            italic = (bits & Code(3)) != 0;
        }
    } else {
        if (node.Kind != kFontStyle) return;
        face = FirstString(node, "family");
        if (face.empty()) face = "SERIF";
        const std::string style = FirstString(node, "style");
        bold = style == "BOLD" || style == "BOLDITALIC";
        italic = style == "ITALIC" || style == "BOLDITALIC";
    }
    Model_.RegisterFont(node, face, bold, italic);
}

std::uint8_t TMeshPass::Parts(const TVRMLNode& node, bool cylinder) const {
    bool side = true, top = true, bottom = true;
    if (V1()) {
        const std::int32_t parts = Long(node, "parts");
        // Code(3) stands for all parts and overrides the others. Otherwise each bit counts: a
        // value of 4 alone gives the side only, and a result of 1.
        if ((parts & Code(3)) == 0) {
            side = (parts & Code(0)) != 0;
            bottom = (parts & Code(1)) != 0;
            top = (parts & Code(2)) != 0;
        }
    } else {
        side = Bool(node, "side");
        bottom = Bool(node, "bottom");
        // A node without a top field, such as a cone, keeps its top bit set.
        top = !node.HasProperty("top") || Bool(node, "top");
    }
    // The shapes' cylinder has its -Y end in bit 1, the cone its +Y end.
    const std::uint8_t upper = cylinder ? 4 : 2, lower = cylinder ? 2 : 4;
    return static_cast<std::uint8_t>((side ? 1 : 0) | (top ? upper : 0) | (bottom ? lower : 0));
}

void TMeshPass::Primitive(const TVRMLNode& node) {
    IMaterial* material = Model_.Materials[std::size_t(State().CurrentMaterial)].Material;
    constexpr float kStep = 0.1308997f;
    TMesh* mesh = nullptr;
    switch (node.Kind) {
    case kCube:
        mesh = CreateCubeMesh(material, FloatAt(node, "width", 0), FloatAt(node, "height", 0), FloatAt(node, "depth", 0));
        break;
    case kBox: {
        const Vector3f size = Vec3(node, "size");
        mesh = CreateCubeMesh(material, size.X, size.Y, size.Z);
        break;
    }
    case kSphere: {
        const float r = FloatAt(node, "radius", 0);
        mesh = CreateSphereMesh(material, r, r, r, std::numbers::pi_v<float> / 24, std::numbers::pi_v<float> / 10);
        break;
    }
    case kCone:
        mesh = CreateConeMesh(Parts(node, false), 1, material, FloatAt(node, "height", 0), 0,
                              FloatAt(node, "bottomRadius", 0), kStep);
        break;
    default:
        mesh = CreateCylinderMesh(Parts(node, true), 1, material, FloatAt(node, "height", 0), FloatAt(node, "radius", 0),
                                  kStep);
        break;
    }
    PlaceMesh(node, mesh);
    bool oneSided = false, cullBack = false;
    if (V1()) VersionOneCulling(State(), oneSided, cullBack);
    // The materials have culling turned off, so the groups must carry it. VRML 2.0 shapes keep
    // both flags false and show both sides.
    for (std::int32_t g = 0; g < mesh->FaceGroupCount; ++g) {
        TFaceGroup& group = mesh->FaceGroups[std::size_t(g)];
        group.CullingControlled = true;
        group.OneSided = oneSided;
        group.CullBack = cullBack;
    }
}

// ---- face sets

std::vector<TFace> SplitFaces(const std::vector<std::int32_t>& coordIndex, std::size_t& uniform) {
    // Each -1 closes a face: 0 1 2 -1 3 4 5 6 -1 gives {0, 3} and {4, 4}. The loop runs one step
    // past the end to take in a last face without its -1. Empty runs, as between two -1 in a row,
    // make no face.
    std::vector<TFace> faces;
    std::size_t first = 0;
    bool mixed = false;
    uniform = 0;
    for (std::size_t k = 0; k <= coordIndex.size(); ++k) {
        const bool closed = k < coordIndex.size() && coordIndex[k] == -1;
        if (!closed && k < coordIndex.size()) continue;
        if (k > first) {
            faces.push_back({first, k - first});
            if (closed) {
                // The size is tracked for closed faces only; an unclosed last face has no say in
                // it.
                if (uniform != 0 && uniform != k - first) mixed = true;
                uniform = k - first;
            }
        }
        first = k + 1;
    }
    if (mixed) uniform = 0;
    // Refused is a set whose closed faces all have 1 vertex, or all 2. Beside larger faces such a
    // face passes, and AddFace starts it from a fixed normal.
    if (uniform == 1 || uniform == 2) throw EOGLVRML("Cannot created faces with 1 or 2 vertices per face");
    if (uniform > 4) uniform = 0;
    return faces;
}

// Fills the mesh of one face set: face groups by vertex count, and per vertex the point, normal,
// colour and texture coordinate the version's bindings ask for.
class TFaceSetBuilder {
public:
    TFaceSetBuilder(glVRML& model, TVRMLNode& node, TMesh& mesh, const TMeshState& state, bool v1);
    void Build(const std::vector<TFace>& faces);

private:
    // Entry At of the index list, or Fallback when the file gave no list.
    static std::int32_t Pick(const std::vector<std::int32_t>& list, std::size_t at, std::int32_t fallback) {
        return list.empty() ? fallback : At(list, at);
    }
    void StartGroup(std::size_t count);
    void AddFace(std::size_t f, const TFace& face);
    void AddVertex(std::size_t k, const Vector3f& point);
    void UseMaterial(std::int32_t index);

    glVRML& Model_;
    TVRMLNode& Node_;
    TMesh& Mesh_;
    const std::vector<std::int32_t>& CoordIndex_;
    std::vector<std::int32_t> MaterialIndex_, NormalIndex_, TexIndex_, ColorIndex_;
    bool NormalPerFace_ = false, NormalPerVertex_ = false, ColourPerFace_ = false, ColourPerVertex_ = false;
    bool TexCoords_ = false, GroupTexCoords_ = false, GroupColours_ = false;
    bool Ccw_ = true, OneSided_ = false, CullBack_ = false;
    // 0: one material for the mesh; 1: one per face; 2: one per vertex. VRML 2.0 sets stay at 0.
    int MaterialMode_ = 0;
    TVRMLNode* MaterialNode_ = nullptr;
    // Points into the mesh's FaceGroups, so StartGroup takes it anew after each AddFaceGroup.
    TFaceGroup* Group_ = nullptr;
    std::int32_t PreviousMaterial_ = -1, MeshMaterial_ = 0;
    Vector3f Normal_, Colour_{1, 1, 1};
};

TFaceSetBuilder::TFaceSetBuilder(glVRML& model, TVRMLNode& node, TMesh& mesh, const TMeshState& state, bool v1)
    : Model_(model), Node_(node), Mesh_(mesh), CoordIndex_(node.GetProperty("coordIndex").Longs) {
    NormalIndex_ = IndexList(node, "normalIndex");
    TexIndex_ = IndexList(node, v1 ? "textureCoordIndex" : "texCoordIndex");
    const bool texNode = !v1 && NodeOf(node, "texCoord") != nullptr;
    // VRML 1.0 uses texture coordinates only through an index list. In VRML 2.0 the texCoord node
    // is enough, and without a list the coordinate index serves.
    TexCoords_ = v1 ? !TexIndex_.empty() : texNode;
    GroupTexCoords_ = texNode || !TexIndex_.empty();
    if (v1) {
        MaterialIndex_ = IndexList(node, "materialIndex");
        NormalPerFace_ = state.NormalBinding == 1;
        NormalPerVertex_ = state.NormalBinding == 2;
        MaterialMode_ = state.MaterialBinding;
        // An unknown order counts as counter-clockwise here, which decides the side the computed
        // normals point to; culling stays off for it.
        Ccw_ = state.VertexOrdering != 1;
        VersionOneCulling(state, OneSided_, CullBack_);
        MaterialNode_ = node.FindPreceding(kMaterial);
    } else {
        ColorIndex_ = node.GetProperty("colorIndex").Longs;
        const bool normalNode = NodeOf(node, "normal") != nullptr, colorNode = NodeOf(node, "color") != nullptr;
        // The file's normals count only with a normal node; without one AddFace computes them,
        // whatever the flag says.
        NormalPerFace_ = normalNode && !Bool(node, "normalPerVertex");
        NormalPerVertex_ = normalNode && Bool(node, "normalPerVertex");
        ColourPerFace_ = colorNode && !Bool(node, "colorPerVertex");
        ColourPerVertex_ = colorNode && Bool(node, "colorPerVertex");
        GroupColours_ = colorNode;
        Ccw_ = Bool(node, "ccw");
        OneSided_ = Bool(node, "solid");
        // A solid set drops the faces turned away: back faces when counter-clockwise, front faces
        // when clockwise.
        CullBack_ = Ccw_;
    }
    // A single material must be the mesh's first, since StartGroup points each group at index 0.
    // The other modes add materials as their indices come up.
    if (MaterialMode_ == 0) Mesh_.AddMaterial(Model_.Materials[std::size_t(state.CurrentMaterial)].Material);
}

void TFaceSetBuilder::Build(const std::vector<TFace>& faces) {
    for (std::size_t f = 0; f < faces.size(); ++f) AddFace(f, faces[f]);
}

void TFaceSetBuilder::StartGroup(std::size_t count) {
    const std::int32_t g = Mesh_.AddFaceGroup(std::int32_t(count), 0, 0, GroupTexCoords_, GroupColours_, true, OneSided_,
                                              CullBack_);
    Group_ = &Mesh_.FaceGroups[std::size_t(g)];
    Group_->MaterialMode = static_cast<std::uint8_t>(MaterialMode_);
    if (MaterialMode_ == 0) Group_->MaterialIndices = {0};
}

void TFaceSetBuilder::AddFace(std::size_t f, const TFace& face) {
    // Faces of more than four vertices are polygons, a group each.
    if (Group_ == nullptr || std::size_t(Group_->VerticesPerFace) != face.Count || face.Count > 4) StartGroup(face.Count);
    // Gathered before any vertex is added, because the computed normal needs the first three
    // points.
    std::vector<Vector3f> points;
    for (std::size_t k = face.First; k < face.First + face.Count; ++k)
        points.push_back(ToVector(Node_.GetCoordinate(CoordIndex_[k])));
    // The normal is settled in steps, each overriding the last: this fixed one, the computed one,
    // the file's for the face, and in AddVertex the file's for the vertex.
    Normal_ = {0, 0, 1};
    if (points.size() >= 3) FaceNormal3f(points[0], points[1], points[2], Ccw_, Normal_);
    const std::int32_t fi = std::int32_t(f);
    // Face 2 with a normalIndex of 5 5 7 takes normal 7; without a list it takes normal 2. Colours
    // and materials per face go by the same rule.
    if (NormalPerFace_) Normal_ = ToVector(Node_.GetNormal(Pick(NormalIndex_, f, fi)));
    if (ColourPerFace_) Colour_ = ToVector(Node_.GetColor(Pick(ColorIndex_, f, fi)));
    if (MaterialMode_ == 1) UseMaterial(Pick(MaterialIndex_, f, fi));
    for (std::size_t k = face.First; k < face.First + face.Count; ++k) AddVertex(k, points[k - face.First]);
    if (MaterialMode_ == 1) Group_->MaterialIndices.push_back(MeshMaterial_);
    ++Group_->FaceCount;
}

void TFaceSetBuilder::AddVertex(std::size_t k, const Vector3f& point) {
    const std::int32_t coord = CoordIndex_[k];
    // k counts positions in coordIndex with the -1 entries, and the other lists are read at the
    // same position. In 0 1 2 -1 3 4 5 the second face starts at k = 4, so its first normal is
    // number normalIndex[4]; without a list the coordinate number 3 is used.
    if (NormalPerVertex_) Normal_ = ToVector(Node_.GetNormal(Pick(NormalIndex_, k, coord)));
    if (ColourPerVertex_) Colour_ = ToVector(Node_.GetColor(Pick(ColorIndex_, k, coord)));
    Vertex2f tex;
    if (TexCoords_) {
        const auto uv = Node_.GetTextureCoordinate(Pick(TexIndex_, k, coord));
        tex = {uv[0], uv[1]};
    }
    if (MaterialMode_ == 2) {
        UseMaterial(Pick(MaterialIndex_, k, coord));
        Group_->MaterialIndices.push_back(MeshMaterial_);
    }
    const std::int32_t vertex = Mesh_.AddColoredVertex(point, Normal_, tex, Colour_);
    Group_->Indices.push_back(static_cast<std::uint32_t>(vertex));
}

// The mesh's material for the index of the Material node in effect (its index 0 when there is
// no entry of that index).
void TFaceSetBuilder::UseMaterial(std::int32_t index) {
    // Runs of equal indices skip the search; MeshMaterial_ still holds their result.
    if (index == PreviousMaterial_) return;
    PreviousMaterial_ = index;
    int entry = MaterialNode_ ? Model_.FindMaterial(*MaterialNode_, index) : -1;
    if (entry < 0 && MaterialNode_) entry = Model_.FindMaterial(*MaterialNode_, 0);
    // Reached when no Material node comes before the set, or when that node has no entry at index
    // 0 either; the load fails.
    if (entry < 0) throw EOGLVRML("Could not find material with index " + std::to_string(index) + ".");
    MeshMaterial_ = Mesh_.AddMaterial(Model_.Materials[std::size_t(entry)].Material);
}

void TMeshPass::FaceSet(TVRMLNode& node) {
    const std::vector<std::int32_t>& coordIndex = node.GetProperty("coordIndex").Longs;
    // No mesh is made, so MeshOf gives nullptr and the list pass skips the node.
    if (coordIndex.empty()) return;
    std::size_t uniform = 0;
    const std::vector<TFace> faces = SplitFaces(coordIndex, uniform);
    auto* mesh = new TMesh(node.DEFName, 2.0f, static_cast<std::int32_t>(coordIndex.size()));
    try {
        TFaceSetBuilder(Model_, node, *mesh, State(), V1()).Build(faces);
    } catch (...) {
        // The model does not know the mesh yet, so it is released here.
        mesh->Release();
        throw;
    }
    // Must stay outside the try block: AddMesh has taken the mesh over by the time it raises, and
    // releasing it there too would give up the reference twice.
    PlaceMesh(node, mesh);
}

// ---- the display-list pass

struct TListState {
    bool TextureMatrixChanged = false;
    // The colour line sets start from, taken from the last material.
    Vector3f Colour;
    int NormalBinding = 0, MaterialBinding = 0;
};

class TListPass : public TWalk {
public:
    TListPass(glVRML& model, vrml::TVRML& scene) : TWalk(scene), Model_(model) { States_.emplace_back(); }
    void Run();

private:
    bool Enter(TVRMLNode& node) override;
    void Leave(TVRMLNode& node) override;
    TListState& State() { return States_.back(); }

    void Transform(const TVRMLNode& node);
    void Rotate(const std::vector<float>& r, float sign);
    void ResetTextureMatrix();
    void TextureTransform(const TVRMLNode& node);
    void Material(const TVRMLNode& node);
    void Texture(const TVRMLNode& node);
    void Mesh(const TVRMLNode& node);
    void LineSet(TVRMLNode& node);
    void SendMaterial(TVRMLNode& node, std::int32_t index);
    void Strings(const std::vector<std::string>& strings, float spacing, bool vertical);
    void DrawString(const std::string& text);
    void AsciiText(TVRMLNode& node);
    void Text(TVRMLNode& node);

    glVRML& Model_;
    std::vector<TListState> States_;
    // The material in effect. Its Restore must run before another is applied, and Run sets it
    // before the walk so that it is not null.
    glMaterial* LastMaterial_ = nullptr;
    int LastTexture_ = -1;
    int CurrentFont_ = -1;
};

void TListPass::Run() {
    glPushMatrix();
    glPushAttrib(0x2BA1);
    // Scales in the scene change the length of the normals, and lighting needs them at unit
    // length.
    glEnable(GL_NORMALIZE);
    LastMaterial_ = Model_.Materials[0].Material;
    LastMaterial_->Apply();
    Roots();
    const GLfloat black[4] = {0, 0, 0, 1};
    // Line sets send emission directly, outside any glMaterial; black here ends that before the
    // last material is restored.
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    LastMaterial_->Restore();
    glPopAttrib();
    glPopMatrix();
}

// Emits commands into the list where TMeshPass::Enter recorded transformations. Each matrix pushed
// for a kind here is popped in Leave for the same kind and version.
bool TListPass::Enter(TVRMLNode& node) {
    switch (node.Kind) {
    case kSeparator:
        glPushMatrix();
        States_.push_back(State());
        // The copy starts unmarked, so that a reset at this Separator's end happens only for a
        // change made inside it.
        State().TextureMatrixChanged = false;
        return true;
    case kTransformSeparator: glPushMatrix(); return true;
    case kTransform: Transform(node); return true;
    case kTranslation: glTranslatef(FloatAt(node, "translation", 0), FloatAt(node, "translation", 1),
                                    FloatAt(node, "translation", 2)); return true;
    case kRotation: Rotate(Floats(node, "rotation"), 1); return true;
    // Missing factors count as 1, since a scale of 0 would flatten the drawing.
    case kScale: glScalef(FloatAt(node, "scaleFactor", 0, 1), FloatAt(node, "scaleFactor", 1, 1),
                          FloatAt(node, "scaleFactor", 2, 1)); return true;
    case kMatrixTransform:
        if (Floats(node, "matrix").size() >= 16) glMultMatrixf(Floats(node, "matrix").data());
        return true;
    case kSwitch:
        if (V1()) return true;
        WalkChoice(node);
        return false;
    case kNormalBinding: State().NormalBinding = Binding(Long(node, "value")); return true;
    case kMaterialBinding: State().MaterialBinding = Binding(Long(node, "value")); return true;
    case kMaterial: Material(node); return true;
    case kTexture2: case kImageTexture: Texture(node); return true;
    case kTexture2Transform: TextureTransform(node); return true;
    case kShape:
        WalkField(node, "appearance");
        WalkField(node, "geometry");
        // A VRML 2.0 texture transform belongs to one shape's appearance, so it ends with the
        // shape.
        if (!V1() && State().TextureMatrixChanged) ResetTextureMatrix();
        return false;
    case kAppearance:
        WalkField(node, "material");
        WalkField(node, "texture");
        WalkField(node, "textureTransform");
        return false;
    case kCube: case kBox: case kCone: case kCylinder: case kSphere: case kIndexedFaceSet: Mesh(node); return true;
    case kIndexedLineSet: LineSet(node); return true;
    case kAsciiText: AsciiText(node); return true;
    case kText: Text(node); return false;
    case kFontStyle: CurrentFont_ = glVRML::UsedBy(Model_.Fonts, node); return true;
    default: return true;
    }
}

void TListPass::Leave(TVRMLNode& node) {
    switch (node.Kind) {
    case kSeparator:
        // Comes before pop_back, as the mark sits in the state about to go.
        if (State().TextureMatrixChanged) ResetTextureMatrix();
        glPopMatrix();
        States_.pop_back();
        return;
    case kTransformSeparator: glPopMatrix(); return;
    case kTransform:
        // Transform pushes a matrix for VRML 2.0 only, so popping in 1.0 would take the enclosing
        // Separator's.
        if (!V1()) glPopMatrix();
        return;
    case kTexture2: glDisable(GL_TEXTURE_2D); return;
    default: return;
    }
}

void TListPass::Rotate(const std::vector<float>& r, float sign) {
    if (r.size() >= 4) glRotatef(r[0] * sign, r[1], r[2], r[3]);
}

void TListPass::Transform(const TVRMLNode& node) {
    if (!V1()) glPushMatrix();
    const Vector3f t = Vec3(node, "translation"), c = Vec3(node, "center");
    const Vector3f s = Vec3(node, V1() ? "scaleFactor" : "scale", {1, 1, 1});
    glTranslatef(t.X, t.Y, t.Z);
    glTranslatef(c.X, c.Y, c.Z);
    Rotate(Floats(node, "rotation"), 1);
    Rotate(Floats(node, "scaleOrientation"), 1);
    glScalef(s.X, s.Y, s.Z);
    Rotate(Floats(node, "scaleOrientation"), -1);
    glTranslatef(-c.X, -c.Y, -c.Z);
}

void TListPass::ResetTextureMatrix() {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // The rest of the pass assumes that the modelview matrix is selected.
    glMatrixMode(GL_MODELVIEW);
    State().TextureMatrixChanged = false;
}

void TListPass::TextureTransform(const TVRMLNode& node) {
    const char* scale = V1() ? "scaleFactor" : "scale";
    glMatrixMode(GL_TEXTURE);
    State().TextureMatrixChanged = true;
    glTranslatef(FloatAt(node, "translation", 0), FloatAt(node, "translation", 1), 0);
    glScalef(FloatAt(node, scale, 0, 1), FloatAt(node, scale, 1, 1), 1);
    glTranslatef(FloatAt(node, "center", 0), FloatAt(node, "center", 1), 0);
    // This angle is converted from radians, 1.5707963 giving 90 degrees, whereas Rotate passes the
    // angle it gets to OpenGL unchanged.
    glRotatef(FloatAt(node, "rotation", 0) * 180 / std::numbers::pi_v<float>, 0, 0, 1);
    glTranslatef(-FloatAt(node, "center", 0), -FloatAt(node, "center", 1), 0);
    glMatrixMode(GL_MODELVIEW);
}

void TListPass::Material(const TVRMLNode& node) {
    const int entry = Model_.FindMaterial(node, 0);
    if (entry < 0) return;
    glMaterial* material = Model_.Materials[std::size_t(entry)].Material;
    // The old material is undone before the new one sets its state; the other way round Restore
    // could wipe out the new settings.
    LastMaterial_->Restore();
    material->Apply();
    State().Colour = material->Diffuse();
    LastMaterial_ = material;
}

void TListPass::Texture(const TVRMLNode& node) {
    // Becomes -1 for a node without a texture entry, such as one whose file was not found, so the
    // meshes after it are drawn untextured. The texture is only bound here; Mesh enables texturing
    // where it is wanted.
    LastTexture_ = glVRML::UsedBy(Model_.Textures, node);
    if (LastTexture_ >= 0) glBindTexture(GL_TEXTURE_2D, Model_.Textures[std::size_t(LastTexture_)].Texture->TextureName);
}

void TListPass::Mesh(const TVRMLNode& node) {
    TMesh* mesh = Model_.MeshOf(node);
    // Transparent meshes are left out of the list because DrawList hands them to the screen on
    // each drawing. A node without a mesh is skipped.
    if (mesh == nullptr || mesh->Transparent || mesh->FaceGroupCount == 0) return;
    const bool textured = mesh->FaceGroups[0].HasTexCoords && LastTexture_ >= 0;
    if (textured) glEnable(GL_TEXTURE_2D);
    RenderMesh(*mesh, false, false);
    if (textured) glDisable(GL_TEXTURE_2D);
}

void TListPass::SendMaterial(TVRMLNode& node, std::int32_t index) {
    // The calls below are among the few that OpenGL allows between glBegin and glEnd, which is
    // where LineSet makes them.
    const vrml::VRMLMaterialValues m = node.GetMaterial(index);
    const GLfloat ambient[4] = {m.Ambient[0], m.Ambient[1], m.Ambient[2], 1};
    const GLfloat specular[4] = {m.Specular[0], m.Specular[1], m.Specular[2], 1};
    const GLfloat emissive[4] = {m.Emissive[0], m.Emissive[1], m.Emissive[2], 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glColor3fv(m.Diffuse);
    State().Colour = {m.Diffuse[0], m.Diffuse[1], m.Diffuse[2]};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emissive);
    // VRML shininess runs from 0 to 1 and OpenGL's from 0 to 128: 0.2 becomes 25.6.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.Shininess * 128);
}

void TListPass::LineSet(TVRMLNode& node) {
    const std::vector<std::int32_t>& coordIndex = node.GetProperty("coordIndex").Longs;
    const bool v1 = V1();
    const std::vector<std::int32_t> materialIndex = v1 ? IndexList(node, "materialIndex") : std::vector<std::int32_t>();
    const std::vector<std::int32_t> normalIndex = v1 ? IndexList(node, "normalIndex") : std::vector<std::int32_t>();
    const std::vector<std::int32_t> texIndex = v1 ? IndexList(node, "textureCoordIndex") : std::vector<std::int32_t>();
    const std::vector<std::int32_t> colorIndex = v1 ? std::vector<std::int32_t>() : node.GetProperty("colorIndex").Longs;
    const bool colorNode = !v1 && NodeOf(node, "color") != nullptr;
    const bool colorPerVertex = !v1 && Bool(node, "colorPerVertex");
    std::vector<TFace> lines;
    std::size_t first = 0;
    for (std::size_t k = 0; k <= coordIndex.size(); ++k) {
        if (k < coordIndex.size() && coordIndex[k] != -1) continue;
        if (k > first) lines.push_back({first, k - first});
        first = k + 1;
    }
    // When each line has two points, one GL_LINES batch draws them all: 0 1 -1 2 3 -1 sends four
    // vertices. Otherwise each line is a strip of its own. An empty set counts as strips, so no
    // empty batch is opened.
    bool allPairs = !lines.empty();
    for (const TFace& line : lines) allPairs = allPairs && line.Count == 2;
    glColor3fv(&State().Colour.X);
    auto sendColour = [](const std::array<float, 3>& c) {
        // Emission shows whatever the lights and normals do, so the line keeps its colour with
        // lighting on.
        const GLfloat emission[4] = {c[0], c[1], c[2], 1};
        glColor3fv(c.data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    };
    if (allPairs) glBegin(GL_LINES);
    for (std::size_t p = 0; p < lines.size(); ++p) {
        if (!allPairs) glBegin(GL_LINE_STRIP);
        const std::int32_t pi = std::int32_t(p);
        // Per line the colour list is read at the line's number; per vertex, below, at the
        // position in coordIndex. Without a list the line's number or the coordinate index itself
        // names the colour.
        if (!v1 && !colorPerVertex && colorNode) sendColour(node.GetColor(colorIndex.empty() ? pi : At(colorIndex, p)));
        if (v1 && State().NormalBinding == 1)
            glNormal3fv(node.GetNormal(normalIndex.empty() ? pi : At(normalIndex, p)).data());
        if (v1 && State().MaterialBinding == 1) SendMaterial(node, materialIndex.empty() ? pi : At(materialIndex, p));
        for (std::size_t k = lines[p].First; k < lines[p].First + lines[p].Count; ++k) {
            const std::int32_t coord = coordIndex[k];
            if (!v1 && colorPerVertex && colorNode) sendColour(node.GetColor(colorIndex.empty() ? coord : At(colorIndex, k)));
            if (v1 && State().NormalBinding == 2)
                glNormal3fv(node.GetNormal(normalIndex.empty() ? coord : At(normalIndex, k)).data());
            if (v1 && State().MaterialBinding == 2)
                SendMaterial(node, materialIndex.empty() ? std::int32_t(k) : At(materialIndex, k));
            if (!texIndex.empty()) glTexCoord2fv(node.GetTextureCoordinate(At(texIndex, k)).data());
            glVertex3fv(node.GetCoordinate(coord).data());
        }
        if (!allPairs) glEnd();
    }
    if (allPairs) glEnd();
}

void TListPass::DrawString(const std::string& text) {
    // The font has one list per byte value, so VRML 2.0 text, which is UTF-8, is turned into
    // single-byte characters first.
    const std::string bytes = V1() ? text : Utf8ToCp1252(text);
    // Byte 65, the letter A, calls list ListBase + 65. CurrentFont_ must not be -1; the callers
    // check it.
    glListBase(Model_.Fonts[std::size_t(CurrentFont_)].ListBase);
    glCallLists(static_cast<GLsizei>(bytes.size()), GL_UNSIGNED_BYTE, bytes.data());
}

void TListPass::AsciiText(TVRMLNode& node) {
    CurrentFont_ = glVRML::UsedBy(Model_.Fonts, node);
    const TVRMLNode* style = node.FindPreceding(kFontStyle);
    const float size = style != nullptr ? FloatAt(*style, "size", 0, 1) : 1;
    const std::vector<std::string>& strings = node.GetProperty("string").Strings;
    glPushMatrix();
    glScalef(size, size, size);
    // Outline glyph lists move the matrix on by the width of each character. This second push
    // keeps the start of the text, to which each further string returns.
    glPushMatrix();
    if (CurrentFont_ >= 0) {
        glDisable(GL_CULL_FACE);
        for (std::size_t i = 0; i < strings.size(); ++i) {
            if (i > 0) {
                glPopMatrix();
                glPushMatrix();
                // Strings go down by one unit of the scaled size: the third one, i = 2, starts at
                // y = -2.
                glTranslatef(0, -float(i), 0);
            }
            DrawString(strings[i]);
        }
        glEnable(GL_CULL_FACE);
    }
    glPopMatrix();
    glPopMatrix();
}

void TListPass::Text(TVRMLNode& node) {
    TVRMLNode* style = NodeOf(node, "fontStyle");
    if (style == nullptr) return;
    // Enter sets CurrentFont_ for the style, so this must come before the font is tested below.
    Walk(style);
    const float size = FloatAt(*style, "size", 0, 1);
    float spacing = FloatAt(*style, "spacing", 0, 1);
    const bool leftToRight = Bool(*style, "leftToRight"), horizontal = Bool(*style, "horizontal");
    const std::vector<std::string>& strings = node.GetProperty("string").Strings;
    glPushMatrix();
    glScalef(size, size, size);
    if (!Bool(*style, "topToBottom")) {
        // Three strings at spacing 1 start at y = -2 and the spacing turns to -1, so they land at
        // -2, -1 and 0, the last on top.
        glTranslatef(0, (1 - float(strings.size())) * spacing, 0);
        spacing = -spacing;
    }
    if (!leftToRight) glScalef(-1, 1, 1);
    if (!horizontal) {
        glTranslatef(0, -1, 0);
        if (!leftToRight) glScalef(-1, 1, 1);
    }
    // Strings pops and pushes this matrix for each piece it draws, so one must be on the stack for
    // it.
    glPushMatrix();
    if (CurrentFont_ >= 0) Strings(strings, spacing, !horizontal);
    glPopMatrix();
    glPopMatrix();
}

void TListPass::Strings(const std::vector<std::string>& strings, float spacing, bool vertical) {
    glDisable(GL_CULL_FACE);
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (!vertical) {
            glPopMatrix();
            glPushMatrix();
            glTranslatef(0, -float(i) * spacing, 0);
            DrawString(strings[i]);
            continue;
        }
        // Each piece is placed on its own: with spacing 1, j = 2 of the string i = 1 goes to x =
        // -1, y = -2.
        for (std::size_t j = 0; j < strings[i].size(); ++j) {
            glPopMatrix();
            glPushMatrix();
            glTranslatef(-float(i) * spacing, -float(j), 0);
            DrawString(strings[i].substr(j, 1));
        }
    }
    glEnable(GL_CULL_FACE);
}

} // namespace

void ConvertVRMLMeshes(glVRML& model, vrml::TVRML& scene) {
    // Textures and font lists are created on the way, so an OpenGL context must be current.
    TMeshPass pass(model, scene);
    pass.Roots();
}

void DrawVRMLScene(glVRML& model, vrml::TVRML& scene) {
    // Meshes and text appear only when ConvertVRMLMeshes has filled the same model from this scene
    // before.
    TListPass pass(model, scene);
    pass.Run();
}

} // namespace kq
