/*
 * Draws a 3D scene into an off-screen buffer and hands the finished picture to a window, if it has
 * one. Initialize sets up buffer, camera, light and material; after that a frame runs from
 * BeginScene through the draw calls to EndScene. Shapes under an opaque material go to OpenGL at
 * once, or as boxes into a batch that is flushed before the material changes. Transparent shapes
 * and meshes are moved into eye space and collected in one mesh, which EndScene sorts and blends
 * over the rest. Cameras, lights and materials are held by counted references.
 */
#include "views/3d/screen3d.h"

#include <GL/glu.h>
#include <numbers>

#include <algorithm>
#include <cmath>
#include <vector>

#include "views/gl/anim_globals.h"
#include "kernel/services/anim_util.h"
#include "views/3d/light.h"
#include "views/gl/ogl_globals.h"
#include "views/3d/window_presenter.h"
#include "views/pictures/screen_picture.h"

namespace kq {

namespace {


// The new object gains its reference before the old one loses its own, so that replacing an object
// by itself cannot destroy it. Null is allowed on both sides. A caller that passes an object it
// has just created still has to release its own reference.
template <class T>
void Replace(T*& held, T* next) {
    if (next)
        next->AddRef();
    if (held)
        held->Release();
    held = next;
}

bool IsOpenGLCamera(const ICamera* camera) {
    return dynamic_cast<const glCamera*>(camera) || dynamic_cast<const glTargetCamera*>(camera);
}

glMaterial* AsOpenGLMaterial(IMaterial* material) {
    auto* gl = dynamic_cast<glMaterial*>(material);
    if (!gl)
        throw EOGLScreen3D("Screen and material are incompatible.");
    return gl;
}

ICamera* NewDefaultCamera() {
    auto* camera = new glCamera;
    camera->SetAxes({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    camera->SetRotation(0, 0, 0);
    return camera;
}

Matrix4d ModelView() {
    Matrix4d m;
    glGetDoublev(GL_MODELVIEW_MATRIX, &m.M[0][0]);
    return m;
}

void SendVertex(const Vector3f& p, const Vertex2f& t) {
    glTexCoord2f(t.X, t.Y);
    glVertex3f(p.X, p.Y, p.Z);
}

Vector3f NormalOf(const Vector3f& p1, const Vector3f& p2, const Vector3f& p3, const Vector3f* given) {
    if (given)
        return *given;
    Vector3f n;
    FaceNormal3f(p1, p3, p2, false, n);
    return n;
}

// The materials that DetachMaterial hands out, shared by every 3D screen, so that a draw code
// changing the material of each atom it draws makes no material per atom and frame: a material is
// free again once the pool holds its only reference. Made four at a time, freed with the last screen
// (a material a mesh still holds lives on with its own references).
class TDetachedMaterials {
public:
    // Hands out a material without adding a reference: the caller has to take one before the next
    // Take, or the same material would be found free again.
    glMaterial* Take() {
        auto free = std::find_if(Materials_.begin(), Materials_.end(),
                                 [](const glMaterial* m) { return m->RefCount == 1 && !m->Locked; });
        if (free != Materials_.end()) return *free;
        Grow();
        return Materials_[Materials_.size() - kGrowth];
    }
    void ScreenMade() {
        if (Screens_++ == 0) Grow();
    }
    void ScreenGone() {
        if (--Screens_ > 0) return;
        for (glMaterial* material : Materials_)
            material->Release();
        Materials_.clear();
    }
    std::size_t Size() const { return Materials_.size(); }

private:
    static constexpr std::size_t kGrowth = 4;
    void Grow() {
        for (std::size_t i = 0; i < kGrowth; ++i)
            Materials_.push_back(new glMaterial);
    }
    std::vector<glMaterial*> Materials_;
    int Screens_ = 0;
};

TDetachedMaterials& DetachedMaterials() {
    static TDetachedMaterials pool;
    return pool;
}

} // namespace

glScreen3D::glScreen3D() : Transparent_(new TMesh("TransparentMesh", 1.5f, 0)) { DetachedMaterials().ScreenMade(); }

glScreen3D::~glScreen3D() {
    ReleaseAll();
    DetachedMaterials().ScreenGone();
}

std::size_t glScreen3D::DetachedMaterialCount() { return DetachedMaterials().Size(); }

// Also runs when Initialize fails, and then again in the destructor, so each pointer is null after
// its object is given up.
void glScreen3D::ReleaseAll() {
    ForgetScreen(this);
    Replace<glMaterial>(CurrentMaterial_, nullptr);
    Replace<ICamera>(ActiveCamera_, nullptr);
    if (Transparent_) {
        Transparent_->Release();
        Transparent_ = nullptr;
    }
    Replace<ICamera>(ScreenCamera_, nullptr);
    Replace<glMaterial>(DefaultMaterial_, nullptr);
    ClearLights();
    if (Buffer_) {
        Buffer_->Release();
        Buffer_ = nullptr;
    }
}

// Angle between neighbouring points of a curved shape. Up to its own size from the eye a shape
// gets pi/16, 32 steps round a circle; from 100 units further it gets pi/8, 16 steps. In between
// it is linear: at size 10 and distance 60 the sum is 0.5 * pi/16 + pi/16 = 3*pi/32.
float glScreen3D::TessellationStep(float size, float eyeDistance) {
    const float step = (eyeDistance - size) * 0.01f * std::numbers::pi_v<float> / 16 + std::numbers::pi_v<float> / 16;
    return std::clamp(step, std::numbers::pi_v<float> / 16, std::numbers::pi_v<float> / 8);
}

// The last row of the model view matrix is where the shape's origin lies in eye space; its length
// is the distance from the eye.
float glScreen3D::StepFor(float size) const {
    const Matrix4d m = ModelView();
    const double distance = std::sqrt(m.M[3][0] * m.M[3][0] + m.M[3][1] * m.M[3][1] + m.M[3][2] * m.M[3][2]);
    return TessellationStep(size, static_cast<float>(distance));
}

// The state the drawing code takes for granted. It has to be set again whenever the buffer may
// have brought a new context, as in SetSize.
void glScreen3D::SetFixedState() {
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_AUTO_NORMAL);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    glEnable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_1D);
    glColor4f(1, 1, 1, 1);
    glAlphaFunc(GL_ALWAYS, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glLineWidth(1);
    glShadeModel(GL_SMOOTH);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    // From here on the current colour stands for the diffuse colour, which is how
    // SendMaterialColours can send it between glBegin and glEnd.
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    const float black[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_DONT_CARE);
    // The mirrored projection reverses the winding of faces on the picture, so front faces are
    // clockwise there.
    glFrontFace(Mirrored_ ? GL_CW : GL_CCW);
    LightsChanged_ = true;
}

// The order counts: the buffer supplies the context the rest needs, the light slots must exist
// before AddLight looks for a free one, and the default material must exist before SetMaterial
// falls back on it. On failure, what was made is released and the active screen popped before the
// exception goes on.
void glScreen3D::Initialize(const TScreen3DSettings& settings) {
    PushActiveScreen();
    try {
        Mirrored_ = settings.Mirrored;
        if (!settings.OffScreen) {
            CheckPresenter(settings.Window);
            Window_ = settings.Window;
        }
        Buffer_ = new glPBuffer;
        Buffer_->Init(std::max(settings.Width & 0xFFFF, 1), std::max(settings.Height & 0xFFFF, 1));
        MakeCurrent();
        SetFixedState();
        Lights_.assign(static_cast<std::size_t>(std::max(gMaxLights, 1)), nullptr);
        SetCamera(settings.Camera);
        ActivateCamera(nullptr);
        if (settings.Light) {
            AddLight(settings.Light, -1);
        } else {
            auto* light = new glDirectionalLight;
            light->SetDirection({0.4f, -1, 0.4f});
            light->SetAmbient({0.4f, 0.4f, 0.4f, 1});
            light->SetDiffuse({1, 1, 1, 1});
            light->SetSpecular({1, 1, 1, 1});
            AddLight(light, -1);
            light->Release();
        }
        ResetTextureMatrix();
        SetDefaultMaterial(settings.DefaultMaterial);
        SetMaterial(nullptr);
        Width = Height = 0; // so that SetSize sets the viewport
        SetSize(static_cast<std::uint16_t>(settings.Width), static_cast<std::uint16_t>(settings.Height));
        SetBackgroundColor(settings.BackgroundColor);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        CheckScreenStartError<EOGLScreen3D>();
    } catch (...) {
        ReleaseAll();
        PopActiveScreen(true);
        throw;
    }
    PopActiveScreen(true);
}

// Coordinates are pixels with Y running down from the top. The shift of 0.375 keeps whole numbers
// off the pixel borders, where rounding could pick either neighbour. The flag records that
// culling, depth test and lighting are off, so that SetSceneProjection switches them on again.
void glScreen3D::SetPixelProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.375, Width - 0.375, Height - 0.375, -0.375, 1, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (!PixelProjection_) {
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        PixelProjection_ = true;
    }
}

// Needs an active camera. A negative aspect ratio mirrors the picture left to right, and a height
// of 0 counts as 1 to avoid dividing by it.
void glScreen3D::SetSceneProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double aspect = static_cast<double>(Width) / std::max<std::uint16_t>(Height, 1);
    gluPerspective(ActiveCamera_->FieldOfView(), Mirrored_ ? -aspect : aspect, ActiveCamera_->NearPlane(),
                   ActiveCamera_->FarPlane());
    glMatrixMode(GL_MODELVIEW);
    ActiveCamera_->ApplyView();
    if (PixelProjection_) {
        glEnable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        PixelProjection_ = false;
    }
}

void glScreen3D::SetSize(std::uint16_t width, std::uint16_t height) {
    width = std::max<std::uint16_t>(width, 1);
    height = std::max<std::uint16_t>(height, 1);
    if (width == Width && height == Height)
        return;
    PushActiveScreen();
    try {
        if (Buffer_)
            Buffer_->Init(width, height);
        MakeCurrent();
        if (Buffer_) {
            // A new buffer may bring a new context, which starts with OpenGL's defaults.
            SetFixedState();
            SetBackgroundColor(BackgroundColor);
        }
        // Stored only after the buffer and context are there, so a failed call can be repeated
        // with the same size and is not taken for done.
        Width = width;
        Height = height;
        glViewport(0, 0, width, height);
    } catch (...) {
        PopActiveScreen(true);
        throw;
    }
    PopActiveScreen(true);
}

void glScreen3D::SetBackgroundColor(const Vector3f& c) {
    BackgroundColor = c;
    // Inverting middle grey gives the same grey again, which would be no contrast, so white is
    // used there.
    ContrastColor = c.X == 0.5f && c.Y == 0.5f && c.Z == 0.5f ? Vector3f{1, 1, 1} : InvertColor3f(c);
    if (!Buffer_)
        return; // no context yet; Initialize applies the colour
    // Set from any code, perhaps another view's draw code: the clear colour of this screen's own
    // context, and the context current before stays so.
    TActiveScreenGuard guard;
    MakeCurrent();
    glClearColor(c.X, c.Y, c.Z, 1);
}

void glScreen3D::PushMatrix() { glPushMatrix(); }
void glScreen3D::Translate(float x, float y, float z) { glTranslatef(x, y, z); }
void glScreen3D::Rotate(float angle, float x, float y, float z) { glRotatef(angle, x, y, z); }
void glScreen3D::Scale(float x, float y, float z) { glScalef(x, y, z); }
void glScreen3D::PopMatrix() { glPopMatrix(); }
void glScreen3D::GetMatrix(Matrix4d& m) { m = ModelView(); }
void glScreen3D::LoadMatrix(const Matrix4d& m) { glLoadMatrixd(&m.M[0][0]); }

void glScreen3D::ApplyTransformations(const TTransformations& list, std::int32_t count) {
    Matrix4f m;
    TransformationsToMatrix(list.data(), std::min<std::int32_t>(count, static_cast<std::int32_t>(list.size())), m);
    glMultMatrixf(&m.M[0][0]);
}

void glScreen3D::MakeCurrent() {
    if (!Buffer_ || !Buffer_->MakeCurrent())
        throw EOGLScreen3D("oglMakeCurrent failed. GetLastError() = 0");
    SetActiveScreen(this);
    IsCurrent = true;
}

void glScreen3D::CheckPresenter(TWindowHandle window) const {
    if (!HasWindowPresenter(window))
        throw EOGLScreen3D("The window cannot show a 3D screen.");
}

void glScreen3D::Open(TWindowHandle window) {
    CheckPresenter(window);
    Window_ = window;
}

void glScreen3D::SetCurrent(bool current) {
    if (current)
        MakeCurrent();
    else
        IsCurrent = false;
}

// The camera's view is loaded before the lights are sent, since OpenGL transforms a light's
// position by the matrix in effect at that moment. Clearing the collecting mesh drops what a scene
// without EndScene may have left.
void glScreen3D::BeginScene() {
    MakeCurrent();
    SetSceneProjection();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Transparent_->Clear();
    if (LightsChanged_) {
        for (ILight* light : Lights_)
            if (light)
                light->ApplyParameters();
        LightsChanged_ = false;
    }
    for (ILight* light : Lights_)
        if (light)
            light->SwitchOn();
}

void glScreen3D::Flush() { glFlush(); }

// Waiting boxes are drawn first, so that opaque shapes are in the depth buffer before the
// transparent pass tests against it.
void glScreen3D::EndScene() {
    FlushBoxes();
    if (TextureMatrixInUse_)
        ResetTextureMatrix();
    if (CurrentMaterial_)
        CurrentMaterial_->Restore();
    glFlush();
    if (Transparent_->GetFaceCount() > 0) {
        // Transparent faces are tested against depth but do not write it, so they cannot hide each
        // other while being blended from far to near. Both sides are drawn and lit, since a back
        // face shows through the front.
        glEnable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        glDepthMask(GL_FALSE);
        Transparent_->SortFaces();
        // The collected vertices are in eye space already; with the camera's matrix still loaded
        // they would be transformed twice.
        glLoadIdentity();
        RenderMesh(*Transparent_, false, true);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        // Must come back on before the next BeginScene, as glClear leaves the depth buffer alone
        // while depth writing is off.
        glDepthMask(GL_TRUE);
        // Gives up the mesh's locks on its materials, which would otherwise ignore changes until
        // the next frame.
        Transparent_->Clear();
    }
    for (ILight* light : Lights_)
        if (light)
            light->SwitchOff();
    if (Window_ != 0) {
        TBitmap picture;
        CopyToBitmap(picture);
        PresentToWindow(Window_, picture);
    }
}

void glScreen3D::CopyToBitmap(TBitmap& bitmap) {
    if (!Buffer_)
        throw EOGLScreen3D("The 3D screen has no picture.");
    glFinish();
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(Buffer_->RowBytes()) * Buffer_->Height);
    Buffer_->GetPixels(rows.data());
    bitmap = BitmapOfReadRows(rows.data(), Buffer_->Width, Buffer_->Height, Buffer_->RowBytes());
}

// The DIB grows where it is too small and is not shrunk where it is larger; in that case the
// picture covers just its first columns and rows.
void glScreen3D::CopyToDIB(TDIB& dib) {
    TBitmap picture;
    CopyToBitmap(picture);
    if (dib.Width < picture.Width || dib.Height < picture.Height)
        dib.SetSize(std::max(dib.Width, picture.Width), std::max(dib.Height, picture.Height));
    const int bytesPerPixel = dib.BitsPerPixel / 8;
    if (bytesPerPixel < 3)
        throw EOGLScreen3D("The picture needs a DIB of 24 or 32 bits per pixel.");
    for (int y = 0; y < picture.Height; ++y) {
        const std::uint8_t* source = picture.Pixels.data() + static_cast<std::size_t>(y) * picture.Width * 3;
        std::uint8_t* target = dib.Bits + static_cast<std::size_t>(y) * dib.RowBytes();
        for (int x = 0; x < picture.Width; ++x) {
            std::uint8_t* p = target + x * bytesPerPixel;
            // The bitmap holds red first, the DIB blue first, so the outer bytes swap. In 32 bits
            // per pixel the fourth byte is not written.
            p[0] = source[x * 3 + 2];
            p[1] = source[x * 3 + 1];
            p[2] = source[x * 3];
        }
    }
}

std::unique_ptr<TBitmap> glScreen3D::GetBitmap() {
    auto bitmap = std::make_unique<TBitmap>();
    CopyToBitmap(*bitmap);
    return bitmap;
}

// Cameras

void glScreen3D::SetCamera(ICamera* camera) {
    // Changes the screen's own camera, not the active one: drawing goes on with the old camera
    // until ActivateCamera is called. Null brings a fresh default camera, whose creation reference
    // is dropped once the screen holds it.
    if (!camera) {
        ICamera* fresh = NewDefaultCamera();
        Replace(ScreenCamera_, fresh);
        fresh->Release();
        return;
    }
    if (!IsOpenGLCamera(camera))
        throw EOGLScreen3D("Camera and screen are incompatible.");
    Replace(ScreenCamera_, camera);
}

void glScreen3D::ActivateCamera(ICamera* camera) {
    if (!camera)
        camera = ScreenCamera_;
    if (!IsOpenGLCamera(camera))
        throw EOGLScreen3D("Camera and screen are incompatible.");
    Replace(ActiveCamera_, camera);
}

// Lights: each slot owns the OpenGL light of its own number. Numbered by the count of lights held,
// a light added after one was removed would take the number of a light still held: the two would
// share one OpenGL light, and the other light number would stay dark.

int glScreen3D::AddLight(ILight* light, int index) {
    // An index of -1 takes the first free slot. Another index has to name a slot in use, whose
    // light then gives way to the new one, provided some slot is free.
    auto* gl = dynamic_cast<glLight*>(light);
    const auto free = std::find(Lights_.begin(), Lights_.end(), nullptr);
    if (free == Lights_.end())
        throw EOGLScreen3D("Current OpenGL cannot handle more than " + std::to_string(Lights_.size()) + " lights.");
    if (index == -1) {
        index = static_cast<int>(free - Lights_.begin());
    } else if (index < 0 || index >= static_cast<int>(Lights_.size()) || !Lights_[index]) {
        throw EOGLScreen3D("Cannot add light to light index " + std::to_string(index) + ". Out of range.");
    }
    if (!gl)
        throw EOGLScreen3D("Light and screen are incompatible.");
    if (Lights_[index])
        RemoveLight(index);
    gl->SetLightNumber(GL_LIGHT0 + static_cast<GLenum>(index));
    light->AddRef();
    Lights_[index] = light;
    ++LightCount_;
    LightsChanged_ = true;
    return index;
}

void glScreen3D::RemoveLight(int index) {
    if (index < 0 || index >= static_cast<int>(Lights_.size()) || !Lights_[index])
        throw EOGLScreen3D("Invalid LightIndex (" + std::to_string(index) + ") passed to glScreen3D.RemoveLight()");
    // The slot is emptied, not erased, so the other lights keep their indices and OpenGL numbers.
    Lights_[index]->Release();
    Lights_[index] = nullptr;
    --LightCount_;
}

void glScreen3D::RemoveLightObject(ILight* light) {
    const auto found = std::find(Lights_.begin(), Lights_.end(), light);
    // Null has to be ruled out, because the search would match it with an empty slot.
    if (light && found != Lights_.end())
        RemoveLight(static_cast<int>(found - Lights_.begin()));
}

void glScreen3D::ClearLights() {
    for (ILight*& light : Lights_)
        Replace<ILight>(light, nullptr);
    LightCount_ = 0;
}

void glScreen3D::ReplaceLight(ILight* oldLight, ILight* newLight) {
    const auto found = std::find(Lights_.begin(), Lights_.end(), oldLight);
    if (!oldLight || found == Lights_.end())
        return;
    Replace(*found, newLight);
    if (!newLight)
        --LightCount_;
    LightsChanged_ = true;
}

ILight* glScreen3D::GetLight() const {
    for (ILight* light : Lights_)
        if (light)
            return light;
    return nullptr;
}

// Materials

void glScreen3D::SetDefaultMaterial(IMaterial* material) {
    if (material) {
        Replace(DefaultMaterial_, AsOpenGLMaterial(material));
        return;
    }
    auto* fresh = new glMaterial;
    fresh->SetShininess(0.2f);
    fresh->SetDiffuse({0.8f, 0.8f, 0.8f});
    fresh->SetAmbient({0.2f, 0.2f, 0.2f});
    fresh->SetSpecular({1, 1, 1});
    Replace(DefaultMaterial_, fresh);
    fresh->Release();
    if (!Buffer_)
        return; // no context yet to apply it in
    // Applied on this screen's own context, where applying makes it the current material.
    TActiveScreenGuard guard;
    MakeCurrent();
    DefaultMaterial_->Apply();
}

void glScreen3D::SetMaterial(IMaterial* material) {
    // Null selects the default material. The new material is not sent here: PrepareOpaque applies
    // it when the first opaque shape needs it, so a change without drawing sends nothing new.
    glMaterial* next = material ? AsOpenGLMaterial(material) : DefaultMaterial_;
    if (next == CurrentMaterial_)
        return;
    // The waiting boxes were added under the old material and have to be drawn with it.
    FlushBoxes();
    if (CurrentMaterial_)
        CurrentMaterial_->Restore();
    Replace(CurrentMaterial_, next);
}

void glScreen3D::DetachMaterial() {
    FlushBoxes();
    // Taken while the screen still holds its reference to the current material, so that the pool
    // cannot hand out the very material about to be copied. Replace then adds the screen's
    // reference, which marks the copy as in use.
    glMaterial* copy = DetachedMaterials().Take();
    if (CurrentMaterial_)
        copy->Assign(*CurrentMaterial_, true);
    Replace(CurrentMaterial_, copy);
}

// Texture matrix stack

void glScreen3D::LoadTextureMatrix() {
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixd(&TextureStack_[TextureLevel_].M[0][0]);
    glMatrixMode(GL_MODELVIEW);
}

void glScreen3D::ResetTextureMatrix() {
    TextureLevel_ = 0;
    TextureStack_[0] = Matrix4d{};
    LoadTextureMatrix();
    TextureMatrixInUse_ = false;
}

void glScreen3D::TranslateTexture(float s, float t) {
    MatrixTranslate(TextureStack_[TextureLevel_], s, t, 0);
    TextureMatrixInUse_ = true;
    LoadTextureMatrix();
}

void glScreen3D::ScaleTexture(float s, float t) {
    MatrixScale(TextureStack_[TextureLevel_], {s, t, 1});
    TextureMatrixInUse_ = true;
    LoadTextureMatrix();
}

void glScreen3D::RotateTexture(float angle) {
    MatrixRotateDeg(TextureStack_[TextureLevel_], angle, 0, 0, 1);
    TextureMatrixInUse_ = true;
    LoadTextureMatrix();
}

void glScreen3D::PushTextureMatrix() {
    // Level 7 is the deepest and a push there is ignored, so at most seven pushes may be open at
    // once. Nothing is loaded, as the copied level equals the one OpenGL already has.
    if (TextureLevel_ == 7)
        return;
    ++TextureLevel_;
    TextureStack_[TextureLevel_] = TextureStack_[TextureLevel_ - 1];
    TextureMatrixInUse_ = true;
}

void glScreen3D::PopTextureMatrix() {
    if (TextureLevel_ == 0)
        return;
    --TextureLevel_;
    LoadTextureMatrix();
}

// Primitives

bool glScreen3D::PrepareOpaque() {
    // False tells the caller that the material is transparent and nothing was applied; the shape
    // then has to be collected or skipped. With no current material the result is true and the
    // state in effect is used.
    if (CurrentMaterial_ && CurrentMaterial_->Transparent)
        return false;
    if (CurrentMaterial_ && !CurrentMaterial_->Applied)
        CurrentMaterial_->Apply();
    return true;
}

// An opaque shape is culled as the face group of a collected one is: a shape that is not closed shows
// both sides, a closed one its outside only, unless the material keeps both sides drawn.
void glScreen3D::DrawOrCollect(const TShape& shape) {
    if (PrepareOpaque()) {
        const bool wasCulling = glIsEnabled(GL_CULL_FACE);
        if (shape.CullingControlled) {
            // A material keeps both sides drawn when CullingEnabled is set and CullFaces is not;
            // with CullingEnabled off, CullFaces has no effect here.
            const bool twoSidedMaterial =
                CurrentMaterial_ && CurrentMaterial_->CullingEnabled() && !CurrentMaterial_->CullFaces();
            if (shape.OneSided && !twoSidedMaterial)
                glEnable(GL_CULL_FACE);
            else
                glDisable(GL_CULL_FACE);
        }
        DrawShapeImmediate(shape);
        if (wasCulling)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
        return;
    }
    // A mesh made for this one shape, gone after its faces are copied in eye space; the collecting
    // mesh holds the material by its own reference and lock.
    TMesh single("Shape", 1.5f, static_cast<std::int32_t>(shape.Vertices.size()));
    BuildShape(single, CurrentMaterial_, shape);
    Transparent_->Append(single, ModelView(), false);
}

void glScreen3D::DrawBox(float sx, float sy, float sz) {
    // A box without depth is a rectangle seen from both sides, with corners at half the size: sx
    // of 4 runs from -2 to 2. DrawQuad skips transparent materials, so those go the collecting
    // way.
    if (sz == 0) {
        const Vector3f p1{-sx / 2, -sy / 2, 0}, p2{sx / 2, -sy / 2, 0}, p3{sx / 2, sy / 2, 0}, p4{-sx / 2, sy / 2, 0};
        if (PrepareOpaque())
            DrawQuad(p1, p2, p3, p4, nullptr);
        else
            DrawOrCollect(QuadShape(p1, p2, p3, p4));
        return;
    }
    DrawOrCollect(BoxShape(sx, sy, sz));
}

// False means that the box was not taken and the caller has to draw it another way. The matrix is
// stored with the box, as it may have changed by the time the batch is flushed.
bool glScreen3D::AddBoxToBatch(float sx, float sy, float sz) {
    if (sz == 0 || !PrepareOpaque())
        return false;
    Boxes_.Add(sx, sy, sz, ModelView());
    return true;
}

void glScreen3D::DrawSphere(float r1, float r2, float r3, float longitude, float latitude) {
    // The step round the poles' axis is the fine one and the rings from pole to pole lie 1.61803399
    // times as far apart, as the sphere's own builder takes its steps; the other way round would give
    // as many faces, only shaped differently, so the sphere's rule decides.
    const float step = StepFor(std::max({r1, r2, r3}));
    DrawOrCollect(SphereShape(r1, r2, r3, longitude, latitude, step, step * 1.61803399f));
}

void glScreen3D::DrawCone(std::uint8_t flags, std::uint8_t axis, float height, float topA, float topB,
                          float bottomA, float bottomB, float sweep) {
    const float step = StepFor(std::max({topA, topB, bottomA, bottomB}));
    DrawOrCollect(ConeShape(flags, axis, height, topA, topB, bottomA, bottomB, sweep, step));
}

void glScreen3D::DrawCylinder(std::uint8_t flags, std::uint8_t axis, float height, float ra, float rb, float sweep) {
    DrawOrCollect(CylinderShape(flags, axis, height, ra, rb, sweep, StepFor(std::max(ra, rb))));
}

void glScreen3D::DrawPolygons(const Vector3f* vertices, std::int32_t count, const Vector3f* normals,
                              const Vertex2f* texCoords, std::int32_t perFace, bool cull) {
    if (perFace < 3)
        throw EOGLScreen3D("Cannot draw polygons with less than 3 vertices per face.");
    if (!PrepareOpaque() || count < perFace)
        return;
    const GLenum primitive = perFace == 3 ? GL_TRIANGLES : perFace == 4 ? GL_QUADS : GL_POLYGON;
    const bool wasCulling = glIsEnabled(GL_CULL_FACE);
    if (!cull)
        glDisable(GL_CULL_FACE);
    // Vertices left over are ignored: 10 vertices at 3 per face make 3 faces.
    const std::int32_t faces = count / perFace;
    if (normals) {
        glVertexPointer(3, GL_FLOAT, 0, vertices);
        glNormalPointer(GL_FLOAT, 0, normals);
        if (texCoords) {
            glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        // Faces of five or more vertices are one polygon each: drawn as one polygon of the whole list,
        // two faces or more would make one shape of all their corners.
        if (primitive == GL_POLYGON) {
            for (std::int32_t f = 0; f < faces; ++f)
                glDrawArrays(GL_POLYGON, f * perFace, perFace);
        } else {
            glDrawArrays(primitive, 0, faces * perFace);
        }
        if (texCoords)
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    } else {
        for (std::int32_t f = 0; f < faces; ++f) {
            const Vector3f* face = vertices + f * perFace;
            const Vector3f n = NormalOf(face[0], face[1], face[2], nullptr);
            // Triangles and quads share one glBegin from the first face to the last, while a
            // polygon needs a pair of its own. The normal is per face, so without given normals
            // the faces look flat.
            if (primitive == GL_POLYGON || f == 0)
                glBegin(primitive);
            glNormal3f(n.X, n.Y, n.Z);
            for (std::int32_t v = 0; v < perFace; ++v) {
                if (texCoords)
                    glTexCoord2f(texCoords[f * perFace + v].X, texCoords[f * perFace + v].Y);
                glVertex3f(face[v].X, face[v].Y, face[v].Z);
            }
            if (primitive == GL_POLYGON || f == faces - 1)
                glEnd();
        }
    }
    if (!cull && wasCulling)
        glEnable(GL_CULL_FACE);
}

// Reads the state first so that code running under other settings gets its own back. Draw has to
// return normally for the state to be put back.
void glScreen3D::TwoSided(const std::function<void()>& draw) {
    GLint twoSided = 0;
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
    const bool wasCulling = glIsEnabled(GL_CULL_FACE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glDisable(GL_CULL_FACE);
    draw();
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, twoSided);
    if (wasCulling)
        glEnable(GL_CULL_FACE);
}

// The parallelogram with the corners 0, A, A+B and B. On the collecting way a given normal
// replaces those QuadShape worked out.
void glScreen3D::DrawPlane(const Vector3f& a, const Vector3f& b, const Vector3f* normal) {
    const Vector3f origin{}, ab = VectorAdd3f(a, b);
    if (!PrepareOpaque()) {
        TShape quad = QuadShape(origin, a, ab, b);
        if (normal)
            for (TShapeVertex& v : quad.Vertices)
                v.Normal = *normal;
        DrawOrCollect(quad);
        return;
    }
    DrawQuad(origin, a, ab, b, normal);
}

void glScreen3D::DrawQuad(const Vector3f& p1, const Vector3f& p2, const Vector3f& p3, const Vector3f& p4,
                          const Vector3f* normal) {
    if (!PrepareOpaque())
        return;
    const Vector3f n = NormalOf(p1, p2, p3, normal);
    TwoSided([&] {
        glBegin(GL_QUADS);
        glNormal3f(n.X, n.Y, n.Z);
        SendVertex(p1, {0, 0});
        SendVertex(p2, {1, 0});
        SendVertex(p3, {1, 1});
        SendVertex(p4, {0, 1});
        glEnd();
    });
}

void glScreen3D::DrawTriangle(const Vector3f& p1, const Vector3f& p2, const Vector3f& p3, const Vector3f* normal) {
    if (!PrepareOpaque())
        return;
    const Vector3f n = NormalOf(p1, p2, p3, normal);
    TwoSided([&] {
        glBegin(GL_TRIANGLES);
        glNormal3f(n.X, n.Y, n.Z);
        SendVertex(p1, {0, 0});
        SendVertex(p2, {0.5f, 1});
        SendVertex(p3, {1, 0});
        glEnd();
    });
}

void glScreen3D::DrawMesh(TMesh& mesh, bool useMatrix) {
    // One transparent material is enough to send the whole mesh, its opaque faces included,
    // through the sorted pass of EndScene. Meshes drawn directly rely on the depth buffer instead
    // of an order.
    if (mesh.Transparent) {
        Transparent_->Append(mesh, ModelView(), useMatrix);
        return;
    }
    RenderMesh(mesh, useMatrix, false);
}

} // namespace kq
