// Draws the edges of axis-aligned boxes in the world (the debug marker and the voxel it reads),
// as lines over the world, depth-tested so walls in front hide them. Main thread, context
// current; call after the world is drawn with the same camera.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/render_events.h"
#include "render/gl_program.h"

namespace render {

struct OutlineBox {
    engine::Vector3 min, max;
    engine::Color color{1, 1, 1, 1};
};

class BoxOutlineRenderer {
public:
    BoxOutlineRenderer();
    ~BoxOutlineRenderer();
    BoxOutlineRenderer(const BoxOutlineRenderer&) = delete;
    BoxOutlineRenderer& operator=(const BoxOutlineRenderer&) = delete;

    void draw(std::span<const OutlineBox> boxes, const engine::RenderCamera& camera, int width, int height);

private:
    struct Vertex {
        float x, y, z;
        float r, g, b, a;
    };
    std::unique_ptr<GlProgram> program_;
    unsigned vao_ = 0, vbo_ = 0;
    int u_view_proj_ = -1;
    std::vector<Vertex> vertices_;
};

}  // namespace render
