// The world's navigation: one Detour tile per loaded column, built on the world's workers and
// added on the main thread, and the crowd of agents walking the tiles. Main thread only, except
// the finished tiles that workers hand over under `results_mutex`.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "world/navigation/navigation.h"
#include "world/navigation/tile_cache.h"

namespace world {

struct WorldNavigation {
    explicit WorldNavigation(const navigation::NavSettings& s) : settings(s), mesh(s), crowd(mesh) {}

    navigation::NavSettings settings;
    float agent_speed = 3.5f;
    navigation::NavMesh mesh;
    navigation::Crowd crowd;

    // Per column key: bumped by every change that needs a new tile; a tile built from an
    // older copy is dropped. Never erased, so a column that unloads and comes back while its
    // old build runs cannot take that build.
    std::unordered_map<uint64_t, uint32_t> version;
    std::unordered_set<uint64_t> dirty;       // columns waiting for a build
    std::unordered_set<uint64_t> in_flight;   // columns with a build job running
    std::vector<uint8_t> solid_of_type;       // by type index: VoxelWorld::is_solid
    // Per loaded column: its solid voxels, row (y * 16 + z), bit x. Made when a tile input
    // first reads the column, dropped when one of its voxels changes type, when it unloads and
    // when the solid table changes. A column is read by its own tile's input and by the borders
    // of its eight neighbours' (and again at each rebuild as neighbours arrive): one pass over
    // its voxels serves them all.
    std::unordered_map<uint64_t, std::vector<uint16_t>> solid_rows;
    uint64_t solids_digest = 0;   // of solid_of_type and whether a type is drawn by a model
    // Bumped by every change to `dirty` and `in_flight` that can make a column ready to build;
    // with the world's scan_version it tells when a scan that found nothing ready would find
    // nothing again.
    uint64_t changes = 0;
    static constexpr uint64_t kNotIdle = ~uint64_t{0};
    uint64_t idle_at_scan = kNotIdle, idle_at_changes = kNotIdle;
    size_t tiles_built = 0;
    std::string error;
    std::shared_ptr<navigation::TileCache> shared_tiles;   // from the host's options; may be none

    struct Built {
        uint64_t key;
        uint32_t version;
        navigation::Tile tile;
    };
    std::mutex results_mutex;
    std::vector<Built> built;
};

navigation::NavSettings navigation_settings_for(const WorldSettings& world, const NavigationSettings& nav);
// Reads a navigation.json into `out`; answers the error (naming the file) or an empty string.
std::string read_navigation_settings(const std::string& path, NavigationSettings& out);

// Hooks of the world's files: a column entered or left the world, a voxel's type changed.
void navigation_column_loaded(VoxelWorld::Impl& w, int32_t cx, int32_t cz);
void navigation_column_unloaded(VoxelWorld::Impl& w, int32_t cx, int32_t cz);
void navigation_voxel_changed(VoxelWorld::Impl& w, Int3 chunk, int voxel_index);
// At each update: adds the tiles built since the last one and starts the builds that wait.
void update_navigation(VoxelWorld& world);

}  // namespace world
