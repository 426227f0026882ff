#include "voxel/player/torch_lights.h"

#include "platform/engine/scene.h"
#include "platform/world/settings.h"
#include "voxel/lighting/brickwise_light.h"

namespace player {
namespace {

world::Vector3d cell_centre(int32_t x, int32_t y, int32_t z) { return {x + 0.5, y + 0.5, z + 0.5}; }

}  // namespace

void TorchLights::bind(engine::TypeBinder<TorchLights>& b) {
    b.setting("torchVoxel", &TorchLights::torchVoxel)
        .setting("lightColor", &TorchLights::lightColor)
        .setting("lightIntensity", &TorchLights::lightIntensity)
        .setting("lightRange", &TorchLights::lightRange);
}

// Chunks load from the world's first update on, which runs after every start of the scene, so
// listening from here hears every chunk of the scene.
void TorchLights::start() {
    world_ = world::VoxelWorld::instance();
    known_definitions_ = ~size_t{0};
    if (!world_) return;
    pivot_ = world_->world_pivot();
    world_->add_listener(this);
}

void TorchLights::update() {
    // Comparing the pointers does not touch the old world, so this holds even after that world is
    // gone.
    if (!world_ || world::VoxelWorld::instance() != world_) return;
    if (!(world_->world_pivot() == pivot_)) {
        pivot_ = world_->world_pivot();
        place_lights();
    }
}

void TorchLights::on_destroy() {
    if (world_ && world::VoxelWorld::instance() == world_) world_->remove_listener(this);
    world_ = nullptr;
}

void TorchLights::add_light(world::Int3 cell) {
    const Cell key{cell.x, cell.y, cell.z};
    // A cell can be reported more than once, and a living light is kept as it is. An entry whose
    // object has gone is replaced at the end.
    if (auto it = lights_.find(key); it != lights_.end() && it->second) return;
    engine::GameObject* o = engine::create_object(
        "Torch " + std::to_string(cell.x) + " " + std::to_string(cell.y) + " " + std::to_string(cell.z), &game_object());
    o->transform().local_position = world_->to_engine_position(cell_centre(cell.x, cell.y, cell.z));
    // Its values go in before it is enabled, when it registers with the light manager.
    o->set_active(false);
    auto* light = o->add_component<Brickwise::BrickwiseLight>();
    light->virtualLight = true;
    light->lightColor = lightColor;
    light->lightIntensity = lightIntensity;
    light->lightRange = lightRange;
    o->set_active(true);
    lights_[key] = engine::Ref<engine::GameObject>(o);
}

void TorchLights::remove_light(world::Int3 cell) {
    auto it = lights_.find({cell.x, cell.y, cell.z});
    // The usual case: events for voxels that are not torches come here too.
    if (it == lights_.end()) return;
    if (engine::GameObject* o = it->second.get()) {
        // Off at once, so the light manager publishes it no more from this frame on.
        o->set_active(false);
        engine::destroy(o);
    }
    lights_.erase(it);
}

// The pivot moved: every light goes to its voxel's new engine position.
void TorchLights::place_lights() {
    for (auto& [cell, light] : lights_)
        if (engine::GameObject* o = light.get())
            o->transform().local_position =
                world_->to_engine_position(cell_centre(std::get<0>(cell), std::get<1>(cell), std::get<2>(cell)));
}

void TorchLights::on_voxel_placed(world::Vector3d position, const world::VoxelDefinition& definition, bool) {
    // Another voxel placed over a torch takes the torch's light away.
    if (definition.name == torchVoxel) add_light(world::VoxelWorld::voxel_coord(position));
    else remove_light(world::VoxelWorld::voxel_coord(position));
}

void TorchLights::on_voxel_cleared(world::Vector3d position, const world::VoxelDefinition&) {
    remove_light(world::VoxelWorld::voxel_coord(position));
}

void TorchLights::on_voxel_destroyed(world::Vector3d position, const world::VoxelDefinition&, bool, bool) {
    remove_light(world::VoxelWorld::voxel_coord(position));
}

// The torch's definition: a chunk load asks it, and a search by name through every definition
// each time was much of a load's cost. Its type index is kept and looked up by name again only
// when the world's definitions changed.
const world::VoxelDefinition* TorchLights::torch_definition() {
    if (!world_) return nullptr;
    if (known_definitions_ != world_->definition_count()) {
        const world::VoxelDefinition* found = world_->find_definition(torchVoxel);
        torch_index_ = found ? found->type_index() : 0;
        known_definitions_ = world_->definition_count();
    }
    const world::VoxelDefinition* torch = torch_index_ ? world_->definition(torch_index_) : nullptr;
    return torch && torch->name == torchVoxel ? torch : world_->find_definition(torchVoxel);
}

void TorchLights::on_chunk_loaded(const world::Chunk& chunk) {
    // A chunk above the terrain comes in without a voxel (a saved chunk never counts as one).
    if (chunk.above_surface || !world_) return;
    // Generation places only the terrain's own definitions: a generated chunk holds a torch
    // only when the torch is one of them.
    const world::WorldSettings& s = world_->settings();
    if (!chunk.saved) {
        bool generated = false;
        for (const std::string* name : {&s.grass, &s.dirt, &s.stone, &s.sand, &s.water, &s.wood, &s.leaves, &s.bedrock})
            generated = generated || *name == torchVoxel;
        if (!generated) return;
    }
    const world::VoxelDefinition* torch = torch_definition();
    if (!torch || torch->type_index() == 0) return;
    const world::Int3 origin = chunk.origin();
    for (int i = 0; i < world::kChunkVolume; ++i)
        if (chunk.voxel(i).type_index == torch->type_index())
            add_light({origin.x + (i & 15), origin.y + (i >> 8), origin.z + ((i >> 4) & 15)});
}

void TorchLights::on_chunk_unloaded(world::Int3 chunk) {
    const world::Int3 low{chunk.x * 16, chunk.y * 16, chunk.z * 16};
    // The map is sorted by x first, so the walk starts near the chunk's lowest x and stops at the
    // first x past it: for chunk x 2, from 32 until 48. Within that span y and z still need
    // testing, as cells of other chunks lie in between.
    for (auto it = lights_.lower_bound({low.x, low.y, low.z}); it != lights_.end();) {
        const auto [x, y, z] = it->first;
        if (x >= low.x + 16) break;
        if (y >= low.y && y < low.y + 16 && z >= low.z && z < low.z + 16) {
            if (engine::GameObject* o = it->second.get()) {
                o->set_active(false);
                engine::destroy(o);
            }
            // Erasing invalidates the current iterator, so the loop goes on from the one returned.
            it = lights_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace player
