// The world of the "WorldPreview" scene: a voxel world of hills around the origin, built from
// assets/voxels, streamed around the object's camera each frame. It shows the renderer until
// the gameplay scene brings the game's own world; its darkness sets the time of day the window
// draws. Called on the main thread.
#pragma once

#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace world {
class VoxelLibrary;
class VoxelWorld;
}  // namespace world

class WorldPreview : public engine::Component {
public:
    WorldPreview();
    ~WorldPreview() override;

    // Chunks around the anchor, at most kMaxViewDistance: 16 keeps 1,089 columns (over 200 MB of voxels).
    static constexpr int kMaxViewDistance = 16;
    int viewDistance = 6;   // chunks
    int seed = 1;
    bool navigation = false;   // navigation meshes and a crowd for the world's agents
    // Edits are kept in world-<seed>.db in the data directory; off, they last only while the
    // scene does, so the next load starts from the seed's world again.
    bool keepEdits = true;
    // 0 full day .. 1 night: published every frame as the shader global "_BWDarkness", which
    // darkens the sky and the sunlight on the voxels (torches and point lights stay bright).
    float darkness = 0;

    static void bind(engine::TypeBinder<WorldPreview>& b);

    world::VoxelWorld* voxel_world() const { return world_.get(); }

protected:
    void awake() override;
    void fixed_update() override;
    void update() override;
    void on_destroy() override;

private:
    std::unique_ptr<world::VoxelLibrary> library_;
    std::unique_ptr<world::VoxelWorld> world_;
};
