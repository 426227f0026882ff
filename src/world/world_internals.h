// State of a VoxelWorld that its source files share. Main thread only, except where noted.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/engine/audio.h"
#include "platform/world/chunk.h"
#include "platform/world/components.h"
#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/listener.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "world/chunk_store.h"
#include "world/job_pool.h"
#include "world/mesh.h"
#include "world/mesher.h"
#include "world/world_navigation.h"

namespace world {

class ColumnCache;
class WorldPhysics;
class WorldPlaceholders;
// The world's physics, made at its first use.
WorldPhysics& physics_of(VoxelWorld& world);

// Drawing class of a type index, for the chunk's occupancy rows.
enum : uint8_t { kClassNone = 0, kClassOpaque = 1, kClassTranslucent = 2 };
uint8_t render_class(const VoxelDefinition* definition);

enum class ColumnState : uint8_t { Generated, Lit };

// A vertical stack of chunks: the unit of generation and lighting.
struct Column {
    int32_t cx = 0, cz = 0;
    ColumnState state = ColumnState::Generated;
    std::vector<std::unique_ptr<Chunk>> chunks;   // index cy
    // Per (z * 16 + x): the lowest world y from which every voxel up to the top lets the sky
    // through unchanged (opacity 0).
    std::array<int16_t, 256> sky_floor{};
    std::vector<uint16_t> emitters;   // chunk cy << 12 | voxel index of light-emitting voxels
};

inline uint64_t column_key(int32_t cx, int32_t cz) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cz);
}

// The library's share of the worlds: type indices and the texture array. Main thread, except
// that mesh jobs read entries of `definitions` (a fixed table, so a registration writes only a
// slot no job reads yet).
struct VoxelLibrary::Registry {
    std::unique_ptr<VoxelDefinition*[]> definitions{new VoxelDefinition*[65536]()};
    std::unique_ptr<uint8_t[]> class_of_type{new uint8_t[65536]()};
    size_t count = 0;
    std::vector<VoxelDefinition*> registered;   // in index order
    std::vector<TextureLayer> textures;
    std::unordered_map<std::string, int> texture_by_name;
};

struct LightNode {
    Chunk* chunk;
    uint16_t index;
    uint8_t value;
};

struct GenerationResult {
    std::unique_ptr<Column> column;
    std::vector<std::pair<int, std::string>> records;   // saved chunks of the column, by cy
};

struct MeshResult {
    Int3 coord;
    uint32_t version = 0;
    ChunkMesh mesh;
    std::unique_ptr<MeshInput> input;
    uint64_t update = 0;   // the world's update count when the job was submitted
};

// Friend of Chunk and VoxelWorld: the world's files reach private state through it.
struct WorldInternals {
    static std::array<Voxel, kChunkVolume>& voxels(Chunk& c) { return c.voxels_; }
    static std::array<uint16_t, 256>& opaque_rows(Chunk& c) { return c.opaque_rows_; }
    static std::array<uint16_t, 256>& drawn_rows(Chunk& c) { return c.drawn_rows_; }
    static std::array<uint16_t, 256>& translucent_rows(Chunk& c) { return c.translucent_rows_; }
    static std::vector<std::pair<uint16_t, Color32>>& tints(Chunk& c) { return c.tints_; }
    static std::vector<std::pair<uint16_t, uint8_t>>& damage(Chunk& c) { return c.damage_; }
    static std::array<Chunk*, 6>& neighbours(Chunk& c) { return c.neighbours_; }
    static uint32_t& version(Chunk& c) { return c.version_; }
    static bool& in_dirty_list(Chunk& c) { return c.in_dirty_list_; }
    static bool& mesh_delivered(Chunk& c) { return c.mesh_delivered_; }
    static bool& mesh_in_flight(Chunk& c) { return c.mesh_in_flight_; }
    static bool& unsaved(Chunk& c) { return c.unsaved_; }
    static bool& torch_lit(Chunk& c) { return c.torch_lit_; }
    static void set_type_index(VoxelDefinition& d, TypeIndex t) { d.type_index_ = t; }
    static VoxelWorld::Impl& impl(VoxelWorld& w) { return *w.impl_; }
    static VoxelLibrary::Registry& registry(VoxelLibrary& l) { return *l.registry_; }
};

// Recomputes a chunk's occupancy rows from its voxels.
void rebuild_rows(Chunk& chunk, const uint8_t* class_of_type);

// The chunk needs a new mesh.
void mark_chunk_dirty(VoxelWorld::Impl& w, Chunk& chunk);
// A voxel's type or light changed: its chunk and every chunk whose mesh border shows it, up
// to `reach` voxels away.
void mark_voxel_changed(VoxelWorld::Impl& w, Chunk& chunk, int index, int reach = 1);
// The chunk store's record of a chunk, and its reading: empty when the chunk now holds the
// record's voxels, else why the record was refused (the chunk is then left as it was).
std::string encode_chunk(const VoxelWorld::Impl& w, const Chunk& c);
std::string decode_chunk(VoxelWorld& world, Chunk& c, const std::string& record);
// The longest record encode_chunk makes: every voxel of its own definition with a 255-byte name,
// and a tint on each.
constexpr size_t kMaxChunkRecordBytes = 6 + static_cast<size_t>(kChunkVolume) * 256 + kChunkVolume * 3 + 2 + kChunkVolume * 6;
// Which registered types carry a render hook (hooks may be set after a world loads).
void refresh_hooked(VoxelWorld::Impl& w);
Column* find_column(VoxelWorld::Impl& w, int32_t cx, int32_t cz);
// The mesher's input for a chunk, as a mesh job gets it.
void snapshot_chunk(VoxelWorld& world, Chunk& chunk, MeshInput& input);

struct VoxelWorld::Impl {
    explicit Impl(int threads);
    ~Impl();

    // The library's tables (see VoxelLibrary::Registry).
    VoxelLibrary::Registry* registry = nullptr;
    std::vector<uint8_t> hooked;   // by type index: has a render hook (refresh_hooked)
    bool any_render_hook = false;

    std::unordered_map<uint64_t, std::unique_ptr<Column>> columns;
    std::unordered_map<uint64_t, bool> generating;   // columns with a generation job in flight
    std::vector<Chunk*> dirty;

    Vector3d anchor;
    bool has_anchor = false;
    bool work_left = false;
    bool initialised = false;
    std::vector<std::function<void()>> initialised_handlers;
    std::vector<std::function<void()>> late_handlers;

    std::optional<CameraView> camera;
    std::vector<WorldListener*> listeners;
    // Calls an event on every listener subscribed when it was raised.
    template <typename F>
    void raise(F&& event) {
        const std::vector<WorldListener*> now = listeners;
        for (WorldListener* l : now)
            if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) event(*l);
    }

    bool drawn = true;   // HostOptions::drawn: false builds no meshes and spreads no light
    std::shared_ptr<ColumnCache> shared_columns;   // HostOptions::shared_columns; may be none
    std::vector<ReadyMesh> ready;
    std::vector<Int3> unloaded;
    std::vector<Int3> meshed_events;   // chunks whose mesh became ready, raised in process()
    size_t meshes_built = 0;
    size_t mesh_jobs = 0;

    std::vector<std::unique_ptr<MeshInput>> free_inputs;

    // Filled by workers.
    std::mutex results_mutex;
    std::vector<GenerationResult> generated;
    std::vector<MeshResult> meshed;
    // Updates finished so far. A mesh job submitted between two updates (an edit made by a
    // component during the frame) is taken at the second update after it, never at the first,
    // whether it has finished by then or not: a headless frame waits for every job, so every
    // run takes it at the same update.
    uint64_t updates = 0;

    // Edits and their store (before the pool: generation jobs read it).
    std::unique_ptr<ChunkStore> store;
    uint64_t edits = 0;
    std::vector<Chunk*> unsaved;            // edited since the last hand-over
    // Every place this run edited, with the definition it holds now (none: empty), and their hash
    // (VoxelWorld::edits_hash).
    std::map<std::tuple<int32_t, int32_t, int32_t>, const VoxelDefinition*> edited;
    uint64_t edits_hash = 0;
    std::unordered_map<uint64_t, int> pins;   // column key -> pinned chunks in it
    struct Region {
        int id;
        Vector3d center;
        int radius;
    };
    std::vector<Region> regions;   // kept loaded besides the anchor's

    // Bumped by everything that can change what an update's scans find: a column loaded,
    // unloaded or lit, a generation job started or ended, the anchor entering another chunk, a
    // keep-loaded region or a pin added or removed, a chunk marked for a new mesh, a mesh
    // result taken. A scan that found nothing to do notes the version it saw and is skipped
    // while the version stays the same: it would find nothing again. Most updates of a world
    // the player is not changing are then no work at all.
    uint64_t scan_version = 0;
    static constexpr uint64_t kNotIdle = ~uint64_t{0};
    uint64_t unload_idle_at = kNotIdle, generation_idle_at = kNotIdle, lighting_idle_at = kNotIdle,
             meshing_idle_at = kNotIdle;
    Int3 anchor_chunk{};
    int next_region = 1;
    mutable std::string store_error;
    std::string store_notice;

    // Light scratch queues, reused.
    std::vector<LightNode> sun_queue;
    std::vector<LightNode> torch_queue;
    std::vector<LightNode> removal_queue;

    // Made at the first use of physics (world_physics.h); released first by ~VoxelWorld.
    std::unique_ptr<WorldPhysics> physics;
    // Made at the first placeholder (placeholders.h); released before physics.
    std::unique_ptr<WorldPlaceholders> placeholders;
    // Models and dynamic voxels the world made, for the renderer (voxel_models.h).
    std::vector<engine::Ref<MeshRenderer>> drawn_objects;
    // Navigation tiles and the crowd (WorldSettings::navigation); null when off.
    std::unique_ptr<WorldNavigation> navigation;
    // Expires with the world (VoxelWorld::life_token).
    std::shared_ptr<char> life = std::make_shared<char>(0);
    // The source that plays destruction sounds, made at the first one.
    engine::Ref<engine::AudioSource> sounds;

    // Last: destroyed first, so no job outlives the state it writes to.
    JobPool pool;
};

}  // namespace world
