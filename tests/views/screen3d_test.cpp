#include "views/3d/screen3d.h"

#include <GL/glu.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "gl_fixture.h"
#include "kernel/services/anim_util.h"
#include "views/gl/anim_globals.h"
#include "views/3d/light.h"
#include "views/3d/material.h"
#include "views/3d/shapes.h"
#include "views/2d/texture_fonts.h"
#include "views/3d/window_presenter.h"

namespace kq {
namespace {

TEST(Screen3DStep, RoundShapesGetFinerNearTheEye) {
    constexpr float kPi = 3.14159265358979f;
    struct Case {
        float Size, Distance, Step;
    };
    for (const Case& c : {Case{1, 0, kPi / 16}, Case{1, 1, kPi / 16}, Case{0, 50, kPi / 16 * 1.5f},
                          Case{1, 1000, kPi / 8}}) {
        EXPECT_NEAR(glScreen3D::TessellationStep(c.Size, c.Distance), c.Step, 1e-6) << c.Size << " at " << c.Distance;
    }
}

class GLScreen3D : public test::GLTest {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        Screen = new glScreen3D;
    }
    void TearDown() override { Screen->Release(); }

    void Start(TScreen3DSettings settings = {}) {
        if (settings.Width == 0) {
            settings.Width = 64;
            settings.Height = 64;
        }
        Screen->Initialize(settings);
    }

    // The pixel where the point lands under the matrices of the frame.
    std::array<int, 3> PixelOf(const Vector3f& p, const TBitmap& picture) {
        double model[16], projection[16], x = 0, y = 0, z = 0;
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        const GLint viewport[4] = {0, 0, Screen->Width, Screen->Height};
        gluProject(p.X, p.Y, p.Z, model, projection, viewport, &x, &y, &z);
        const int row = picture.Height - 1 - static_cast<int>(y);
        const std::uint8_t* px = picture.Pixels.data() + (static_cast<std::size_t>(row) * picture.Width +
                                                          static_cast<int>(x)) * 3;
        return {px[0], px[1], px[2]};
    }

    glTargetCamera* LookFrom(const Vector3f& eye) {
        auto* camera = new glTargetCamera;
        camera->SetAxes({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
        camera->SetPosition(eye);
        Screen->SetCamera(camera);
        Screen->ActivateCamera(nullptr);
        camera->Release();
        return camera;
    }

    glScreen3D* Screen = nullptr;
};

TEST_F(GLScreen3D, StartsWithOneDirectionalLightAndTheDefaultMaterial) {
    Start();
    EXPECT_EQ(Screen->LightsInUse(), 1);
    EXPECT_NE(dynamic_cast<glDirectionalLight*>(Screen->GetLight()), nullptr);
    ASSERT_NE(Screen->CurrentMaterial(), nullptr);
    EXPECT_FLOAT_EQ(Screen->CurrentMaterial()->Diffuse().X, 0.8f);
    EXPECT_NE(dynamic_cast<glCamera*>(Screen->CurrentCamera()), nullptr);
    Screen->ClearLights();
    EXPECT_EQ(Screen->GetLight(), nullptr);
    EXPECT_EQ(Screen->LightsInUse(), 0);
}

// A new default material takes over at once, within a frame as outside one: it becomes the current
// material, applied, in place of the one the draw code had made current.
TEST_F(GLScreen3D, ANewDefaultMaterialIsAppliedAtOnce) {
    for (const bool inFrame : {true, false}) {
        SCOPED_TRACE(inFrame ? "in a frame" : "outside a frame");
        Start();
        auto* red = new glMaterial;
        red->SetDiffuse({1, 0, 0});
        red->SetAmbient({0.5f, 0, 0});
        Screen->SetMaterial(red);
        Screen->BeginScene();
        Screen->DrawBox(1, 1, 1); // applies red
        if (!inFrame) Screen->EndScene();
        Screen->SetDefaultMaterial(nullptr);
        IMaterial* current = Screen->CurrentMaterial();
        ASSERT_NE(current, red);
        EXPECT_TRUE(current->Applied);
        EXPECT_FLOAT_EQ(current->Diffuse().X, 0.8f);
        EXPECT_FALSE(red->Applied) << "the material it replaced is restored";
        float ambient[4] = {};
        glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
        EXPECT_FLOAT_EQ(ambient[0], 0.2f);
        EXPECT_FLOAT_EQ(ambient[1], 0.2f);
        if (inFrame) Screen->EndScene();
        red->Release();
        Screen->Release();
        Screen = new glScreen3D;
    }
}

TEST_F(GLScreen3D, LightSlotsAreFiniteAndEachOwnsItsOpenGLLight) {
    Start();
    const int slots = Screen->LightSlotCount();
    std::vector<glOmniLight*> lights;
    for (int i = 1; i < slots; ++i) {
        lights.push_back(new glOmniLight);
        EXPECT_EQ(Screen->AddLight(lights.back(), -1), i);
    }
    auto* extra = new glOmniLight;
    // A full array takes no light, neither in a free slot nor in place of one it holds.
    for (const int index : {-1, 0, 2}) {
        try {
            Screen->AddLight(extra, index);
            ADD_FAILURE() << index;
        } catch (const EOGLScreen3D& e) {
            EXPECT_EQ(std::string(e.what()), "Current OpenGL cannot handle more than " + std::to_string(slots) + " lights.");
        }
    }
    // Removing a light frees its own slot; the next light takes that slot and its OpenGL light.
    Screen->RemoveLight(2);
    EXPECT_EQ(Screen->AddLight(extra, -1), 2);
    EXPECT_EQ(extra->LightNumber(), static_cast<GLenum>(GL_LIGHT2));
    EXPECT_EQ(lights.back()->LightNumber(), static_cast<GLenum>(GL_LIGHT0 + slots - 1));
    Screen->RemoveLight(3);
    try {
        Screen->AddLight(extra, 3);
        ADD_FAILURE();
    } catch (const EOGLScreen3D& e) {
        EXPECT_STREQ(e.what(), "Cannot add light to light index 3. Out of range.");
    }
    // With a slot free, an index that holds a light gets the new one in its place.
    auto* replacement = new glOmniLight;
    EXPECT_EQ(Screen->AddLight(replacement, 1), 1);
    EXPECT_EQ(Screen->LightAt(1), replacement);
    replacement->Release();
    EXPECT_THROW(Screen->RemoveLight(slots), EOGLScreen3D);
    for (auto* light : lights)
        light->Release();
    extra->Release();
}

TEST_F(GLScreen3D, TextureStackSizeAndMirroring) {
    TScreen3DSettings settings;
    settings.Mirrored = true;
    Start(settings);
    for (int i = 0; i < 8; ++i)
        Screen->PushTextureMatrix();
    EXPECT_EQ(Screen->TextureLevel(), 7);
    for (int i = 0; i < 9; ++i)
        Screen->PopTextureMatrix();
    EXPECT_EQ(Screen->TextureLevel(), 0);
    Screen->SetSize(0, 0);
    EXPECT_EQ(Screen->Width, 1);
    EXPECT_EQ(Screen->Height, 1);
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CW);
}

TEST_F(GLScreen3D, PolygonsNeedThreeVerticesAFace) {
    Start();
    Screen->BeginScene();
    const Vector3f points[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    try {
        Screen->DrawPolygons(points, 4, nullptr, nullptr, 2, true);
        ADD_FAILURE();
    } catch (const EOGLScreen3D& e) {
        EXPECT_STREQ(e.what(), "Cannot draw polygons with less than 3 vertices per face.");
    }
    Screen->DrawPolygons(points, 3, nullptr, nullptr, 3, true);
    Screen->EndScene();
}

TEST_F(GLScreen3D, PictureIsCopiedIntoAGrownDIB) {
    TScreen3DSettings settings;
    settings.Width = 6;
    settings.Height = 4;
    settings.BackgroundColor = {1, 0, 0};
    Start(settings);
    Screen->BeginScene();
    Screen->EndScene();
    TDIB dib;
    dib.SetSize(2, 8);
    Screen->CopyToDIB(dib);
    EXPECT_EQ(dib.Width, 6);
    EXPECT_EQ(dib.Height, 8);
    const std::uint8_t* pixel = dib.Bits + 3 * dib.RowBytes() + 5 * 4;
    EXPECT_EQ(pixel[2], 255); // red, in blue-green-red order
    EXPECT_EQ(pixel[0], 0);
}

// A colour set on one screen while another draws (draw code of another view) is the clear colour
// of that screen alone, and the screen drawing stays current.
TEST_F(GLScreen3D, ABackgroundColourSetDuringAnotherScreensFrameIsThatScreensOwn) {
    TScreen3DSettings white;
    white.BackgroundColor = {1, 1, 1};
    Start(white);
    auto* other = new glScreen3D;
    other->Initialize(white);
    const auto cornerOf = [](glScreen3D& screen) {
        screen.BeginScene();
        screen.EndScene();
        const std::unique_ptr<TBitmap> picture = screen.GetBitmap();
        return std::array<int, 3>{picture->Pixels[0], picture->Pixels[1], picture->Pixels[2]};
    };
    Screen->BeginScene();
    other->SetBackgroundColor({1, 0, 0});
    EXPECT_EQ(GetActiveScreen(), Screen);
    Screen->EndScene();
    EXPECT_EQ(cornerOf(*Screen), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(cornerOf(*other), (std::array<int, 3>{255, 0, 0}));
    other->Release();
}

// DetachMaterial takes its materials from a pool that all 3D screens share: made four at a time, a
// material free again once the screen lets it go, freed with the last screen.
TEST_F(GLScreen3D, DetachedMaterialsComeFromAPoolFreedWithTheLastScreen) {
    Start();
    EXPECT_EQ(glScreen3D::DetachedMaterialCount(), 4u);
    Screen->BeginScene();
    for (int i = 0; i < 10; ++i) Screen->DetachMaterial(); // each lets the one before go
    EXPECT_EQ(glScreen3D::DetachedMaterialCount(), 4u);
    std::vector<IMaterial*> held; // as a mesh holds the material it was drawn with
    for (int i = 0; i < 5; ++i) {
        Screen->DetachMaterial();
        held.push_back(Screen->CurrentMaterial());
        held.back()->AddRef();
    }
    EXPECT_EQ(glScreen3D::DetachedMaterialCount(), 8u);
    Screen->EndScene();
    auto* other = new glScreen3D;
    Screen->Release();
    EXPECT_EQ(glScreen3D::DetachedMaterialCount(), 8u) << "another screen keeps the pool";
    other->Release();
    EXPECT_EQ(glScreen3D::DetachedMaterialCount(), 0u);
    EXPECT_FLOAT_EQ(held.front()->Diffuse().X, 0.8f) << "a held material outlives the pool";
    for (IMaterial* material : held) material->Release();
    Screen = new glScreen3D;
}

// A box seen from the front left under a light from the front: the front face is lit, the left
// one only by the ambient light.
TEST_F(GLScreen3D, LitFaceIsBrighterThanTheUnlitOne) {
    Start();
    LookFrom({-6, -10, 4});
    Screen->ClearLights();
    auto* light = new glDirectionalLight;
    light->SetDirection({0, -1, 0});
    light->SetAmbient({0.2f, 0.2f, 0.2f, 1});
    light->SetDiffuse({1, 1, 1, 1});
    Screen->AddLight(light, -1);
    light->Release();
    Screen->BeginScene();
    Screen->DrawBox(2, 2, 2);
    const auto picture = Screen->GetBitmap();
    const auto front = PixelOf({0, -1, 0}, *picture);
    const auto left = PixelOf({-1, 0, 0}, *picture);
    Screen->EndScene();
    EXPECT_GT(front[0], left[0] + 60);
    EXPECT_GT(left[0], 0);
}

// The transparent box is drawn first in the code but lands last: the opaque box behind it shows
// through, blended.
TEST_F(GLScreen3D, TransparentShapesAreDrawnAfterTheOpaqueOnes) {
    TScreen3DSettings settings;
    Start(settings);
    LookFrom({0, -10, 0});
    auto* glass = new glMaterial;
    glass->SetDiffuse({0, 0, 1});
    glass->SetEmission({0, 0, 1});
    glass->SetTransparency(0.5f);
    auto* red = new glMaterial;
    red->SetDiffuse({1, 0, 0});
    red->SetEmission({1, 0, 0});
    Screen->BeginScene();
    Screen->SetMaterial(glass);
    Screen->PushMatrix();
    Screen->Translate(0, -3, 0);
    Screen->DrawBox(2, 2, 2);
    Screen->DrawQuad({-5, -1, -5}, {5, -1, -5}, {5, -1, 5}, {-5, -1, 5}, nullptr); // not drawn
    Screen->PopMatrix();
    EXPECT_EQ(Screen->TransparentMesh().GetFaceCount(), 6);
    Screen->SetMaterial(red);
    Screen->DrawBox(2, 2, 2);
    Screen->EndScene();
    const auto picture = Screen->GetBitmap();
    glMatrixMode(GL_MODELVIEW);
    Screen->CurrentCamera()->ApplyView();
    const auto centre = PixelOf({0, 0, 0}, *picture);
    EXPECT_GT(centre[0], 60);  // the red box behind
    EXPECT_GT(centre[2], 60);  // seen through the blue glass
    const auto corner = PixelOf({1.8f, 0, 1.8f}, *picture); // only the background: the quad is not drawn
    EXPECT_EQ(corner, (std::array<int, 3>{0, 0, 0}));
    Screen->SetMaterial(nullptr);
    glass->Release();
    red->Release();
}

// Seen from inside, a round solid shows its wall unless it is closed (mode 7), whose back faces are
// culled; a material that asks for both sides shows it even then. Opaque and transparent solids
// alike: the eye stands inside a long tube along Y and looks at its wall ahead.
TEST_F(GLScreen3D, OnlyClosedRoundSolidsHideTheirInside) {
    constexpr float kTurn = 2 * 3.14159265358979f;
    struct Case {
        const char* Name;
        bool Cone;
        std::uint8_t Mode;
        bool Transparent, TwoSidedMaterial, WallShows;
    };
    const Case cases[] = {
        {"open cylinder", false, 1, false, false, true},  {"cylinder, one cap", false, 3, false, false, true},
        {"closed cylinder", false, 7, false, false, false}, {"open cone", true, 1, false, false, true},
        {"closed cone", true, 7, false, false, false},    {"open glass cylinder", false, 1, true, false, true},
        {"closed glass cylinder", false, 7, true, false, false},
        {"closed two-sided cylinder", false, 7, false, true, true},
    };
    Start();
    LookFrom({0, -10, 0});
    for (const Case& c : cases) {
        auto* material = new glMaterial;
        material->SetEmission({1, 0, 0});
        material->SetTransparency(c.Transparent ? 0.5f : 0);
        material->SetCullingEnabled(c.TwoSidedMaterial);
        material->SetCullFaces(!c.TwoSidedMaterial);
        Screen->BeginScene();
        Screen->SetMaterial(material);
        if (c.Cone)
            Screen->DrawCone(c.Mode, 1, 30, 3, 3, 3, 3, kTurn);
        else
            Screen->DrawCylinder(c.Mode, 1, 30, 3, 3, kTurn);
        Screen->EndScene();
        const auto picture = Screen->GetBitmap();
        glMatrixMode(GL_MODELVIEW);
        Screen->CurrentCamera()->ApplyView();
        const auto wall = PixelOf({3, 5, 0}, *picture);
        EXPECT_EQ(wall[0] > 100, c.WallShows) << c.Name << ": " << wall[0];
        Screen->SetMaterial(nullptr);
        material->Release();
    }
}

// A sphere is divided round its axis by the tessellation step and from pole to pole by a step
// 1.61803399 times as large. Near the eye the step is pi/16: the first ring below the north pole
// lies at that larger latitude, and the points of a ring lie pi/16 apart in longitude.
TEST_F(GLScreen3D, ASphereTakesTheFineStepRoundItsAxis) {
    constexpr float kPi = 3.14159265358979f;
    Start();
    auto* glass = new glMaterial;
    glass->SetTransparency(0.5f);
    Screen->SetMaterial(glass);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity(); // the eye at the centre: the finest step, and the vertices collected as they are
    Screen->DrawSphere(1, 1, 1, 2 * kPi, kPi);
    const TMesh& mesh = Screen->TransparentMesh();
    float ringY = -1, nearestLongitude = kPi;
    for (std::int32_t i = 0; i < mesh.VertexCount; ++i) {
        const Vector3f& p = mesh.Positions[i];
        if (p.Y < 1 - 1e-4f) ringY = std::max(ringY, p.Y);
        const float longitude = std::atan2(p.X, p.Z);
        if (longitude > 1e-4f) nearestLongitude = std::min(nearestLongitude, longitude);
    }
    EXPECT_NEAR(ringY, std::cos(kPi / 16 * 1.61803399f), 1e-5);
    EXPECT_NEAR(nearestLongitude, kPi / 16, 1e-5);
    Screen->SetMaterial(nullptr);
    glass->Release();
}

// A mesh with a matrix of its own (moved 3 units to the right) is drawn there when the matrix is to
// be used, and at the origin when it is not.
TEST_F(GLScreen3D, AMeshTakesItsOwnMatrixOnlyWhenAsked) {
    Start();
    LookFrom({0, -10, 0});
    auto* red = new glMaterial;
    red->SetEmission({1, 0, 0});
    TMesh* cube = CreateCubeMesh(red, 2, 2, 2);
    Matrix4f moved;
    MatrixTranslate(moved, 3, 0, 0);
    cube->SetMatrix(moved);
    for (const bool useMatrix : {true, false}) {
        Screen->BeginScene();
        Screen->DrawMesh(*cube, useMatrix);
        const auto picture = Screen->GetBitmap();
        Screen->EndScene();
        glMatrixMode(GL_MODELVIEW);
        Screen->CurrentCamera()->ApplyView();
        EXPECT_EQ(PixelOf({3, 0, 0}, *picture)[0] > 128, useMatrix) << useMatrix;
        EXPECT_EQ(PixelOf({0, 0, 0}, *picture)[0] > 128, !useMatrix) << useMatrix;
    }
    cube->Release();
    red->Release();
}

// On a window the screen draws as off screen and hands every finished frame to the window's
// presenter; a window without one cannot hold a screen, and a resized buffer keeps the background.
TEST_F(GLScreen3D, OnAWindowEachFrameGoesToTheWindow) {
    constexpr TWindowHandle kWindow = 77;
    TScreen3DSettings settings;
    settings.OffScreen = false;
    settings.Window = kWindow;
    settings.Width = settings.Height = 16;
    settings.BackgroundColor = {0, 1, 0};
    EXPECT_THROW(Start(settings), EOGLScreen3D);
    std::vector<TBitmap> shown;
    SetWindowPresenter(kWindow, [&shown](const TBitmap& picture) { shown.push_back(picture); });
    Screen->Release();
    Screen = new glScreen3D;
    Start(settings);
    Screen->SetSize(32, 24);
    Screen->BeginScene();
    Screen->EndScene();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Width, 32);
    EXPECT_EQ(shown[0].Height, 24);
    EXPECT_EQ(shown[0].Pixels[1], 255); // green everywhere
    EXPECT_EQ(shown[0].Pixels[0], 0);
    SetWindowPresenter(kWindow, nullptr);
    EXPECT_THROW(Screen->Open(kWindow), EOGLScreen3D);
}

// Text on a 3D screen is lit in the screen's default material, whatever material the draw code
// left current, and glows in its own colour: red characters standing up at the origin, seen from
// the front, are pure red in the dark and a light red (the default material's grey lit on top of
// the red) in the screen's default light. The default material is current afterwards.
TEST_F(GLScreen3D, TextGlowsInItsColourAndIsLitInTheDefaultMaterial) {
    struct Case {
        bool Lit;
        int LeastGreen, MostGreen; // of the inked pixels, whose red is full
    };
    for (const Case& c : {Case{true, 100, 255}, Case{false, 0, 40}}) {
        Start();
        LookFrom({0, -10, 0});
        if (!c.Lit) Screen->ClearLights();
        auto* black = new glMaterial;
        black->SetDiffuse({0, 0, 0});
        Screen->SetMaterial(black);
        black->Release();
        glTextureFonts fonts;
        const int id = fonts.AddFont("Arial", 50, true);
        Screen->BeginScene();
        Screen->Rotate(90, 1, 0, 0);
        fonts.SetPosition3f(-3, -1, 0);
        fonts.DrawText(id, "MMMM", {1, 0, 0}, 0.08f, 0.08f, 0, 0, std::nullopt, std::nullopt, 1, false);
        Screen->EndScene();
        const auto picture = Screen->GetBitmap();
        int inked = 0;
        for (std::size_t i = 0; i + 2 < picture->Pixels.size(); i += 3) {
            if (picture->Pixels[i] != 255) continue;
            ++inked;
            EXPECT_GE(picture->Pixels[i + 1], c.LeastGreen) << c.Lit;
            EXPECT_LE(picture->Pixels[i + 1], c.MostGreen) << c.Lit;
            EXPECT_EQ(picture->Pixels[i + 1], picture->Pixels[i + 2]) << c.Lit;
        }
        EXPECT_GT(inked, 200) << c.Lit;
        ASSERT_NE(Screen->CurrentMaterial(), nullptr);
        EXPECT_FLOAT_EQ(Screen->CurrentMaterial()->Diffuse().X, 0.8f) << "the default material";
        Screen->Release();
        Screen = new glScreen3D;
    }
}

} // namespace
} // namespace kq
