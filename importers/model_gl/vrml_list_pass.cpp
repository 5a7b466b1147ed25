/*
 * Replays a VRML scene as immediate OpenGL calls, in scene order. The walk calls Enter on the way
 * into a node and Leave on the way out: Enter changes matrices, bindings, material, texture or
 * font, and shape nodes draw with whatever is then current. Separators push a copy of the state
 * and a matrix, and Leave undoes both. Materials, textures, fonts and meshes are looked up in the
 * model by node, so they have to be registered there before this pass runs. V1() picks between the
 * two VRML generations, which differ in field names, scoping and colouring.
 */
#include <GL/gl.h>

#include <numbers>

#include "importers/model_gl/vrml_conversion.h"
#include "importers/model_gl/vrml_scene_walk.h"
#include "kernel/files/windows1252.h"
#include "views/3d/material.h"
#include "views/3d/mesh.h"
#include "views/pictures/texture.h"

namespace kq {

namespace {

using namespace vrmlgl;

// ---- the display-list pass

struct TListState {
    // Tells whether this level altered the texture matrix. A Separator starts with false, so on
    // leaving it resets the matrix only for a change made inside it.
    bool TextureMatrixChanged = false;
    // Diffuse colour of the material set last at this level; LineSet starts with it.
    Vector3f Colour;
    // As LineSet reads them, 1 sends a value once per line and 2 once per vertex; with other
    // values nothing is sent and the current one stays.
    int NormalBinding = 0, MaterialBinding = 0;
    glMaterial* Material = nullptr; // of a Separator: the material applied when it began
};

// The constructor puts one state on the stack, so State() is valid outside any Separator. Each
// push in Enter for a Separator is matched by the pop in Leave, and that first entry stays to the
// end.
class TListPass : public TWalk {
public:
    TListPass(glVRML& model, vrml::TVRML& scene) : TWalk(model, scene), Model_(model) { States_.emplace_back(); }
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
    // Material whose Apply has not yet been undone. Run sets it before the walk, so Material and
    // Leave can call Restore on it without a null test.
    glMaterial* LastMaterial_ = nullptr;
    // Index into Model_.Textures, or negative when the node met last has no texture registered;
    // Mesh then draws untextured.
    int LastTexture_ = -1;
    int CurrentFont_ = -1;
};

// Brackets the walk with a saved matrix and saved attributes, so what is drawn after it does not
// inherit the scene's transformations. Materials[0] has to exist: it is the material of everything
// that comes before the first material node.
void TListPass::Run() {
    glPushMatrix();
    glPushAttrib(0x2BA1);
    glEnable(GL_NORMALIZE);
    LastMaterial_ = Model_.Materials[0].Material;
    LastMaterial_->Apply();
    Roots();
    // Line colours and SendMaterial write the emission directly, outside any glMaterial, so it is
    // set back to black here or the last line's glow could stay on.
    const GLfloat black[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    LastMaterial_->Restore();
    glPopAttrib();
    glPopMatrix();
}

bool TListPass::Enter(TVRMLNode& node) {
    switch (node.Kind) {
    case kSeparator:
        glPushMatrix();
        // The copy hands the parent's bindings and colour down to the Separator; changes inside it
        // vanish when the copy is popped.
        States_.push_back(State());
        State().TextureMatrixChanged = false;
        State().Material = LastMaterial_;
        return true;
    // Saves the matrix alone: bindings, materials and textures set inside stay in force for the
    // nodes that follow.
    case kTransformSeparator: glPushMatrix(); return true;
    case kTransform: Transform(node); return true;
    case kTranslation: glTranslatef(FloatAt(node, "translation", 0), FloatAt(node, "translation", 1),
                                    FloatAt(node, "translation", 2)); return true;
    case kRotation: Rotate(Floats(node, "rotation"), 1); return true;
    // The default is 1, since a missing factor taken as 0 would flatten everything after it.
    case kScale: glScalef(FloatAt(node, "scaleFactor", 0, 1), FloatAt(node, "scaleFactor", 1, 1),
                          FloatAt(node, "scaleFactor", 2, 1)); return true;
    case kMatrixTransform:
        // glMultMatrixf reads 16 floats, so a shorter field is skipped to avoid reading past its
        // end. VRML writes matrices for row vectors, which gives the same memory order as OpenGL's
        // columns, so no transposition is needed.
        if (Floats(node, "matrix").size() >= 16) glMultMatrixf(Floats(node, "matrix").data());
        return true;
    case kNormalBinding: State().NormalBinding = Binding(Long(node, "value")); return true;
    case kMaterialBinding: State().MaterialBinding = Binding(Long(node, "value")); return true;
    case kMaterial: Material(node); return true;
    case kTexture2: case kImageTexture: Texture(node); return true;
    case kTexture2Transform: TextureTransform(node); return true;
    // The order is fixed here whatever the order in the file: material and texture must be current
    // before the geometry draws. Returning false keeps the walk from visiting the same fields
    // again.
    case kShape:
        WalkField(node, "appearance");
        WalkField(node, "geometry");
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
    // Text walks the font style itself, hence false.
    case kText: Text(node); return false;
    case kFontStyle: CurrentFont_ = glVRML::UsedBy(Model_.Fonts, node); return true;
    default: return true;
    }
}

void TListPass::Leave(TVRMLNode& node) {
    switch (node.Kind) {
    case kSeparator: {
        if (State().TextureMatrixChanged) ResetTextureMatrix();
        glPopMatrix();
        glMaterial* outer = State().Material;
        States_.pop_back();
        // What follows the Separator draws in the material of its parent, not in the one applied
        // last inside it (texts and lines take the current material; materials sent per part or
        // vertex changed it too).
        LastMaterial_->Restore();
        outer->Apply();
        LastMaterial_ = outer;
        return;
    }
    case kTransformSeparator: glPopMatrix(); return;
    case kTransform:
        // Matches the push in Transform. In VRML 1 a Transform has no children and acts on its
        // following siblings, so its matrix stays until the enclosing separator pops it.
        if (!V1()) glPopMatrix();
        return;
    case kTexture2: glDisable(GL_TEXTURE_2D); return;
    default: return;
    }
}

// Element 0 goes to glRotatef as the angle and the next three as the axis; a sign of -1 gives the
// inverse rotation. A field with fewer than four values is skipped, for both signs alike, so a
// pair of calls still cancels out.
void TListPass::Rotate(const std::vector<float>& r, float sign) {
    if (r.size() >= 4) glRotatef(r[0] * sign, r[1], r[2], r[3]);
}

// OpenGL applies the last call to a point first: the centre moves to the origin, scaling happens
// along the axes of scaleOrientation, then come rotation, the way back and the translation. With
// centre (1,0,0), scale 2 and nothing else, the point (2,0,0) becomes 1, then 2, then 3 in x.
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
    glMatrixMode(GL_MODELVIEW);
    State().TextureMatrixChanged = false;
}

// Multiplies onto the current texture matrix, so successive nodes accumulate until
// ResetTextureMatrix. The rotation is converted from radians, 1.5708 giving 90 degrees. Matrix
// mode must return to GL_MODELVIEW, because the other methods issue their transformations without
// selecting a mode.
void TListPass::TextureTransform(const TVRMLNode& node) {
    const char* scale = V1() ? "scaleFactor" : "scale";
    glMatrixMode(GL_TEXTURE);
    State().TextureMatrixChanged = true;
    glTranslatef(FloatAt(node, "translation", 0), FloatAt(node, "translation", 1), 0);
    glScalef(FloatAt(node, scale, 0, 1), FloatAt(node, scale, 1, 1), 1);
    glTranslatef(FloatAt(node, "center", 0), FloatAt(node, "center", 1), 0);
    glRotatef(FloatAt(node, "rotation", 0) * 180 / std::numbers::pi_v<float>, 0, 0, 1);
    glTranslatef(-FloatAt(node, "center", 0), -FloatAt(node, "center", 1), 0);
    glMatrixMode(GL_MODELVIEW);
}

void TListPass::Material(const TVRMLNode& node) {
    const int entry = Model_.FindMaterial(node, 0);
    if (entry < 0) return;
    glMaterial* material = Model_.Materials[std::size_t(entry)].Material;
    // The previous material is undone before the new one is applied; the other way round, Restore
    // could overwrite what Apply has just set.
    LastMaterial_->Restore();
    material->Apply();
    State().Colour = material->Diffuse();
    LastMaterial_ = material;
}

void TListPass::Texture(const TVRMLNode& node) {
    LastTexture_ = glVRML::UsedBy(Model_.Textures, node);
    if (LastTexture_ >= 0) glBindTexture(GL_TEXTURE_2D, Model_.Textures[std::size_t(LastTexture_)].Texture->TextureName);
}

void TListPass::Mesh(const TVRMLNode& node) {
    TMesh* mesh = Model_.MeshOf(node);
    // The group count is tested before FaceGroups[0] is read below. Transparent meshes are left
    // out of this list.
    if (mesh == nullptr || mesh->Transparent || mesh->FaceGroupCount == 0) return;
    const bool textured = mesh->FaceGroups[0].HasTexCoords && LastTexture_ >= 0;
    // Texturing is on only around the mesh, so lines and texts drawn later are not textured by a
    // binding that is still in place.
    if (textured) glEnable(GL_TEXTURE_2D);
    RenderMesh(*mesh, false, false);
    if (textured) glDisable(GL_TEXTURE_2D);
}

// Leaves LastMaterial_ alone although it changes the OpenGL material; Leave therefore reapplies
// the outer material even if no material node occurred inside.
void TListPass::SendMaterial(TVRMLNode& node, std::int32_t index) {
    const vrml::VRMLMaterialValues m = node.GetMaterial(index);
    const GLfloat ambient[4] = {m.Ambient[0], m.Ambient[1], m.Ambient[2], 1};
    const GLfloat specular[4] = {m.Specular[0], m.Specular[1], m.Specular[2], 1};
    const GLfloat emissive[4] = {m.Emissive[0], m.Emissive[1], m.Emissive[2], 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glColor3fv(m.Diffuse);
    State().Colour = {m.Diffuse[0], m.Diffuse[1], m.Diffuse[2]};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emissive);
    // VRML shininess runs from 0 to 1 and OpenGL's exponent from 0 to 128, so 0.2 becomes 25.6.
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
    const std::vector<TFace> lines = Runs(coordIndex);
    // If every line has exactly two points, a single GL_LINES batch serves them all; otherwise
    // each gets its own strip. An empty set gives false, so glBegin is not called at all.
    bool allPairs = !lines.empty();
    for (const TFace& line : lines) allPairs = allPairs && line.Count == 2;
    glColor3fv(&State().Colour.X);
    auto sendColour = [](const std::array<float, 3>& c) {
        const GLfloat emission[4] = {c[0], c[1], c[2], 1};
        glColor3fv(c.data());
        // The emission makes the line show its colour even where lighting would leave it dark.
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    };
    if (allPairs) glBegin(GL_LINES);
    for (std::size_t p = 0; p < lines.size(); ++p) {
        if (!allPairs) glBegin(GL_LINE_STRIP);
        const std::int32_t pi = std::int32_t(p);
        if (!v1 && !colorPerVertex && colorNode) sendColour(node.GetColor(colorIndex.empty() ? pi : At(colorIndex, p)));
        if (v1 && State().NormalBinding == 1)
            glNormal3fv(node.GetNormal(normalIndex.empty() ? pi : At(normalIndex, p)).data());
        if (v1 && State().MaterialBinding == 1) SendMaterial(node, materialIndex.empty() ? pi : At(materialIndex, p));
        // First and Count address coordIndex, so k is also the position at which the parallel
        // index lists are read.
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

// Needs CurrentFont_ >= 0, which the callers check. Each byte selects one display list counted
// from ListBase, so UTF-8 text is first brought to one byte per character.
void TListPass::DrawString(const std::string& text) {
    const std::string bytes = V1() ? text : Utf8ToCp1252(text);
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
    // The outer push protects the scene from the scaling; the inner one is popped and renewed for
    // each string, discarding any movement left by the glyph lists. Since offsets are scaled too,
    // with size 12 the third string lies 24 units below the first.
    glPushMatrix();
    if (CurrentFont_ >= 0) {
        glDisable(GL_CULL_FACE);
        for (std::size_t i = 0; i < strings.size(); ++i) {
            if (i > 0) {
                glPopMatrix();
                glPushMatrix();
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
    // Entering the style node sets CurrentFont_, which is tested below.
    Walk(style);
    const float size = FloatAt(*style, "size", 0, 1);
    float spacing = FloatAt(*style, "spacing", 0, 1);
    const bool leftToRight = Bool(*style, "leftToRight"), horizontal = Bool(*style, "horizontal");
    const std::vector<std::string>& strings = node.GetProperty("string").Strings;
    glPushMatrix();
    glScalef(size, size, size);
    // Starts at the far end and reverses the step, so the last string lands on the origin: three
    // strings with spacing 1 lie at -2, -1 and 0.
    if (!Bool(*style, "topToBottom")) {
        glTranslatef(0, (1 - float(strings.size())) * spacing, 0);
        spacing = -spacing;
    }
    if (!leftToRight) glScalef(-1, 1, 1);
    if (!horizontal) {
        glTranslatef(0, -1, 0);
        // Cancels the mirroring above, so vertical text is not flipped in x.
        if (!leftToRight) glScalef(-1, 1, 1);
    }
    glPushMatrix();
    if (CurrentFont_ >= 0) Strings(strings, spacing, !horizontal);
    glPopMatrix();
    glPopMatrix();
}

// The caller must have pushed a matrix: each string or character pops it and pushes it again to
// start from the same origin, leaving exactly one for the caller to pop. Horizontal strings step
// down by spacing; vertical ones step sideways by spacing and down by 1 per character.
void TListPass::Strings(const std::vector<std::string>& strings, float spacing, bool vertical) {
    // A scale of -1 in Text reverses the winding of the glyph faces, and culling would then hide
    // the wrong side. Afterwards culling is on, whatever it was before.
    glDisable(GL_CULL_FACE);
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (!vertical) {
            glPopMatrix();
            glPushMatrix();
            glTranslatef(0, -float(i) * spacing, 0);
            DrawString(strings[i]);
            continue;
        }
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

void DrawVRMLScene(glVRML& model, vrml::TVRML& scene) {
    TListPass pass(model, scene);
    pass.Run();
}

} // namespace kq
