#pragma once
// glQuadBatch: textured quads of a 2D screen (icons drawn 1:1 in pixels, glyphs of names) gathered
// during a frame and drawn with one vertex-array call per texture. Each quad lies a little nearer
// than the one before it, so that under the depth test a later quad covers an earlier one wherever
// they overlap, as when they were drawn one after the other. Without a depth buffer the quads are
// drawn in runs of one texture, in the order they came.

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <vector>

#include "kernel/services/view_services.h"
#include "views/2d/screen_2d_view.h"

namespace kq {

// The projection a quad's corners are given in: the scene's model units or the window's pixels.
enum class TBatchSpace : std::uint8_t { Scene, Pixels };

// A corner of a quad after the model-view matrix: its place and its texture coordinate.
struct TBatchCorner {
    float X = 0, Y = 0, S = 0, T = 0;
};
using TBatchQuad = std::array<TBatchCorner, 4>;

class glQuadBatch {
public:
    // View: the screen's view rectangle and size, read when the quads are drawn.
    explicit glQuadBatch(const TView2D& view) : View_(view) {}

    // Corners in the order a GL_QUADS primitive sends them; Color is the quad's glColor3f.
    void Add(GLuint texture, bool alphaTest, TBatchSpace space, const TBatchQuad& quad, const Vector3f& color);
    bool Empty() const { return Runs_.empty(); }
    // Draws the quads gathered since the last flush on the current context and forgets them.
    void Flush();
    // Forgets the gathered quads; the next flush starts a fresh depth buffer (a new frame).
    void Clear();

private:
    struct TVertex {
        float X, Y, Z, S, T, R, G, B;
    };
    struct TGroup {
        GLuint Texture;
        bool AlphaTest;
        TBatchSpace Space;
        std::vector<TVertex> Vertices;
    };
    struct TRun {
        std::size_t Group, First, Count;
    };

    std::size_t GroupOf(GLuint texture, bool alphaTest, TBatchSpace space);
    void DrawGroups(bool depthOrder);
    const GLuint* LastToFirst(std::size_t count);
    void Project(TBatchSpace space) const;

    const TView2D& View_;
    std::vector<TGroup> Groups_; // kept between frames, with their vertex storage
    std::vector<TRun> Runs_;     // the quads' order, for drawing without a depth buffer
    std::vector<GLuint> Indices_;
    std::uint32_t Layer_ = 0;    // quads since the depth buffer was cleared
    std::uint32_t Layers_ = 0;   // quads one clear of the depth buffer orders; 0 without one
    bool LayersKnown_ = false;   // Layers_ read from this frame's context
    bool DepthCleared_ = false;
};

} // namespace kq
