// Frames per second of the 3D screen drawing 10,000 lit boxes at 1024 x 768 off screen, beside a
// bare OpenGL loop that draws the same boxes with the same state in the same context. Argument 1:
// frames to time (default 20); argument 2: a PNG file that receives a picture of a small lit scene
// (boxes, a sphere, a cone and a transparent box) for looking at.
#include <QGuiApplication>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/bare_box.h"
#include "views/3d/light.h"
#include "views/gl/ogl_globals.h"
#include "views/3d/screen3d.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSide = 100; // 100 x 100 boxes

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Both draw functions get their places from this loop, so the pushes, translations and pops cost
// the same in either measurement and only the box drawing differs.
void ForEachBox(kq::glScreen3D& screen, void (*draw)(kq::glScreen3D&)) {
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j) {
            screen.PushMatrix();
            // With kSide 100, x and y run from -100 (index 0) to 98 (index 99) in steps of 2,
            // which leaves a gap of 1 between unit boxes.
            screen.Translate(i * 2.0f - kSide, j * 2.0f - kSide, 0);
            draw(screen);
            screen.PopMatrix();
        }
}

void ScreenBox(kq::glScreen3D& screen) { screen.DrawBox(1, 1, 1); }

// The same faces as the box of the screen, sent directly.
void BareBox(kq::glScreen3D&) { kq::bench::DrawBareUnitBox(); }

double FramesPerSecond(kq::glScreen3D& screen, int frames, void (*draw)(kq::glScreen3D&)) {
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        screen.BeginScene();
        ForEachBox(screen, draw);
        screen.EndScene();
        // OpenGL may return before its commands have run; waiting here each frame keeps queued
        // work from escaping the clock.
        glFinish();
    }
    return frames / SecondsSince(start);
}

// The caller owns the returned camera and calls Release on it once its screen is done drawing.
kq::glTargetCamera* Camera(const kq::Vector3f& eye) {
    auto* camera = new kq::glTargetCamera;
    camera->SetAxes({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    camera->SetPosition(eye);
    return camera;
}

void SavePicture(const char* file) {
    auto* screen = new kq::glScreen3D;
    kq::TScreen3DSettings settings;
    settings.Width = 480;
    settings.Height = 360;
    settings.BackgroundColor = {0.15f, 0.15f, 0.2f};
    auto* camera = Camera({-6, -12, 6});
    settings.Camera = camera;
    auto* spot = new kq::glSpotLight;
    spot->SetPosition({-8, -8, 10});
    // From (-8, -8, 10) this direction leads exactly to the origin, where the red box stands.
    spot->SetDirection({8, 8, -10});
    spot->SetCutOff(40);
    spot->SetDiffuse({1, 1, 1, 1});
    spot->SetAmbient({0.25f, 0.25f, 0.25f, 1});
    settings.Light = spot;
    screen->Initialize(settings);
    auto* glass = new kq::glMaterial;
    glass->SetDiffuse({0.2f, 0.4f, 1});
    glass->SetTransparency(0.5f);
    auto* red = new kq::glMaterial;
    red->SetDiffuse({0.9f, 0.2f, 0.2f});
    screen->BeginScene();
    // The transparent box is submitted first although it stands nearer the camera than the red
    // one; plain blending in submission order would not let the red show through it.
    screen->SetMaterial(glass);
    screen->PushMatrix();
    screen->Translate(0, -3, 0);
    screen->DrawBox(2, 2, 2);
    screen->PopMatrix();
    screen->SetMaterial(red);
    screen->DrawBox(2, 2, 2);
    screen->SetMaterial(nullptr);
    screen->PushMatrix();
    screen->Translate(4, 0, 0);
    screen->DrawSphere(1.2f, 1.2f, 1.2f, 6.2831853f, 3.1415927f);
    screen->PopMatrix();
    screen->PushMatrix();
    screen->Translate(-4, 0, 0);
    screen->DrawCone(7, 2, 2.5f, 0, 0, 1.2f, 1.2f, 6.2831853f);
    screen->PopMatrix();
    screen->EndScene();
    const auto bitmap = screen->GetBitmap();
    // QImage uses these pixels in place, so bitmap must outlive image. The row length is passed
    // (480 * 3 = 1440 bytes) because QImage otherwise assumes rows padded to 4 bytes.
    QImage image(bitmap->Pixels.data(), bitmap->Width, bitmap->Height, bitmap->Width * 3, QImage::Format_RGB888);
    image.save(file);
    glass->Release();
    red->Release();
    spot->Release();
    camera->Release();
    screen->Release();
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 20;
    // Qt reads this variable when the application object is constructed, so it is set before that;
    // a platform chosen by the user stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    kq::InitOpenGL();
    kq::MakeDummyContextCurrent();
    // The picture is finished before the timed screen exists, so it adds nothing to the figures.
    if (argc > 2)
        SavePicture(argv[2]);

    auto* screen = new kq::glScreen3D;
    kq::TScreen3DSettings settings;
    settings.Width = 1024;
    settings.Height = 768;
    // The eye is at (0, -220, 120), outside the grid, whose near edge lies around y = -100.
    auto* camera = Camera({0, -kSide * 2.2f, kSide * 1.2f});
    settings.Camera = camera;
    screen->Initialize(settings);
    std::printf("backend %s\n", kq::gGLPlatform->Name().c_str());
    std::printf("screen-fps %.2f\n", FramesPerSecond(*screen, frames, ScreenBox));
    std::printf("bare-gl-fps %.2f\n", FramesPerSecond(*screen, frames, BareBox));
    camera->Release();
    // The screen is released while OpenGL is still up, before DoneOpenGL.
    screen->Release();
    kq::DoneOpenGL();
    return 0;
}
