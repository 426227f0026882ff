/*
 * Keeps one navigation tile per voxel column in step with the world, and answers path and agent
 * calls from the resulting mesh. Loads and voxel edits raise a column's version and put it in the
 * dirty set; an unload raises the version and takes it out. update_navigation first adds finished
 * tiles to the mesh, then picks lit dirty columns, nearest the anchor first, copies their solid
 * voxels and hands each copy to the job pool. Tiles come back through the `built` list under
 * results_mutex, and one whose version no longer matches its column's is dropped. Agents live in a
 * crowd that step_navigation moves separately.
 */
#include "world/world_navigation.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>

#include "json/bounded_json.h"
#include "world/world_internals.h"

namespace world {
namespace {

using navigation::kInputWidth;
using navigation::kTileBorder;

// Narrows doubles to floats, so far from the origin precision is lost: above 16777216 a float can
// no longer hold every whole number.
engine::Vector3 to_nav(Vector3d p) { return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)}; }
Vector3d from_nav(engine::Vector3 p) { return {p.x, p.y, p.z}; }

// The three steps belong together: the new version makes a tile still being built from the old
// voxels count as stale, the dirty entry queues a rebuild, and the change count ends the idle
// state in which start_builds skips its scan. The caller checks that navigation is on.
void mark(VoxelWorld::Impl& w, int32_t cx, int32_t cz) {
    const uint64_t key = column_key(cx, cz);
    ++w.navigation->version[key];
    w.navigation->dirty.insert(key);
    ++w.navigation->changes;
}

void refresh_solid_table(VoxelWorld::Impl& w, WorldNavigation& n) {
    const auto& defs = w.registry->registered;
    // Slot 0 stands for an empty voxel, hence one entry more than there are definitions. The size
    // alone tells whether types were registered since the last call.
    if (n.solid_of_type.size() == defs.size() + 1) return;
    n.solid_of_type.assign(defs.size() + 1, 0);
    for (const VoxelDefinition* d : defs) n.solid_of_type[d->type_index()] = VoxelWorld::is_solid(d) ? 1 : 0;
    // Cached rows were made with the shorter table, in which a voxel of a newer type counted as
    // not solid.
    n.solid_rows.clear();
    // What a generated column's solid voxels depend on besides its voxels: the table and whether
    // any type is drawn by a model.
    uint64_t h = 14695981039346656037ull;
    // Each flag is folded in by XOR and then a multiply, so the same flags in another order give
    // another digest.
    for (uint8_t solid : n.solid_of_type) h = (h ^ solid) * 1099511628211ull;
    const bool custom = std::any_of(defs.begin(), defs.end(), [](const VoxelDefinition* d) { return d->render_type == RenderType::Custom; });
    n.solids_digest = (h ^ (custom ? 2 : 1)) * 1099511628211ull;
}

// The name of a column's tile input when its voxels and its loaded neighbours' are all as one
// generation made them (see TileCache::GeneratedKey); none otherwise.
std::optional<navigation::TileCache::GeneratedKey> generated_key(VoxelWorld::Impl& w, const WorldNavigation& n, int32_t cx, int32_t cz) {
    // Needs solids_digest to be current, so start_builds calls refresh_solid_table first.
    navigation::TileCache::GeneratedKey key;
    key.solids = n.solids_digest;
    key.column = {cx, cz};
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) {
            const Column* col = find_column(w, cx + dx, cz + dz);
            if (!col) continue;
            // One loaded column that no generation vouches for, or two from different generations,
            // spoils the key, since the tile's border reads the neighbours too. Absent neighbours
            // do not spoil it; they only leave their bit clear.
            if (!col->generated_by || (key.terrain && key.terrain != col->generated_by)) return std::nullopt;
            key.terrain = col->generated_by;
            // One bit per place in the 3 by 3 block, counted along x and then z: the column itself
            // (0, 0) is bit 4, the neighbour at dx 1, dz -1 is bit 2. Two inputs that differ in
            // which neighbours were loaded so get different keys.
            key.present = static_cast<uint16_t>(key.present | 1u << ((dz + 1) * 3 + dx + 1));
        }
    return key;
}

// The column's solid voxels (WorldNavigation::solid_rows). Rows of opaque voxels are taken a
// row at a time; rows that hold anything else (leaves, water, models) are read voxel by voxel.
const std::vector<uint16_t>& solid_rows_of(WorldNavigation& n, const Column& col, bool custom_solids) {
    // Rows are made once per column and kept until a voxel of it changes, it unloads or the table
    // of solid types grows.
    auto [at, made] = n.solid_rows.try_emplace(column_key(col.cx, col.cz));
    std::vector<uint16_t>& rows = at->second;
    if (!made) return rows;
    // 256 rows per chunk, one for each y and z, with 16 x bits in each. The row of world height y
    // and local z is at y * 16 + z.
    rows.assign(col.chunks.size() * 256, 0);
    for (size_t cy = 0; cy < col.chunks.size(); ++cy) {
        const Chunk& c = *col.chunks[cy];
        const auto& opaque = c.opaque_rows();
        const auto& drawn = c.drawn_rows();
        uint16_t* out = &rows[cy * 256];
        for (int lrow = 0; lrow < 256; ++lrow) {
            const uint16_t o = opaque[static_cast<size_t>(lrow)];
            // Equal masks mean that the row draws nothing but opaque voxels, so the opaque mask
            // serves as the solid one. A single registered Custom type turns this shortcut off for
            // the whole column.
            if (!custom_solids && drawn[static_cast<size_t>(lrow)] == o) {
                out[lrow] = o;
                continue;
            }
            uint16_t solid = 0;
            for (int lx = 0; lx < 16; ++lx) {
                const TypeIndex t = c.voxel(lrow * 16 + lx).type_index;
                // Solid voxels at x 0 and x 3 give the row 0x0009. Type 0 is empty, and the size
                // check keeps a type newer than the table from reading past its end.
                if (t && t < n.solid_of_type.size() && n.solid_of_type[t]) solid = static_cast<uint16_t>(solid | 1u << lx);
            }
            out[lrow] = solid;
        }
    }
    return rows;
}

// Copies the solid voxels of a column and the border of its eight neighbours (absent ones
// read as air).
void fill_input(VoxelWorld::Impl& w, WorldNavigation& n, int32_t cx, int32_t cz, navigation::TileInput& in) {
    const bool custom_solids = std::any_of(w.registry->registered.begin(), w.registry->registered.end(),
                                           [](const VoxelDefinition* d) { return d->render_type == RenderType::Custom; });
    for (int dz = -1; dz <= 1; ++dz) {
        for (int dx = -1; dx <= 1; ++dx) {
            const Column* col = find_column(w, cx + dx, cz + dz);
            if (!col) continue;
            const std::vector<uint16_t>& solid = solid_rows_of(n, *col, custom_solids);
            // Local ranges of the neighbour and where they land in the input (x + kTileBorder).
            const int lx0 = dx < 0 ? 16 - kTileBorder : 0, lx1 = dx > 0 ? kTileBorder : 16;
            const int lz0 = dz < 0 ? 16 - kTileBorder : 0, lz1 = dz > 0 ? kTileBorder : 16;
            const int xoff = dx * 16 + kTileBorder, zoff = dz * 16 + kTileBorder;
            // Keeps bits lx0 to lx1 - 1. Were the border 4, the neighbour at dx -1 would give x 12
            // to 15, mask 0xF000, and xoff -12 would shift them right to input bits 0 to 3. The
            // neighbour at dx 1 would give x 0 to 3, shifted left by 20 to bits 20 to 23, just
            // past the column's own bits 4 to 19.
            const uint32_t lmask = ((1u << lx1) - 1) & ~((1u << lx0) - 1);
            // Two bytes hold one row and 16 rows one level, so a column of 8 chunks has 2048 rows
            // and 128 levels. Levels above the shorter of column and input are not copied.
            const int height = std::min(in.height, static_cast<int>(solid.size() / 16));
            for (int y = 0; y < height; ++y) {
                const uint16_t* from = &solid[static_cast<size_t>(y * 16)];
                uint32_t* to = &in.rows[static_cast<size_t>(y * kInputWidth + zoff)];
                for (int lz = lz0; lz < lz1; ++lz) {
                    const uint32_t o = from[lz] & lmask;
                    // ORed in because up to three columns side by side in x share one input row.
                    to[lz] |= xoff >= 0 ? o << xoff : o >> -xoff;
                }
            }
        }
    }
}

void add_built_tiles(VoxelWorld::Impl& w, WorldNavigation& n) {
    std::vector<WorldNavigation::Built> built;
    {
        // The lock covers only the swap, so workers are not held up while tiles are sorted and
        // added.
        std::lock_guard lock(n.results_mutex);
        built.swap(n.built);
    }
    // In column order, whatever order the workers finished in, so the mesh is the same every run.
    std::sort(built.begin(), built.end(), [](const WorldNavigation::Built& a, const WorldNavigation::Built& b) {
        return std::pair(a.key, a.version) < std::pair(b.key, b.version);
    });
    // A landed tile frees a place in flight, so start_builds must scan again even if its last scan
    // found nothing.
    if (!built.empty()) ++n.changes;
    for (auto& b : built) {
        // Done before the checks below, so that a stale or failed tile also frees its column for
        // another build.
        n.in_flight.erase(b.key);
        w.work_left = true;
        Column* col = find_column(w, b.tile.column.x, b.tile.column.z);
        // A column changed during its build was marked dirty again by that change, so dropping the
        // tile here loses nothing.
        if (!col || n.version[b.key] != b.version) continue;   // gone, or changed since its copy
        if (!b.tile.error.empty()) {
            n.error = b.tile.error;
            continue;
        }
        if (!n.mesh.add_tile(std::move(b.tile))) {
            n.error = n.mesh.last_error();
            continue;
        }
        ++n.tiles_built;
        // The tile spans the column's full height, so its chunks become ready together.
        for (auto& c : col->chunks) c->nav_mesh_ready = true;
    }
}

void start_builds(VoxelWorld::Impl& w, WorldNavigation& n) {
    // Two builds per worker thread, and never fewer than two: 8 threads allow 16. The rest stay
    // dirty, so that later updates can still choose the nearest ones.
    const size_t cap = static_cast<size_t>(std::max(2, w.pool.thread_count() * 2));
    if (n.dirty.empty() || n.in_flight.size() >= cap) return;
    // Both counters must stand where the last fruitless scan left them: scan_version covers
    // columns being lit, loaded or unloaded, `changes` covers marks and landed tiles.
    if (n.idle_at_scan == w.scan_version && n.idle_at_changes == n.changes) return;
    refresh_solid_table(w, n);
    const Int3 a = VoxelWorld::chunk_coord(w.anchor);
    std::vector<std::pair<int64_t, uint64_t>> ready;
    for (auto it = n.dirty.begin(); it != n.dirty.end();) {
        const uint64_t key = *it;
        // Undoes column_key. The cast to a signed type restores negative coordinates: a low half
        // of 0xFFFFFFFF is cz -1.
        const auto cx = static_cast<int32_t>(key >> 32), cz = static_cast<int32_t>(key & 0xFFFFFFFFu);
        const Column* col = find_column(w, cx, cz);
        if (!col) {
            // An unloaded column needs no tile, and loading it again marks it anew.
            it = n.dirty.erase(it);
            continue;
        }
        // A column is built once it is lit: its neighbours are in by then (or not coming).
        if (col->state == ColumnState::Lit && !n.in_flight.count(key)) {
            const int64_t ddx = cx - a.x, ddz = cz - a.z;
            // Squared distance from the anchor's chunk, so 3 and -4 columns away gives 25. Equal
            // distances fall back to the key, which keeps the build order the same from run to
            // run.
            ready.push_back({ddx * ddx + ddz * ddz, key});
        }
        ++it;
    }
    if (ready.empty()) {
        n.idle_at_scan = w.scan_version;
        n.idle_at_changes = n.changes;
        return;
    }
    std::sort(ready.begin(), ready.end());
    WorldNavigation* nav = &n;
    const navigation::NavSettings settings = n.settings;
    std::shared_ptr<navigation::TileCache> cache = n.shared_tiles;
    for (const auto& entry : ready) {
        if (n.in_flight.size() >= cap) break;
        const uint64_t key = entry.second;
        const auto cx = static_cast<int32_t>(key >> 32), cz = static_cast<int32_t>(key & 0xFFFFFFFFu);
        n.dirty.erase(key);
        n.in_flight.insert(key);
        // Read after the column leaves the dirty set: a later change raises the version and queues
        // the column again, so this build will be recognised as stale.
        const uint32_t version = n.version[key];
        const auto generated = cache ? generated_key(w, n, cx, cz) : std::nullopt;
        // A generated column's tile built before (by this world or another on the same terrain)
        // is taken as it is, without copying the input; it lands at the next update, as a job's.
        if (navigation::Tile known; generated && cache->find(*generated, settings, known)) {
            std::lock_guard lock(n.results_mutex);
            n.built.push_back({key, version, std::move(known)});
            continue;
        }
        auto input = std::make_shared<navigation::TileInput>(navigation::Column{cx, cz}, settings.world_height);
        // The copy is made here because the job must not read columns that the main thread may
        // edit or unload meanwhile.
        fill_input(w, n, cx, cz, *input);
        // The job holds its own settings and shares ownership of input and cache, but `nav` is a
        // bare pointer. It stays valid because the pool is the last member of Impl and so is
        // destroyed before the navigation.
        w.pool.submit([nav, settings, input, key, cache, generated, version] {
            navigation::Tile tile = cache ? cache->build(*input, settings, generated ? &*generated : nullptr)
                                          : navigation::build_tile(*input, settings);
            std::lock_guard lock(nav->results_mutex);
            nav->built.push_back({key, version, std::move(tile)});
        });
    }
}

// A missing key is no error and leaves the default in `out`; a value of another type, null
// included, fails with a message.
bool read_number(const nlohmann::json& j, const char* key, float& out, std::string& error) {
    if (!j.contains(key)) return true;
    if (!j[key].is_number()) {
        error = std::string("\"") + key + "\" must be a number";
        return false;
    }
    out = j[key].get<float>();
    return true;
}

}  // namespace

// Turns the world's height from chunks into voxels. The agent speed is not carried over, since
// tile building does not use it; it goes to the crowd with each agent.
navigation::NavSettings navigation_settings_for(const WorldSettings& world, const NavigationSettings& nav) {
    navigation::NavSettings s;
    s.world_height = world.height_chunks * kChunkSize;
    s.agent_height = nav.agent_height;
    s.agent_radius = nav.agent_radius;
    s.agent_climb = nav.agent_climb;
    s.cell_size = nav.cell_size;
    return s;
}

// Returns an empty string on success, else a message that starts with the file's name. Values are
// gathered in a local copy, so `out` keeps its old contents after any failure.
std::string read_navigation_settings(const std::string& path, NavigationSettings& out) {
    const std::string name = std::filesystem::path(path).filename().string();
    bounded_json::Problem problem;
    const std::optional<nlohmann::json> parsed = bounded_json::parse_file(path, problem);
    if (!parsed) return name + ": " + (problem.line ? "is not valid JSON (" + problem.describe() + ")" : "cannot be read");
    const nlohmann::json& j = *parsed;
    std::string error;
    if (!j.is_object()) return name + ": expected an object of navigation settings";
    NavigationSettings s;
    if (!read_number(j, "agentHeight", s.agent_height, error) || !read_number(j, "agentRadius", s.agent_radius, error) ||
        !read_number(j, "agentClimb", s.agent_climb, error) || !read_number(j, "cellSize", s.cell_size, error) ||
        !read_number(j, "agentSpeed", s.agent_speed, error))
        return name + ": " + error + "; the default navigation settings are used";
    // Checked against the height of a default world, as the file is read without a particular
    // world at hand.
    navigation::NavSettings check = navigation_settings_for(WorldSettings{}, s);
    if (std::string problem = navigation::validate(check); !problem.empty())
        return name + ": " + problem + "; the default navigation settings are used";
    if (!std::isfinite(s.agent_speed) || s.agent_speed <= 0 || s.agent_speed > 100)
        return name + ": agentSpeed must be a number above 0 and at most 100; the default navigation settings are used";
    out = s;
    return {};
}

void navigation_column_loaded(VoxelWorld::Impl& w, int32_t cx, int32_t cz) {
    if (!w.navigation) return;
    // The neighbours' borders read this column as air until now.
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx)
            if ((!dx && !dz) || find_column(w, cx + dx, cz + dz)) mark(w, cx + dx, cz + dz);
}

// Neighbours are not marked, so their tiles stay as built. The version is raised rather than
// erased: if the column loads again while an old build is still running, that build's number
// cannot match.
void navigation_column_unloaded(VoxelWorld::Impl& w, int32_t cx, int32_t cz) {
    if (!w.navigation) return;
    w.navigation->mesh.remove_tile({cx, cz});
    w.navigation->dirty.erase(column_key(cx, cz));
    w.navigation->solid_rows.erase(column_key(cx, cz));
    ++w.navigation->changes;
    ++w.navigation->version[column_key(cx, cz)];
}

void navigation_voxel_changed(VoxelWorld::Impl& w, Int3 chunk, int voxel_index) {
    if (!w.navigation) return;
    // The cached rows hold the old voxel, and the rebuild would copy them again if they stayed.
    w.navigation->solid_rows.erase(column_key(chunk.x, chunk.z));
    const int x = voxel_index & 15, z = (voxel_index >> 4) & 15;
    // A voxel within the border also lies in the neighbour's input. Were the border 4, a change at
    // x 2, z 14 would mark four columns: dx -1 and 0 combined with dz 0 and 1.
    const int dx0 = x < kTileBorder ? -1 : 0, dx1 = x >= 16 - kTileBorder ? 1 : 0;
    const int dz0 = z < kTileBorder ? -1 : 0, dz1 = z >= 16 - kTileBorder ? 1 : 0;
    for (int dz = dz0; dz <= dz1; ++dz)
        for (int dx = dx0; dx <= dx1; ++dx)
            if ((!dx && !dz) || find_column(w, chunk.x + dx, chunk.z + dz)) mark(w, chunk.x + dx, chunk.z + dz);
}

void update_navigation(VoxelWorld& world) {
    VoxelWorld::Impl& w = WorldInternals::impl(world);
    if (!w.navigation) return;
    WorldNavigation& n = *w.navigation;
    // Taking results first frees places for start_builds in the same update. Tiles that
    // start_builds finds in the cache wait in `built` until the next one.
    add_built_tiles(w, n);
    start_builds(w, n);
    if (!n.in_flight.empty()) w.work_left = true;
}

// ----- the contract's navigation operations

std::weak_ptr<void> VoxelWorld::life_token() const { return impl_->life; }

const std::string& VoxelWorld::navigation_error() const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string off = "navigation is off for this world";
    return impl_->navigation ? impl_->navigation->error : off;
}

std::optional<Vector3d> VoxelWorld::nearest_navigation_point(Vector3d position, double reach) const {
    if (!impl_->navigation) return std::nullopt;
    engine::Vector3 on_mesh;
    const float height = static_cast<float>(settings_.height_chunks * kChunkSize);
    // The world's full height goes in as the last argument, apart from `reach`, so a point high in
    // the air can still find the mesh.
    if (!impl_->navigation->mesh.nearest_point(to_nav(position), on_mesh, static_cast<float>(reach), height)) return std::nullopt;
    return from_nav(on_mesh);
}

std::vector<Vector3d> VoxelWorld::find_navigation_path(Vector3d start, Vector3d end) const {
    std::vector<Vector3d> corners;
    if (!impl_->navigation) return corners;
    for (engine::Vector3 p : impl_->navigation->mesh.find_path(to_nav(start), to_nav(end)).points) corners.push_back(from_nav(p));
    return corners;
}

int VoxelWorld::add_navigation_agent(Vector3d position, float max_speed) {
    const std::optional<Vector3d> on_mesh = nearest_navigation_point(position);
    // Also covers navigation being off, since the lookup then finds nothing; past this line the
    // pointer is known to be set.
    if (!on_mesh) return -1;
    // Zero or a negative speed asks for the world's default.
    const float speed = max_speed > 0 ? max_speed : impl_->navigation->agent_speed;
    return impl_->navigation->crowd.add_agent(to_nav(*on_mesh), speed);
}

void VoxelWorld::remove_navigation_agent(int agent) {
    // Accepts the -1 of a failed add_navigation_agent and does nothing.
    if (impl_->navigation && agent >= 0) impl_->navigation->crowd.remove_agent(agent);
}

bool VoxelWorld::set_navigation_destination(int agent, Vector3d target) {
    if (!impl_->navigation || agent < 0) return false;
    // A target in the air (a camera) walks to the mesh below it.
    const std::optional<Vector3d> on_mesh = nearest_navigation_point(target);
    return on_mesh && impl_->navigation->crowd.set_destination(agent, to_nav(*on_mesh));
}

Vector3d VoxelWorld::navigation_agent_position(int agent) const {
    if (!impl_->navigation || agent < 0) return {};
    return from_nav(impl_->navigation->crowd.position(agent));
}

Vector3d VoxelWorld::navigation_agent_velocity(int agent) const {
    if (!impl_->navigation || agent < 0) return {};
    return from_nav(impl_->navigation->crowd.velocity(agent));
}

bool VoxelWorld::navigation_agent_on_mesh(int agent) const {
    return impl_->navigation && agent >= 0 && impl_->navigation->crowd.on_mesh(agent);
}

// Moves the agents only; tiles are added and rebuilt by update_navigation.
void VoxelWorld::step_navigation(float dt) {
    if (impl_->navigation) impl_->navigation->crowd.update(dt);
}

}  // namespace world
