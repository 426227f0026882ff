// Draws the engine's live particles as camera-facing quads, blended additively over the world
// (depth-tested against it, not writing depth), each a soft round spot of its colour. Main
// thread, context current; call after the world is drawn with the same camera.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "platform/engine/particles.h"
#include "platform/engine/render_events.h"
#include "render/gl_program.h"

namespace render {

class ParticleRenderer {
public:
    ParticleRenderer();
    ~ParticleRenderer();
    ParticleRenderer(const ParticleRenderer&) = delete;
    ParticleRenderer& operator=(const ParticleRenderer&) = delete;

    // Answers the number of particles drawn.
    std::size_t draw(std::span<const engine::Particle> particles, const engine::RenderCamera& camera, int width, int height);

private:
    struct Vertex {
        float x, y, z;      // particle centre
        float cx, cy;       // corner, -1..1
        float size;
        float r, g, b, a;
    };

    std::unique_ptr<GlProgram> program_;
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    int u_view_proj_ = -1, u_right_ = -1, u_up_ = -1;
    std::vector<Vertex> vertices_;
};

}  // namespace render
