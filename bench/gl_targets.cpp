// Times the OpenGL foundation of the views: starting OpenGL (back end and hidden context), making a
// shared context, making a 1024 x 768 off-screen buffer, and reading it back. Prints "name value"
// lines in microseconds; each repeated figure is the mean over N runs (argument 1, default 50).
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "views/gl/offscreen_buffer.h"
#include "views/gl/ogl_globals.h"

namespace {

using Clock = std::chrono::steady_clock;

double MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

template <class F>
double MeanMicroseconds(int runs, F&& work) {
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i)
        work();
    return MicrosecondsSince(start) / runs;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 50;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    auto start = Clock::now();
    kq::InitOpenGL();
    std::printf("backend %s\n", kq::gGLPlatform->Name().c_str());
    std::printf("init-us %.1f\n", MicrosecondsSince(start));
    std::printf("shared-context-us %.1f\n", MeanMicroseconds(runs, [] {
                    kq::TGLContext* context = kq::CreateSharedContext(nullptr, true);
                    kq::MakeContextCurrent(context);
                    kq::DeleteContext(context);
                }));
    std::printf("target-1024x768-us %.1f\n", MeanMicroseconds(runs, [] {
                    kq::glPBuffer buffer;
                    buffer.Init(1024, 768);
                }));
    kq::glPBuffer buffer;
    buffer.Init(1024, 768);
    buffer.MakeCurrent();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(buffer.RowBytes()) * buffer.Height);
    std::printf("readback-1024x768-us %.1f\n", MeanMicroseconds(runs, [&] {
                    glClearColor(0.2f, 0.4f, 0.6f, 1);
                    glClear(GL_COLOR_BUFFER_BIT);
                    buffer.GetPixels(pixels.data());
                }));
    buffer.ReleaseBuffer();
    kq::DoneOpenGL();
    return 0;
}
