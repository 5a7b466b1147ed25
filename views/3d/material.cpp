/*
 * Keeps a material's settings beside their OpenGL forms and sends them when the material is
 * current. Apply assumes a base state of smooth shading, filled polygons and back-face culling,
 * and changes just what differs; Restore leads back to it. While Applied is set, many setters also
 * pass a change straight to OpenGL, and Locked makes the setters and Assign do nothing. The
 * texture is reference counted, with one reference held here.
 */
#include "views/3d/material.h"

#include <algorithm>

#include "views/gl/anim_globals.h"

namespace kq {

namespace {

bool IsCurrentMaterialOfActiveScreen(const IMaterial* material) {
    IScreen3D* screen = GetActiveScreen3D();
    return screen && screen->CurrentMaterial() == material;
}

} // namespace

glMaterial::~glMaterial() {
    // Restore unbinds the texture, so it has to come before the reference is given up.
    if (Applied)
        Restore();
    if (Texture_)
        Texture_->Release();
}

// Leaves out the texture, Applied and Locked: the first needs its reference counted by the caller,
// the others belong to the object and not to its look.
void glMaterial::CopyFields(const glMaterial& source) {
    Diffuse_ = source.Diffuse_;
    Emission_ = source.Emission_;
    Specular_ = source.Specular_;
    Ambient_ = source.Ambient_;
    Transparent = source.Transparent;
    Shininess_ = source.Shininess_;
    Transparency_ = source.Transparency_;
    ShadeModel_ = source.ShadeModel_;
    Solid_ = source.Solid_;
    CullingEnabled_ = source.CullingEnabled_;
    CullFaces_ = source.CullFaces_;
    CullBack = source.CullBack;
    Emissive_ = source.Emissive_;
    GLShininess_ = source.GLShininess_;
    GLShadeModel_ = source.GLShadeModel_;
    GLPolygonMode_ = source.GLPolygonMode_;
    GLCullFace_ = source.GLCullFace_;
    GLDiffuse_ = source.GLDiffuse_;
    GLAmbient_ = source.GLAmbient_;
    GLEmission_ = source.GLEmission_;
    GLSpecular_ = source.GLSpecular_;
}

void glMaterial::Assign(const IMaterial& source, bool takeOver) {
    if (Locked)
        return;
    ITexture* texture = source.Texture();
    // The new reference is taken before the old one is released, so a texture shared by both
    // materials cannot drop to zero in between.
    if (texture)
        texture->AddRef();
    if (Texture_)
        Texture_->Release();
    Texture_ = texture;
    HasTexture = texture != nullptr;
    if (const auto* gl = dynamic_cast<const glMaterial*>(&source)) {
        CopyFields(*gl);
    } else {
        SetDiffuse(source.Diffuse());
        SetEmission(source.Emission());
        SetSpecular(source.Specular());
        SetAmbient(source.Ambient());
        SetShininess(source.Shininess());
        SetShadeModel(source.ShadeModel());
        SetCullingEnabled(source.CullingEnabled());
        SetCullFaces(source.CullFaces());
        SetCullBack(source.CullBack);
        SetTransparency(source.Transparency());
        SetSolid(source.Solid());
    }
    if (takeOver && IsCurrentMaterialOfActiveScreen(&source)) {
        // The applied state moves over without OpenGL calls; the source loses it, so its
        // destructor does not restore what this material now answers for.
        Applied = source.Applied;
        const_cast<IMaterial&>(source).Applied = false;
    }
}

void glMaterial::SetShininess(float value) {
    if (Locked)
        return;
    const float x = std::clamp(value, 0.0f, 1.0f);
    // The range 0 to 1 maps to OpenGL's 0 to 128, so 0.5 becomes 64. The old value is stored over
    // last, since the test needs it to tell a change.
    GLShininess_ = x * 128;
    if (Applied && x != Shininess_)
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, GLShininess_);
    Shininess_ = x;
}

void glMaterial::SetTransparency(float value) {
    if (Locked)
        return;
    Transparency_ = std::clamp(value, 0.0f, 1.0f);
    // Opacity travels as the alpha of the diffuse colour: a transparency of 0.25 gives 0.75.
    GLDiffuse_.A = 1 - Transparency_;
    Transparent = Transparency_ > 0;
}

void glMaterial::SetTexture(ITexture* texture) {
    if (Locked || texture == Texture_)
        return;
    if (Applied) {
        // The old texture is unbound while its reference is still held, and before the new one is
        // bound.
        if (Texture_)
            Texture_->Unbind();
        if (texture)
            texture->Bind();
    }
    if (Texture_)
        Texture_->Release();
    Texture_ = texture;
    if (Texture_)
        Texture_->AddRef();
    HasTexture = Texture_ != nullptr;
}

void glMaterial::SetShadeModel(std::uint8_t model) {
    if (Locked)
        return;
    // Other numbers leave the OpenGL value at the last valid model.
    if (model <= 1)
        GLShadeModel_ = model == 1 ? GL_SMOOTH : GL_FLAT;
    if (Applied && model != ShadeModel_)
        glShadeModel(GLShadeModel_);
    ShadeModel_ = model;
}

void glMaterial::SetSolid(bool filled) {
    if (Locked)
        return;
    GLPolygonMode_ = filled ? GL_FILL : GL_LINE;
    if (Applied && filled != Solid_)
        glPolygonMode(GL_FRONT_AND_BACK, GLPolygonMode_);
    Solid_ = filled;
}

void glMaterial::SetCullingEnabled(bool on) {
    if (Locked)
        return;
    if (Applied && !CullFaces_)
        glDisable(GL_CULL_FACE);
    CullingEnabled_ = on;
}

void glMaterial::SetCullFaces(bool on) {
    if (Locked)
        return;
    // With culling not enabled for this material the wish is just stored.
    if (Applied && on != CullFaces_ && CullingEnabled_) {
        if (on)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
    }
    CullFaces_ = on;
}

void glMaterial::SetCullBack(bool back) {
    if (Locked)
        return;
    GLCullFace_ = back ? GL_BACK : GL_FRONT;
    if (Applied && CullFaces_ && back != CullBack && CullingEnabled_)
        glCullFace(GLCullFace_);
    CullBack = back;
}

// Alpha is left alone, so a new diffuse colour keeps the transparency set before.
void glMaterial::SetColor(Vector3f& field, Color4f& glField, const Vector3f& c) {
    field = c;
    glField.R = c.X;
    glField.G = c.Y;
    glField.B = c.Z;
}

void glMaterial::SetDiffuse(const Vector3f& c) {
    if (Locked)
        return;
    SetColor(Diffuse_, GLDiffuse_, c);
    // Goes out as the current colour, which lighting takes up only while GL_COLOR_MATERIAL is on.
    if (Applied)
        glColor4fv(&GLDiffuse_.R);
}

void glMaterial::SetEmission(const Vector3f& c) {
    if (Locked)
        return;
    SetColor(Emission_, GLEmission_, c);
    Emissive_ = c.X != 0 || c.Y != 0 || c.Z != 0;
    if (Applied)
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &GLEmission_.R);
}

void glMaterial::SetSpecular(const Vector3f& c) {
    if (Locked)
        return;
    SetColor(Specular_, GLSpecular_, c);
    if (Applied)
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &GLSpecular_.R);
}

void glMaterial::SetAmbient(const Vector3f& c) {
    if (Locked)
        return;
    SetColor(Ambient_, GLAmbient_, c);
    if (Applied)
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &GLAmbient_.R);
}

void glMaterial::SetAmbientAndDiffuse(const Vector3f& c) {
    if (Locked)
        return;
    SetColor(Diffuse_, GLDiffuse_, c);
    SetColor(Ambient_, GLAmbient_, c);
    if (Applied) {
        glColor4fv(&GLDiffuse_.R);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &GLAmbient_.R);
    }
}

void glMaterial::Apply() {
    if (Applied)
        return;
    IScreen3D* screen = GetActiveScreen3D();
    // Applying also makes this the screen's current material. SetMaterial may come back into
    // Apply, so Applied is tested again before anything is sent.
    if (screen && screen->CurrentMaterial() != this) {
        screen->SetMaterial(this);
        if (Applied) // the screen applied it while making it current
            return;
    }
    SendMaterialColours(*this);
    if (ShadeModel_ != 1)
        glShadeModel(GLShadeModel_);
    if (!Solid_)
        glPolygonMode(GL_FRONT_AND_BACK, GLPolygonMode_);
    // Culling is on with back faces in the base state, so a material that culls those needs no
    // call.
    if (CullingEnabled_) {
        if (!CullFaces_)
            glDisable(GL_CULL_FACE);
        else if (!CullBack)
            glCullFace(GLCullFace_);
    }
    if (Texture_)
        Texture_->Bind();
    Applied = true;
}

void glMaterial::Restore() {
    if (!Applied)
        return;
    if (ShadeModel_ != 1)
        glShadeModel(GL_SMOOTH);
    if (!Solid_)
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (Texture_)
        Texture_->Unbind();
    if (CullingEnabled_ && !CullFaces_)
        glEnable(GL_CULL_FACE);
    // Front-face culling would otherwise outlive the material and hide the next one's faces.
    if (CullingEnabled_ && CullFaces_ && !CullBack)
        glCullFace(GL_BACK);
    // Emission goes back to black, while the other colours and the shininess stay until something
    // else sends its own.
    const float noEmission[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, noEmission);
    Applied = false;
}

// Reads through the interface, so it serves any IMaterial. Transparency goes into the diffuse
// alpha alone; the other three colours are sent with alpha 1.
void SendMaterialColours(const IMaterial& material) {
    const auto send = [](GLenum name, const Vector3f& c) {
        const Color4f colour{c.X, c.Y, c.Z, 1};
        glMaterialfv(GL_FRONT_AND_BACK, name, &colour.R);
    };
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material.Shininess() * 128);
    send(GL_AMBIENT, material.Ambient());
    send(GL_EMISSION, material.Emission());
    send(GL_SPECULAR, material.Specular());
    const Vector3f diffuse = material.Diffuse();
    glColor4f(diffuse.X, diffuse.Y, diffuse.Z, 1 - material.Transparency());
}

} // namespace kq
