// How a world is made (WorldSettings, copied into the world at construction) and the options of
// its edits, redraws, dynamic voxels and camera: plain values passed on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/math.h"
#include "platform/world/types.h"

namespace world {

enum class TerrainKind : uint8_t {
    Hills,   // seeded height map: grass, dirt, stone, sand, water, trees
    Empty,   // air everywhere, full sunlight: for hand-built worlds
};

struct WorldSettings {
    uint32_t seed = 1;
    TerrainKind terrain = TerrainKind::Hills;
    int view_distance = 8;          // chunks, horizontally, around the anchor
    int height_chunks = 8;          // the world spans y = 0 .. 16 * height_chunks - 1
    int worker_threads = 0;         // 0: one per core, less one for the main thread
    int sea_level = 30;
    std::string default_voxel = "Brick";
    // Names of the definitions terrain is made of.
    std::string grass = "Grass", dirt = "Dirt", stone = "Stone", sand = "Sand",
                water = "Water", wood = "Wood", leaves = "Leaves", bedrock = "Bedrock";
    Vector3d world_pivot;
    float damage_duration = 2.0f;   // seconds a damaged voxel shows its damage before it recovers
    // Template (assets/templates/NAME.json) of voxel placeholders: an object carrying a
    // VoxelPlaceholderBase, with a child "DamageIndicator" carrying a MeshRenderer (registered as
    // "VoxelMeshRenderer").
    std::string placeholder_template = "VoxelPlaceholder";
    // Point lights: whether the world's shaders take bright point lights, and whether they use
    // the render pipeline's own lights instead; light scattering and intensity.
    bool bright_point_lights = true;
    bool native_lights = false;
    float lightScattering = 1.0f;
    float lightIntensityMultiplier = 1.0f;
    int max_columns_lit_per_update = 64;
    // SQLite file of edited chunks (usually in the data directory). Every chunk changed by a
    // placement, a clearing or a destruction is saved there, and loaded instead of generated
    // when its column comes back. Empty: edited chunks are kept in memory for the world's life.
    std::string chunk_store;
    // Navigation meshes for the loaded columns (with the library's navigation settings) and a
    // crowd of agents on them. Off: no tile is built and no chunk's navigation mesh is ready.
    bool navigation = false;
    // Rectangles of alike opaque and cutout top, bottom, back and forward faces drawn as one
    // quad each (see ChunkFace::run and span): about a quarter fewer triangles for the same
    // picture, for about 5 us more of a worker's time per surface chunk. Off: one record per face.
    bool merge_faces = true;
    // Called for each job the world's pool runs; the handle it returns is held until the job
    // has run (see JobPool::set_job_mark). Empty: jobs are not marked.
    std::function<std::shared_ptr<void>()> job_mark;
};

struct PlaceOptions {
    int rotation = 0;           // 0 forward, 1 right, 2 back, 3 left
    bool play_sound = false;
    bool refresh_now = true;    // request the chunk's mesh at once, ahead of other work
};

struct DamageOptions {
    bool particles = true;
    bool sound = true;
    bool cracks = true;        // show damage on voxels that survive
    bool recoverable = true;   // survivors recover after the damage duration
    // damage_area: solid voxels near the blast left loose (no path through solid voxels to
    // the ground or to a mass of more than 64 voxels) become dynamic bodies that fall and
    // merge back into the grid when they rest. Only while a game runs (they need scene
    // objects).
    bool loose_fall = true;
};

struct RedrawOptions {
    bool include_neighbours = false;
    bool refresh_lightmap = true;
    bool refresh_mesh = true;
    bool ignore_frustum = false;   // mesh now even if the chunk is out of the camera's view
};

struct CameraView {
    engine::Vector3 position;     // engine world space
    engine::Vector3 forward{0, 0, 1};
    engine::Vector3 up{0, 1, 0};
    float vertical_fov_degrees = 60;
    float aspect = 16.0f / 9.0f;
    float near_plane = 0.1f, far_plane = 500;
};

// How a voxel made dynamic behaves.
struct DynamicOptions {
    engine::Vector3 velocity;
    // Seconds after which its placeholder consolidates it (SetAutoCancelDynamic); 0 or less
    // schedules nothing.
    float duration = 0;
    // Merge back into the grid as soon as the body comes to rest.
    bool merge_when_resting = false;
};

}  // namespace world
