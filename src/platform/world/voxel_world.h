// The voxel world: chunks of 16 x 16 x 16 voxels, terrain, light, damage, streaming, queries,
// physics, navigation and placeholders, on a library of definitions.
//
// Threads. Every member of VoxelWorld is called on the main thread, except those marked
// thread-safe. The mesher runs on the world's worker pool and calls the definitions' render
// and texture hooks there (see platform/world/hooks.h).
//
// Ownership. A world owns its chunks, its placeholders, its bodies and its worker pool; it
// refers to its library (which owns the definitions and rule assets) and must not outlive it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/particles.h"
#include "platform/game_local.h"
#include "platform/world/chunk.h"
#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/listener.h"
#include "platform/world/physics.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"

namespace engine {
class GameObject;
}

namespace world {

class VoxelPlaceholderBase;
// What the mesher and the renderer share, handed out by members below; defined in the world's
// own headers (src/world/mesh.h, object_draws.h, world_stats.h), which the game's folders do
// not see.
struct CrackDraw;
struct ObjectDraw;
struct ReadyMesh;
struct WorldStats;

// A voxel model: a small grid of voxels in a data file (see load_voxel_model).
struct VoxelModel {
    std::string name;
    std::string file;
    Int3 size;
    std::vector<const VoxelDefinition*> voxels;   // size.x * size.y * size.z, index (y * size.z + z) * size.x + x
    std::vector<Color32> tints;                   // beside voxels
};

class VoxelWorld {
public:
    VoxelWorld(VoxelLibrary& library, WorldSettings settings);
    ~VoxelWorld();
    VoxelWorld(const VoxelWorld&) = delete;
    VoxelWorld& operator=(const VoxelWorld&) = delete;

    // The live world of the calling thread's game, or nullptr. Any thread of that game may read it.
    static VoxelWorld* instance() { return instance_slot().load(std::memory_order_acquire); }
    // Expires when this world is destroyed: a holder of ids it handed out (agents, bodies)
    // tells its own world from a later one that happens to sit at the same address.
    std::weak_ptr<void> life_token() const;

    // Registers the library's definitions (in library order), builds the texture array,
    // attaches texture-variation assets to their definitions, adds their textures, calls their
    // Init(), then calls Init(this) on every connected-voxel asset. The constructor loads once;
    // call again to reload (waits for running mesh jobs first).
    void load();
    const WorldSettings& settings() const { return settings_; }
    uint32_t seed() const { return settings_.seed; }
    VoxelLibrary& library() const { return library_; }

    // Runs once the columns within the view distance of the first anchor are generated and lit;
    // a handler added after that runs at the next update().
    void add_initialised_handler(std::function<void()> handler);
    bool initialised() const;

    // Registration. A definition gets a type index once; registering again, or nullptr, changes
    // nothing. Indices go up from 1 in registration order.
    TypeIndex register_definition(VoxelDefinition* definition);
    void register_definitions(std::span<VoxelDefinition* const> definitions);
    VoxelDefinition* definition(TypeIndex type_index) const;
    VoxelDefinition* find_definition(std::string_view name) const;
    VoxelDefinition* default_definition() const;
    size_t definition_count() const;   // registered definitions, excluding index 0

    // Coordinates.
    Vector3d world_pivot() const { return settings_.world_pivot; }
    void set_world_pivot(Vector3d pivot) { settings_.world_pivot = pivot; }
    Vector3d to_world_position(engine::Vector3 engine_position) const;
    engine::Vector3 to_engine_position(Vector3d world_position) const;
    static Int3 voxel_coord(Vector3d position);
    static Int3 chunk_coord(Vector3d position);

    // Chunks. Outside the world's height there is no chunk, even with create.
    // With create, a missing chunk's column is generated at once on this thread.
    Chunk* get_chunk(Vector3d position, bool create);
    Chunk* get_chunk_at(Int3 chunk_coord) const;
    // The chunk and voxel index of a position, without creating chunks.
    bool get_voxel_index(Vector3d position, Chunk*& chunk, int& voxel_index) const;
    const Voxel* voxel_at(Vector3d position) const;
    VoxelDefinition* definition_at(Vector3d position) const;

    // Fills the 27 neighbours of a position, oriented by rotation (0 forward, 1 right, 2 back,
    // 3 left): slot neighbour_slot(dx, dy, dz) holds the voxel dx to the rotated right, dy up
    // and dz to the rotated forward.
    void get_voxel_neighbourhood(Vector3d position, int rotation, std::span<VoxelNeighbour, 27> neighbours) const;

    // The world's random value in [0, 1) for a position: fixed per seed and voxel.
    // Thread-safe; inline because texture hooks ask it for every face they draw.
    float get_random_value(Vector3d position) const { return random_value(settings_.seed, position); }
    // min + trunc((max - min) * 0.99999 * v), v = get_random_value(position). Thread-safe.
    int get_random_int(int min, int max, Vector3d position) const {
        return scale_random(min, max, get_random_value(position));
    }
    static float random_value(uint32_t seed, Vector3d position) {
        auto floor_int = [](double v) {
            const int64_t i = static_cast<int64_t>(v);
            return v < static_cast<double>(i) ? i - 1 : i;
        };
        return random_value(seed, floor_int(position.x), floor_int(position.y), floor_int(position.z));
    }
    // The same for the voxel at integer coordinates, for hooks that ask for many voxels at
    // once: random_value(seed, {x, y, z}) with no conversion from doubles.
    static float random_value(uint32_t seed, int64_t x, int64_t y, int64_t z) {
        return static_cast<float>(random_bits(seed, x, y, z)) * (1.0f / 16777216.0f);
    }
    // get_random_int(0, 100, {x, y, z}) of a world of this seed: the voxel's percentile, as
    // texture variations ask it.
    static int random_percentile(uint32_t seed, int64_t x, int64_t y, int64_t z) {
        return percentile_of_bits(random_bits(seed, x, y, z));
    }
    // The random value as 24 bits: value = bits / 2^24.
    static uint32_t random_bits(uint32_t seed, int64_t x, int64_t y, int64_t z) {
        uint64_t h = (seed ^ 0x51A7E5EDu) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(x) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 31)) * 0x94D049BB133111EBull;
        h ^= static_cast<uint64_t>(y) * 0xD6E8FEB86659FD93ull;
        h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull;
        h ^= static_cast<uint64_t>(z) * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 32)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>((h ^ (h >> 29)) >> 40);
    }
    // scale_random(0, 100, bits / 2^24) by one integer multiply instead of the floating-point
    // steps; equal for every 24-bit value.
    static int percentile_of_bits(uint32_t bits) { return static_cast<int>((uint64_t{bits} * 1677704823u) >> 48); }
    // get_random_int's scaling of a random value v.
    static int scale_random(int min, int max, float v) {
        // A conversion to an integer truncates, as trunc() does, without a library call.
        const double range = static_cast<double>(max) - static_cast<double>(min);
        return min + static_cast<int>(static_cast<int64_t>(range * 0.99999 * v));
    }

    // Placement. The definition's placement hook is asked first: nullptr places nothing,
    // another definition is placed instead (registered first when it has no index).
    // Answers whether a voxel was stored.
    bool place_voxel(Vector3d position, VoxelDefinition* definition, engine::Color tint = {},
                     PlaceOptions options = {});
    bool place_default_voxel(Vector3d position, engine::Color tint = {}, PlaceOptions options = {});
    // Empties a voxel; answers whether there was one.
    bool clear_voxel(Vector3d position, bool refresh_now = true);

    // Damages every voxel whose centre is within radius of the point: damage at the centre,
    // falling off linearly to none at the radius. A voxel whose resistance reaches 0 is
    // emptied. Answers the number of voxels destroyed.
    int damage_area(Vector3d center, int radius, int damage, DamageOptions options = {});
    // Answers true when the voxel was destroyed.
    bool damage_voxel(Vector3d position, int damage, DamageOptions options = {});

    void redraw_chunk(Chunk* chunk, RedrawOptions options = {});

    // Main-thread streaming: generates, lights and requests meshes around the anchor
    // (voxel-world position) within the view distance, unloads what is far, and collects
    // finished jobs. Call once a frame.
    void update(Vector3d anchor);
    // Chunks around the anchor that are meshed; takes effect at the next update().
    void set_view_distance(int chunks) { settings_.view_distance = chunks < 0 ? 0 : chunks; }
    Vector3d anchor() const;
    engine::Vector3 anchor_engine_position() const;
    // A held anchor (tools, scripts) replaces the one callers give update() until released.
    void hold_anchor(std::optional<Vector3d> anchor) { held_anchor_ = anchor; }
    // No generation, light or mesh work was left at the last update() and no job is running.
    bool idle() const;
    // Meshes finished since the last call, in the order they finished (requests go nearest
    // first, chunks in the camera's view ahead of the others). A chunk appears again whenever
    // its mesh is rebuilt; the newest replaces the one before.
    std::vector<ReadyMesh> take_meshes();
    // Chunks whose mesh was handed out and which have been unloaded since the last call.
    std::vector<Int3> take_unloaded_chunks();
    // Blocks until no generation, light or mesh work is left: calls update(anchor()) once an
    // anchor was given, else only finishes lighting and meshing of the chunks that exist. For
    // tests, tools and loading screens.
    void settle();

    // The texture array.
    const std::vector<TextureLayer>& texture_layers() const;
    // Index of a layer made from a texture name (and an optional normal map name); the same
    // pair always answers the same layer.
    int add_texture(std::string_view texture, std::string_view normal_map = {});

    // Camera, for frustum tests and mesh priority.
    void set_camera(std::optional<CameraView> camera);
    const std::optional<CameraView>& camera() const;
    bool chunk_in_frustum(const Chunk& chunk) const;

    // Change events (see WorldListener); a listener is heard until it is removed.
    void add_listener(WorldListener* listener);
    void remove_listener(WorldListener* listener);

    // Edits and the chunk store. Every change of a voxel's type (placement, clearing,
    // destruction) is an edit with a serial number, 1 up. Edits are saved off the main thread:
    // at each update() (and in wait_edits_saved) every chunk edited since the last hand-off is
    // copied once, however many edits it took, and the writer thread commits all the copies it
    // has been handed in one transaction. An edit is acknowledged once edits_saved() reaches its
    // serial: it is then on disk and survives a killed process.
    uint64_t edits_made() const;
    uint64_t edits_saved() const;
    // The edits of this run as a hash: every place a placement, clearing or destruction changed,
    // with the definition it holds now (or none). The same edits give the same hash in any order
    // and on any machine: the wrapping sum, over the edited places, of FNV-1a (64 bits) of the
    // place's x, y, z as little-endian 32-bit integers, its definition's name and a zero byte.
    // 0 before the first edit; edits of earlier runs, which the store loads, are not in it.
    uint64_t edits_hash() const;
    std::size_t edited_places() const;
    // Hands the pending copies over and blocks until every edit made so far is acknowledged
    // (or a commit failed: see store_error()).
    void wait_edits_saved();
    // Hands the pending copies over and waits, at most `bound`, until every edit made so far is
    // acknowledged; a failed commit is retried meanwhile. Answers whether they all were.
    bool wait_edits_saved_for(std::chrono::milliseconds bound);
    // Empty while the store works; else why edits are kept in memory (pending and retried, or,
    // for a store that could not be read, for this run only). The world logs it once as
    // "Progress will not be saved: ...", and a line when edits are saved again.
    const std::string& store_error() const;
    // Once: the line to log when a corrupt store was moved aside at start; else empty.
    std::string take_store_notice();

    // Queries. Solid voxels are those whose definition is opaque, cutout or custom; water
    // (transparent) and empty places are not. For collision, a place in no loaded chunk counts
    // as solid inside the world's height (the player cannot fall through unloaded ground),
    // below y = 0 as solid, and above the world as empty; a raycast passes through it.
    static bool is_solid(const VoxelDefinition* definition);
    // The first solid voxel along a ray (direction need not be unit length; a zero direction
    // finds nothing) within max_distance, voxel by voxel. A ray that starts inside a solid
    // voxel hits it at distance 0, with `before` the same cell.
    std::optional<VoxelHit> raycast(Vector3d origin, Vector3d direction, double max_distance) const;
    // Whether any solid voxel overlaps the box [min, max] (touching faces do not count).
    bool box_blocked(Vector3d min, Vector3d max) const;
    // Moves the box by `motion` as far as the solid voxels let it, one axis at a time (y, then
    // x, then z), so a player slides along walls and lands on floors.
    BoxMove move_box(Vector3d min, Vector3d max, Vector3d motion) const;

    // Water: level 1..15 of a water voxel (15, the default, fills the block; the mesher draws a
    // lower surface for less, unless water lies on top). Answers false when the place holds no
    // voxel.
    bool set_water_level(Vector3d position, int level);

    // Navigation: whether a chunk's navigation mesh is built for its current voxels. Set by the
    // navigation builder; any change to the chunk's voxels clears it; false for no chunk.
    void set_nav_mesh_ready(Int3 chunk_coord, bool ready);
    bool nav_mesh_ready(Int3 chunk_coord) const;

    // Navigation meshes (WorldSettings::navigation). Each loaded column of chunks gets one tile,
    // built on the world's workers from a copy of its solid voxels and a two-voxel border of
    // its neighbours, added at an update(), which then sets "navigation mesh ready" for each of
    // its chunks; a change within a column rebuilds it (and its neighbours when the change is
    // within their border). Tiles are stitched across column borders.
    // Empty while the navigation works; else why tiles cannot be built or added.
    const std::string& navigation_error() const;
    // The nearest point on the navigation mesh within `reach` voxels horizontally and any
    // height, or nothing.
    std::optional<Vector3d> nearest_navigation_point(Vector3d position, double reach = 2) const;
    // Corners of a walk over the mesh from start to end; empty when either is off the mesh or
    // no walk leads there (a walk that only gets near the end answers its corners).
    std::vector<Vector3d> find_navigation_path(Vector3d start, Vector3d end) const;

    // The world's crowd of navigation agents (see NavigationAgent). Positions are voxel-world
    // positions. add_navigation_agent answers -1 when the place has no mesh below it within
    // reach or the crowd is full; a max_speed not above 0 takes the settings' agentSpeed.
    int add_navigation_agent(Vector3d position, float max_speed);
    void remove_navigation_agent(int agent);
    // False when the agent is unknown or the target is off the mesh.
    bool set_navigation_destination(int agent, Vector3d target);
    Vector3d navigation_agent_position(int agent) const;
    Vector3d navigation_agent_velocity(int agent) const;
    // False once the agent lost the mesh under it (its column unloaded): it stands still
    // until removed and added again.
    bool navigation_agent_on_mesh(int agent) const;
    // Moves every agent by dt seconds (the owner calls it once a frame with the frame time).
    void step_navigation(float dt);

    // Effects. A destruction sound (a clip under assets/sounds/) played at an engine position,
    // and a particle burst at a voxel-world position whose particles take the material colour
    // of a definition's top texture when one is given. Both need a running game and do nothing
    // without one.
    void play_destruction_sound(const std::string& clip, engine::Vector3 engine_position);
    void particle_burst(Vector3d position, engine::ParticleStyle style, int count, float intensity,
                        const VoxelDefinition* material, const engine::ColorGradient& gradient);

    // Regions kept loaded (generated, lit and meshed) besides the anchor's: a centre and a
    // radius in chunks, horizontally. Answers an id for removal.
    int add_keep_loaded_region(Vector3d center, int radius_chunks);
    void remove_keep_loaded_region(int id);

    // A pinned chunk's column stays loaded wherever the anchor goes; pins count.
    void pin_chunk(Int3 chunk_coord);
    void unpin_chunk(Int3 chunk_coord);

    WorldStats stats() const;

    // Physics. Every loaded chunk's solid voxels (opaque and cutout) are a static shape, kept
    // up to date with every edit and dropped when the chunk unloads; bodies fall, bounce and
    // rest on it. Nothing moves until step_physics, which the world's host calls from its
    // fixed update with fixed_delta_time(). Positions here are engine positions: they go
    // through the world pivot.
    //
    // Throws a sphere. Its handler runs once, on the main thread inside step_physics, at its
    // first contact; the body stays until removed. A body whose centre is inside a solid
    // voxel (or that is not finite) is refused: 0, and a warning naming the owner.
    BodyId throw_body(const ThrownBody& body, ContactHandler on_first_contact);
    bool remove_body(BodyId body);
    std::optional<BodyPose> body_pose(BodyId body) const;
    void step_physics(float dt);
    // Bodies in the physics world: thrown bodies and dynamic voxels.
    size_t body_count() const;

    // Placeholders (see VoxelPlaceholderBase). The voxel's placeholder, made from the template
    // when create is set and the voxel is not empty; nullptr when there is none. A placeholder
    // whose chunk unloads is told (its chunk becomes nullptr) and destroyed.
    VoxelPlaceholderBase* get_placeholder(Chunk* chunk, int voxel_index, bool create);
    VoxelPlaceholderBase* get_placeholder(Vector3d position, bool create);
    size_t placeholder_count() const;
    // Takes the voxel out of the grid and puts a physics box in its place, carried by its
    // placeholder (its rb); nullptr when the place holds no voxel or the box cannot be made.
    VoxelPlaceholderBase* make_voxel_dynamic(Vector3d position, DynamicOptions options = {});
    // Turns a placeholder's dynamic voxel back into a static voxel of the grid: into the cell
    // its body's centre lies in, or the first free one above it (up to 8); the body and the
    // placeholder go. Answers false, doing nothing, for a placeholder with no dynamic voxel
    // (also for the second request for the same placeholder).
    bool consolidate_dynamic_voxel(VoxelPlaceholderBase* placeholder);
    size_t dynamic_voxel_count() const;

    // Voxel models. Reads a model file (JSON, see assets/voxels/models/README.md); nullopt,
    // and the reason naming the file in `error`, when it cannot be read or is malformed.
    std::optional<VoxelModel> load_voxel_model(const std::string& file, std::string& error) const;
    // A scene object drawing the model, meshed by the chunk mesher: its voxels shifted by
    // offset (in model voxels) and scaled by scale; nullptr (and a warning naming the model
    // and its file) when the model is empty or too big.
    engine::GameObject* build_model_object(const VoxelModel& model, engine::Vector3 offset, engine::Vector3 scale);
    // For the renderer, each frame: the live, enabled models and dynamic voxels the world made,
    // and the crack overlays of damaged voxels whose indicator shows.
    void collect_drawn_objects(std::vector<ObjectDraw>& objects, std::vector<CrackDraw>& cracks) const;

    struct Impl;

private:
    struct LiveWorld {
        std::atomic<VoxelWorld*> world{nullptr};
    };
    static std::atomic<VoxelWorld*>& instance_slot() { return platform::game_local<LiveWorld>().world; }
    std::optional<Vector3d> held_anchor_;
    VoxelLibrary& library_;
    WorldSettings settings_;
    std::unique_ptr<Impl> impl_;
    friend struct WorldInternals;
    friend struct WorldOps;
};

}  // namespace world
