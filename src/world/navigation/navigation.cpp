/*
 * Turns columns of solid voxels into Detour navigation tiles, and answers path and crowd questions
 * on the mesh those tiles form. build_tile() takes a TileInput, which holds the column plus a
 * border of its neighbours, through Recast and returns a Tile that owns the packed bytes or
 * carries an error. NavMesh::add_tile() then hands those bytes to Detour, replacing what the
 * column had. Paths and nearest points are read through the mesh's own query. A Crowd runs on the
 * same Detour mesh through its own query, so the NavMesh must outlive it. Agents move only in
 * Crowd::update().
 */
#include "world/navigation/navigation.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <cmath>
#include <utility>

namespace navigation {

namespace {

constexpr float kCellHeight = 0.5f;   // voxel tops fall on whole cells
// Limits both the polygons of a path and the corners of its straightened line; a route through
// more polygons is cut off and reported as not found.
constexpr int kMaxPathPolys = 512;
// Detour's default filter passes only polygons with at least one flag set, so a polygon left at
// flag 0 can't be found or crossed.
constexpr unsigned short kWalkFlag = 1;

// Recast's objects, freed with their own functions.
struct RecastBuild {
    // build_tile() returns early in several places; holding every stage here lets the destructor
    // free them on each of those ways out.
    rcHeightfield* heightfield = rcAllocHeightfield();
    rcCompactHeightfield* compact = rcAllocCompactHeightfield();
    rcContourSet* contours = rcAllocContourSet();
    rcPolyMesh* mesh = rcAllocPolyMesh();
    rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
    ~RecastBuild() {
        rcFreeHeightField(heightfield);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(mesh);
        rcFreePolyMeshDetail(detail);
    }
};

// The finite test turns away NaN and infinity, so a bad setting never reaches the casts to int in
// build_tile().
bool in_range(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// Exact for the three sizes validate() lets through: 1 gives 1, 0.5 gives 2, 0.25 gives 4.
int cells_per_voxel(const NavSettings& s) { return static_cast<int>(std::lround(1.0f / s.cell_size)); }

}  // namespace

// Returns the first problem found, or an empty string when the settings can be used. The radius
// limit depends on the cell size, so that is checked first: cells of 0.25 take 0.75 off the
// border, cells of 1 take 3.
std::string validate(const NavSettings& s) {
    if (s.world_height < 1 || s.world_height > 2048) return "world_height must be 1 to 2048 voxels";
    if (!(s.cell_size == 1.0f || s.cell_size == 0.5f || s.cell_size == 0.25f)) return "cell_size must be 1, 0.5 or 0.25";
    if (!in_range(s.agent_height, 0.1f, 16)) return "agent_height must be a number from 0.1 to 16";
    if (!in_range(s.agent_climb, 0, 8)) return "agent_climb must be a number from 0 to 8";
    // Recast needs the agent's radius plus three cells of border from the neighbours.
    const float most = kTileBorder - 3 * s.cell_size;
    if (!in_range(s.agent_radius, 0, most)) return "agent_radius must be a number from 0 to " + std::to_string(most);
    return {};
}

// Coordinates are relative to the chunk and may reach kTileBorder into the neighbours on x and z.
// Each row word covers one (y, z) pair, with x = -kTileBorder in bit 0. Positions outside the
// input read as empty.
bool TileInput::solid(int x, int y, int z) const {
    if (x < -kTileBorder || x >= kChunkSize + kTileBorder || z < -kTileBorder || z >= kChunkSize + kTileBorder || y < 0 || y >= height)
        return false;
    return (rows[static_cast<size_t>(y * kInputWidth + z + kTileBorder)] >> (x + kTileBorder)) & 1u;
}

// Uses the same layout as solid(); a position outside the input is ignored.
void TileInput::set(int x, int y, int z, bool on) {
    if (x < -kTileBorder || x >= kChunkSize + kTileBorder || z < -kTileBorder || z >= kChunkSize + kTileBorder || y < 0 || y >= height)
        return;
    uint32_t& row = rows[static_cast<size_t>(y * kInputWidth + z + kTileBorder)];
    const uint32_t bit = 1u << (x + kTileBorder);
    row = on ? row | bit : row & ~bit;
}

// The bytes come from Detour's allocator, so they go back through dtFree. A tile whose bytes the
// mesh took over holds null here.
Tile::~Tile() {
    if (data_) dtFree(data_);
}
// Leaves the source with null data, so just one of the two tiles frees the bytes.
Tile::Tile(Tile&& other) noexcept
    : column(other.column), polygons(other.polygons), error(std::move(other.error)),
      data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
Tile& Tile::operator=(Tile&& other) noexcept {
    // Without this test, assigning a tile to itself would free the bytes it is about to keep.
    if (this != &other) {
        if (data_) dtFree(data_);
        column = other.column;
        polygons = other.polygons;
        error = std::move(other.error);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

// Has three outcomes: packed data, an error text, or neither when the column has nothing to walk
// on. It touches no NavMesh, so the result goes in separately through add_tile().
Tile build_tile(const TileInput& input, const NavSettings& s) {
    Tile tile;
    tile.column = input.column;
    if (std::string problem = validate(s); !problem.empty()) {
        tile.error = "navigation settings: " + problem;
        return tile;
    }
    // The loops below index rows directly rather than through solid(), so they rely on this size
    // check to stay inside the vector.
    if (input.height != s.world_height || input.rows.size() != static_cast<size_t>(input.height) * kInputWidth) {
        tile.error = "tile input does not match the world height of the settings";
        return tile;
    }
    const int k = cells_per_voxel(s);
    rcConfig cfg{};
    cfg.cs = s.cell_size;
    cfg.ch = kCellHeight;
    cfg.walkableSlopeAngle = 45;
    // Height and radius round up and climb rounds down, so rounding never lets an agent through
    // where it doesn't fit. With half-unit cells, a height of 1.8 becomes 4 cells and a climb of
    // 1.2 becomes 2, one whole voxel.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agent_climb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
    // Given in cells, so the longest edge stays 12 units at each cell size: 12 cells at size 1, 48
    // at 0.25.
    cfg.maxEdgeLen = static_cast<int>(12 / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 4;
    cfg.mergeRegionArea = 400;
    cfg.maxVertsPerPoly = 6;
    cfg.tileSize = kChunkSize * k;
    // The border lets erosion and ledge tests see the neighbours' voxels, so that walkable ground
    // isn't cut back at the chunk's edge as if the world ended there.
    cfg.borderSize = kTileBorder * k;
    cfg.width = cfg.height = cfg.tileSize + 2 * cfg.borderSize;
    cfg.detailSampleDist = 6 * cfg.cs;
    cfg.detailSampleMaxError = cfg.ch;
    const float x0 = static_cast<float>(input.column.x * kChunkSize - kTileBorder);
    const float z0 = static_cast<float>(input.column.z * kChunkSize - kTileBorder);
    cfg.bmin[0] = x0;
    cfg.bmin[1] = 0;
    cfg.bmin[2] = z0;
    cfg.bmax[0] = x0 + kInputWidth;
    // Leaves headroom for an agent standing on the topmost voxel.
    cfg.bmax[1] = static_cast<float>(s.world_height) + s.agent_height;
    cfg.bmax[2] = z0 + kInputWidth;

    rcContext ctx(false);
    RecastBuild b;
    if (!rcCreateHeightfield(&ctx, *b.heightfield, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        tile.error = "out of memory for the heightfield";
        return tile;
    }
    // Each run of solid voxels in a column is one span, on each of the voxel's k x k cells.
    const int vertical = static_cast<int>(1.0f / kCellHeight);
    bool any = false;
    for (int vz = 0; vz < kInputWidth; ++vz)
        for (int vx = 0; vx < kInputWidth; ++vx) {
            for (int y = 0; y < input.height;) {
                if (!((input.rows[static_cast<size_t>(y * kInputWidth + vz)] >> vx) & 1u)) {
                    ++y;
                    continue;
                }
                // Extends the run to its last solid voxel. Solid voxels at y 3 and 4 give top 4
                // and a span from 6 to 10 in half-unit cells. The tallest world allowed, 2048,
                // ends at 4096, which fits Recast's span heights.
                int top = y;
                while (top + 1 < input.height && ((input.rows[static_cast<size_t>((top + 1) * kInputWidth + vz)] >> vx) & 1u)) ++top;
                const auto smin = static_cast<unsigned short>(y * vertical);
                const auto smax = static_cast<unsigned short>((top + 1) * vertical);
                for (int cz = 0; cz < k; ++cz)
                    for (int cx = 0; cx < k; ++cx)
                        rcAddSpan(&ctx, *b.heightfield, vx * k + cx, vz * k + cz, smin, smax, RC_WALKABLE_AREA, cfg.walkableClimb);
                any = true;
                y = top + 1;
            }
        }
    // A column of air is no failure: the tile goes back without data or error.
    if (!any) return tile;
    // Has to run before the ledge filter, since it can mark spans walkable again that the ledge
    // filter had ruled out.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *b.heightfield);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.heightfield);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *b.heightfield);
    // Each stage reads what an earlier one built, and the short-circuit stops the chain at the
    // first failure. Erosion comes before the regions so that polygons keep the agent's radius
    // away from walls and drops.
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.heightfield, *b.compact) ||
        !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *b.compact) || !rcBuildDistanceField(&ctx, *b.compact) ||
        !rcBuildRegions(&ctx, *b.compact, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea) ||
        !rcBuildContours(&ctx, *b.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.contours) ||
        !rcBuildPolyMesh(&ctx, *b.contours, cfg.maxVertsPerPoly, *b.mesh) ||
        !rcBuildPolyMeshDetail(&ctx, *b.mesh, *b.compact, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.detail)) {
        tile.error = "Recast could not build the column's mesh";
        return tile;
    }
    // Solid voxels may still leave no polygons, for instance where the ground is too small once
    // eroded; this too is an empty result without an error.
    if (b.mesh->npolys == 0) return tile;
    for (int i = 0; i < b.mesh->npolys; ++i)
        if (b.mesh->areas[i] == RC_WALKABLE_AREA) b.mesh->flags[i] = kWalkFlag;

    dtNavMeshCreateParams p{};
    p.verts = b.mesh->verts;
    p.vertCount = b.mesh->nverts;
    p.polys = b.mesh->polys;
    p.polyAreas = b.mesh->areas;
    p.polyFlags = b.mesh->flags;
    p.polyCount = b.mesh->npolys;
    p.nvp = b.mesh->nvp;
    p.detailMeshes = b.detail->meshes;
    p.detailVerts = b.detail->verts;
    p.detailVertsCount = b.detail->nverts;
    p.detailTris = b.detail->tris;
    p.detailTriCount = b.detail->ntris;
    p.walkableHeight = s.agent_height;
    p.walkableRadius = s.agent_radius;
    p.walkableClimb = s.agent_climb;
    // Detour's tile grid is flat, so its y is the column's z. The lookups in remove_tile() and
    // has_tile() use the same order.
    p.tileX = input.column.x;
    p.tileY = input.column.z;
    p.tileLayer = 0;
    // Taken from the mesh and not from cfg, because Recast has already moved these bounds in by
    // the border; vertices are counted from them.
    rcVcopy(p.bmin, b.mesh->bmin);
    rcVcopy(p.bmax, b.mesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    if (!dtCreateNavMeshData(&p, &tile.data_, &tile.size_)) {
        tile.error = "Detour could not pack the column's mesh";
        tile.data_ = nullptr;
        return tile;
    }
    tile.polygons = b.mesh->npolys;
    return tile;
}

// Adds up the straight stretches between corners; a path of no points or one has length 0.
float PathResult::length() const {
    float total = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        const float dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y, dz = points[i].z - points[i - 1].z;
        total += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return total;
}

// Owns the Detour objects. The query points into the mesh, so it is freed first. The tile count is
// kept by hand in add_tile() and remove_tile().
struct NavMesh::Impl {
    dtNavMesh* mesh = dtAllocNavMesh();
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    dtQueryFilter filter;
    std::size_t tiles = 0;
    ~Impl() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

NavMesh::NavMesh(NavSettings settings) : settings_(settings), impl_(std::make_unique<Impl>()) {
    // Origin 0 and tiles one chunk wide make Detour's tile coordinates equal the column
    // coordinates build_tile() writes.
    dtNavMeshParams params{};
    params.orig[0] = params.orig[1] = params.orig[2] = 0;
    params.tileWidth = params.tileHeight = kChunkSize;
    // With 32-bit references, 4096 tiles and 1024 polygons per tile take 12 and 10 bits, leaving
    // the 10 salt bits Detour demands. Raising either limit would make init fail.
    params.maxTiles = 1 << 12;
    params.maxPolys = 1 << 10;
    impl_->mesh->init(&params);
    // The second argument is the number of search nodes; a search that uses them up yields a
    // partial path.
    impl_->query->init(impl_->mesh, 4096);
}

NavMesh::~NavMesh() = default;

dtNavMesh* NavMesh::detour() const { return impl_->mesh; }

bool NavMesh::add_tile(Tile tile) {
    // Detour refuses a tile where one already stands, so the old one goes first. An empty tile
    // therefore clears its column, and a refused one leaves it without a tile.
    remove_tile(tile.column);
    if (tile.empty()) return true;
    dtStatus status = impl_->mesh->addTile(tile.data_, tile.size_, DT_TILE_FREE_DATA, 0, nullptr);
    if (dtStatusFailed(status)) {
        last_error_ = "Detour refused the tile of column " + std::to_string(tile.column.x) + ", " + std::to_string(tile.column.z) +
                      (dtStatusDetail(status, DT_OUT_OF_MEMORY) ? ": no room for more tiles or polygons" : "");
        return false;
    }
    // Ownership passes only on success. After a refusal data_ is still set, and the by-value tile
    // frees it on return.
    tile.data_ = nullptr;   // the mesh frees it now
    ++impl_->tiles;
    return true;
}

void NavMesh::remove_tile(Column column) {
    dtTileRef ref = impl_->mesh->getTileRefAt(column.x, column.z, 0);
    if (!ref) return;
    impl_->mesh->removeTile(ref, nullptr, nullptr);
    --impl_->tiles;
}

bool NavMesh::has_tile(Column column) const { return impl_->mesh->getTileRefAt(column.x, column.z, 0) != 0; }
std::size_t NavMesh::tile_count() const { return impl_->tiles; }

// The reaches are distances to each side of the point. A vertical_reach of 0 or less means twice
// the horizontal one, so a reach of 2 searches 4 up and down. on_mesh is left alone on failure.
bool NavMesh::nearest_point(engine::Vector3 point, engine::Vector3& on_mesh, float reach, float vertical_reach) const {
    const float extents[3] = {reach, vertical_reach > 0 ? vertical_reach : reach * 2, reach};
    dtPolyRef ref = 0;
    float nearest[3];
    // Detour reports success even when no polygon is in the box, so the reference must be tested
    // as well.
    if (dtStatusFailed(impl_->query->findNearestPoly(&point.x, extents, &impl_->filter, &ref, nearest)) || !ref) return false;
    on_mesh = {nearest[0], nearest[1], nearest[2]};
    return true;
}

// Snaps both ends to the mesh, finds the chain of polygons between them, then pulls it straight
// into corners. No points come back if either end has no polygon near it. Searches write to the
// shared query's nodes, so calls on one NavMesh must not overlap across threads.
PathResult NavMesh::find_path(engine::Vector3 start, engine::Vector3 end) const {
    PathResult result;
    const float extents[3] = {2, 4, 2};
    dtPolyRef from = 0, to = 0;
    float a[3], b[3];
    dtNavMeshQuery& q = *impl_->query;
    if (dtStatusFailed(q.findNearestPoly(&start.x, extents, &impl_->filter, &from, a)) || !from) return result;
    if (dtStatusFailed(q.findNearestPoly(&end.x, extents, &impl_->filter, &to, b)) || !to) return result;
    dtPolyRef polys[kMaxPathPolys];
    int count = 0;
    dtStatus status = q.findPath(from, to, a, b, &impl_->filter, polys, &count, kMaxPathPolys);
    if (dtStatusFailed(status) || count == 0) return result;
    // When the goal can't be reached, Detour still returns the way to the nearest polygon it
    // found. Such a path keeps its points but has found set to false.
    result.found = polys[count - 1] == to && !dtStatusDetail(status, DT_PARTIAL_RESULT);
    float goal[3];
    dtVcopy(goal, b);
    // The last polygon of a partial path doesn't hold the end point, so the line is drawn to the
    // spot on that polygon closest to it.
    if (!result.found) q.closestPointOnPoly(polys[count - 1], b, goal, nullptr);
    float corners[kMaxPathPolys * 3];
    int corner_count = 0;
    q.findStraightPath(a, goal, polys, count, corners, nullptr, nullptr, &corner_count, kMaxPathPolys);
    for (int i = 0; i < corner_count; ++i) result.points.push_back({corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]});
    return result;
}

struct Crowd::Impl {
    NavMesh& mesh;
    dtCrowd* crowd = dtAllocCrowd();
    int agents = 0;
    explicit Impl(NavMesh& m) : mesh(m) {}
    ~Impl() { dtFreeCrowd(crowd); }
};

Crowd::Crowd(NavMesh& mesh) : impl_(std::make_unique<Impl>(mesh)) {
    // The second argument is the largest agent radius, from which Detour sizes its proximity grid;
    // the added 0.01 keeps it above zero when agent_radius is 0.
    impl_->crowd->init(kMaxAgents, mesh.settings().agent_radius * 2 + 0.01f, mesh.detour());
}

Crowd::~Crowd() = default;

// Returns the agent's index, which the other methods take, or -1 when no mesh is near the position
// or the crowd is full.
int Crowd::add_agent(engine::Vector3 position, float max_speed) {
    engine::Vector3 on_mesh;
    if (!impl_->mesh.nearest_point(position, on_mesh)) return -1;
    const NavSettings& s = impl_->mesh.settings();
    dtCrowdAgentParams p{};
    p.radius = s.agent_radius;
    p.height = s.agent_height;
    p.maxAcceleration = 8;
    // A speed that is NaN, infinite, zero or negative falls back to 3.5.
    p.maxSpeed = std::isfinite(max_speed) && max_speed > 0 ? max_speed : 3.5f;
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE |
                    DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 3;
    p.separationWeight = 2;
    int agent = impl_->crowd->addAgent(&on_mesh.x, &p);
    if (agent >= 0) ++impl_->agents;
    return agent;
}

void Crowd::remove_agent(int agent) {
    const dtCrowdAgent* a = impl_->crowd->getAgent(agent);
    // The active test keeps a second removal of the same index from lowering the count twice.
    if (!a || !a->active) return;
    impl_->crowd->removeAgent(agent);
    --impl_->agents;
}

bool Crowd::set_destination(int agent, engine::Vector3 target) {
    const dtCrowdAgent* a = impl_->crowd->getAgent(agent);
    if (!a || !a->active) return false;
    const float extents[3] = {2, 4, 2};
    dtPolyRef ref = 0;
    float nearest[3];
    // Uses the crowd's own query and filter 0, the filter the agents have, so the target is a
    // polygon they may walk on.
    const dtNavMeshQuery* q = impl_->crowd->getNavMeshQuery();
    if (dtStatusFailed(q->findNearestPoly(&target.x, extents, impl_->crowd->getFilter(0), &ref, nearest)) || !ref) return false;
    // Only files the request; the route is worked out and followed during later update() calls.
    return impl_->crowd->requestMoveTarget(agent, ref, nearest);
}

void Crowd::update(float dt) {
    // A zero, negative or non-finite step is skipped whole, so it can't spoil the agents'
    // positions.
    if (dt > 0 && std::isfinite(dt)) impl_->crowd->update(dt, nullptr);
}

// An index out of range gives the zero vector. Only the slot's existence is tested, so a removed
// agent's slot still answers; on_mesh() tells whether the agent is active.
engine::Vector3 Crowd::position(int agent) const {
    const dtCrowdAgent* a = impl_->crowd->getAgent(agent);
    return a ? engine::Vector3{a->npos[0], a->npos[1], a->npos[2]} : engine::Vector3{};
}

engine::Vector3 Crowd::velocity(int agent) const {
    const dtCrowdAgent* a = impl_->crowd->getAgent(agent);
    return a ? engine::Vector3{a->vel[0], a->vel[1], a->vel[2]} : engine::Vector3{};
}

bool Crowd::on_mesh(int agent) const {
    const dtCrowdAgent* a = impl_->crowd->getAgent(agent);
    // Detour marks an agent invalid when its polygon is gone and none is close enough to replace
    // it, as can happen after remove_tile().
    return a && a->active && a->state != DT_CROWDAGENT_STATE_INVALID;
}

int Crowd::agent_count() const { return impl_->agents; }

}  // namespace navigation
