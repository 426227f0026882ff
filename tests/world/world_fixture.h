// Small hand-built worlds: an empty, sunlit world and a few definitions made in code.
#pragma once

#include <memory>

#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "world/mesh.h"

namespace world_test {

struct TinyWorld {
    world::VoxelLibrary library;
    // These pointers refer to definitions owned by the library above, so they are valid only as
    // long as the fixture lives.
    world::VoxelDefinition* stone;
    world::VoxelDefinition* glass;
    world::VoxelDefinition* water;
    world::VoxelDefinition* lamp;
    std::unique_ptr<world::VoxelWorld> world;

    explicit TinyWorld(int threads = 2, world::TerrainKind terrain = world::TerrainKind::Empty, bool navigation = false) {
        stone = add("Stone", world::RenderType::Opaque, "stone");
        glass = add("Glass", world::RenderType::Cutout, "glass");
        water = add("Water", world::RenderType::Transparent, "water");
        lamp = add("Lamp", world::RenderType::Opaque, "lamp");
        // Set through the pointer after the library has taken the definition, but before the world
        // is built from that library.
        lamp->light_emission = 14;
        world::WorldSettings s;
        s.terrain = terrain;
        s.worker_threads = threads;
        s.height_chunks = 4;
        // Looked up by name, so the definition called "Stone" has to be added before the world is
        // constructed.
        s.default_voxel = "Stone";
        s.navigation = navigation;
        s.merge_faces = false;   // the tests count and read faces one voxel each
        world = std::make_unique<world::VoxelWorld>(library, s);
    }

    world::VoxelDefinition* add(const char* name, world::RenderType type, const char* texture) {
        auto d = std::make_unique<world::VoxelDefinition>();
        d->name = name;
        d->render_type = type;
        // Only opaque types get the full opacity of 15; glass and water get 0.
        d->opacity = type == world::RenderType::Opaque ? 15 : 0;
        d->set_all_textures(texture);
        // Ownership moves into the library and the plain pointer it returns is what tests pass to
        // place.
        return library.add_definition(std::move(d));
    }

    void place(double x, double y, double z, world::VoxelDefinition* d) {
        world->place_voxel({x, y, z}, d, {}, {0, false, false});
    }

    // Meshes every dirty chunk and answers the quads handed out, by section.
    struct Counts {
        size_t quads = 0, opaque = 0, cutout = 0, transparent = 0;
    };
    Counts mesh_counts() {
        // Settling first lets pending meshing finish. The meshes are then taken from the world, so
        // a test that also wants their vertices can't fetch the same ones afterwards.
        world->settle();
        Counts c;
        for (auto& m : world->take_meshes()) {
            c.quads += m.mesh.quad_count();
            c.opaque += m.mesh.section_quads[0];
            c.cutout += m.mesh.section_quads[1];
            c.transparent += m.mesh.section_quads[2];
        }
        return c;
    }
};

}  // namespace world_test
