// The world of the "WorldPreview" scene: a voxel world of hills around the origin, built from
// assets/voxels, streamed around the object's camera each frame. It shows the renderer until
// the gameplay scene brings the game's own world. Called on the main thread.
#pragma once

#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/scene.h"

namespace world {
class VoxelLibrary;
class VoxelWorld;
}  // namespace world

namespace render {

class WorldPreview : public engine::Component {
public:
    WorldPreview();
    ~WorldPreview() override;

    int view_distance = 6;   // chunks
    unsigned seed = 1;

    world::VoxelWorld* voxel_world() const { return world_.get(); }

protected:
    void awake() override;
    void update() override;
    void on_destroy() override;

private:
    std::unique_ptr<world::VoxelLibrary> library_;
    std::unique_ptr<world::VoxelWorld> world_;
};

// Gives the scene's "Main Camera" object (made when missing) a world preview and a free-fly
// camera. The scene file holds engine types only, so it loads in every build.
void attach_world_preview(int view_distance);

}  // namespace render
