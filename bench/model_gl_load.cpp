// Seconds to load a 3DS or VRML model into its OpenGL model (reading, meshes, materials and the
// display list, in the hidden context of EGL surfaceless), and for VRML files the reading alone;
// best of RUNS each.
//   kq_model_gl_load FILE [RUNS]

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "importers/model_gl/gl_3ds_model.h"
#include "importers/model_gl/gl_vrml_model.h"
#include "views/gl/ogl_globals.h"

namespace {

template <class F>
double BestSeconds(int runs, F&& work) {
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kq_model_gl_load FILE [RUNS]\n");
        return 2;
    }
    const std::string file = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    kq::InitOpenGL();
    {
        const bool vrml = file.ends_with(".wrl");
        kq::gl3DS threeDS;
        kq::glVRML model;
        kq::IModel3D& target = vrml ? static_cast<kq::IModel3D&>(model) : threeDS;
        const double load = BestSeconds(runs, [&] { target.LoadFromFile(file, kq::Matrix4f()); });
        std::printf("%s: %d vertices, %d faces, %zu meshes, model %.3f s", file.c_str(), target.VertexCount,
                    target.FaceCount, target.Meshes.size(), load);
        if (vrml) {
            const double read = BestSeconds(runs, [&] { kq::vrml::TVRML().LoadFromFile(file); });
            std::printf(", reading alone %.3f s", read);
        }
        std::printf("\n");
    }
    kq::DoneOpenGL();
    return 0;
}
