/*
 * Transforms boxes on the processor so that many can share one draw call. Add takes the corners of
 * a box through its model-view matrix and appends them to a common vertex list; Flush draws the
 * list under an identity matrix and empties it.
 */
#include "views/3d/box_batch.h"

namespace kq {

namespace {

// The matrix that turns normals under M: the transposed inverse of its upper 3 x 3 part (as
// cofactors over the determinant), rows first. Normals are not scaled back to unit length, as
// OpenGL leaves them while GL_NORMALIZE is off.
std::array<std::array<double, 3>, 3> NormalMatrix(const Matrix4d& m) {
    // The matrix is stored column first; this lets the formulas below read as row, column.
    auto a = [&m](int row, int column) { return m.M[column][row]; };
    std::array<std::array<double, 3>, 3> c{};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            // Cyclic indices give each cofactor its sign without a separate factor. A scale of 2
            // has cofactors 4 and determinant 8, so normals shrink to 0.5. A zero determinant
            // leaves the cofactors undivided.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, k1 = (k + 1) % 3, k2 = (k + 2) % 3;
            c[r][k] = a(r1, k1) * a(r2, k2) - a(r1, k2) * a(r2, k1);
        }
    const double det = a(0, 0) * c[0][0] + a(0, 1) * c[0][1] + a(0, 2) * c[0][2];
    if (det != 0)
        for (auto& row : c)
            for (double& v : row)
                v /= det;
    return c;
}

} // namespace

void glBoxBatch::Add(float sx, float sy, float sz, const Matrix4d& modelView) {
    if (sx != SX_ || sy != SY_ || sz != SZ_) {
        Box_ = BoxShape(sx, sy, sz);
        SX_ = sx, SY_ = sy, SZ_ = sz;
    }
    const auto& m = modelView.M;
    const auto n = NormalMatrix(modelView);
    for (const TShapeVertex& v : Box_.Vertices) {
        const Vector3f& p = v.Position;
        const Vector3f& d = v.Normal;
        TVertex out;
        out.X = float(m[0][0] * p.X + m[1][0] * p.Y + m[2][0] * p.Z + m[3][0]);
        out.Y = float(m[0][1] * p.X + m[1][1] * p.Y + m[2][1] * p.Z + m[3][1]);
        out.Z = float(m[0][2] * p.X + m[1][2] * p.Y + m[2][2] * p.Z + m[3][2]);
        out.NX = float(n[0][0] * d.X + n[0][1] * d.Y + n[0][2] * d.Z);
        out.NY = float(n[1][0] * d.X + n[1][1] * d.Y + n[1][2] * d.Z);
        out.NZ = float(n[2][0] * d.X + n[2][1] * d.Y + n[2][2] * d.Z);
        out.S = v.TexCoord.X;
        out.T = v.TexCoord.Y;
        Vertices_.push_back(out);
    }
}

void glBoxBatch::Flush() {
    if (Vertices_.empty()) return;
    // Drawing from arrays leaves the current normal and texture coordinate undefined, hence the
    // save.
    glPushAttrib(GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // With a buffer bound, the pointers below would be taken as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(TVertex), &Vertices_[0].X);
    glNormalPointer(GL_FLOAT, sizeof(TVertex), &Vertices_[0].NX);
    glTexCoordPointer(2, GL_FLOAT, sizeof(TVertex), &Vertices_[0].S);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(Vertices_.size()));
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    Vertices_.clear();
}

} // namespace kq
