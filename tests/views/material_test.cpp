/*
 * Checks the material, from its stored values to the OpenGL state it sets. Setters clamp their
 * input and also keep the form OpenGL wants, but do nothing while the material is locked. Apply
 * sends the state and binds the texture, and Restore puts the defaults back and unbinds it; a
 * repeated call of either has no further effect. Textures are shared by reference count, so the
 * tests follow RefCount through setting, assigning and destruction.
 */
#include "views/3d/material.h"

#include "gl_fixture.h"

namespace kq {
namespace {

class TCountingTexture : public ITexture {
public:
    // Both operations are overridden because ITexture's own Bind raises EAbstractError; counting
    // the calls shows whether a repeated Apply or Restore reaches the texture.
    void Bind() override { ++Binds; }
    void Unbind() override { ++Unbinds; }
    int Binds = 0, Unbinds = 0;
};

TEST(MaterialSetters, ClampAndKeepTheOpenGLValues) {
    struct Case {
        float Shininess, Stored, GLShininess;
    };
    // Shininess is clamped to 0 to 1 first and scaled by 128 afterwards, so 2 is stored as 1 and
    // sent as 128, never 256.
    for (const Case& c : {Case{2, 1, 128}, Case{-1, 0, 0}, Case{0.5f, 0.5f, 64}}) {
        glMaterial material;
        material.SetShininess(c.Shininess);
        EXPECT_EQ(material.Shininess(), c.Stored) << c.Shininess;
        EXPECT_EQ(material.GLShininess(), c.GLShininess) << c.Shininess;
    }
    glMaterial material;
    material.SetTransparency(0.25f);
    EXPECT_TRUE(material.Transparent);
    // Transparency is the opposite of alpha: 0.25 transparent leaves an alpha of 0.75.
    EXPECT_EQ(material.GLDiffuse().A, 0.75f);
    material.SetTransparency(0);
    EXPECT_FALSE(material.Transparent);
    EXPECT_EQ(material.GLDiffuse().A, 1);
    material.SetEmission({0, 0.1f, 0});
    EXPECT_TRUE(material.Emissive());
}

// The shade model is a byte: 0 flat, 1 smooth; other values are kept but leave OpenGL's model.
TEST(MaterialSetters, ShadeModelCodes) {
    struct Case {
        std::uint8_t First, Then, Stored;
        GLenum GLModel;
    };
    // The first code sets a known OpenGL model, so the last two cases show it surviving: 2 after
    // flat stays flat, 7 after smooth stays smooth.
    for (const Case& c : {Case{1, 0, 0, GL_FLAT}, Case{0, 1, 1, GL_SMOOTH}, Case{0, 2, 2, GL_FLAT},
                          Case{1, 7, 7, GL_SMOOTH}}) {
        glMaterial material;
        material.SetShadeModel(c.First);
        material.SetShadeModel(c.Then);
        EXPECT_EQ(material.ShadeModel(), c.Stored) << int(c.Then);
        EXPECT_EQ(material.GLShadeModel(), c.GLModel) << int(c.Then);
    }
}

TEST(MaterialLock, LockedMaterialIgnoresChangesUntilReleased) {
    glMaterial material;
    material.Lock();
    material.Lock();
    material.SetDiffuse({1, 0, 0});
    EXPECT_EQ(material.LockCount, 2);
    EXPECT_EQ(material.Diffuse().X, 0);
    material.ReleaseLock();
    material.SetDiffuse({1, 0, 0});
    EXPECT_EQ(material.Diffuse().X, 0); // still locked once
    material.ReleaseLock();
    material.SetDiffuse({1, 0, 0});
    EXPECT_EQ(material.Diffuse().X, 1);
    try {
        // The count is already 0 here. The extra release must raise without taking it to -1, or a
        // later Lock would bring it only to 0.
        material.ReleaseLock();
        ADD_FAILURE() << "released more often than locked";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Called ReleaseLock one time to much!");
    }
    EXPECT_FALSE(material.Locked);
    EXPECT_EQ(material.LockCount, 0);
}

TEST(MaterialTexture, HeldWithAReferenceAndSharedOnAssign) {
    auto* texture = new TCountingTexture;
    {
        glMaterial material;
        material.SetTexture(texture);
        EXPECT_EQ(texture->RefCount, 2);
        texture->Release(); // the material is now its only holder
        // Setting the same texture again is the risky case: the material holds the only reference,
        // so letting go of the old one before taking the new one would destroy it.
        material.SetTexture(texture);
        EXPECT_EQ(texture->RefCount, 1);
        EXPECT_TRUE(material.HasTexture);

        glMaterial copy;
        copy.SetDiffuse({0.1f, 0.2f, 0.3f});
        copy.SetTransparency(0.5f);
        glMaterial target;
        material.SetSolid(false);
        // The target takes its own reference, giving 2. Assigning from the material without a
        // texture then has to give it back, giving 1.
        target.Assign(material, false);
        EXPECT_EQ(texture->RefCount, 2);
        EXPECT_FALSE(target.Solid());
        target.Assign(copy, false);
        EXPECT_EQ(texture->RefCount, 1);
        EXPECT_FALSE(target.HasTexture);
        EXPECT_EQ(target.Diffuse().Y, 0.2f);
        EXPECT_EQ(target.GLDiffuse().A, 0.5f);
    }
}

using GLMaterial = test::GLTest;

TEST_F(GLMaterial, ApplySendsTheStateOnceAndRestoreReturnsToDefaults) {
    // These calls set up the state that Restore is expected to return to, so that the checks at
    // the end do not depend on which test ran before.
    glShadeModel(GL_SMOOTH);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // With colour material on, the diffuse colour follows glColor, which is why the test looks for
    // it in the current colour.
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    auto* texture = new TCountingTexture;
    glMaterial material;
    material.SetTexture(texture);
    texture->Release();
    material.SetShininess(0.5f);
    material.SetEmission({0.25f, 0, 0});
    material.SetShadeModel(0);
    material.SetSolid(false);
    material.SetCullingEnabled(true);
    material.SetCullBack(false);
    material.SetDiffuse({0, 0.5f, 0});

    material.Apply();
    material.Apply();
    EXPECT_TRUE(material.Applied);
    EXPECT_EQ(texture->Binds, 1);
    float value[4] = {};
    glGetMaterialfv(GL_FRONT, GL_SHININESS, value);
    EXPECT_EQ(value[0], 64);
    glGetMaterialfv(GL_FRONT, GL_EMISSION, value);
    EXPECT_EQ(value[0], 0.25f);
    glGetFloatv(GL_CURRENT_COLOR, value);
    EXPECT_EQ(value[1], 0.5f);
    // OpenGL may answer GL_POLYGON_MODE with two values, one for the front and one for the back,
    // so a single integer would be overrun.
    GLint state[2] = {};
    glGetIntegerv(GL_SHADE_MODEL, state);
    EXPECT_EQ(state[0], GL_FLAT);
    glGetIntegerv(GL_POLYGON_MODE, state);
    EXPECT_EQ(state[0], GL_LINE);
    glGetIntegerv(GL_CULL_FACE_MODE, state);
    EXPECT_EQ(state[0], GL_FRONT);

    // While applied a change goes to OpenGL at once.
    material.SetShininess(1);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, value);
    EXPECT_EQ(value[0], 128);

    material.Restore();
    material.Restore();
    EXPECT_FALSE(material.Applied);
    EXPECT_EQ(texture->Unbinds, 1);
    glGetMaterialfv(GL_FRONT, GL_EMISSION, value);
    EXPECT_EQ(value[0], 0);
    glGetIntegerv(GL_SHADE_MODEL, state);
    EXPECT_EQ(state[0], GL_SMOOTH);
    glGetIntegerv(GL_POLYGON_MODE, state);
    EXPECT_EQ(state[0], GL_FILL);
    glGetIntegerv(GL_CULL_FACE_MODE, state);
    EXPECT_EQ(state[0], GL_BACK);
    glDisable(GL_COLOR_MATERIAL);
}

TEST_F(GLMaterial, TwoSidedMaterialTurnsCullingOffWhileApplied) {
    glEnable(GL_CULL_FACE);
    glMaterial material;
    material.SetCullingEnabled(true);
    material.SetCullFaces(false);
    material.Apply();
    // Culling is enabled in the material too, but CullFaces false wins: both sides have to be
    // drawn.
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    material.Restore();
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    glDisable(GL_CULL_FACE);
}

} // namespace
} // namespace kq
