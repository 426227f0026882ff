// A stored chunk record: decoded into the chunk or refused with a reason, never a crash, and in
// time that does not grow with bytes past what the record's header says it holds.
#include <memory>
#include <string>

#include "scratch.h"
#include "world/world_internals.h"

namespace {

struct Fixture {
    world::VoxelLibrary library;
    std::unique_ptr<world::VoxelWorld> world;
    world::Chunk* chunk = nullptr;
    Fixture() {
        fuzz::scratch();   // mutes the log
        for (const char* name : {"Stone", "Grass", "Water", "Lamp"}) {
            auto d = std::make_unique<world::VoxelDefinition>();
            d->name = name;
            d->set_all_textures("stone");
            if (std::string(name) == "Water") {
                d->render_type = world::RenderType::Transparent;
                d->opacity = 0;
            }
            library.add_definition(std::move(d));
        }
        world::WorldSettings settings;
        settings.terrain = world::TerrainKind::Empty;
        settings.view_distance = 0;
        settings.height_chunks = 1;
        settings.worker_threads = 1;
        world = std::make_unique<world::VoxelWorld>(library, settings);
        chunk = world->get_chunk(world::Vector3d{0, 0, 0}, true);
        if (!chunk) abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    world::decode_chunk(*f.world, *f.chunk, std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
