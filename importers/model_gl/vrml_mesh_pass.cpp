/*
 * Walks a VRML 1.0 or 2.0 scene and adds a mesh to the model for its primitive shapes and face
 * sets, registering the materials, textures and fonts met on the way. TMeshPass keeps a stack of
 * states with the current material, bindings, shape hints and a count of active transformations;
 * nodes change the top state, and later shapes read it. Face sets go through SplitFaces and then
 * TFaceSetBuilder, which fills the face groups, before PlaceMesh adds the mesh to the model. Order
 * matters throughout, since a shape sees just what was entered before it.
 */
#include <GL/gl.h>

#include <filesystem>
#include <numbers>

#include "importers/model_gl/vrml_conversion.h"
#include "importers/model_gl/vrml_scene_walk.h"
#include "kernel/settings/paths.h"
#include "kernel/services/anim_util.h"
#include "views/3d/material.h"
#include "views/3d/mesh.h"
#include "views/3d/shapes.h"
#include "views/pictures/texture.h"

namespace kq {

namespace {

using namespace vrmlgl;
namespace fs = std::filesystem;

// A texture file as written when it exists, else its name part in the scene file's folder; empty
// when neither exists.
std::string TextureFile(const std::string& name, const std::string& sceneFile) {
    // The error_code overload makes a path that cannot be examined count as missing instead of
    // throwing a filesystem exception.
    std::error_code error;
    const std::string written = ResolvePath(name);
    if (fs::is_regular_file(written, error)) return written;
    // Just the last name part is kept: "maps/wood.png" named by the scene "/m/a.wrl" is looked for
    // as "/m/wood.png", so the folders in the written name play no part here.
    const std::string beside =
        ResolvePath((fs::path(sceneFile).parent_path() / fs::path(written).filename()).string());
    return fs::is_regular_file(beside, error) ? beside : std::string();
}

// ---- the mesh pass


struct TMeshState {
    // Index into Model_.Materials. It starts at 0, so the model must already hold an entry 0 when
    // a shape comes before any material.
    int CurrentMaterial = 0;
    // In both bindings 1 means a value per face and 2 a value per vertex. Material binding 0 means
    // one material for the whole mesh; normal binding 0 leaves the computed face normals.
    int NormalBinding = 0, MaterialBinding = 0;
    // VertexOrdering is 0 when unknown, 1 for clockwise and 2 for counter-clockwise. ShapeType 1
    // marks a solid, the one value that lets faces be culled.
    int VertexOrdering = 0, ShapeType = 0;
    // How many leading entries of the pass's shared transformation list are in force. Lowering
    // this number is all it takes to undo transformations; the entries themselves are dropped
    // later, by the next one added.
    int TransformationCount = 0;
};

// VRML 1.0 faces are one-sided for solid shapes of known vertex order; counter-clockwise ones
// lose their back faces, clockwise ones their front faces.
void VersionOneCulling(const TMeshState& state, bool& oneSided, bool& cullBack) {
    oneSided = state.ShapeType == 1 && state.VertexOrdering != 0;
    cullBack = state.VertexOrdering == 2;
}

// The list of transformations is shared by all states, while each state carries its own count. An
// inner separator adds entries only behind those of the outer state, so the outer ones are still
// intact when its count comes back into force.
class TMeshPass : public TWalk {
public:
    // One state is pushed at the start so that State() is valid for nodes outside any separator.
    TMeshPass(glVRML& model, vrml::TVRML& scene) : TWalk(model, scene), Model_(model) { States_.emplace_back(); }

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
    TTransformations Transformations_;
    // Pushes in Enter and pops in Leave must stay paired by node kind, as the top entry is taken
    // to belong to the node being left.
    std::vector<int> Saved_; // transformation counts to restore (VRML 2.0 Transform, TransformSeparator)
};

// A node's effect on the state happens here, before anything nested in it is visited. The cases
// that return false have already walked the fields they need themselves, in an order of their own.
bool TMeshPass::Enter(TVRMLNode& node) {
    switch (node.Kind) {
    // The copy lets nested nodes start from the outer settings and change them freely; Leave drops
    // it with all those changes.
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
        // A matrix with fewer than 16 values is ignored, since the copy below reads exactly 16.
        if (m.size() < 16) return true;
        TTransformation t;
        t.Kind = 3;
        std::copy_n(m.begin(), 16, t.Data);
        // Cuts off entries left behind by a scope that has ended, so that the new one lands right
        // at the index given by the count.
        Transformations_.resize(std::size_t(State().TransformationCount));
        Transformations_.push_back(t);
        ++State().TransformationCount;
        return true;
    }
    case kNormalBinding: State().NormalBinding = Binding(Long(node, "value")); return true;
    case kMaterialBinding: State().MaterialBinding = Binding(Long(node, "value")); return true;
    case kShapeHints: ShapeHints(node); return true;
    case kMaterial: Material(node); return true;
    case kShape:
        // The appearance goes first because the geometry takes whatever material is current at the
        // moment its mesh is made.
        WalkField(node, "appearance");
        WalkField(node, "geometry");
        return false;
    case kAppearance:
        // The material goes before the texture: TexturedMaterial derives its entry from the
        // current material and then replaces it as current.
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
    case kSeparator: States_.pop_back(); return;
    case kTransform:
        // A VRML 1.0 Transform goes on acting on the nodes that follow it, up to the end of the
        // enclosing separator, so its count is kept. In VRML 2.0 it holds for its children alone.
        // The saved count is popped in both versions to keep the stack paired.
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
    // Drops stale entries first. If a scope with count 2 ended after an inner one had grown the
    // list to 5, the list is cut to 2, the new entry becomes index 2 and the count becomes 3.
    Transformations_.resize(std::size_t(State().TransformationCount));
    Transformations_.push_back(t);
    ++State().TransformationCount;
}

void TMeshPass::AddRotation(const std::vector<float>& r, float sign) {
    // A rotation field with fewer than four values adds no entry, and the count stays as it was.
    if (r.size() >= 4) AddTransformation(2, {r[0] * sign, r[1], r[2], r[3]});
}

void TMeshPass::TransformNode(const TVRMLNode& node) {
    // The entries follow the order of the VRML Transform formula, with the translation first and
    // the negated center last. Transformations do not commute, so reordering these calls would
    // move the shapes. A missing scale falls back to 1 on each axis, as 0 would flatten the mesh.
    const Vector3f t = Vec3(node, "translation"), c = Vec3(node, "center");
    const Vector3f s = Vec3(node, V1() ? "scaleFactor" : "scale", {1, 1, 1});
    AddTransformation(0, {t.X, t.Y, t.Z});
    AddTransformation(0, {c.X, c.Y, c.Z});
    AddRotation(Floats(node, "rotation"), 1);
    AddRotation(Floats(node, "scaleOrientation"), 1);
    AddTransformation(1, {s.X, s.Y, s.Z});
    AddRotation(Floats(node, "scaleOrientation"), -1);
    AddTransformation(0, {-c.X, -c.Y, -c.Z});
}

void TMeshPass::PlaceMesh(const TVRMLNode& node, TMesh* mesh) {
    Model_.AddMesh(node, mesh);
    // With no transformation in force the mesh keeps the matrix it was created with.
    if (State().TransformationCount == 0) return;
    Matrix4f m;
    // Only the first TransformationCount entries are used; the vector may still hold entries of
    // scopes already left.
    TransformationsToMatrix(Transformations_.data(), State().TransformationCount, m);
    mesh->SetMatrix(m);
}

void TMeshPass::ShapeHints(const TVRMLNode& node) {
    // An ordering that matches none of the three codes leaves the inherited one in force.
    const std::int32_t ordering = Long(node, "vertexOrdering");
    if (ordering == Code(1)) State().VertexOrdering = 0;
    else if (ordering == Code(2)) State().VertexOrdering = 1;
    else if (ordering == Code(3)) State().VertexOrdering = 2;
    const std::int32_t shape = Long(node, "shapeType");
    // Codes 1 and 2 become 0 and 1; another value is stored as it is. VersionOneCulling tests for
    // 1.
    State().ShapeType = shape == Code(1) ? 0 : shape == Code(2) ? 1 : shape;
}

// Every material of the node is registered; the first becomes current. What binds no material per
// part or vertex (overall and default bindings, primitive shapes) takes that first one, as VRML 1.0
// binds a Material of several values overall, and as the display list applies the node.
void TMeshPass::Material(TVRMLNode& node) {
    // A node with no materials leaves the current one unchanged. Each is registered under its node
    // and its index i, the pair by which UseMaterial later looks it up.
    const std::int32_t count = node.GetMaterialCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const int entry = Model_.RegisterMaterial(node, node.GetMaterial(i), i);
        if (i == 0) State().CurrentMaterial = entry;
    }
}

// Turns a VRML 1.0 wrap code into the number SetWrap takes, where 1 is repeat and 0 is not,
// matching what ImageTexture passes for its repeat flags. An unknown code ends the conversion with
// an exception.
std::uint8_t WrapMode(std::int32_t code) {
    if (code == Code(1)) return 0;
    if (code == Code(0)) return 1;
    throw EOGLVRML("Could not convert VRML enumeration (" + std::to_string(code) + ") to wrap mode.");
}

void TMeshPass::TexturedMaterial(const TVRMLNode& node, int textureEntry, std::int32_t wrapS, std::int32_t wrapT) {
    glTexture* texture = Model_.Textures[std::size_t(textureEntry)].Texture;
    texture->SetWrap(static_cast<std::uint8_t>(wrapS), static_cast<std::uint8_t>(wrapT));
    // The entry is derived from the material current so far, so this must run before
    // CurrentMaterial is replaced. Shapes that follow in the same state then use the textured
    // entry.
    const int entry = Model_.RegisterTexturedMaterial(node, State().CurrentMaterial);
    Model_.Materials[std::size_t(entry)].Material->SetTexture(texture);
    State().CurrentMaterial = entry;
}

// The pixel layout of an image of that many components: each is uploaded in its own format, as
// one format for all (GL_RGB) would read three bytes a pixel from images that hold one or two.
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
    // A file name takes precedence over an inline image. If the named file is not found, the
    // inline image is not tried and the current material stays. With neither a name nor a sized
    // image, entry stays -1 and nothing changes.
    const std::string name = FirstString(node, "filename");
    const vrml::TVRMLImage& image = node.GetProperty("image").Image;
    int entry = -1;
    if (!name.empty()) {
        const std::string file = TextureFile(name, Scene_.FileName);
        if (file.empty()) return;
        entry = Model_.RegisterTexture(node, file);
    } else if (image.Width > 0 && image.Height > 0) {
        GLint internal = 0;
        GLenum format = 0;
        // Runs before the texture is registered, so an unsupported component count throws without
        // leaving an empty entry in the model.
        ImageFormat(image.Components, internal, format);
        entry = Model_.RegisterTexture(node, "");
        // Pixels the file left out are black.
        std::vector<std::uint8_t> pixels = image.Pixels;
        // Brings the buffer to exactly the size OpenGL will read, for example 3 x 2 x 3 = 18 bytes
        // for an RGB image of 3 by 2 pixels. Surplus bytes are cut off.
        pixels.resize(std::size_t(image.Width) * std::size_t(image.Height) * std::size_t(image.Components));
        GLint alignment = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        // Rows are packed without padding. With an alignment of 4, the 9-byte rows of an RGB image
        // 3 pixels wide would be read 12 bytes apart, shearing the picture and running past the
        // end of the buffer. The former alignment is put back after the upload, as it is global to
        // the OpenGL context.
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
        TexturedMaterial(node, Model_.RegisterTexture(node, file), Bool(node, "repeatS") ? 1 : 0,
                         Bool(node, "repeatT") ? 1 : 0);
    }
}

void TMeshPass::Font(TVRMLNode& node) {
    std::string face = "Times new roman";
    bool bold = false, italic = false;
    if (V1()) {
        // In VRML 1.0 the font is registered at the AsciiText, which looks back for the style in
        // effect; the FontStyle node itself does nothing. In VRML 2.0 it is the other way round,
        // the FontStyle being reached through its Text node.
        if (node.Kind == kFontStyle) return;
        if (const TVRMLNode* style = node.FindPreceding(kFontStyle)) {
            const std::int32_t family = Long(*style, "family"), bits = Long(*style, "style");
            if (family == Code(2)) face = "Helvetica";
            else if (family == Code(3)) face = "Courier";
            // The style is a set of flags here, so bold and italic can both be on.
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
        // The flag Code(3) stands for all parts and overrides the others, which are then not
        // looked at.
        if ((parts & Code(3)) == 0) {
            side = (parts & Code(0)) != 0;
            bottom = (parts & Code(1)) != 0;
            top = (parts & Code(2)) != 0;
        }
    } else {
        side = Bool(node, "side");
        bottom = Bool(node, "bottom");
        // Only a node that has a "top" field can switch its top off; for the others the bit stays
        // set.
        top = !node.HasProperty("top") || Bool(node, "top");
    }
    // The shapes' cylinder has its -Y end in bit 1, the cone its +Y end.
    const std::uint8_t upper = cylinder ? 4 : 2, lower = cylinder ? 2 : 4;
    // Side and bottom without top give 1 + 2 = 3 for a cylinder but 1 + 4 = 5 for a cone.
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
    // Reached for the cylinder alone, as Enter calls this method for five kinds and the other four
    // are handled above.
    default:
        mesh = CreateCylinderMesh(Parts(node, true), 1, material, FloatAt(node, "height", 0), FloatAt(node, "radius", 0),
                                  kStep);
        break;
    }
    PlaceMesh(node, mesh);
    bool oneSided = false, cullBack = false;
    // VRML 2.0 primitives keep both flags false, so they are drawn two-sided; in VRML 1.0 the
    // current shape hints decide.
    if (V1()) VersionOneCulling(State(), oneSided, cullBack);
    for (std::int32_t g = 0; g < mesh->FaceGroupCount; ++g) {
        TFaceGroup& group = mesh->FaceGroups[std::size_t(g)];
        group.CullingControlled = true;
        group.OneSided = oneSided;
        group.CullBack = cullBack;
    }
}

// ---- face sets

// The faces of a face set. Faces closed by -1 that all have one size of 1 or 2 vertices cannot be
// drawn.
std::vector<TFace> SplitFaces(const std::vector<std::int32_t>& coordIndex) {
    std::vector<TFace> faces = Runs(coordIndex);
    // Holds the one size seen so far, 0 before the first closed face. The indices 0 1 -1 2 3 -1
    // give two faces of 2 and throw, while 0 1 -1 2 3 4 -1 mixes 2 and 3 and passes. A last run
    // without its -1 is not checked.
    std::size_t uniform = 0;
    for (const TFace& face : faces) {
        if (!face.Closed) continue;
        if (uniform != 0 && uniform != face.Count) return faces;
        uniform = face.Count;
    }
    if (uniform == 1 || uniform == 2) throw EOGLVRML("Cannot created faces with 1 or 2 vertices per face");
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
    // Must run before the first vertex is added, as AddFace and AddVertex write through Group_.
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
    // TexCoords_ decides whether coordinates are looked up per vertex, GroupTexCoords_ whether the
    // face groups are declared to have them. The two can differ in VRML 2.0, when an index list is
    // given without a texCoord node.
    bool TexCoords_ = false, GroupTexCoords_ = false, GroupColours_ = false;
    bool Ccw_ = true, OneSided_ = false, CullBack_ = false;
    // Same numbers as the material binding. It stays 0 in VRML 2.0, so there a mesh has a single
    // material.
    int MaterialMode_ = 0;
    TVRMLNode* MaterialNode_ = nullptr;
    TFaceGroup* Group_ = nullptr;
    // PreviousMaterial_ is an index within the Material node, MeshMaterial_ the matching slot in
    // the mesh's own material list.
    std::int32_t PreviousMaterial_ = -1, MeshMaterial_ = 0;
    // Both carry over from vertex to vertex until a binding replaces them. White stays in place
    // when the node binds no colours.
    Vector3f Normal_, Colour_{1, 1, 1};
};

TFaceSetBuilder::TFaceSetBuilder(glVRML& model, TVRMLNode& node, TMesh& mesh, const TMeshState& state, bool v1)
    : Model_(model), Node_(node), Mesh_(mesh), CoordIndex_(node.GetProperty("coordIndex").Longs) {
    NormalIndex_ = IndexList(node, "normalIndex");
    TexIndex_ = IndexList(node, v1 ? "textureCoordIndex" : "texCoordIndex");
    const bool texNode = !v1 && NodeOf(node, "texCoord") != nullptr;
    TexCoords_ = v1 ? !TexIndex_.empty() : texNode;
    GroupTexCoords_ = texNode || !TexIndex_.empty();
    if (v1) {
        MaterialIndex_ = IndexList(node, "materialIndex");
        NormalPerFace_ = state.NormalBinding == 1;
        NormalPerVertex_ = state.NormalBinding == 2;
        MaterialMode_ = state.MaterialBinding;
        Ccw_ = state.VertexOrdering == 2;
        VersionOneCulling(state, OneSided_, CullBack_);
        // Per-face and per-vertex bindings pick from the materials of this node by index, not from
        // the state's current material.
        MaterialNode_ = node.FindPreceding(kMaterial);
    } else {
        ColorIndex_ = node.GetProperty("colorIndex").Longs;
        const bool normalNode = NodeOf(node, "normal") != nullptr, colorNode = NodeOf(node, "color") != nullptr;
        NormalPerFace_ = normalNode && !Bool(node, "normalPerVertex");
        NormalPerVertex_ = normalNode && Bool(node, "normalPerVertex");
        ColourPerFace_ = colorNode && !Bool(node, "colorPerVertex");
        ColourPerVertex_ = colorNode && Bool(node, "colorPerVertex");
        GroupColours_ = colorNode;
        Ccw_ = Bool(node, "ccw");
        OneSided_ = Bool(node, "solid");
        // The back faces are those away from the declared winding, so a clockwise set loses its
        // front faces in OpenGL's default sense.
        CullBack_ = Ccw_;
    }
    // The shared material is the first one added to the new mesh, which gives it slot 0;
    // StartGroup relies on that. In the other modes UseMaterial adds materials as they are needed.
    if (MaterialMode_ == 0) Mesh_.AddMaterial(Model_.Materials[std::size_t(state.CurrentMaterial)].Material);
}

void TFaceSetBuilder::Build(const std::vector<TFace>& faces) {
    for (std::size_t f = 0; f < faces.size(); ++f) AddFace(f, faces[f]);
}

void TFaceSetBuilder::StartGroup(std::size_t count) {
    const std::int32_t g = Mesh_.AddFaceGroup(std::int32_t(count), 0, 0, GroupTexCoords_, GroupColours_, true, OneSided_,
                                              CullBack_);
    // Taken after the add, so that the pointer names the group just made.
    Group_ = &Mesh_.FaceGroups[std::size_t(g)];
    Group_->MaterialMode = static_cast<std::uint8_t>(MaterialMode_);
    // Mode 0 needs one entry for the whole group. Mode 1 appends one per face and mode 2 one per
    // vertex, so those lists start empty and must grow in step with the faces or indices.
    if (MaterialMode_ == 0) Group_->MaterialIndices = {0};
}

// Only the latest group is compared, so faces keep their file order and groups are not merged
// later. Sizes 3 3 4 3 5 5 give five groups: the two triangles, the quad, the triangle, and each
// pentagon by itself.
void TFaceSetBuilder::AddFace(std::size_t f, const TFace& face) {
    // Faces of more than four vertices are polygons, a group each.
    if (Group_ == nullptr || std::size_t(Group_->VerticesPerFace) != face.Count || face.Count > 4) StartGroup(face.Count);
    std::vector<Vector3f> points;
    for (std::size_t k = face.First; k < face.First + face.Count; ++k)
        points.push_back(ToVector(Node_.GetCoordinate(CoordIndex_[k])));
    // The fallback for faces with fewer than three points, which have no plane to take a normal
    // from.
    Normal_ = {0, 0, 1};
    if (points.size() >= 3) FaceNormal3f(points[0], points[1], points[2], Ccw_, Normal_);
    const std::int32_t fi = std::int32_t(f);
    // Replaces the computed normal. Per-face lists are read at the face number f, which also
    // serves as the index itself when the list is absent.
    if (NormalPerFace_) Normal_ = ToVector(Node_.GetNormal(Pick(NormalIndex_, f, fi)));
    if (ColourPerFace_) Colour_ = ToVector(Node_.GetColor(Pick(ColorIndex_, f, fi)));
    // Has to come before the push below, which stores the slot that this call leaves in
    // MeshMaterial_.
    if (MaterialMode_ == 1) UseMaterial(Pick(MaterialIndex_, f, fi));
    for (std::size_t k = face.First; k < face.First + face.Count; ++k) AddVertex(k, points[k - face.First]);
    if (MaterialMode_ == 1) Group_->MaterialIndices.push_back(MeshMaterial_);
    ++Group_->FaceCount;
}

void TFaceSetBuilder::AddVertex(std::size_t k, const Vector3f& point) {
    const std::int32_t coord = CoordIndex_[k];
    // Per-vertex lists run parallel to coordIndex, with its -1 entries counted. In 0 1 2 -1 2 1 3
    // -1 the second face starts at k = 4, so its first normal is entry 4 of the list. Without a
    // list the coordinate index, here 2, picks the normal.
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
    // The index the mesh returns is the one stored, so nothing here assumes that vertices are
    // numbered in the order of the calls.
    Group_->Indices.push_back(static_cast<std::uint32_t>(vertex));
}

// The mesh's material for the index of the Material node in effect (its index 0 when there is
// no entry of that index).
void TFaceSetBuilder::UseMaterial(std::int32_t index) {
    // Runs of equal indices are looked up once and keep their slot. With entries 0 to 2
    // registered, the indices 2 2 5 cause a search for 2, none for the repeat, and then one for 5
    // that falls back to entry 0.
    if (index == PreviousMaterial_) return;
    PreviousMaterial_ = index;
    int entry = MaterialNode_ ? Model_.FindMaterial(*MaterialNode_, index) : -1;
    if (entry < 0 && MaterialNode_) entry = Model_.FindMaterial(*MaterialNode_, 0);
    // Reached when no Material node precedes the face set, or when it has no entry 0 either.
    // FaceSet then releases the mesh and passes the exception on.
    if (entry < 0) throw EOGLVRML("Could not find material with index " + std::to_string(index) + ".");
    MeshMaterial_ = Mesh_.AddMaterial(Model_.Materials[std::size_t(entry)].Material);
}

void TMeshPass::FaceSet(TVRMLNode& node) {
    const std::vector<std::int32_t>& coordIndex = node.GetProperty("coordIndex").Longs;
    if (coordIndex.empty()) return;
    // Done before the mesh is created, so a rejected index list leaves nothing to release.
    const std::vector<TFace> faces = SplitFaces(coordIndex);
    auto* mesh = new TMesh(node.DEFName, 2.0f, static_cast<std::int32_t>(coordIndex.size()));
    try {
        TFaceSetBuilder(Model_, node, *mesh, State(), V1()).Build(faces);
    } catch (...) {
        // The mesh has not been given to the model yet, so this method still has to release it
        // when building fails.
        mesh->Release();
        throw;
    }
    PlaceMesh(node, mesh);
}

} // namespace

// Runs the pass over the scene's roots. Exceptions for unusable scene data reach the caller, and
// the model then keeps what was added up to that point. An OpenGL context must be current if the
// scene holds inline images, as they are uploaded during the walk.
void ConvertVRMLMeshes(glVRML& model, vrml::TVRML& scene) {
    TMeshPass pass(model, scene);
    pass.Roots();
}

} // namespace kq
