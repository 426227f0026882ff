// Navigation meshes for the voxel world, on Recast/Detour: one tile per chunk column (16 x 16
// voxels, every height), built from the walkable tops of solid voxels, stitched to the tiles
// beside it by Detour, rebuilt whenever a chunk of the column changes; queries for paths and a
// crowd of agents that walk them.
//
// Plain structs only: the caller copies the column's solid voxels, with a border of
// kTileBorder voxels of the columns around it, into a TileInput. A voxel top is walkable when
// the voxels above leave the agent's height free; steps up to the agent's climb are walked.
//
// Threads. build_tile is thread-safe and touches no shared state: run it on worker threads,
// one tile per job. NavMesh, its queries and the crowd are used from one thread (the main
// thread), where a finished tile only has to be added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math.h"

class dtNavMesh;

namespace navigation {


struct Column {
    int32_t x = 0, z = 0;   // chunk coordinates
    friend bool operator==(Column, Column) = default;
};

inline constexpr int kChunkSize = 16;
inline constexpr int kTileBorder = 2;                             // voxels of the neighbours
inline constexpr int kInputWidth = kChunkSize + 2 * kTileBorder;  // along x and z

struct NavSettings {
    int world_height = 128;      // voxels; the column spans y = 0 .. world_height - 1
    float agent_height = 1.8f;
    float agent_radius = 0.35f;
    float agent_climb = 1.0f;    // a one-voxel step
    float cell_size = 0.5f;      // horizontal resolution (voxels are 2 x 2 cells)
};
// Empty when the settings can build tiles, else what is wrong (a value that is not a finite
// number in its range).
std::string validate(const NavSettings& settings);

// Solid voxels of one column and its border: x and z from -kTileBorder to
// kChunkSize + kTileBorder - 1 relative to the column's first voxel, y from 0.
struct TileInput {
    Column column;
    int height = 0;
    // Row (y * kInputWidth + (z + kTileBorder)), bit (x + kTileBorder).
    std::vector<uint32_t> rows;

    // A height below 1 makes an empty input (which build_tile refuses).
    explicit TileInput(Column c = {}, int world_height = 128)
        : column(c), height(world_height > 0 ? world_height : 0), rows(static_cast<size_t>(height) * kInputWidth, 0u) {}
    // x, z relative to the column (-kTileBorder .. kChunkSize + kTileBorder - 1).
    bool solid(int x, int y, int z) const;
    void set(int x, int y, int z, bool on);
};

// A built tile, ready to add. Owns Detour's tile data until NavMesh::add_tile takes it.
class Tile {
public:
    Tile() = default;
    ~Tile();
    Tile(Tile&& other) noexcept;
    Tile& operator=(Tile&& other) noexcept;

    Column column;
    int polygons = 0;
    // Why nothing was built, when nothing was (an empty column builds an empty tile, no error).
    std::string error;
    bool empty() const { return data_ == nullptr; }

private:
    friend Tile build_tile(const TileInput& input, const NavSettings& settings);
    friend class NavMesh;
    friend class TileCache;
    unsigned char* data_ = nullptr;
    int size_ = 0;
};

Tile build_tile(const TileInput& input, const NavSettings& settings);

struct PathResult {
    bool found = false;          // the goal was reached (not only the nearest point to it)
    std::vector<engine::Vector3> points;    // corners from start to end
    float length() const;
};

class NavMesh {
public:
    explicit NavMesh(NavSettings settings = {});
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Replaces the column's tile (an empty tile just removes the old one). Answers false when
    // Detour refused the data (its error in last_error()).
    bool add_tile(Tile tile);
    void remove_tile(Column column);
    bool has_tile(Column column) const;
    std::size_t tile_count() const;
    const std::string& last_error() const { return last_error_; }

    // The nearest point on the mesh within `reach` (horizontal) and `vertical_reach` (2 x reach
    // when not above 0).
    bool nearest_point(engine::Vector3 point, engine::Vector3& on_mesh, float reach = 2, float vertical_reach = 0) const;
    PathResult find_path(engine::Vector3 start, engine::Vector3 end) const;

    dtNavMesh* detour() const;
    const NavSettings& settings() const { return settings_; }

    struct Impl;

private:
    NavSettings settings_;
    std::unique_ptr<Impl> impl_;
    std::string last_error_;
};

// Agents that walk to targets over a NavMesh, steering around each other.
class Crowd {
public:
    static constexpr int kMaxAgents = 128;
    explicit Crowd(NavMesh& mesh);
    ~Crowd();
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    // -1 when the point is off the mesh or the crowd is full.
    int add_agent(engine::Vector3 position, float max_speed = 3.5f);
    void remove_agent(int agent);
    // False when the target is off the mesh.
    bool set_destination(int agent, engine::Vector3 target);
    void update(float dt);
    engine::Vector3 position(int agent) const;
    engine::Vector3 velocity(int agent) const;
    // False once the agent lost the mesh under it (its tile was removed with no polygon near)
    // or was never added: it no longer moves until added again.
    bool on_mesh(int agent) const;
    int agent_count() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace navigation
