#pragma once
// glBoxBatch: opaque boxes of the 3D view gathered during a frame, each placed by the model-view
// matrix that was current when it came (its corners taken to eye coordinates, its normals as
// OpenGL turns them), and drawn with one vertex-array call under an identity model view. The
// boxes keep their order; the material, lights and the rest of the state are those of the draw,
// so the screen draws them before any of those change.

#include <GL/gl.h>

#include <array>
#include <vector>

#include "kernel/services/view_services.h"
#include "views/3d/shapes.h"

namespace kq {

class glBoxBatch {
public:
    // A box of SX x SY x SZ centred on the origin of ModelView.
    void Add(float sx, float sy, float sz, const Matrix4d& modelView);
    bool Empty() const { return Vertices_.empty(); }
    // Draws the gathered boxes on the current context and forgets them.
    void Flush();

private:
    struct TVertex {
        float X, Y, Z, NX, NY, NZ, S, T;
    };
    std::vector<TVertex> Vertices_;
    TShape Box_; // the corners of the last size, made once for a run of boxes of that size
    float SX_ = -1, SY_ = -1, SZ_ = -1;
};

} // namespace kq
