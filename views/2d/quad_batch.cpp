#include "views/2d/quad_batch.h"

#include <algorithm>

namespace kq {

namespace {

constexpr std::uint32_t kMostLayers = 1u << 20; // a whole number of a float, a power of two
constexpr std::size_t kKeptGroups = 16;         // more groups are dropped after a flush

// Quads one clear of the current depth buffer can order: four steps of it apart.
std::uint32_t DepthLayers() {
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    if (bits < 8) return 0;
    return std::min(1u << (bits - 2), kMostLayers);
}

} // namespace

std::size_t glQuadBatch::GroupOf(GLuint texture, bool alphaTest, TBatchSpace space) {
    auto same = [&](const TGroup& g) { return g.Texture == texture && g.AlphaTest == alphaTest && g.Space == space; };
    if (!Runs_.empty() && same(Groups_[Runs_.back().Group])) return Runs_.back().Group;
    auto found = std::find_if(Groups_.begin(), Groups_.end(), same);
    if (found != Groups_.end()) return static_cast<std::size_t>(found - Groups_.begin());
    Groups_.push_back({texture, alphaTest, space, {}});
    return Groups_.size() - 1;
}

void glQuadBatch::Add(GLuint texture, bool alphaTest, TBatchSpace space, const TBatchQuad& quad,
                      const Vector3f& color) {
    if (!LayersKnown_) {
        Layers_ = DepthLayers();
        LayersKnown_ = true;
    }
    if (Layers_ != 0 && Layer_ + 1 >= Layers_) {
        Flush();
        Layer_ = 0;
        DepthCleared_ = false;
    }
    const float z = Layers_ != 0 ? float(++Layer_) : 1;
    const std::size_t group = GroupOf(texture, alphaTest, space);
    std::vector<TVertex>& vertices = Groups_[group].Vertices;
    if (Runs_.empty() || Runs_.back().Group != group) Runs_.push_back({group, vertices.size(), 0});
    for (const TBatchCorner& c : quad)
        vertices.push_back({c.X, c.Y, z, c.S, c.T, color.X, color.Y, color.Z});
    Runs_.back().Count += quad.size();
}

// The screen's projection of the space, its depth range spread over the layers (eye z 1 .. Layers
// give window depths from just below 1 downwards). X and Y come out as the screen's own.
void glQuadBatch::Project(TBatchSpace space) const {
    const double depth = Layers_ != 0 ? double(Layers_) : 2;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (space == TBatchSpace::Scene)
        glOrtho(View_.ViewLeft, View_.ViewRight, View_.ViewBottom, View_.ViewTop, -depth, 0);
    else
        glOrtho(-0.375, View_.Width - 0.375, View_.Height - 0.375, -0.375, -depth, 0);
    glMatrixMode(GL_MODELVIEW);
}

// Indices of Count vertices that take the quads from the last to the first, each quad's corners
// in their own order.
const GLuint* glQuadBatch::LastToFirst(std::size_t count) {
    Indices_.resize(count);
    for (std::size_t i = 0; i < count; i += 4)
        for (std::size_t k = 0; k < 4; ++k)
            Indices_[i + k] = static_cast<GLuint>(count - 4 - i + k);
    return Indices_.data();
}

void glQuadBatch::DrawGroups(bool depthOrder) {
    auto draw = [this, depthOrder](const TGroup& group, std::size_t first, std::size_t count) {
        Project(group.Space);
        if (group.AlphaTest)
            glEnable(GL_ALPHA_TEST);
        else
            glDisable(GL_ALPHA_TEST);
        glBindTexture(GL_TEXTURE_2D, group.Texture);
        const TVertex* v = group.Vertices.data();
        glVertexPointer(3, GL_FLOAT, sizeof(TVertex), &v->X);
        glTexCoordPointer(2, GL_FLOAT, sizeof(TVertex), &v->S);
        glColorPointer(3, GL_FLOAT, sizeof(TVertex), &v->R);
        if (depthOrder) {
            glDrawElements(GL_QUADS, static_cast<GLsizei>(count), GL_UNSIGNED_INT, LastToFirst(count));
        } else {
            glDrawArrays(GL_QUADS, static_cast<GLint>(first), static_cast<GLsizei>(count));
        }
    };
    if (depthOrder) {
        // Nearest first: a fragment hidden by a later quad fails the depth test before it is
        // textured. Alpha-tested groups go first, as their hidden parts are textured anyway.
        for (bool alphaTest : {true, false})
            for (const TGroup& group : Groups_)
                if (group.AlphaTest == alphaTest && !group.Vertices.empty()) draw(group, 0, group.Vertices.size());
    } else {
        for (const TRun& run : Runs_)
            draw(Groups_[run.Group], run.First, run.Count);
    }
}

void glQuadBatch::Flush() {
    if (Runs_.empty()) return;
    const bool depthOrder = Layers_ != 0;
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    if (depthOrder) {
        glDepthMask(GL_TRUE);
        if (!DepthCleared_) {
            glClearDepth(1);
            glClear(GL_DEPTH_BUFFER_BIT);
            DepthCleared_ = true;
        }
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
    }
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    DrawGroups(depthOrder);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    for (TGroup& group : Groups_)
        group.Vertices.clear();
    if (Groups_.size() > kKeptGroups) Groups_.clear();
    Runs_.clear();
}

void glQuadBatch::Clear() {
    for (TGroup& group : Groups_)
        group.Vertices.clear();
    Runs_.clear();
    Layer_ = 0;
    LayersKnown_ = DepthCleared_ = false;
}

} // namespace kq
