// Seconds to load a 3DS model and read all its materials and meshes, and to turn them into what the
// model draws (corner vertices, smoothed normals, face groups); best of RUNS each.
//   kq_model_load FILE [RUNS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "importers/3ds/scene3ds.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kq_model_load FILE [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    double best = 1e30, bestScene = 1e30;
    std::size_t vertices = 0, faces = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        kq::f3ds::TFile3DS file(argv[1]);
        vertices = faces = 0;
        for (std::size_t i = 0; i < file.Materials().Count(); ++i) file.Materials().Material(i);
        for (std::size_t i = 0; i < file.Objects().MeshCount(); ++i) {
            const kq::f3ds::TMesh3DS* mesh = file.Objects().Mesh(i);
            vertices += mesh->Vertices.size();
            faces += mesh->Faces.size();
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const auto sceneStart = std::chrono::steady_clock::now();
        kq::f3ds::BuildScene3DS(file);
        bestScene = std::min(bestScene, std::chrono::duration<double>(std::chrono::steady_clock::now() - sceneStart).count());
    }
    std::printf("%s: %zu vertices, %zu faces, read %.3f s, scene %.3f s\n", argv[1], vertices, faces, best, bestScene);
    return 0;
}
