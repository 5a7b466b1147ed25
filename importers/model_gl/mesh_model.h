#pragma once
// What the OpenGL models of imported files share: their meshes, the display list that draws the
// opaque ones, the bounds and totals over all mesh vertices, and drawing on the active 3D screen,
// where transparent meshes are handed to the screen to be drawn at the end of the scene.

#include <GL/gl.h>

#include <functional>

#include "kernel/services/view_services.h"

namespace kq {

// Makes the hidden context current for OpenGL work outside a frame, with no screen active meanwhile,
// and restores the active screen on every path. A material applied while a display list compiles
// thus never becomes the material of whichever screen drew last, and the list is the same whatever
// screen that was.
class TDummyContextScope {
public:
    TDummyContextScope();
    ~TDummyContextScope();
    TDummyContextScope(const TDummyContextScope&) = delete;
    TDummyContextScope& operator=(const TDummyContextScope&) = delete;
};

class glMeshModel : public IModel3D {
public:
    ~glMeshModel() override;
    GLuint DisplayList() const { return DisplayList_; }

protected:
    // Compiles Body into a new display list (the old one is deleted) in the hidden context.
    void BuildDisplayList(const std::function<void()>& body);
    void DeleteDisplayList();
    void ReleaseMeshes();
    // Bounds, face and vertex totals over the meshes, the bounds where each mesh's own matrix puts
    // its vertices, as the model is drawn and as the previews fit their camera. Without any vertex the
    // bounds become zero, or stay as they were when KeepWhenEmpty.
    void ComputeBounds(bool keepWhenEmpty);
    // Restores the screen's material, calls the list scaled by the factors (normals rescaled)
    // and hands the transparent meshes to the screen.
    void DrawList(IScreen3D& screen, const float* scale);

private:
    GLuint DisplayList_ = 0;
};

} // namespace kq
