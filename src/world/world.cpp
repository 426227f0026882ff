/*
 * Keeps the columns of 16 x 16 x 16 chunks around an anchor loaded, lit and meshed, and applies
 * edits to their voxels. Each update hands edits to the store, takes finished worker results,
 * unloads far columns, requests missing ones, then lights columns and submits mesh jobs, in that
 * order. Jobs work on copied parameters or snapshots and give their results back under
 * results_mutex; the updating thread alone puts them into the world. A chunk's version tells
 * whether a returning mesh still fits it, and scan_version lets passes that found nothing to do
 * return early until something changes.
 */
#include <algorithm>
#include <tuple>
#include <atomic>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "platform/engine/log.h"
#include "platform/game_local.h"
#include "platform/world/chunk.h"
#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/listener.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "world/host_options.h"
#include "world/light.h"
#include "world/mesh.h"
#include "world/noise.h"
#include "world/placeholders.h"
#include "world/snapshot_rows.h"
#include "world/terrain.h"
#include "world/textures.h"
#include "world/world_internals.h"
#include "world/world_physics.h"
#include "world/world_stats.h"

namespace world {
namespace {

// These numbers index a chunk's neighbour links, and kOpposite gives the link back: if B is A's
// neighbour at kLeft, A is B's neighbour at kRight. The order must match in both lines.
constexpr int kTop = 0, kBottom = 1, kBack = 2, kForward = 3, kLeft = 4, kRight = 5;
constexpr int kOpposite[6] = {kBottom, kTop, kForward, kBack, kRight, kLeft};

// Without a rounding instruction in the baseline x86-64 set, std::floor is a library call;
// the texture hooks floor three coordinates for every face.
int32_t floor_to_int(double v) {
    // The cast cuts towards zero, which is one too high for negative fractions: -0.5 becomes 0, is
    // found to be above v, and gives -1. -2.0 stays -2. The value has to fit an int32_t before the
    // cast.
    const int32_t i = static_cast<int32_t>(v);
    return v < static_cast<double>(i) ? i - 1 : i;
}
// The shift rounds down where a division would round towards zero: voxel -1 lies in chunk -1,
// while -1 / 16 is 0.
int32_t floor_div16(int32_t v) { return v >> 4; }

int64_t distance2(int32_t ax, int32_t az, int32_t bx, int32_t bz) {
    // Widened before the products, so squares of large distances do not overflow 32 bits.
    int64_t dx = ax - bx, dz = az - bz;
    return dx * dx + dz * dz;
}

}  // namespace

// ----- the world's own helpers, reached from its files

Column* find_column(VoxelWorld::Impl& w, int32_t cx, int32_t cz) {
    // The map owns the column, so the pointer holds until the column is unloaded. Null means not
    // loaded.
    auto it = w.columns.find(column_key(cx, cz));
    return it == w.columns.end() ? nullptr : it->second.get();
}

// Every change that can alter a chunk's mesh has to come through here. The new version makes a
// mesh job already running stale, so collect_results drops its mesh and sets the state back to
// Pending; that is why the state is left alone while a job is in flight.
void mark_chunk_dirty(VoxelWorld::Impl& w, Chunk& chunk) {
    ++WorldInternals::version(chunk);
    ++w.scan_version;
    chunk.is_dirty = true;
    if (!WorldInternals::mesh_in_flight(chunk)) chunk.render_state = ChunkRenderState::Pending;
    // The flag mirrors membership of w.dirty, so a chunk edited many times between two passes is
    // listed once.
    if (!WorldInternals::in_dirty_list(chunk)) {
        WorldInternals::in_dirty_list(chunk) = true;
        w.dirty.push_back(&chunk);
    }
}

// `reach` is how many voxel layers next to a border matter to the chunk beyond it. With 1, only x
// = 0 and x = 15 touch a side neighbour; with 2, x = 0, 1, 14 and 15 do.
void mark_voxel_changed(VoxelWorld::Impl& w, Chunk& chunk, int index, int reach) {
    mark_chunk_dirty(w, chunk);
    // An index is y * 256 + z * 16 + x: 0x3F2 is x = 2, z = 15, y = 3.
    const int x = index & 15, z = (index >> 4) & 15, y = index >> 8;
    const int lo = reach - 1, hi = 16 - reach;
    const int dx = x <= lo ? -1 : x >= hi ? 1 : 0;
    const int dy = y <= lo ? -1 : y >= hi ? 1 : 0;
    const int dz = z <= lo ? -1 : z >= hi ? 1 : 0;
    if (!dx && !dy && !dz) return;
    auto& nb = WorldInternals::neighbours(chunk);
    if (dx && nb[dx > 0 ? kRight : kLeft]) mark_chunk_dirty(w, *nb[dx > 0 ? kRight : kLeft]);
    if (dy && nb[dy > 0 ? kTop : kBottom]) mark_chunk_dirty(w, *nb[dy > 0 ? kTop : kBottom]);
    if (dz && nb[dz > 0 ? kForward : kBack]) mark_chunk_dirty(w, *nb[dz > 0 ? kForward : kBack]);
    // Edges and corners: chunks that see this voxel only across a diagonal.
    const int xs[2] = {0, dx}, ys[2] = {0, dy}, zs[2] = {0, dz};
    // Walks the combinations of at least two axes, since the chunk itself and its side neighbours
    // are marked above. For the voxel (0, 0, 0) this adds three edge chunks and one corner chunk,
    // making eight dirty chunks in all when they are loaded.
    for (int a = 0; a < 2; ++a) {
        for (int b = 0; b < 2; ++b) {
            for (int c = 0; c < 2; ++c) {
                if (a + b + c < 2 || (a && !dx) || (b && !dy) || (c && !dz)) continue;
                Column* col = find_column(w, chunk.coord.x + xs[a], chunk.coord.z + zs[c]);
                const int cy = chunk.coord.y + ys[b];
                // Neighbours above or below the world's height do not exist, and a column may not
                // be loaded; both are passed over.
                if (!col || cy < 0 || cy >= static_cast<int>(col->chunks.size())) continue;
                mark_chunk_dirty(w, *col->chunks[static_cast<size_t>(cy)]);
            }
        }
    }
}

// ----- construction and loading

struct WorldOps {
    static TerrainParams terrain_params(VoxelWorld& world);
    static void insert_column(VoxelWorld& world, GenerationResult generated);
    static GenerationResult generate(const TerrainParams& params, ChunkStore& store, ColumnCache* cache, int32_t cx, int32_t cz);
    static void apply_records(VoxelWorld& world, Column& column, const std::vector<std::pair<int, std::string>>& records);
    static void hand_off_edits(VoxelWorld& world);
    static void report_store(VoxelWorld& world);
    static void unload_far(VoxelWorld& world);
    static void request_generation(VoxelWorld& world);
    static void light_columns(VoxelWorld& world);
    static void schedule_meshes(VoxelWorld& world, const std::vector<Chunk*>* only, bool urgent);
    static void collect_results(VoxelWorld& world);
    static void fill_snapshot(VoxelWorld& world, MeshInput& input, Chunk& chunk);
    static void fill_wide(VoxelWorld& world, MeshInput& input, Chunk& chunk);
    static bool expected(VoxelWorld& world, int32_t cx, int32_t cz);
    static bool within(VoxelWorld& world, int32_t cx, int32_t cz, int radius);
    static bool mesh_ready(VoxelWorld& world, Chunk& chunk);
    static void set_voxel(VoxelWorld& world, Column& column, Chunk& chunk, int index, VoxelDefinition* def,
                          const Color32* tint);
    static void refresh_around(VoxelWorld& world, Chunk& chunk);
    static void process(VoxelWorld& world);
};

HostOptions& host_options() { return platform::game_local<HostOptions>(); }

VoxelWorld::Impl::Impl(int threads) : pool(threads) {}
VoxelWorld::Impl::~Impl() = default;

VoxelWorld::VoxelWorld(VoxelLibrary& library, WorldSettings settings)
    : library_(library), settings_(std::move(settings)), impl_(std::make_unique<Impl>(settings_.worker_threads)) {
    // The height ends up between 1 and 64 chunks, 16 to 1024 voxels, and a negative view distance
    // becomes 0. Code below uses both as radii and sizes without checking them again.
    settings_.height_chunks = std::clamp(settings_.height_chunks, 1, 64);
    settings_.view_distance = std::max(0, settings_.view_distance);
    impl_->registry = &WorldInternals::registry(library_);
    impl_->store = std::make_unique<ChunkStore>(settings_.chunk_store);
    impl_->store_error = impl_->store->error();
    // Taken once here and kept until take_store_notice() hands it on.
    impl_->store_notice = impl_->store->take_notice();
    if (settings_.navigation)
        impl_->navigation = std::make_unique<WorldNavigation>(navigation_settings_for(settings_, library_.navigation_settings()));
    if (impl_->navigation) impl_->navigation->agent_speed = library_.navigation_settings().agent_speed;
    // The host's options are read once, at construction: changing them later does not reach a
    // world that exists. With `drawn` off, schedule_meshes returns at once and no mesh job is
    // made.
    const HostOptions& host = host_options();
    impl_->drawn = host.drawn;
    impl_->shared_columns = host.shared_columns;
    if (impl_->navigation) impl_->navigation->shared_tiles = host.shared_tiles;
    if (settings_.job_mark) impl_->pool.set_job_mark(settings_.job_mark);
    // Published only after the members above are set: the release store lets a thread that loads
    // the slot with acquire see them filled in. load() comes after it, so assets that look up the
    // current world in Init find this one.
    instance_slot().store(this, std::memory_order_release);
    load();
}

VoxelWorld::~VoxelWorld() {
    // Every job of this world runs on its own pool: once it is idle nothing reads the world.
    impl_->pool.wait_idle();
    // Placeholders and physics are let go while the columns and the store still exist. This must
    // come after wait_idle(), when no job is running.
    impl_->placeholders.reset();
    impl_->physics.reset();
    // The store commits what it holds (retrying for a bounded time) and checkpoints when it closes.
    WorldOps::hand_off_edits(*this);
    // An empty string means there is nothing to report as lost.
    if (std::string lost = impl_->store->close(); !lost.empty()) engine::log_warning(lost);
    VoxelWorld* self = this;
    // Clears the slot only if it still holds this world. A newer world that has taken the slot in
    // the meantime stays published.
    instance_slot().compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void VoxelWorld::load() {
    Impl& w = *impl_;
    // Jobs may be reading the library's tables, so prepare() waits until none is running.
    w.pool.wait_idle();
    library_.prepare();
    for (const auto& asset : library_.connected_voxel_assets()) asset->Init(this);
}

// Before the world is initialised the handler joins the first list, run once when the view is lit.
// Afterwards it is not called on the spot: it waits in the late list for the next process() pass.
void VoxelWorld::add_initialised_handler(std::function<void()> handler) {
    if (impl_->initialised) impl_->late_handlers.push_back(std::move(handler));
    else impl_->initialised_handlers.push_back(std::move(handler));
}

bool VoxelWorld::initialised() const { return impl_->initialised; }

// ----- definitions

TypeIndex VoxelWorld::register_definition(VoxelDefinition* definition) { return library_.register_definition(definition); }

void VoxelWorld::register_definitions(std::span<VoxelDefinition* const> definitions) {
    for (VoxelDefinition* d : definitions) register_definition(d);
}

VoxelDefinition* VoxelWorld::definition(TypeIndex type_index) const {
    return library_.definition(type_index);
}

VoxelDefinition* VoxelWorld::find_definition(std::string_view name) const {
    // A linear search in registration order: of two definitions with the same name the first one
    // is found. Null when none matches.
    for (VoxelDefinition* d : impl_->registry->registered)
        if (d->name == name) return d;
    return nullptr;
}

// Null when the settings name no registered voxel; place_voxel turns that into false.
VoxelDefinition* VoxelWorld::default_definition() const { return find_definition(settings_.default_voxel); }

size_t VoxelWorld::definition_count() const { return library_.definition_count(); }

// ----- coordinates and lookups

Vector3d VoxelWorld::to_world_position(engine::Vector3 p) const {
    // Only x and z are shifted by the pivot; height is the same in both spaces.
    return {static_cast<double>(p.x) - settings_.world_pivot.x, static_cast<double>(p.y),
            static_cast<double>(p.z) - settings_.world_pivot.z};
}

engine::Vector3 VoxelWorld::to_engine_position(Vector3d p) const {
    // The pivot is added in double and the sum narrowed afterwards, so far places keep their
    // fractions. With a pivot x of -100000, world x 100003.5 becomes 3.5.
    return {static_cast<float>(p.x + settings_.world_pivot.x), static_cast<float>(p.y),
            static_cast<float>(p.z + settings_.world_pivot.z)};
}

Int3 VoxelWorld::voxel_coord(Vector3d p) { return {floor_to_int(p.x), floor_to_int(p.y), floor_to_int(p.z)}; }

Int3 VoxelWorld::chunk_coord(Vector3d p) {
    // Goes through the voxel, so negative places round down twice: x = -0.2 is voxel -1 and chunk
    // -1, and x = -16.5 is voxel -17 and chunk -2.
    Int3 v = voxel_coord(p);
    return {floor_div16(v.x), floor_div16(v.y), floor_div16(v.z)};
}

Chunk* VoxelWorld::get_chunk_at(Int3 c) const {
    // Height is checked first, because c.y indexes the column's chunk list directly. Null stands
    // both for a place outside the world's height and for a column that is not loaded.
    if (c.y < 0 || c.y >= settings_.height_chunks) return nullptr;
    Column* column = find_column(*impl_, c.x, c.z);
    return column ? column->chunks[static_cast<size_t>(c.y)].get() : nullptr;
}

Chunk* VoxelWorld::get_chunk(Vector3d position, bool create) {
    const Int3 c = chunk_coord(position);
    if (c.y < 0 || c.y >= settings_.height_chunks) return nullptr;
    Column* column = find_column(*impl_, c.x, c.z);
    if (!column && create) {
        // Generates on the calling thread, so the chunk is there on return, with its saved records
        // applied and the loaded events raised. A worker may be making the same column at that
        // moment; collect_results drops the late copy because the key is taken.
        WorldOps::insert_column(*this, WorldOps::generate(WorldOps::terrain_params(*this), *impl_->store, impl_->shared_columns.get(), c.x, c.z));
        column = find_column(*impl_, c.x, c.z);
    }
    return column ? column->chunks[static_cast<size_t>(c.y)].get() : nullptr;
}

bool VoxelWorld::get_voxel_index(Vector3d position, Chunk*& chunk, int& index) const {
    const Int3 v = voxel_coord(position);
    // On failure `chunk` is null and `index` is left as it was, so callers must test the result
    // before reading the index.
    chunk = get_chunk_at({floor_div16(v.x), floor_div16(v.y), floor_div16(v.z)});
    if (!chunk) return false;
    // The mask gives the local coordinate for negatives too: voxel -1 is local 15 of chunk -1.
    index = voxel_index(v.x & 15, v.y & 15, v.z & 15);
    return true;
}

const Voxel* VoxelWorld::voxel_at(Vector3d position) const {
    Chunk* chunk;
    int index;
    // Points into the chunk's own voxels: a later edit shows through it, and unloading the column
    // ends it.
    return get_voxel_index(position, chunk, index) ? &chunk->voxel(index) : nullptr;
}

VoxelDefinition* VoxelWorld::definition_at(Vector3d position) const {
    const Voxel* v = voxel_at(position);
    // An empty voxel and an unloaded place both give null; voxel_at tells them apart.
    return v && v->type_index ? definition(v->type_index) : nullptr;
}

void VoxelWorld::get_voxel_neighbourhood(Vector3d position, int rotation, std::span<VoxelNeighbour, 27> out) const {
    // Rotated forward and right, on x and z.
    static constexpr int kForwardX[4] = {0, 1, 0, -1}, kForwardZ[4] = {1, 0, -1, 0};
    // Each index is one quarter turn. At rotation 1 forward is +x and right is -z, so slot (dx 0,
    // dz 1) looks at x + 1 and slot (dx 1, dz 0) at z - 1.
    static constexpr int kRightX[4] = {1, 0, -1, 0}, kRightZ[4] = {0, -1, 0, 1};
    // The mask wraps other values into 0 to 3: 5 becomes 1 and -1 becomes 3.
    const int r = rotation & 3;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dx = -1; dx <= 1; ++dx) {
                VoxelNeighbour& n = out[static_cast<size_t>(neighbour_slot(dx, dy, dz))];
                n.position = {position.x + dx * kRightX[r] + dz * kForwardX[r], position.y + dy,
                              position.z + dx * kRightZ[r] + dz * kForwardZ[r]};
                if (!get_voxel_index(n.position, n.chunk, n.voxel_index)) {
                    // get_voxel_index leaves the index untouched when it fails, so both fields are
                    // set here and no slot keeps an old value.
                    n.chunk = nullptr;
                    n.voxel_index = 0;
                }
            }
        }
    }
}

// ----- editing

namespace {

// One edited place's share of edits_hash: FNV-1a, 64 bits, over its coordinates as three
// little-endian 32-bit integers, then its definition's name and a closing zero byte (an empty
// place: the byte alone).
uint64_t edit_entry_hash(const Int3& place, const VoxelDefinition* def) {
    uint64_t hash = 14695981039346656037ull;
    auto eat = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    // The cast to unsigned comes before the shift, so negative coordinates give fixed bytes: -1 is
    // eaten as four bytes of 0xFF.
    for (const int32_t coordinate : {place.x, place.y, place.z})
        for (int shift = 0; shift < 32; shift += 8) eat(static_cast<unsigned char>(static_cast<uint32_t>(coordinate) >> shift));
    if (def)
        for (const char c : def->name) eat(static_cast<unsigned char>(c));
    eat(0);
    return hash;
}

// The place now holds `def`: the edit set and its hash (the wrapping sum of every place's share,
// so it is the same in any order and kept up to date in constant time) follow.
void note_edit(VoxelWorld::Impl& w, const Int3& place, const VoxelDefinition* def) {
    // A cleared place stays in the set with a null definition, so it still counts as edited. An
    // edit that brings back the generated voxel is kept as well.
    auto [entry, added] = w.edited.try_emplace({place.x, place.y, place.z}, def);
    if (!added) {
        // The old share is worked out again from the stored definition, so this takes out exactly
        // what was added only while that definition keeps its name. The subtraction wraps, as the
        // sum does.
        w.edits_hash -= edit_entry_hash(place, entry->second);
        entry->second = def;
    }
    w.edits_hash += edit_entry_hash(place, def);
}

}  // namespace

void WorldOps::set_voxel(VoxelWorld& world, Column& column, Chunk& chunk, int index, VoxelDefinition* def,
                         const Color32* tint) {
    VoxelWorld::Impl& w = *world.impl_;
    // Expects a registered `def`, or null to empty the place: an unregistered definition has type
    // index 0 and would be written as an empty voxel. place_voxel registers before it calls.
    Voxel& v = WorldInternals::voxels(chunk)[static_cast<size_t>(index)];
    const VoxelDefinition* old = w.registry->definitions[v.type_index];
    // Has to run while the old voxel is still stored; light_after_change below then works from the
    // new one.
    light_before_change(w, chunk, index);
    v.type_index = def ? def->type_index() : 0;
    v.opaque = def ? def->opacity : 0;
    // The low four bits of the flags are the water level. Placed water starts full at 15, and any
    // other voxel gets 0.
    v.flags = def && def->name == world.settings_.water ? 15 : 0;

    // A row is the 16 voxels along x, so index 0x3F2 is bit 2 of row 63. The three bit sets must
    // agree with the voxel's class, because meshing trusts them to tell empty and buried chunks
    // without reading voxels.
    const int row = index >> 4, bit = index & 15;
    const uint8_t cls = def ? w.registry->class_of_type[v.type_index] : uint8_t{kClassNone};
    auto set_bit = [&](std::array<uint16_t, 256>& rows, bool on) {
        // The bit is cleared first and then set if wanted, so the same line serves placing,
        // replacing and clearing.
        rows[static_cast<size_t>(row)] = static_cast<uint16_t>((rows[static_cast<size_t>(row)] & ~(1u << bit)) | (on ? 1u << bit : 0u));
    };
    set_bit(WorldInternals::opaque_rows(chunk), cls == kClassOpaque);
    set_bit(WorldInternals::translucent_rows(chunk), cls == kClassTranslucent);
    set_bit(WorldInternals::drawn_rows(chunk), cls != kClassNone);

    // Tints and damage belong to the voxel that was here. Without this, a new voxel in the same
    // place would inherit the old colour or start half broken.
    auto erase_entry = [&](auto& entries) {
        auto it = std::lower_bound(entries.begin(), entries.end(), index, [](const auto& e, int i) { return e.first < i; });
        if (it != entries.end() && it->first == index) entries.erase(it);
    };
    auto& tints = WorldInternals::tints(chunk);
    erase_entry(tints);
    // A default tint is not stored, because Chunk::tint answers the default for a missing entry.
    // The list stays short and means the same.
    if (def && tint && !(*tint == Color32{})) {
        auto it = std::lower_bound(tints.begin(), tints.end(), index, [](const auto& e, int i) { return e.first < i; });
        // Inserting at the lower bound keeps the list sorted, which the binary searches depend on.
        tints.insert(it, {static_cast<uint16_t>(index), *tint});
    }
    erase_entry(WorldInternals::damage(chunk));

    const uint16_t emitter = static_cast<uint16_t>(chunk.coord.y << 12 | index);
    if (old && old->light_emission) std::erase(column.emitters, emitter);
    const int emission = def ? def->light_emission : 0;
    if (emission) column.emitters.push_back(emitter);
    // The running count doubles as the number the store is asked about: a save covers edits up to
    // it, and wait_edits_saved waits for it.
    ++w.edits;
    // Back from chunk and local coordinates to the voxel's place in the world: chunk x -1 with
    // local x 15 gives -16 + 15 = -1.
    note_edit(w, {chunk.coord.x * kChunkSize + (index & 15), chunk.coord.y * kChunkSize + (index >> 8),
                  chunk.coord.z * kChunkSize + ((index >> 4) & 15)},
              def);
    chunk.nav_mesh_ready = false;
    navigation_voxel_changed(w, chunk.coord, index);
    // The chunk is listed once and encoded later by hand_off_edits, so a hundred edits to it
    // between two updates make one record.
    if (!WorldInternals::unsaved(chunk)) {
        WorldInternals::unsaved(chunk) = true;
        w.unsaved.push_back(&chunk);
    }
    light_after_change(w, column, chunk, index, emission);
    // A type change also changes the render-hook answers of its neighbours, whose faces
    // reach one voxel further.
    refresh_hooked(w);
    mark_voxel_changed(w, chunk, index, w.any_render_hook ? 2 : 1);
}

void WorldOps::refresh_around(VoxelWorld& world, Chunk& chunk) {
    // Offers the chunk and its up to 26 loaded neighbours for meshing at once. Clean ones are
    // passed over, and dirty ones that cannot be meshed yet stay in the dirty list for a later
    // update.
    std::vector<Chunk*> around;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx)
                if (Chunk* c = world.get_chunk_at({chunk.coord.x + dx, chunk.coord.y + dy, chunk.coord.z + dz})) around.push_back(c);
    schedule_meshes(world, &around, true);
}

bool VoxelWorld::place_voxel(Vector3d position, VoxelDefinition* definition, engine::Color tint, PlaceOptions options) {
    if (!definition) return false;
    // The hook may swap the definition or refuse with null. It is asked before the chunk is
    // fetched, so a refusal does not generate a column.
    if (definition->placement_hook) {
        definition = definition->placement_hook(*this, position, definition, options.rotation);
        if (!definition) return false;
    }
    // May generate the column on the spot. It is null only when the height lies outside the world.
    Chunk* chunk = get_chunk(position, true);
    if (!chunk) return false;
    // A definition not yet known is registered on first use; 0 back means it could not be, and
    // nothing is changed.
    if (definition->type_index() == 0 && register_definition(definition) == 0) return false;
    int index;
    get_voxel_index(position, chunk, index);
    const Color32 color = to_color32(tint);
    WorldOps::set_voxel(*this, *find_column(*impl_, chunk->coord.x, chunk->coord.z), *chunk, index, definition, &color);
    // Listeners are told after the voxel is in place, so they can read it back. A voxel that stood
    // here before is overwritten without a cleared event.
    impl_->raise([&](WorldListener& l) { l.on_voxel_placed(position, *definition, options.play_sound); });
    if (options.refresh_now) WorldOps::refresh_around(*this, *chunk);
    return true;
}

bool VoxelWorld::place_default_voxel(Vector3d position, engine::Color tint, PlaceOptions options) {
    return place_voxel(position, default_definition(), tint, options);
}

bool VoxelWorld::clear_voxel(Vector3d position, bool refresh_now) {
    Chunk* chunk;
    int index;
    if (!get_voxel_index(position, chunk, index) || chunk->voxel(index).type_index == 0) return false;
    // Looked up before the change, since afterwards the voxel no longer says what it was.
    VoxelDefinition* was = definition(chunk->voxel(index).type_index);
    WorldOps::set_voxel(*this, *find_column(*impl_, chunk->coord.x, chunk->coord.z), *chunk, index, nullptr, nullptr);
    if (was) impl_->raise([&](WorldListener& l) { l.on_voxel_cleared(position, *was); });
    if (refresh_now) WorldOps::refresh_around(*this, *chunk);
    return true;
}

// True only when this hit destroys the voxel. False covers a hit it survives, as well as an empty
// place, an unloaded one or damage of 0 or less.
bool VoxelWorld::damage_voxel(Vector3d position, int damage, DamageOptions options) {
    Chunk* chunk;
    int index;
    if (damage <= 0 || !get_voxel_index(position, chunk, index)) return false;
    const Voxel& v = chunk->voxel(index);
    VoxelDefinition* def = definition(v.type_index);
    if (v.type_index == 0 || !def) return false;
    // Cracks and recovery live on the voxel's placeholder, which then holds its resistance.
    WorldPlaceholders* placeholders =
        options.cracks || options.recoverable ? &placeholders_of(*this) : impl_->placeholders.get();
    // A placeholder's count is used when there is a set of them, otherwise the chunk's own list.
    // With 10 points, hits of 4 leave 6, then 2, then -2, and the third one destroys.
    const int left = (placeholders ? placeholders->resistance_left(*chunk, index, *def) : chunk->resistance_left(index, def)) - damage;
    if (left <= 0) {
        // The place is emptied first, then the placeholders and listeners hear of it, so both find
        // the voxel gone. The definition is passed along because the voxel no longer carries it.
        WorldOps::set_voxel(*this, *find_column(*impl_, chunk->coord.x, chunk->coord.z), *chunk, index, nullptr, nullptr);
        if (placeholders) placeholders->destroyed(*chunk, index);
        impl_->raise([&](WorldListener& l) { l.on_voxel_destroyed(position, *def, options.particles, options.sound); });
        return true;
    }
    auto& damage_entries = WorldInternals::damage(*chunk);
    auto it = std::lower_bound(damage_entries.begin(), damage_entries.end(), index,
                               [](const auto& e, int i) { return e.first < i; });
    // The entry is replaced by the points now left, or inserted in index order so the list stays
    // sorted.
    if (it != damage_entries.end() && it->first == index) it->second = static_cast<uint8_t>(left);
    else damage_entries.insert(it, {static_cast<uint16_t>(index), static_cast<uint8_t>(left)});
    if (placeholders) placeholders->damaged(*chunk, index, left, *def, options);
    impl_->raise([&](WorldListener& l) { l.on_voxel_damaged(*chunk, index, left, options.cracks, options.recoverable); });
    return false;
}

int VoxelWorld::damage_area(Vector3d center, int radius, int damage, DamageOptions options) {
    if (radius < 0 || damage <= 0) return 0;
    const Int3 c = voxel_coord(center);
    int destroyed = 0;
    std::vector<Chunk*> touched;
    // Scans the cube around the centre voxel and keeps the voxels whose centres lie within the
    // radius. Radius 0 hits the one voxel that holds the centre, at full damage.
    for (int y = c.y - radius; y <= c.y + radius; ++y) {
        for (int z = c.z - radius; z <= c.z + radius; ++z) {
            for (int x = c.x - radius; x <= c.x + radius; ++x) {
                const Vector3d p{x + 0.5, y + 0.5, z + 0.5};
                int amount = damage;
                if (radius > 0) {
                    const Vector3d d = p - center;
                    const double dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                    if (dist > radius) continue;
                    // Damage falls off linearly to 0 at the radius. With damage 10 and radius 4, a
                    // voxel at distance 1 takes 7.5, rounded to 8, and one at distance 4 takes 0
                    // and is skipped.
                    amount = static_cast<int>(std::lround(damage * (1.0 - dist / radius)));
                }
                if (amount <= 0) continue;
                Chunk* chunk;
                int index;
                if (!get_voxel_index(p, chunk, index) || chunk->voxel(index).type_index == 0) continue;
                if (damage_voxel(p, amount, options)) ++destroyed;
                // Each chunk is noted once, so the loop below refreshes it once however many of
                // its voxels were hit.
                if (std::find(touched.begin(), touched.end(), chunk) == touched.end()) touched.push_back(chunk);
            }
        }
    }
    // Runs before the refresh, so any voxels it changes are already in the snapshots taken there.
    if (destroyed > 0 && options.loose_fall) loosen_after_blast(*this, center, radius);
    for (Chunk* chunk : touched) WorldOps::refresh_around(*this, *chunk);
    return destroyed;
}

void VoxelWorld::redraw_chunk(Chunk* chunk, RedrawOptions options) {
    if (!chunk) return;
    Impl& w = *impl_;
    // Light is renewed before any snapshot is taken, because the mesh carries it. The chunk has to
    // belong to a loaded column.
    if (options.refresh_lightmap) relight_chunk(w, *find_column(w, chunk->coord.x, chunk->coord.z), *chunk);
    if (!options.refresh_mesh) return;
    std::vector<Chunk*> chunks{chunk};
    // The scheduler skips clean chunks, so a redraw without an edit has to mark the chunk first.
    mark_chunk_dirty(w, *chunk);
    if (options.include_neighbours) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx) {
                    Chunk* n = get_chunk_at({chunk->coord.x + dx, chunk->coord.y + dy, chunk->coord.z + dz});
                    if (!n || n == chunk) continue;
                    mark_chunk_dirty(w, *n);
                    chunks.push_back(n);
                }
    }
    // Out of the camera's view nothing is submitted here; the chunks stay in the dirty list and
    // are meshed by a later update.
    if (options.ignore_frustum || !w.camera || chunk_in_frustum(*chunk)) WorldOps::schedule_meshes(*this, &chunks, true);
}

// ----- streaming

TerrainParams WorldOps::terrain_params(VoxelWorld& world) {
    const WorldSettings& s = world.settings_;
    TerrainParams p;
    p.seed = s.seed;
    p.kind = s.terrain;
    p.sea_level = s.sea_level;
    p.height_chunks = s.height_chunks;
    // Generation jobs read this table through the bare pointer, so it must stay alive and
    // unchanged while they run.
    p.class_of_type = world.impl_->registry->class_of_type.get();
    auto proto = [&](const std::string& name) {
        Voxel v;
        // A name that matches no definition leaves a default Voxel in the palette, so a missing
        // voxel does not stop generation.
        if (VoxelDefinition* d = world.find_definition(name)) {
            v.type_index = d->type_index();
            v.opaque = d->opacity;
        }
        v.flags = name == s.water ? 15 : 0;
        return v;
    };
    p.palette = {proto(s.grass), proto(s.dirt), proto(s.stone), proto(s.sand),
                 proto(s.water), proto(s.wood), proto(s.leaves), proto(s.bedrock)};
    return p;
}

GenerationResult WorldOps::generate(const TerrainParams& params, ChunkStore& store, ColumnCache* cache, int32_t cx, int32_t cz) {
    // Runs on workers and, through get_chunk, on the calling thread. It therefore touches only its
    // arguments and leaves the world's maps to insert_column. A null cache means the column is
    // generated directly.
    GenerationResult result{cache ? cache->generate(params, cx, cz) : generate_column(params, cx, cz), {}};
    // Each height is asked for its own saved record, and those found are listed from the bottom
    // up, paired with their height. They are decoded later, in apply_records.
    for (int cy = 0; cy < params.height_chunks; ++cy)
        if (auto record = store.load({cx, cy, cz})) result.records.emplace_back(cy, std::move(*record));
    return result;
}

// Saved chunks replace the generated ones; the column's sky and light sources are then found
// again from its voxels, as generation finds them, so lighting starts from scratch.
void WorldOps::apply_records(VoxelWorld& world, Column& column, const std::vector<std::pair<int, std::string>>& records) {
    // Without records the sky floors and light sources found by generation still hold.
    if (records.empty()) return;
    for (const auto& [cy, record] : records) {
        Chunk& c = *column.chunks[static_cast<size_t>(cy)];
        if (std::string refused = decode_chunk(world, c, record); !refused.empty()) {
            // The chunk stays as generated; its record is kept aside in the store, never deleted.
            const Int3 at = c.coord;
            world.impl_->store->refuse(at, refused);
            engine::log_warning("Chunk (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.z) +
                                ") of the world store cannot be decoded: " + refused +
                                "; the chunk is generated again and its record kept aside in refused_chunks");
            continue;
        }
        c.above_surface = false;
    }
    const int height = static_cast<int>(column.chunks.size()) * 16;
    auto at = [&](int x, int y, int z) -> Voxel& {
        return WorldInternals::voxels(*column.chunks[static_cast<size_t>(y >> 4)])[static_cast<size_t>(voxel_index(x, y & 15, z))];
    };
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x) {
            // Looks down from the top for the first voxel with any opacity. If that is y = 30, the
            // sky floor is 31, voxels from 31 up get full sunlight and those below get 0. In a
            // column with none, y ends at -1 and the floor is 0.
            int y = height - 1;
            while (y >= 0 && at(x, y, z).opaque == 0) --y;
            column.sky_floor[static_cast<size_t>(z * 16 + x)] = static_cast<int16_t>(y + 1);
            for (int sy = 0; sy < height; ++sy) {
                at(x, sy, z).light = sy > y ? 15 : 0;
                at(x, sy, z).torch_light = 0;
            }
        }
    column.emitters.clear();
    const VoxelLibrary::Registry& r = *world.impl_->registry;
    for (size_t cy = 0; cy < column.chunks.size(); ++cy)
        for (int i = 0; i < kChunkVolume; ++i) {
            const TypeIndex t = column.chunks[cy]->voxel(i).type_index;
            if (t && r.definitions[t]->light_emission) column.emitters.push_back(static_cast<uint16_t>(cy << 12 | i));
        }
}

void WorldOps::hand_off_edits(VoxelWorld& world) {
    VoxelWorld::Impl& w = *world.impl_;
    if (w.unsaved.empty()) return;
    std::vector<std::pair<Int3, std::string>> records;
    records.reserve(w.unsaved.size());
    for (Chunk* c : w.unsaved) {
        // Encoded here, on the calling thread, so the store gets finished text and never reads a
        // chunk. Clearing the flag lets the next edit list the chunk again.
        records.emplace_back(c->coord, encode_chunk(w, *c));
        WorldInternals::unsaved(*c) = false;
    }
    w.unsaved.clear();
    // The records go with the edit count they reach up to, which the store's saved count is later
    // compared with.
    w.store->save(std::move(records), w.edits);
}

// The store's state as the player's log sees it: one line when edits stop being saved, with the
// reason, and one when a commit after the failure made them durable again.
void WorldOps::report_store(VoxelWorld& world) {
    VoxelWorld::Impl& w = *world.impl_;
    if (const std::string failure = w.store->take_failure(); !failure.empty())
        engine::log_warning("Progress will not be saved: " + failure);
    // Zero means nothing was recovered since the last call.
    if (const uint64_t through = w.store->take_recovered())
        engine::log_info("World edits are saved again: every edit up to " + std::to_string(through) + " is on disk.");
}

void WorldOps::insert_column(VoxelWorld& world, GenerationResult generated) {
    VoxelWorld::Impl& w = *world.impl_;
    std::unique_ptr<Column> column = std::move(generated.column);
    // Saved chunks are decoded before the column joins the map, so neighbours, navigation and
    // listeners meet the final voxels only.
    apply_records(world, *column, generated.records);
    const int32_t cx = column->cx, cz = column->cz;
    Column* col = column.get();
    // The column's key must not be in the map yet: replacing a column would free chunks that links
    // and lists still point to. Both callers look first.
    w.columns[column_key(cx, cz)] = std::move(column);
    ++w.scan_version;
    // The order of this list has to match kSideDir below.
    Column* side[4] = {find_column(w, cx - 1, cz), find_column(w, cx + 1, cz), find_column(w, cx, cz - 1),
                       find_column(w, cx, cz + 1)};
    static constexpr int kSideDir[4] = {kLeft, kRight, kBack, kForward};
    for (size_t cy = 0; cy < col->chunks.size(); ++cy) {
        Chunk& c = *col->chunks[cy];
        auto& nb = WorldInternals::neighbours(c);
        // The top and bottom chunks of the world have no link on their outer side.
        nb[kTop] = cy + 1 < col->chunks.size() ? col->chunks[cy + 1].get() : nullptr;
        nb[kBottom] = cy > 0 ? col->chunks[cy - 1].get() : nullptr;
        for (int s = 0; s < 4; ++s) {
            Chunk* n = side[s] ? side[s]->chunks[cy].get() : nullptr;
            nb[static_cast<size_t>(kSideDir[s])] = n;
            // Links go both ways, so the older neighbour learns of this chunk too; unload_far
            // undoes them in the same way. This counts on all columns having the same number of
            // chunks.
            if (n) WorldInternals::neighbours(*n)[static_cast<size_t>(kOpposite[kSideDir[s]])] = &c;
        }
        c.is_dirty = false;
        // A new chunk enters the dirty list at once, but it gets a mesh job only when mesh_ready
        // finds its surroundings lit.
        mark_chunk_dirty(w, c);
    }
    // Meshes beside the new column were built with air in its place.
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx)
            if (Column* n = (dx || dz) ? find_column(w, cx + dx, cz + dz) : nullptr)
                for (auto& c : n->chunks)
                    if (c->render_state != ChunkRenderState::Pending || WorldInternals::mesh_delivered(*c)) mark_chunk_dirty(w, *c);
    navigation_column_loaded(w, cx, cz);
    // Listeners come last, when links, dirty marks and navigation are in place and the column can
    // be used or edited.
    for (auto& c : col->chunks) w.raise([&](WorldListener& l) { l.on_chunk_loaded(*c); });
}

// Within `radius` of the anchor, or of a keep-loaded region by as much beyond its own radius as
// `radius` goes beyond the view distance (so regions load, light and unload like the anchor's).
bool WorldOps::within(VoxelWorld& world, int32_t cx, int32_t cz, int radius) {
    const Int3 a = VoxelWorld::chunk_coord(world.impl_->anchor);
    if (distance2(cx, cz, a.x, a.z) <= static_cast<int64_t>(radius) * radius) return true;
    // With a view distance of 8, generation asks with radius 10, so a region of radius 3 reaches 5
    // columns.
    const int extra = radius - world.settings_.view_distance;
    for (const auto& r : world.impl_->regions) {
        const Int3 c = VoxelWorld::chunk_coord(r.center);
        // Held at 0, because a negative reach would turn positive when squared. At 0 the region's
        // own centre column still counts.
        const int64_t reach = std::max(0, r.radius + extra);
        if (distance2(cx, cz, c.x, c.z) <= reach * reach) return true;
    }
    return false;
}

bool WorldOps::expected(VoxelWorld& world, int32_t cx, int32_t cz) {
    VoxelWorld::Impl& w = *world.impl_;
    // Tells lighting and meshing whether an absent column is worth waiting for: one being
    // generated, or one that request_generation will ask for. Any other absent column counts as
    // not coming, and work beside it goes ahead.
    if (w.generating.count(column_key(cx, cz))) return true;
    return w.has_anchor && within(world, cx, cz, world.settings_.view_distance + 2);
}

void WorldOps::unload_far(VoxelWorld& world) {
    VoxelWorld::Impl& w = *world.impl_;
    if (!w.has_anchor || w.unload_idle_at == w.scan_version) return;
    // One column beyond the radius that generation fills, so an anchor moving to and fro across a
    // chunk border does not load and drop the same columns over and over.
    const int keep = world.settings_.view_distance + 3;
    std::vector<uint64_t> far;
    // Only collected here, as erasing would upset the walk over the map. A pinned column stays
    // however far away it is.
    for (const auto& [key, column] : w.columns)
        if (!within(world, column->cx, column->cz, keep) && !w.pins.count(key)) far.push_back(key);
    if (far.empty()) {
        w.unload_idle_at = w.scan_version;
        return;
    }
    ++w.scan_version;
    // Their edits go to the store before the chunks do.
    hand_off_edits(world);
    std::unordered_set<Chunk*> gone;
    for (uint64_t key : far) {
        Column& column = *w.columns[key];
        for (auto& c : column.chunks) {
            gone.insert(c.get());
            // The renderer is told only of chunks whose mesh it was given.
            if (WorldInternals::mesh_delivered(*c)) w.unloaded.push_back(c->coord);
            for (int d = 0; d < 6; ++d) {
                Chunk* n = WorldInternals::neighbours(*c)[static_cast<size_t>(d)];
                // Cuts the links that point back into the leaving chunks. The chunks are freed
                // further down, and a link left in a staying neighbour would point to freed
                // memory.
                if (n) WorldInternals::neighbours(*n)[static_cast<size_t>(kOpposite[d])] = nullptr;
            }
        }
    }
    // The dirty list holds bare pointers, so the leaving chunks come out before they are freed.
    // The unsaved list was emptied by the hand-off above.
    std::erase_if(w.dirty, [&](Chunk* c) { return gone.count(c) != 0; });
    // The coordinates are copied now, since the events are raised after the chunks are gone.
    std::vector<Int3> coords;
    for (uint64_t key : far)
        for (auto& c : w.columns[key]->chunks) coords.push_back(c->coord);
    for (uint64_t key : far) {
        // Navigation is told first, and the column's coordinates are read from it, so both steps
        // must come before the erase.
        navigation_column_unloaded(w, w.columns[key]->cx, w.columns[key]->cz);
        w.columns.erase(key);
    }
    // By now none of the leaving columns is in the map, so a listener that asks about one finds it
    // unloaded.
    for (Int3 c : coords) w.raise([&](WorldListener& l) { l.on_chunk_unloaded(c); });
}

void WorldOps::request_generation(VoxelWorld& world) {
    VoxelWorld::Impl& w = *world.impl_;
    if (!w.has_anchor) return;
    const int radius = world.settings_.view_distance + 2;
    // Two columns per worker: with 4 threads, 8 are under way at most. The rest are sorted again
    // at a later update, so an anchor that moves soon gets its new nearest columns first.
    const size_t cap = static_cast<size_t>(w.pool.thread_count()) * 2;
    if (w.generating.size() >= cap) {
        // More columns may be missing, so settle() has to go round again.
        w.work_left = true;
        return;
    }
    if (w.generation_idle_at == w.scan_version) return;
    std::vector<std::pair<int64_t, std::pair<int32_t, int32_t>>> missing;
    // The anchor's columns first, nearest first; then the keep-loaded regions'.
    auto around = [&](Int3 a, int r, int64_t rank) {
        for (int32_t dz = -r; dz <= r; ++dz) {
            for (int32_t dx = -r; dx <= r; ++dx) {
                // The offsets are kept to a circle, the same test that within() makes for the
                // anchor.
                const int64_t d2 = distance2(dx, dz, 0, 0);
                if (d2 > static_cast<int64_t>(r) * r) continue;
                const uint64_t key = column_key(a.x + dx, a.z + dz);
                if (!w.columns.count(key) && !w.generating.count(key)) missing.push_back({rank + d2, {a.x + dx, a.z + dz}});
            }
        }
    };
    around(VoxelWorld::chunk_coord(w.anchor), radius, 0);
    // The rank puts region columns behind the anchor's: 2^40 is the squared distance of a column
    // 2^20 columns away, far outside a usual view.
    for (const auto& region : w.regions)
        around(VoxelWorld::chunk_coord(region.center), region.radius + 2, int64_t{1} << 40);
    std::erase_if(missing, [&, seen = std::unordered_set<uint64_t>()](const auto& m) mutable {
        return !seen.insert(column_key(m.second.first, m.second.second)).second;
    });
    if (missing.empty()) {
        w.generation_idle_at = w.scan_version;
        return;
    }
    w.work_left = true;
    // Columns are about to be expected that were not before, so the idle passes have to look
    // again.
    ++w.scan_version;
    // Nearest first; equal distances fall back to the coordinates, so the order is the same in
    // every run.
    std::sort(missing.begin(), missing.end());
    const TerrainParams params = terrain_params(world);
    VoxelWorld::Impl* impl = &w;
    // Handed over together: one lock, and only as many workers woken as there are columns.
    std::vector<std::function<void()>> jobs;
    for (const auto& [d2, xz] : missing) {
        if (w.generating.size() >= cap) break;
        const auto [cx, cz] = xz;
        // Noted before the job is handed over, so neither the next scan nor the cap misses it.
        // collect_results takes the note out.
        w.generating[column_key(cx, cz)] = true;
        // The parameters are copied into the job, while the store and the cache are reached
        // through `impl`. The destructor waits for the pool, so that pointer outlives the job.
        jobs.push_back([impl, params, cx = cx, cz = cz] {
            GenerationResult result = generate(params, *impl->store, impl->shared_columns.get(), cx, cz);
            std::lock_guard lock(impl->results_mutex);
            impl->generated.push_back(std::move(result));
        });
    }
    w.pool.submit_all(std::move(jobs));
}

void WorldOps::light_columns(VoxelWorld& world) {
    VoxelWorld::Impl& w = *world.impl_;
    if (w.lighting_idle_at == w.scan_version) return;
    // The three radii form rings: columns are generated to the view distance + 2, lit to + 1 and
    // meshed to + 0. Each step reads the neighbours left by the step before, so it stops one ring
    // short of it.
    const int radius = world.settings_.view_distance + 1;
    std::vector<std::pair<int64_t, Column*>> ready;
    const Int3 a = VoxelWorld::chunk_coord(w.anchor);
    for (const auto& [key, column] : w.columns) {
        if (column->state != ColumnState::Generated) continue;
        if (w.has_anchor && !within(world, column->cx, column->cz, radius)) continue;
        // A column waits while any of its eight neighbours is absent but still to come. Lighting
        // it sooner would leave out light that crosses that border.
        bool neighbours_in = true;
        for (int dz = -1; dz <= 1 && neighbours_in; ++dz)
            for (int dx = -1; dx <= 1 && neighbours_in; ++dx)
                if ((dx || dz) && !find_column(w, column->cx + dx, column->cz + dz) &&
                    expected(world, column->cx + dx, column->cz + dz))
                    neighbours_in = false;
        if (neighbours_in) ready.push_back({distance2(column->cx, column->cz, a.x, a.z), column.get()});
    }
    if (ready.empty()) {
        w.lighting_idle_at = w.scan_version;
        return;
    }
    std::sort(ready.begin(), ready.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    // At least one column is lit per update, even with a setting of 0, so settle() always gets
    // further.
    const size_t budget = static_cast<size_t>(std::max(1, world.settings_.max_columns_lit_per_update));
    for (size_t i = 0; i < ready.size() && i < budget; ++i) light_column(w, *ready[i].second);
    // Columns over the budget wait for the next update.
    if (ready.size() > budget) w.work_left = true;
}

bool WorldOps::mesh_ready(VoxelWorld& world, Chunk& chunk) {
    VoxelWorld::Impl& w = *world.impl_;
    Column* column = find_column(w, chunk.coord.x, chunk.coord.z);
    if (!column || column->state != ColumnState::Lit) return false;
    // Columns outside the view distance are lit for their neighbours' sake but get no mesh of
    // their own.
    if (w.has_anchor && !within(world, chunk.coord.x, chunk.coord.z, world.settings_.view_distance)) return false;
    for (int dz = -1; dz <= 1; ++dz) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (!dx && !dz) continue;
            Column* n = find_column(w, chunk.coord.x + dx, chunk.coord.z + dz);
            // A snapshot takes in one voxel of light from all around, so each of the eight
            // neighbouring columns has to be lit, or be absent and not on its way.
            if (n ? n->state != ColumnState::Lit : expected(world, chunk.coord.x + dx, chunk.coord.z + dz)) return false;
        }
    }
    return true;
}

void WorldOps::fill_snapshot(VoxelWorld& world, MeshInput& in, Chunk& chunk) {
    VoxelWorld::Impl& w = *world.impl_;
    // Copies all the mesh job needs from this chunk and a border of one voxel, so edits made while
    // the job runs cannot disturb it. `in` may have served another chunk, so each array is
    // rewritten or cleared.
    in.origin = chunk.origin();
    in.world = &world;
    in.definitions = w.registry->definitions.get();
    // Read from the last refresh_hooked; both callers run it first.
    in.any_render_hook = w.any_render_hook;
    in.has_wide = in.any_render_hook;
    in.merge_faces = world.settings_.merge_faces;
    if (in.has_wide) fill_wide(world, in, chunk);
    else in.wide = {};   // an input reused after the hooks went
    in.tints = WorldInternals::tints(chunk);
    // Only transparent faces read the water level: without render hooks, which may draw a
    // voxel as another type, only rows with translucent voxels need it.
    const auto& translucent = WorldInternals::translucent_rows(chunk);
    // A skipped row keeps whatever an earlier chunk left in a reused input.
    for (int row = 0; row < kChunkSize * kChunkSize; ++row) {
        if (!in.any_render_hook && translucent[static_cast<size_t>(row)] == 0) continue;
        for (int i = row * kChunkSize; i < (row + 1) * kChunkSize; ++i)
            in.water[static_cast<size_t>(i)] = static_cast<uint8_t>(chunk.voxel(i).flags & 15);
    }
    // The loops below OR their bits into the rows, so these must start empty.
    in.opaque.fill(0);
    in.translucent.fill(0);
    const SnapshotRowCopy copy_row = snapshot_row_copy();
    // The 3 x 3 columns around the chunk, each looked up once for its three chunks.
    const int height = world.settings_.height_chunks;
    Column* columns[3][3];
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) columns[dz + 1][dx + 1] = find_column(w, chunk.coord.x + dx, chunk.coord.z + dz);
    // The 27 parts fill 18 cells along each axis: cell 0 is local 15 of the lower neighbour, 1 to
    // 16 are the chunk itself, and 17 is local 0 of the upper neighbour.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int cy = chunk.coord.y + dy;
                Column* column = columns[dz + 1][dx + 1];
                Chunk* src = !(dx || dy || dz) ? &chunk
                             : column && cy >= 0 && cy < height ? column->chunks[static_cast<size_t>(cy)].get()
                                                               : nullptr;
                // Padded ranges and the local coordinate each starts from.
                const int x0 = dx < 0 ? 0 : dx == 0 ? 1 : 17, x1 = dx < 0 ? 1 : dx == 0 ? 17 : 18, lx0 = dx < 0 ? 15 : 0;
                const int y0 = dy < 0 ? 0 : dy == 0 ? 1 : 17, y1 = dy < 0 ? 1 : dy == 0 ? 17 : 18, ly0 = dy < 0 ? 15 : 0;
                const int z0 = dz < 0 ? 0 : dz == 0 ? 1 : 17, z1 = dz < 0 ? 1 : dz == 0 ? 17 : 18, lz0 = dz < 0 ? 15 : 0;
                if (!src) {
                    // Below the world counts as solid, so its floor is not drawn; elsewhere
                    // missing chunks are sunlit air.
                    const bool below = cy < 0;
                    // Sunlight sits in the high four bits and torch light in the low four, so 15
                    // << 4 is full sun without torches.
                    const uint8_t light = below ? 0 : 15 << 4;
                    // Sets bits x0 up to but not including x1. For the chunk straight below, x0 =
                    // 1 and x1 = 17 give 0x1FFFE.
                    const uint32_t bits = below ? ((1u << x1) - 1) & ~((1u << x0) - 1) : 0;
                    for (int y = y0; y < y1; ++y)
                        for (int z = z0; z < z1; ++z) {
                            for (int x = x0; x < x1; ++x) {
                                in.types[static_cast<size_t>(pad_index(x, y, z))] = 0;
                                in.light[static_cast<size_t>(pad_index(x, y, z))] = light;
                            }
                            in.opaque[static_cast<size_t>(pad_row(y, z))] |= bits;
                        }
                    continue;
                }
                const auto& voxels = src->voxels();
                const auto& orows = src->opaque_rows();
                const auto& trows = src->translucent_rows();
                for (int y = y0, ly = ly0; y < y1; ++y, ++ly) {
                    for (int z = z0, lz = lz0; z < z1; ++z, ++lz) {
                        const int lrow = ly * 16 + lz;
                        // Restrict: the snapshot's arrays never alias the chunk's voxels.
                        const Voxel* __restrict v = &voxels[static_cast<size_t>(lrow * 16)];
                        TypeIndex* __restrict types = &in.types[static_cast<size_t>(pad_index(0, y, z))];
                        uint8_t* __restrict light = &in.light[static_cast<size_t>(pad_index(0, y, z))];
                        if (dx == 0) {
                            // A whole row of 16 voxels lands in cells 1 to 16; cells 0 and 17 are
                            // filled by the side parts.
                            copy_row(v, types + 1, light + 1);
                        } else {
                            types[x0] = v[lx0].type_index;
                            light[x0] = static_cast<uint8_t>(v[lx0].light << 4 | v[lx0].torch_light);
                        }
                        const uint32_t o = orows[static_cast<size_t>(lrow)], t = trows[static_cast<size_t>(lrow)];
                        const size_t prow = static_cast<size_t>(pad_row(y, z));
                        if (dx == 0) {
                            // Shifted by one, as bit 0 belongs to the neighbour on the left.
                            in.opaque[prow] |= o << 1;
                            in.translucent[prow] |= t << 1;
                        } else if (dx < 0) {
                            // The left neighbour's last voxel, x = 15, becomes bit 0.
                            in.opaque[prow] |= (o >> 15) & 1;
                            in.translucent[prow] |= (t >> 15) & 1;
                        } else {
                            // The right neighbour's first voxel, x = 0, becomes bit 17.
                            in.opaque[prow] |= (o & 1) << 17;
                            in.translucent[prow] |= (t & 1) << 17;
                        }
                    }
                }
            }
        }
    }
}

void WorldOps::fill_wide(VoxelWorld& world, MeshInput& in, Chunk& chunk) {
    // Types only, with a border of two voxels instead of one. A hook's answer for a voxel just
    // outside the chunk can depend on the voxel beyond it, which the narrow snapshot does not
    // hold.
    in.wide.resize(static_cast<size_t>(kWide * kWide * kWide));
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dx = -1; dx <= 1; ++dx) {
                // Null below, above and in unloaded columns alike; all of these are written as
                // type 0.
                const Chunk* src = world.get_chunk_at({chunk.coord.x + dx, chunk.coord.y + dy, chunk.coord.z + dz});
                // Two voxels of each neighbour: wide 0..1 are its 14..15, 18..19 its 0..1.
                auto range = [](int d, int& lo, int& hi, int& local) {
                    lo = d < 0 ? 0 : d == 0 ? 2 : 18;
                    hi = d < 0 ? 2 : d == 0 ? 18 : 20;
                    local = d < 0 ? 14 : 0;
                };
                int x0, x1, lx0, y0, y1, ly0, z0, z1, lz0;
                range(dx, x0, x1, lx0);
                range(dy, y0, y1, ly0);
                range(dz, z0, z1, lz0);
                for (int y = y0, ly = ly0; y < y1; ++y, ++ly)
                    for (int z = z0, lz = lz0; z < z1; ++z, ++lz) {
                        TypeIndex* out = &in.wide[static_cast<size_t>(wide_index(0, y, z))];
                        for (int x = x0, lx = lx0; x < x1; ++x, ++lx)
                            out[x] = src ? src->voxel(voxel_index(lx, ly, lz)).type_index : TypeIndex{0};
                    }
            }
        }
    }
}

void snapshot_chunk(VoxelWorld& world, Chunk& chunk, MeshInput& input) {
    // The snapshot reads any_render_hook, so the hooks are looked up first.
    refresh_hooked(WorldInternals::impl(world));
    WorldOps::fill_snapshot(world, input, chunk);
}

void refresh_hooked(VoxelWorld::Impl& w) {
    const auto& defs = w.registry->registered;
    // One entry per type index, with one more for index 0, the empty voxel. It is built anew on
    // each call, so a hook set or removed after registration counts from the next edit or
    // scheduling pass.
    w.hooked.assign(defs.size() + 1, 0);
    w.any_render_hook = false;
    for (const VoxelDefinition* d : defs) {
        if (!d->render_hook) continue;
        w.hooked[d->type_index()] = 1;
        w.any_render_hook = true;
    }
}

namespace {

bool has_hooked_voxel(const VoxelWorld::Impl& w, const Chunk* c) {
    // Without any hook the scan of all the chunk's voxels is skipped.
    if (!c || !w.any_render_hook) return false;
    for (const Voxel& v : c->voxels())
        if (v.type_index < w.hooked.size() && w.hooked[v.type_index]) return true;
    return false;
}

// All opaque, and sealed by opaque neighbours on every side (or by the world's floor), and no
// render hook in it or beside it that could open a face: no face can show, so the chunk needs
// no snapshot and no job.
bool buried(VoxelWorld& world, Chunk& c, bool hooked) {
    const auto& rows = c.opaque_rows();
    // A full row is 0xFFFF, so a single voxel that is not opaque ends the test.
    if (!std::all_of(rows.begin(), rows.end(), [](uint16_t r) { return r == 0xFFFF; })) return false;
    for (int dir = 0; dir < 6; ++dir) {
        const Int3 o = dir == kTop ? Int3{0, 1, 0} : dir == kBottom ? Int3{0, -1, 0} : dir == kBack ? Int3{0, 0, -1}
                     : dir == kForward ? Int3{0, 0, 1} : dir == kLeft ? Int3{-1, 0, 0} : Int3{1, 0, 0};
        // The world's floor counts as solid, just as the snapshot treats what lies below it.
        if (dir == kBottom && c.coord.y == 0) continue;
        const Chunk* n = world.get_chunk_at({c.coord.x + o.x, c.coord.y + o.y, c.coord.z + o.z});
        // A missing neighbour is air, so the side facing it would show. This also covers the
        // topmost chunks.
        if (!n) return false;
        if (hooked && has_hooked_voxel(WorldInternals::impl(world), n)) return false;
        // The neighbour's plane facing this chunk: rows are y * 16 + z, bits x.
        const auto& r = n->opaque_rows();
        // One loop serves all six sides. For top and bottom the first 16 values of k name the 16
        // rows of the facing plane; for back and forward the row is picked once per y, at z = 0;
        // for left and right each row gives one bit. The other values of k pass without a test.
        for (int k = 0; k < 256; ++k) {
            const int y = k >> 4, z = k & 15;
            bool solid;
            switch (dir) {
                case kTop: solid = k >= 16 || r[static_cast<size_t>(k)] == 0xFFFF; break;                  // its y = 0
                case kBottom: solid = k >= 16 || r[static_cast<size_t>(240 + k)] == 0xFFFF; break;         // its y = 15
                case kBack: solid = z != 0 || r[static_cast<size_t>(y * 16 + 15)] == 0xFFFF; break;        // its z = 15
                case kForward: solid = z != 0 || r[static_cast<size_t>(y * 16)] == 0xFFFF; break;          // its z = 0
                case kLeft: solid = (r[static_cast<size_t>(k)] >> 15) & 1; break;                          // its x = 15
                default: solid = r[static_cast<size_t>(k)] & 1; break;                                     // its x = 0
            }
            if (!solid) return false;
        }
    }
    return true;
}

}  // namespace

void WorldOps::schedule_meshes(VoxelWorld& world, const std::vector<Chunk*>* only, bool urgent) {
    VoxelWorld::Impl& w = *world.impl_;
    if (!w.drawn) return;
    // Four jobs per worker but never fewer than 8: 1 thread gives 8, and 4 threads give 16. Urgent
    // calls may go over it.
    const size_t cap = static_cast<size_t>(std::max(8, w.pool.thread_count() * 4));
    std::vector<std::pair<double, Chunk*>> ready;
    // A list in `only` restricts the pass to those chunks, as an edit does; null takes the whole
    // dirty list.
    const std::vector<Chunk*>& candidates = only ? *only : w.dirty;
    refresh_hooked(w);
    if (!only && w.meshing_idle_at == w.scan_version) return;
    for (Chunk* c : candidates) {
        // A chunk whose job is still running is left out, so it has one job at a time. If it was
        // changed meanwhile it is in the dirty list and gets its turn once the old mesh is back.
        if (!c->is_dirty || WorldInternals::mesh_in_flight(*c) || !mesh_ready(world, *c)) continue;
        const Vector3d d = c->position - w.anchor;
        double priority = d.x * d.x + d.y * d.y + d.z * d.z;
        // Puts chunks out of view behind those in view: 1e12 is the squared distance of a chunk a
        // million voxels away. Within both groups the nearest comes first.
        if (w.camera && !world.chunk_in_frustum(*c)) priority += 1e12;
        ready.push_back({priority, c});
    }
    if (!only && ready.empty()) w.meshing_idle_at = w.scan_version;
    std::sort(ready.begin(), ready.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    std::vector<Chunk*> taken;
    VoxelWorld::Impl* impl = &w;
    for (const auto& [priority, c] : ready) {
        // The hook of every voxel of a hooked definition is asked at each mesh build, even where
        // the stored voxels would leave nothing to draw.
        const bool hooked = has_hooked_voxel(w, c);
        const bool has_voxels =
            hooked || std::any_of(c->drawn_rows().begin(), c->drawn_rows().end(), [](uint16_t r) { return r != 0; });
        if (!has_voxels || (!hooked && buried(world, *c, w.any_render_hook))) {
            // Nothing to draw: no job. An earlier mesh is replaced by an empty one.
            if (WorldInternals::mesh_delivered(*c)) {
                // The chunk was drawn before, so the renderer has to be given an empty mesh or it
                // would go on showing the old one.
                w.ready.push_back({c->coord, {c->coord.x * 16.0, c->coord.y * 16.0, c->coord.z * 16.0}, {}});
                WorldInternals::mesh_delivered(*c) = false;
                w.meshed_events.push_back(c->coord);
            }
            c->is_dirty = false;
            c->render_state = ChunkRenderState::RenderingComplete;
            // Chunks settled without a job leave the dirty list like the submitted ones.
            taken.push_back(c);
            continue;
        }
        // The chunks not reached stay dirty and listed, and work_left tells settle() to come back
        // for them.
        if (!urgent && w.mesh_jobs >= cap) {
            w.work_left = true;
            break;
        }
        std::unique_ptr<MeshInput> input;
        // Inputs are large, so those of finished jobs are used again; collect_results puts them
        // back here.
        if (w.free_inputs.empty()) {
            input = std::make_unique<MeshInput>();
        } else {
            input = std::move(w.free_inputs.back());
            w.free_inputs.pop_back();
        }
        // Taken now, on the calling thread, together with the version the job carries. An edit
        // after this point raises the chunk's version and not the job's, and the difference shows
        // when the mesh comes back.
        fill_snapshot(world, *input, *c);
        WorldInternals::mesh_in_flight(*c) = true;
        c->render_state = ChunkRenderState::RenderingRequested;
        ++w.mesh_jobs;
        taken.push_back(c);
        // A bare pointer keeps the lambda copyable. Ownership passes to the result, after
        // build_mesh has read the input; the braces evaluate their items from left to right.
        MeshInput* raw = input.release();
        w.pool.submit(
            [impl, raw, coord = c->coord, version = WorldInternals::version(*c), update = w.updates] {
                MeshResult result{coord, version, build_mesh(*raw), std::unique_ptr<MeshInput>(raw), update};
                std::lock_guard lock(impl->results_mutex);
                impl->meshed.push_back(std::move(result));
            },
            urgent);
    }
    // The flags are cleared first and one sweep then drops all those chunks, instead of a search
    // in the list for each.
    for (Chunk* c : taken) WorldInternals::in_dirty_list(*c) = false;
    std::erase_if(w.dirty, [](Chunk* c) { return !WorldInternals::in_dirty_list(*c); });
    if (only) {
        // Chunks asked for by an edit may not be in the dirty list yet when they were clean.
        for (Chunk* c : *only)
            if (c->is_dirty && !WorldInternals::mesh_in_flight(*c) && !WorldInternals::in_dirty_list(*c)) {
                WorldInternals::in_dirty_list(*c) = true;
                w.dirty.push_back(c);
                ++w.scan_version;
            }
    }
}

void WorldOps::collect_results(VoxelWorld& world) {
    VoxelWorld::Impl& w = *world.impl_;
    std::vector<GenerationResult> generated;
    std::vector<MeshResult> meshed;
    {
        std::lock_guard lock(w.results_mutex);
        // Swapping and moving keep the lock short, so workers with results are not held up while
        // columns are inserted.
        generated.swap(w.generated);
        // Jobs submitted since the last update stay for the next one (see Impl::updates).
        auto later = std::stable_partition(w.meshed.begin(), w.meshed.end(), [&](const MeshResult& m) { return m.update < w.updates; });
        meshed.assign(std::make_move_iterator(w.meshed.begin()), std::make_move_iterator(later));
        w.meshed.erase(w.meshed.begin(), later);
    }
    // Workers finish in any order; taken in the order of their chunks, the world (and the
    // physics and navigation that follow its events) comes out the same in every run.
    std::sort(generated.begin(), generated.end(), [](const GenerationResult& a, const GenerationResult& b) {
        return std::pair(a.column->cx, a.column->cz) < std::pair(b.column->cx, b.column->cz);
    });
    std::sort(meshed.begin(), meshed.end(), [](const MeshResult& a, const MeshResult& b) {
        return std::tuple(a.coord.x, a.coord.y, a.coord.z, a.version) < std::tuple(b.coord.x, b.coord.y, b.coord.z, b.version);
    });
    for (auto& g : generated) {
        const uint64_t key = column_key(g.column->cx, g.column->cz);
        w.generating.erase(key);
        // Something expected has now arrived or been dropped, so waiting neighbours have to be
        // looked at again.
        ++w.scan_version;
        // get_chunk may have made the column while the job ran. The one in the map may already
        // hold edits, so the late copy is thrown away.
        if (w.columns.count(key)) continue;
        // The anchor has moved on; the radius is the one unload_far keeps, so a column is not
        // inserted just to be dropped.
        if (w.has_anchor && !within(world, g.column->cx, g.column->cz, world.settings_.view_distance + 3)) continue;
        insert_column(world, std::move(g));
        w.work_left = true;
    }
    for (auto& m : meshed) {
        // Counted down for every result, even when its chunk has been unloaded, or the cap would
        // slowly fill up.
        --w.mesh_jobs;
        w.work_left = true;
        ++w.scan_version;
        Chunk* c = world.get_chunk_at(m.coord);
        if (c && WorldInternals::mesh_in_flight(*c)) {
            WorldInternals::mesh_in_flight(*c) = false;
            // Equal versions mean nothing changed since the snapshot. Otherwise the mesh is
            // dropped, and the chunk is still dirty and listed from the change that raised its
            // version.
            if (m.version == WorldInternals::version(*c)) {
                c->is_dirty = false;
                c->render_state = ChunkRenderState::RenderingComplete;
                ++w.meshes_built;
                // An empty mesh is passed on only to replace one the renderer already has.
                if (!m.mesh.empty() || WorldInternals::mesh_delivered(*c)) {
                    WorldInternals::mesh_delivered(*c) = !m.mesh.empty();
                    w.ready.push_back({m.coord, {m.coord.x * 16.0, m.coord.y * 16.0, m.coord.z * 16.0}, std::move(m.mesh)});
                    w.meshed_events.push_back(m.coord);
                }
            } else {
                c->render_state = ChunkRenderState::Pending;
            }
        }
        // The input goes back for reuse whether or not its mesh was kept.
        w.free_inputs.push_back(std::move(m.input));
    }
}

void WorldOps::process(VoxelWorld& world) {
    VoxelWorld::Impl& w = *world.impl_;
    // Before meshing, because mesh_ready wants lit columns: one lit here can get its mesh job in
    // the same pass.
    light_columns(world);
    schedule_meshes(world, nullptr, false);
    // Raised here, not where meshes are collected, so a listener that edits the world never
    // runs inside the scheduler.
    for (Int3 c : std::exchange(w.meshed_events, {})) w.raise([&](WorldListener& l) { l.on_chunk_meshed(c); });
    update_navigation(world);
    // Jobs still out count as work, so settle() waits for them.
    if (w.generating.size() || w.mesh_jobs) w.work_left = true;
    // The world counts as initialised once every column within the view distance is lit, whether
    // or not its meshes are done. This happens once.
    if (!w.initialised && w.has_anchor) {
        const Int3 a = VoxelWorld::chunk_coord(w.anchor);
        const int r = world.settings_.view_distance;
        bool all_lit = true;
        for (int dz = -r; dz <= r && all_lit; ++dz)
            for (int dx = -r; dx <= r && all_lit; ++dx) {
                if (distance2(dx, dz, 0, 0) > static_cast<int64_t>(r) * r) continue;
                Column* c = find_column(w, a.x + dx, a.z + dz);
                all_lit = c && c->state == ColumnState::Lit;
            }
        if (all_lit) {
            // Set before the handlers run, so a handler that adds another puts it in the late
            // list, which is run just below.
            w.initialised = true;
            auto handlers = std::move(w.initialised_handlers);
            for (auto& h : handlers) h();
        }
    }
    if (!w.late_handlers.empty()) {
        // The list is taken out and emptied first, since a handler may add new ones while this
        // loop runs; those wait for the next pass.
        auto handlers = std::move(w.late_handlers);
        w.late_handlers.clear();
        for (auto& h : handlers) h();
    }
}

void VoxelWorld::update(Vector3d anchor) {
    Impl& w = *impl_;
    // A held anchor takes the place of the one passed in.
    w.anchor = held_anchor_ ? *held_anchor_ : anchor;
    const Int3 anchor_chunk = chunk_coord(w.anchor);
    // Only a step into another chunk changes what has to be loaded, so moving about inside one
    // leaves the idle passes asleep. The first update always counts as a change.
    if (!w.has_anchor || anchor_chunk != w.anchor_chunk) ++w.scan_version;
    w.anchor_chunk = anchor_chunk;
    w.has_anchor = true;
    // Cleared here and set again by whichever step below leaves something undone.
    w.work_left = false;
    WorldOps::hand_off_edits(*this);
    WorldOps::report_store(*this);
    // Results are taken once, before this update submits any job: a job submitted here lands
    // at the next update whether it finishes within this one or not, so a headless frame (which
    // waits for the world's jobs) meets the same world in every run.
    WorldOps::collect_results(*this);
    WorldOps::unload_far(*this);
    WorldOps::request_generation(*this);
    WorldOps::process(*this);
    // Raised at the end. A job submitted in update 7 carries 7, the counter goes to 8, and the
    // next collect_results takes it because 7 < 8. A job submitted by an edit between the two
    // carries 8 and waits one update more.
    ++w.updates;
}

Vector3d VoxelWorld::anchor() const { return impl_->anchor; }

bool VoxelWorld::idle() const {
    const Impl& w = *impl_;
    // False before the first update, when nothing has been asked for yet.
    return w.has_anchor && !w.work_left && w.generating.empty() && w.mesh_jobs == 0;
}
engine::Vector3 VoxelWorld::anchor_engine_position() const { return to_engine_position(impl_->anchor); }

// Hands over the list and leaves an empty one, so each mesh is given out once.
std::vector<ReadyMesh> VoxelWorld::take_meshes() { return std::exchange(impl_->ready, {}); }
std::vector<Int3> VoxelWorld::take_unloaded_chunks() { return std::exchange(impl_->unloaded, {}); }

// Runs updates and waits for the jobs between them until a pass leaves no work. It blocks the
// caller all that time.
void VoxelWorld::settle() {
    Impl& w = *impl_;
    for (;;) {
        if (w.has_anchor) {
            update(w.anchor);
        } else {
            // Without an anchor, nothing is requested or unloaded, and only columns made by
            // get_chunk are lit and meshed. The counter goes up before collecting, so jobs
            // submitted in the round before are accepted.
            w.work_left = false;
            ++w.updates;
            WorldOps::collect_results(*this);
            WorldOps::process(*this);
        }
        if (!w.work_left) return;
        w.pool.wait_idle();
    }
}

// ----- textures

const std::vector<TextureLayer>& VoxelWorld::texture_layers() const { return library_.texture_layers(); }

int VoxelWorld::add_texture(std::string_view texture, std::string_view normal_map) {
    return library_.add_texture(texture, normal_map);
}

// ----- camera

void VoxelWorld::set_camera(std::optional<CameraView> camera) { impl_->camera = camera; }
const std::optional<CameraView>& VoxelWorld::camera() const { return impl_->camera; }

bool VoxelWorld::chunk_in_frustum(const Chunk& chunk) const {
    const auto& cam = impl_->camera;
    // Without a camera the answer is false, so callers that mean "draw everything" have to test
    // for the camera themselves.
    if (!cam) return false;
    using engine::Vector3;
    const Vector3 f = cam->forward.normalized();
    const Vector3 r = engine::cross(f, cam->up).normalized();
    const Vector3 u = engine::cross(r, f);
    // Half the height and half the width of the view at distance 1: 60 degrees gives about 0.577,
    // and an aspect of 2 makes the width about 1.155.
    const float tv = std::tan(cam->vertical_fov_degrees * 0.5f * 3.14159265f / 180.0f), th = tv * cam->aspect;
    struct Plane {
        Vector3 n;
        float d;
    };
    const Vector3 p = cam->position;
    // For a plane through the eye, d is chosen so that the eye itself gives 0.
    auto through = [&](Vector3 n) { return Plane{n, -engine::dot(n, p)}; };
    const Plane planes[6] = {
        {f, -engine::dot(f, p + f * cam->near_plane)},
        {-f, engine::dot(f, p + f * cam->far_plane)},
        // Side planes through the eye, normals inwards; r = f x up points to the camera's right.
        through(engine::cross(u, f + r * th)),
        through(engine::cross(f - r * th, u)),
        through(engine::cross(f + u * tv, r)),
        through(engine::cross(r, f - u * tv)),
    };
    const Vector3 centre = to_engine_position(chunk.position);
    for (const Plane& plane : planes) {
        // How far a cube with half side 8 extends along the normal. For (1, 0, 0) it is 8, so a
        // chunk is rejected once its centre is more than 8 behind the plane. Normals need not have
        // length 1, since both sides of the test scale alike.
        const float reach = 8.0f * (std::abs(plane.n.x) + std::abs(plane.n.y) + std::abs(plane.n.z));
        if (engine::dot(plane.n, centre) + plane.d < -reach) return false;
    }
    // A chunk near a corner of the view can pass every plane and still lie outside it. That is
    // harmless here, as the answer only decides which chunks are meshed first or at once.
    return true;
}

// Null and a listener already in the list are ignored, so each one hears an event once. The list
// holds bare pointers, so a listener has to be removed before it is destroyed.
void VoxelWorld::add_listener(WorldListener* listener) {
    if (listener && std::find(impl_->listeners.begin(), impl_->listeners.end(), listener) == impl_->listeners.end())
        impl_->listeners.push_back(listener);
}

void VoxelWorld::remove_listener(WorldListener* listener) { std::erase(impl_->listeners, listener); }

uint64_t VoxelWorld::edits_made() const { return impl_->edits; }

uint64_t VoxelWorld::edits_hash() const { return impl_->edits_hash; }

// Counts places, not changes: placing and then clearing one voxel is two edits but one edited
// place.
std::size_t VoxelWorld::edited_places() const { return impl_->edited.size(); }
uint64_t VoxelWorld::edits_saved() const { return impl_->store->saved(); }

void VoxelWorld::wait_edits_saved() {
    // Edits made since the last update are not with the store yet, so they are handed over before
    // waiting for the count that includes them.
    WorldOps::hand_off_edits(*this);
    impl_->store->wait_saved(impl_->edits);
    impl_->store_error = impl_->store->error();
}

bool VoxelWorld::wait_edits_saved_for(std::chrono::milliseconds bound) {
    WorldOps::hand_off_edits(*this);
    const bool saved = impl_->store->wait_saved_for(impl_->edits, bound);
    // A failure met during the wait is logged now, without needing another update.
    WorldOps::report_store(*this);
    return saved;
}

const std::string& VoxelWorld::store_error() const {
    // Refreshed on each call. The reference is to the world's own copy, which the next call
    // overwrites.
    impl_->store_error = impl_->store->error();
    return impl_->store_error;
}

std::string VoxelWorld::take_store_notice() { return std::exchange(impl_->store_notice, {}); }

bool VoxelWorld::set_water_level(Vector3d position, int level) {
    Chunk* chunk;
    int index;
    if (!get_voxel_index(position, chunk, index) || chunk->voxel(index).type_index == 0) return false;
    Voxel& v = WorldInternals::voxels(*chunk)[static_cast<size_t>(index)];
    // Changes only the low four bits: flags 0x2F with level 7 become 0x27. Levels are held to 1 to
    // 15, so 0 does not empty the voxel; clear_voxel does that.
    v.flags = static_cast<uint8_t>((v.flags & ~15) | std::clamp(level, 1, 15));
    Impl& w = *impl_;
    // The chunk is saved like after any other edit, but the type is unchanged, so the place does
    // not enter the edit set or its hash.
    ++w.edits;
    if (!WorldInternals::unsaved(*chunk)) {
        WorldInternals::unsaved(*chunk) = true;
        w.unsaved.push_back(chunk);
    }
    mark_voxel_changed(w, *chunk, index);
    WorldOps::refresh_around(*this, *chunk);
    return true;
}

void VoxelWorld::set_nav_mesh_ready(Int3 c, bool ready) {
    // Setting the flag of an unloaded chunk does nothing, and reading it below gives false.
    if (Chunk* chunk = get_chunk_at(c)) chunk->nav_mesh_ready = ready;
}

bool VoxelWorld::nav_mesh_ready(Int3 c) const {
    const Chunk* chunk = get_chunk_at(c);
    return chunk && chunk->nav_mesh_ready;
}

int VoxelWorld::add_keep_loaded_region(Vector3d center, int radius_chunks) {
    // Ids count upwards and are not given out again, so an old id cannot remove a newer region. A
    // negative radius becomes 0, which keeps the centre column.
    const int id = impl_->next_region++;
    impl_->regions.push_back({id, center, std::max(0, radius_chunks)});
    ++impl_->scan_version;
    return id;
}

void VoxelWorld::remove_keep_loaded_region(int id) {
    // An unknown id removes nothing. The columns are not dropped here; the next update unloads
    // those nothing else keeps.
    std::erase_if(impl_->regions, [id](const auto& r) { return r.id == id; });
    ++impl_->scan_version;
}

void VoxelWorld::pin_chunk(Int3 c) {
    // Pins are counted per column, so the height is ignored and two pins need two unpins. A pin
    // protects a loaded column from unloading but does not load one.
    ++impl_->pins[column_key(c.x, c.z)];
    ++impl_->scan_version;
}

void VoxelWorld::unpin_chunk(Int3 c) {
    auto it = impl_->pins.find(column_key(c.x, c.z));
    // Unpinning a column without pins does nothing. The entry goes with its last pin, because
    // unload_far only asks whether one exists.
    if (it != impl_->pins.end() && --it->second <= 0) {
        impl_->pins.erase(it);
        ++impl_->scan_version;
    }
}

WorldStats VoxelWorld::stats() const {
    WorldStats s;
    s.columns_loaded = impl_->columns.size();
    s.chunks_loaded = s.columns_loaded * static_cast<size_t>(settings_.height_chunks);
    s.generation_jobs_in_flight = impl_->generating.size();
    s.mesh_jobs_in_flight = impl_->mesh_jobs;
    s.meshes_built = impl_->meshes_built;
    if (const WorldNavigation* n = impl_->navigation.get()) {
        s.navigation_tiles = n->mesh.tile_count();
        s.navigation_jobs_in_flight = n->in_flight.size();
        s.navigation_tiles_built = n->tiles_built;
    }
    // An estimate from object sizes and list capacities, including what the columns themselves
    // take. The total is then shared out evenly over the chunks.
    size_t heap = 0;
    for (const auto& [key, column] : impl_->columns) {
        heap += sizeof(Column) + column->emitters.capacity() * sizeof(uint16_t) + sizeof(std::unique_ptr<Chunk>) * column->chunks.size();
        for (const auto& c : column->chunks) {
            heap += sizeof(Chunk) + WorldInternals::tints(*c).capacity() * sizeof(std::pair<uint16_t, Color32>) +
                    WorldInternals::damage(*c).capacity() * sizeof(std::pair<uint16_t, uint8_t>);
        }
    }
    // With nothing loaded there is nothing to divide by, so the plain size of a chunk is given.
    s.bytes_per_chunk = s.chunks_loaded ? heap / s.chunks_loaded : sizeof(Chunk);
    return s;
}

}  // namespace world
