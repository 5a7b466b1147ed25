/*
 * Holds the meshes and the display list of an imported model, from compiling the list to drawing
 * it. List work is done in the hidden context under a TDummyContextScope, and a list number of 0
 * means there is none. Derived models fill Meshes, compile the list, compute the bounds and then
 * draw through DrawList.
 */
#include "importers/model_gl/mesh_model.h"

#include <algorithm>
#include <vector>

#include "kernel/services/anim_util.h"
#include "views/gl/anim_globals.h"
#include "views/3d/mesh.h"
#include "views/gl/ogl_globals.h"

namespace kq {

TDummyContextScope::TDummyContextScope() {
    PushActiveScreen();
    SetActiveScreen(nullptr);
    try {
        MakeDummyContextCurrent();
    } catch (...) {
        // The destructor does not run when the constructor throws, so the screen is put back here.
        PopActiveScreen(true);
        throw;
    }
}

TDummyContextScope::~TDummyContextScope() { PopActiveScreen(true); }

glMeshModel::~glMeshModel() {
    DeleteDisplayList();
    ReleaseMeshes();
}

void glMeshModel::BuildDisplayList(const std::function<void()>& body) {
    TDummyContextScope scope;
    DeleteDisplayList();
    DisplayList_ = glGenLists(1);
    glNewList(DisplayList_, GL_COMPILE);
    try {
        body();
    } catch (...) {
        // The list must be closed before the exception leaves, or later OpenGL commands would
        // still be recorded into it.
        glEndList();
        throw;
    }
    glEndList();
}

void glMeshModel::DeleteDisplayList() {
    if (DisplayList_ == 0) return;
    if (gOpenGLInitialized) {
        TDummyContextScope scope;
        glDeleteLists(DisplayList_, 1);
    }
    DisplayList_ = 0;
}

void glMeshModel::ReleaseMeshes() {
    for (TMesh* mesh : Meshes) mesh->Release();
    Meshes.clear();
}

void glMeshModel::ComputeBounds(bool keepWhenEmpty) {
    FaceCount = VertexCount = 0;
    bool any = false;
    Vector3f low, high;
    for (const TMesh* mesh : Meshes) {
        FaceCount += mesh->GetFaceCount();
        VertexCount += mesh->VertexCount;
        // A copy, so that the mesh keeps its own untransformed positions.
        std::vector<Vector3f> placed(mesh->Positions.begin(), mesh->Positions.begin() + mesh->VertexCount);
        if (!mesh->MatrixIsIdentity) TransformPoints3f(placed.data(), mesh->VertexCount, mesh->Matrix);
        for (const Vector3f& p : placed) {
            // The first vertex starts both corners; starting from zero would draw the origin into
            // the bounds.
            if (!any) low = high = p;
            any = true;
            low = {std::min(low.X, p.X), std::min(low.Y, p.Y), std::min(low.Z, p.Z)};
            high = {std::max(high.X, p.X), std::max(high.Y, p.Y), std::max(high.Z, p.Z)};
        }
    }
    if (!any && keepWhenEmpty) return;
    BoundsPosition = low;
    BoundsSize = {high.X - low.X, high.Y - low.Y, high.Z - low.Z};
}

void glMeshModel::DrawList(IScreen3D& screen, const float* scale) {
    if (IMaterial* material = screen.CurrentMaterial()) material->Restore();
    if (scale != nullptr) {
        glPushMatrix();
        glScalef(scale[0], scale[1], scale[2]);
    }
    // GL_RESCALE_NORMAL came with OpenGL 1.2; older versions normalize fully.
    const GLenum rescale = gOpenGLVersionMinor >= 2 ? GL_RESCALE_NORMAL : GL_NORMALIZE;
    if (scale != nullptr) glEnable(rescale);
    glCallList(DisplayList_);
    if (scale != nullptr) glDisable(rescale);
    // Handed over while the scale is still on the matrix stack.
    for (TMesh* mesh : Meshes)
        if (mesh->Transparent && mesh->Visible) screen.DrawMesh(*mesh, true);
    if (scale != nullptr) glPopMatrix();
}

} // namespace kq
