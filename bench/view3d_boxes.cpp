// Frames per second of the 3D view showing 10,000 box atoms (a 100 x 100 grid) in a 1024 x 768
// window, beside two bare OpenGL loops that draw the same boxes at the same places on the view's own
// screen in the same run: one box by box in immediate mode, one batched (all boxes in one vertex
// array drawn with one call). A frame of the view is the whole pass: the walk over the atom tree, the
// boxes, and the picture handed to the window. Argument 1: frames to time (default 20); argument 2:
// a PNG file that receives the view's last picture, for looking at.
#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/bare_box.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/headless_view_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/preferences.h"
#include "kernel/atoms/atom.h"
#include "kernel/simulation/simulator.h"
#include "views/gl/class_factory.h"
#include "views/gl/ogl_globals.h"
#include "views/3d/scene_classes.h"
#include "views/3d/view_3d.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSide = 100;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The windowless view services with the OpenGL scene classes and the 3D view.
class TBenchViews : public kq::HeadlessViewServices {
public:
    TBenchViews() {
        kq::RegisterSceneClasses(Factory);
        kq::Register3DViewClass(Registry());
        Layers().RegisterLayer("Main", kq::kLayerVisible, 1);
    }
    kq::IAnimClassFactory& AnimClassFactory() override { return Factory; }
    kq::glAnimClassFactory Factory;
};

void BareBoxes(kq::IScreen3D& screen) {
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j) {
            screen.PushMatrix();
            screen.Translate(i * 2.0f - kSide + 0.5f, j * 2.0f - kSide + 0.5f, 0.5f);
            kq::bench::DrawBareUnitBox();
            screen.PopMatrix();
        }
}

// The same boxes batched: every face of every box in one vertex array of corners and normals,
// filled anew each frame, drawn with one call.
void BatchedBoxes() {
    struct TVertex {
        float X, Y, Z, NX, NY, NZ;
    };
    static const float n[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    static std::vector<TVertex> vertices;
    vertices.clear();
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j) {
            const float x = i * 2.0f - kSide + 0.5f, y = j * 2.0f - kSide + 0.5f, z = 0.5f;
            for (const auto& f : n) {
                const int a = f[0] != 0 ? 1 : 0, b = f[2] != 0 ? 1 : 2;
                for (int c = 0; c < 4; ++c) {
                    float p[3] = {f[0] / 2, f[1] / 2, f[2] / 2};
                    p[a] += (c == 1 || c == 2) ? 0.5f : -0.5f;
                    p[b] += (c >= 2) ? 0.5f : -0.5f;
                    vertices.push_back({x + p[0], y + p[1], z + p[2], f[0], f[1], f[2]});
                }
            }
        }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(TVertex), &vertices[0].X);
    glNormalPointer(GL_FLOAT, sizeof(TVertex), &vertices[0].NX);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(vertices.size()));
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 20;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    kq::InitOpenGL();
    kq::MakeDummyContextCurrent();
    auto services = std::make_unique<TBenchViews>();
    TBenchViews& views = *services;
    auto previous = kq::InstallViewServices(std::move(services));

    kq::TInterpreter interpreter; // no script runs: the atoms have no draw code
    auto simulator = std::make_unique<kq::TSimulator>(interpreter);
    kq::gSimulator = simulator.get();
    kq::TAtom* model = simulator->CreateAtom(nullptr, simulator->Handler.MainRoot, "Model", false, {}, false,
                                             nullptr, false);
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j) {
            kq::TAtom* box = simulator->CreateAtom(nullptr, model, "Box", false, {}, false, nullptr, false);
            box->Location = {i * 2.0 - kSide, j * 2.0 - kSide, 0};
            box->DrawFlags = kq::kDraw3DOutline;
        }

    QWidget host;
    host.resize(1024, 768);
    kq::R3DInfo info;
    info.Host = &host;
    info.BackgroundColor = 0xFFFFFF;
    info.CameraPosition = {0, -kSide * 2.2f, kSide * 1.2f};
    info.CameraRotationY = 60;
    info.TargetCamera = true;
    info.NearPlane = 0.5f;
    info.FarPlane = 65535;
    info.FieldOfView = 67.5f;
    auto* view =
        dynamic_cast<kq::T3DView*>(views.Registry().CreateDrawEngine(kq::TEngineKind::ThreeD, model));
    view->Open(info);
    kq::IScreen3D& screen = *view->Screen3D();
    std::printf("backend %s, %d x %d\n", kq::gGLPlatform->Name().c_str(), screen.Width, screen.Height);

    auto start = Clock::now();
    for (int f = 0; f < frames; ++f)
        view->Paint();
    std::printf("view-fps %.2f\n", frames / SecondsSince(start));
    if (argc > 2) view->InnerWindow()->Picture().save(argv[2]);

    start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        screen.BeginScene();
        BareBoxes(screen);
        screen.EndScene();
    }
    std::printf("bare-gl-fps %.2f\n", frames / SecondsSince(start));

    start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        screen.BeginScene();
        BatchedBoxes();
        screen.EndScene();
    }
    std::printf("batched-gl-fps %.2f\n", frames / SecondsSince(start));

    views.Registry().DestroyDrawEngine(view->WindowKey());
    kq::gSimulator = nullptr;
    simulator.reset();
    kq::InstallViewServices(std::move(previous));
    kq::DoneOpenGL();
    return 0;
}
