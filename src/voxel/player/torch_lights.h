// Point lights for torch voxels: every voxel of the torch definition in a loaded chunk has a
// `Brickwise.BrickwiseLight` at its centre (a child of this object), so torches light the world
// through the light manager. Lights come and go with the voxels (placed, dug, cleared) and with
// their chunks (loaded from the saved edits, unloaded), so a relaunch lights saved torches again.
// Called on the main thread.
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"
#include "platform/world/chunk.h"
#include "platform/world/definition.h"
#include "platform/world/listener.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"

namespace player {

class TorchLights : public engine::Component, public world::WorldListener {
public:
    std::string torchVoxel = "Torch";
    engine::Color lightColor{1.0f, 0.62f, 0.3f, 1};
    float lightIntensity = 0.9f;
    float lightRange = 8;

    // Torch lights alive now.
    size_t light_count() const { return lights_.size(); }

    static void bind(engine::TypeBinder<TorchLights>& b);

    void on_voxel_placed(world::Vector3d position, const world::VoxelDefinition& definition, bool play_sound) override;
    void on_voxel_cleared(world::Vector3d position, const world::VoxelDefinition& was) override;
    void on_voxel_destroyed(world::Vector3d position, const world::VoxelDefinition& definition, bool particles,
                            bool sound) override;
    void on_chunk_loaded(const world::Chunk& chunk) override;
    void on_chunk_unloaded(world::Int3 chunk) override;

protected:
    void start() override;
    void update() override;
    void on_destroy() override;

private:
    using Cell = std::tuple<int32_t, int32_t, int32_t>;
    void add_light(world::Int3 cell);
    void remove_light(world::Int3 cell);
    void place_lights();
    const world::VoxelDefinition* torch_definition();

    world::VoxelWorld* world_ = nullptr;   // the world listened to, while it is the live one
    world::Vector3d pivot_;
    std::map<Cell, engine::Ref<engine::GameObject>> lights_;
    world::TypeIndex torch_index_ = 0;          // of torchVoxel, found when the world had
    size_t known_definitions_ = ~size_t{0};     // this many definitions
};

}  // namespace player
