#pragma once
// A unit box around the origin sent straight to OpenGL, face by face with its normal: the bare
// loops of the 3D benchmarks draw it where the screen and the view draw theirs.

#include <GL/gl.h>

namespace kq::bench {

inline void DrawBareUnitBox() {
    static const float n[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    glBegin(GL_QUADS);
    for (const auto& f : n) {
        glNormal3fv(f);
        // Four corners of the face at half a unit along its normal.
        const int a = f[0] != 0 ? 1 : 0, b = f[2] != 0 ? 1 : 2;
        for (int c = 0; c < 4; ++c) {
            float p[3] = {f[0] / 2, f[1] / 2, f[2] / 2};
            p[a] += (c == 1 || c == 2) ? 0.5f : -0.5f;
            p[b] += (c >= 2) ? 0.5f : -0.5f;
            glVertex3fv(p);
        }
    }
    glEnd();
}

} // namespace kq::bench
