#pragma once
// The surface state 3D geometry is drawn under: colours, shininess, transparency, texture, shading,
// wire frame and face culling, with the OpenGL values kept ready. While applied, setters also send
// their change; a material held by a mesh is locked and ignores every change until let go.

#include <GL/gl.h>

#include "kernel/services/view_services.h"

namespace kq {

class glMaterial : public IMaterial {
public:
    ~glMaterial() override;

    Vector3f Diffuse() const override { return Diffuse_; }
    Vector3f Emission() const override { return Emission_; }
    Vector3f Specular() const override { return Specular_; }
    Vector3f Ambient() const override { return Ambient_; }
    float Shininess() const override { return Shininess_; }
    float Transparency() const override { return Transparency_; }
    ITexture* Texture() const override { return Texture_; }
    std::uint8_t ShadeModel() const override { return ShadeModel_; }
    bool Solid() const override { return Solid_; }
    bool CullingEnabled() const override { return CullingEnabled_; }
    bool CullFaces() const override { return CullFaces_; }
    bool Emissive() const { return Emissive_; }
    float GLShininess() const { return GLShininess_; }
    GLenum GLShadeModel() const { return GLShadeModel_; }
    const Color4f& GLDiffuse() const { return GLDiffuse_; }

    void Assign(const IMaterial& source, bool takeOver) override;
    void SetShininess(float value) override;
    void SetTransparency(float value) override;
    void SetTexture(ITexture* texture) override;
    void SetShadeModel(std::uint8_t model) override;
    void SetSolid(bool filled) override;
    void SetCullingEnabled(bool on) override;
    void SetCullFaces(bool on) override;
    void SetCullBack(bool back) override;
    void SetDiffuse(const Vector3f& c) override;
    void SetEmission(const Vector3f& c) override;
    void SetSpecular(const Vector3f& c) override;
    void SetAmbient(const Vector3f& c) override;
    void SetAmbientAndDiffuse(const Vector3f& c) override;
    void Apply() override;
    void Restore() override;

private:
    void CopyFields(const glMaterial& source);
    void SetColor(Vector3f& field, Color4f& glField, const Vector3f& c);

    Vector3f Diffuse_, Emission_, Specular_, Ambient_;
    float Shininess_ = 0;
    float Transparency_ = 0;
    ITexture* Texture_ = nullptr;
    std::uint8_t ShadeModel_ = 1; // 0 flat, 1 smooth
    bool Solid_ = true;
    bool CullingEnabled_ = false;
    bool CullFaces_ = true;

    bool Emissive_ = false;
    float GLShininess_ = 0;
    GLenum GLShadeModel_ = GL_SMOOTH;
    GLenum GLPolygonMode_ = GL_FILL;
    GLenum GLCullFace_ = GL_BACK;
    Color4f GLDiffuse_{0, 0, 0, 1}, GLAmbient_{0, 0, 0, 1}, GLEmission_{0, 0, 0, 1}, GLSpecular_{0, 0, 0, 1};
};

// Sends a material's shininess and colours, the part of its state that OpenGL also takes between
// glBegin and glEnd: the diffuse colour (with the alpha of its transparency) as the current colour.
void SendMaterialColours(const IMaterial& material);

} // namespace kq
