/*
 * Tracks the placeholder objects that stand in for single voxels, and moves voxels between the
 * grid and physics. A still voxel's placeholder sits in by_voxel_ under a key packed from chunk
 * and index; make_dynamic() moves it to dynamic_ under its body id, and consolidate() writes the
 * voxel back and drops the placeholder. after_step() must follow a physics step, since it copies
 * poses and collects the bodies that came to rest. Both maps hold refs that can turn null when an
 * object is destroyed elsewhere, so entries are checked before use.
 */
#include "world/placeholders.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "world/voxel_models.h"
#include "world/world_internals.h"
#include "world/world_physics.h"

namespace world {

namespace {

// The index packs y in bits 8 and up, z in bits 4 to 7 and x in bits 0 to 3. Index 0x321 is x 1, y
// 3, z 2, so its centre lies at the chunk origin plus (1.5, 3.5, 2.5).
Vector3d voxel_centre(const Chunk& chunk, int index) {
    const Int3 o = chunk.origin();
    return {o.x + (index & 15) + 0.5, o.y + (index >> 8) + 0.5, o.z + ((index >> 4) & 15) + 0.5};
}

constexpr float kLooseVoxelSeconds = 5;

// Rounds up, so the slightest damage already shows step 1, and nothing left gives kCrackSteps.
// With 7 of 10 points left the step is 3 * kCrackSteps / 10, rounded up. An undamaged voxel, or
// one with no resistance to lose, gives 0.
int crack_step(int left, int full) {
    if (full <= 0 || left >= full) return 0;
    const int step = static_cast<int>(std::ceil(static_cast<double>(full - left) * kCrackSteps / full));
    return std::clamp(step, 1, kCrackSteps);
}

}  // namespace

WorldPlaceholders& placeholders_of(VoxelWorld& world) {
    auto& placeholders = WorldInternals::impl(world).placeholders;
    if (!placeholders) placeholders = std::make_unique<WorldPlaceholders>(world);
    return *placeholders;
}

// Listening keeps the maps in step with placed voxels and unloaded chunks; the destructor
// unregisters before it drops anything.
WorldPlaceholders::WorldPlaceholders(VoxelWorld& world) : world_(world) { world_.add_listener(this); }

WorldPlaceholders::~WorldPlaceholders() {
    world_.remove_listener(this);
    for (auto& [key, ref] : by_voxel_)
        if (VoxelPlaceholderBase* p = ref.get()) drop(*p);
    for (auto& [body, d] : dynamic_)
        if (VoxelPlaceholderBase* p = d.placeholder.get()) drop(*p);
}

// Bit fields from the top: x 20 bits at 40, z 20 bits at 20, y 8 bits at 12, voxel index in the
// low 12. Negative coordinates are masked, so x = -1 is stored as 0xFFFFF. Chunks whose x or z
// differ by a multiple of 2^20 would share a key. on_chunk_unloaded() relies on the index filling
// exactly the low 12 bits.
uint64_t WorldPlaceholders::key(Int3 c, int index) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(c.x) & 0xFFFFFu) << 40) |
           (static_cast<uint64_t>(static_cast<uint32_t>(c.z) & 0xFFFFFu) << 20) |
           (static_cast<uint64_t>(static_cast<uint32_t>(c.y) & 0xFFu) << 12) | static_cast<uint64_t>(index & 0xFFF);
}

// The placeholder no longer stands for a voxel of a live chunk: it must not read it again.
void WorldPlaceholders::drop(VoxelPlaceholderBase& placeholder) {
    placeholder.chunk = nullptr;
    engine::destroy(&placeholder.game_object());
}

size_t WorldPlaceholders::count() const {
    // No placeholder is counted twice, because make_dynamic() takes it out of by_voxel_ before
    // adding it to dynamic_.
    size_t n = dynamic_.size();
    for (const auto& [key, ref] : by_voxel_)
        if (ref) ++n;
    return n;
}

// Returns the existing placeholder, or makes one when asked, the voxel is not empty and the game
// is running. Null is an ordinary result that callers must handle. An entry whose object has died
// is erased on the way, so a new placeholder can take its key.
VoxelPlaceholderBase* WorldPlaceholders::get(Chunk* chunk, int index, bool make) {
    if (!chunk || index < 0 || index >= kChunkVolume) return nullptr;
    auto it = by_voxel_.find(key(chunk->coord, index));
    if (it != by_voxel_.end()) {
        if (VoxelPlaceholderBase* p = it->second.get()) return p;
        by_voxel_.erase(it);
    }
    if (!make || chunk->voxel(index).type_index == 0 || !engine::game_running()) return nullptr;
    return create(*chunk, index);
}

void WorldPlaceholders::prune_idle() {
    for (auto it = by_voxel_.begin(); it != by_voxel_.end();) {
        VoxelPlaceholderBase* p = it->second.get();
        // Idle means no rigid body, no pending Recover call, no visible damage indicator and no
        // model instance. Requiring a chunk here is what allows the dereference below.
        const bool idle = !p || (!p->rb && !p->is_invoking("Recover") && !(p->damageIndicator && p->damageIndicator->enabled()) &&
                                 !p->modelInstance && p->chunk);
        if (!idle) {
            ++it;
            continue;
        }
        if (p) {
            // A voxel that recovered has its full resistance again in its chunk too.
            Chunk& chunk = *p->chunk;
            const VoxelDefinition* d = world_.definition(chunk.voxel(p->voxelIndex).type_index);
            // Only a fully recovered voxel loses its damage entry. A partly damaged one keeps it,
            // and create() reads the remaining resistance back from the chunk if a placeholder is
            // needed again.
            if (d && p->resistancePointsLeft >= d->resistance_points) {
                auto& damage = WorldInternals::damage(chunk);
                std::erase_if(damage, [&](const auto& e) { return e.first == p->voxelIndex; });
            }
            drop(*p);
        }
        it = by_voxel_.erase(it);
    }
    // The next sweep waits for 32 more entries than survived this one. If 40 of 64 stay, it comes
    // at 72, so a map full of busy placeholders is not scanned at each creation.
    prune_at_ = by_voxel_.size() + kPruneFirst / 2;
}

VoxelPlaceholderBase* WorldPlaceholders::create(Chunk& chunk, int index) {
    // Pruning comes before the new entry exists; a fresh placeholder shows nothing yet and would
    // count as idle.
    if (by_voxel_.size() >= prune_at_) prune_idle();
    const std::string& name = world_.settings().placeholder_template;
    engine::GameObject* object = engine::instantiate(name);
    if (!object) return nullptr;
    auto* placeholder = object->get_component<VoxelPlaceholderBase>();
    if (!placeholder) {
        // The instance is already in the scene at this point, so it has to be destroyed as well as
        // reported.
        engine::log_warning("placeholder template '" + name + "' has no placeholder component; voxels get no placeholder", object);
        engine::destroy(object);
        return nullptr;
    }
    const VoxelDefinition* definition = world_.definition(chunk.voxel(index).type_index);
    object->transform().set_position(world_.to_engine_position(voxel_centre(chunk, index)));
    placeholder->chunk = &chunk;
    placeholder->voxelIndex = index;
    // Starts from the chunk's own damage record, so damage dealt before there was a placeholder is
    // kept.
    placeholder->resistancePointsLeft = chunk.resistance_left(index, definition);
    placeholder->bounds = {{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
    if (definition) placeholder->modelTemplate = definition->model_template;
    if (engine::GameObject* indicator = object->find_child("DamageIndicator"))
        placeholder->damageIndicator = indicator->get_component<MeshRenderer>();
    by_voxel_[key(chunk.coord, index)] = placeholder;
    return placeholder;
}

int WorldPlaceholders::resistance_left(Chunk& chunk, int index, const VoxelDefinition& definition) {
    if (VoxelPlaceholderBase* p = get(&chunk, index, false)) return p->resistancePointsLeft;
    return chunk.resistance_left(index, &definition);
}

void WorldPlaceholders::damaged(Chunk& chunk, int index, int left, const VoxelDefinition& definition, DamageOptions options) {
    // Makes a placeholder only if there is something to show or to time. Without cracks or
    // recovery, one that already exists still gets the new resistance, because resistance_left()
    // prefers its value to the chunk's.
    VoxelPlaceholderBase* p = get(&chunk, index, options.cracks || options.recoverable);
    if (!p) return;
    p->resistancePointsLeft = left;
    if (options.cracks && p->damageIndicator) {
        if (Material* m = p->damageIndicatorMaterial()) m->crack_step = crack_step(left, definition.resistance_points);
        p->damageIndicator->set_enabled(true);
    }
    if (options.recoverable) p->StartHealthRecovery(&chunk, index, world_.settings().damage_duration);
}

void WorldPlaceholders::destroyed(Chunk& chunk, int index) {
    VoxelPlaceholderBase* p = get(&chunk, index, false);
    if (!p) return;
    // The placeholder stays in the map, so a voxel placed here later reuses it; on_voxel_placed()
    // then restores its resistance.
    p->resistancePointsLeft = 0;
    // No cracks over an empty cell; a pending recovery still runs and finds the voxel empty.
    if (MeshRenderer* indicator = p->damageIndicator.get()) indicator->set_enabled(false);
}

void WorldPlaceholders::on_voxel_placed(Vector3d position, const VoxelDefinition& definition, bool) {
    Chunk* chunk;
    int index;
    if (!world_.get_voxel_index(position, chunk, index)) return;
    // Resets the count left by the previous voxel in this cell. No placeholder is made just for a
    // placement.
    if (VoxelPlaceholderBase* p = get(chunk, index, false)) p->resistancePointsLeft = definition.resistance_points;
}

void WorldPlaceholders::on_chunk_unloaded(Int3 c) {
    for (auto it = by_voxel_.begin(); it != by_voxel_.end();) {
        VoxelPlaceholderBase* p = it->second.get();
        // Keys hold the chunk's coordinates, so the freed chunk is never read.
        if (!p || (it->first & ~0xFFFull) == (key(c, 0) & ~0xFFFull)) {
            if (p) drop(*p);
            it = by_voxel_.erase(it);
        } else {
            ++it;
        }
    }
    // A dynamic voxel goes with the chunk it came from and with the chunk it is falling through.
    for (auto it = dynamic_.begin(); it != dynamic_.end();) {
        VoxelPlaceholderBase* p = it->second.placeholder.get();
        if (!p || it->second.chunk == c || VoxelWorld::chunk_coord(world_.to_world_position(p->transform().position())) == c) {
            // The body goes first, while its id is still at hand in the entry; after the erase
            // nothing here could find it.
            physics_of(world_).remove_body(it->first);
            if (p) drop(*p);
            it = dynamic_.erase(it);
        } else {
            ++it;
        }
    }
}

// Takes a voxel out of the grid and gives its placeholder a physics body. Returns null for an
// empty cell, when no placeholder can be made, or when physics refuses the body; in that last case
// the voxel is put back.
VoxelPlaceholderBase* WorldPlaceholders::make_dynamic(Vector3d position, DynamicOptions options) {
    Chunk* chunk;
    int index;
    if (!world_.get_voxel_index(position, chunk, index) || chunk->voxel(index).type_index == 0) return nullptr;
    VoxelPlaceholderBase* p = get(chunk, index, true);
    if (!p) return nullptr;
    // Definition, tint, centre and chunk are read now because clear_voxel() below empties the cell
    // they come from.
    VoxelDefinition* definition = world_.definition(chunk->voxel(index).type_index);
    const Color32 tint = chunk->tint(index);
    const Vector3d centre = voxel_centre(*chunk, index);
    const Int3 from = chunk->coord;
    // The cell empties first, so the box is not born inside the grid's shape.
    by_voxel_.erase(key(from, index));
    world_.clear_voxel(centre, true);
    std::string error;
    const BodyId body = physics_of(world_).add_dynamic_voxel(centre, options.velocity, 0, error);
    if (body == 0) {
        engine::log_warning("voxel at " + std::to_string(centre.x) + ", " + std::to_string(centre.y) + ", " + std::to_string(centre.z) +
                                " not made dynamic: " + error,
                            p);
        // Undoes the clearing with the saved tint, turned from 0..255 bytes into 0..1 floats. The
        // placeholder is already out of by_voxel_, so it is dropped here or nothing would own it.
        world_.place_voxel(centre, definition, {tint.r / 255.0f, tint.g / 255.0f, tint.b / 255.0f, tint.a / 255.0f});
        drop(*p);
        return nullptr;
    }
    auto* rb = p->game_object().add_component<RigidBody>();
    rb->body = body;
    p->rb = rb;
    // Drawn as a one-voxel model of its definition, centred on the body.
    const uint64_t mesh_key = static_cast<uint64_t>(definition->type_index()) << 32 |
                              (static_cast<uint64_t>(tint.r) << 24 | tint.g << 16 | tint.b << 8 | tint.a);
    auto& mesh = voxel_meshes_[mesh_key];
    if (!mesh) {
        VoxelModel one;
        one.name = definition->name;
        one.size = {1, 1, 1};
        one.voxels = {definition};
        one.tints = {tint};
        // Offset by half a voxel so that the mesh turns about its middle, which is where the
        // body's position lies.
        mesh = mesh_voxel_model(world_, one, {-0.5f, -0.5f, -0.5f});
    }
    if (mesh) {
        p->game_object().add_component<MeshFilter>()->mesh = mesh;
        add_drawn_object(world_, *p->game_object().add_component<MeshRenderer>());
    }
    // From here after_step(), consolidate() and on_chunk_unloaded() know the voxel. The source
    // chunk is stored because the voxel also goes when that chunk unloads, however far it has
    // fallen.
    dynamic_[body] = Dynamic{p, definition, tint, from, options.merge_when_resting};
    if (options.duration > 0) p->SetAutoCancelDynamic(options.duration);
    return p;
}

// Ends a dynamic voxel and writes it into the grid where its body is. Returns false for null or
// for a placeholder that is not dynamic, so a second call for the same one changes nothing. True
// means the dynamic voxel has ended, even if no free cell was found for it.
bool WorldPlaceholders::consolidate(VoxelPlaceholderBase* placeholder) {
    if (!placeholder) return false;
    auto it = std::find_if(dynamic_.begin(), dynamic_.end(), [&](const auto& e) { return e.second.placeholder.get() == placeholder; });
    if (it == dynamic_.end()) return false;
    const BodyId body = it->first;
    // A copy, because the entry is erased before its definition and tint are used.
    const Dynamic d = it->second;
    dynamic_.erase(it);
    WorldPhysics& physics = physics_of(world_);
    // The pose has to be read before the body is removed.
    const auto pose = physics.pose(body);
    physics.remove_body(body);
    if (pose && d.definition) {
        Vector3d at = world_.to_world_position(pose->position);
        const engine::Color tint{d.tint.r / 255.0f, d.tint.g / 255.0f, d.tint.b / 255.0f, d.tint.a / 255.0f};
        // Tries the body's own cell and then up to eight above it. If the cells at y 10 and 11 are
        // taken and 12 is free, the voxel lands at 12. The search ends early where no chunk is
        // loaded, which also keeps the voxel_at() dereference valid.
        for (int up = 0; up <= 8; ++up, at.y += 1) {
            const Chunk* chunk = world_.get_chunk(at, false);
            if (!chunk) break;
            if (world_.voxel_at(at)->type_index != 0) continue;
            world_.place_voxel(at, d.definition, tint);
            break;
        }
    }
    drop(*placeholder);
    return true;
}

void WorldPlaceholders::after_step() {
    WorldPhysics& physics = physics_of(world_);
    for (auto& [body, d] : dynamic_) {
        VoxelPlaceholderBase* p = d.placeholder.get();
        const auto pose = physics.pose(body);
        if (!p || !pose) continue;
        p->transform().set_position(pose->position);
        if (RigidBody* rb = p->rb.get()) rb->rotation = pose->rotation;
    }
    // Gathered first and merged afterwards, because consolidate() erases from dynamic_ and would
    // invalidate iterators into it.
    std::vector<VoxelPlaceholderBase*> merge;
    for (const physics::RestingVoxel& r : physics.take_resting_voxels()) {
        auto it = dynamic_.find(r.body);
        if (it != dynamic_.end() && it->second.merge_when_resting)
            if (VoxelPlaceholderBase* p = it->second.placeholder.get()) merge.push_back(p);
    }
    for (VoxelPlaceholderBase* p : merge) consolidate(p);
    // A placeholder destroyed by someone else leaves a body behind: take it out.
    for (auto it = dynamic_.begin(); it != dynamic_.end();) {
        if (!it->second.placeholder) {
            physics.remove_body(it->first);
            it = dynamic_.erase(it);
        } else {
            ++it;
        }
    }
}

void WorldPlaceholders::collect_cracks(std::vector<CrackDraw>& out) const {
    for (const auto& [key, ref] : by_voxel_) {
        const VoxelPlaceholderBase* p = ref.get();
        const MeshRenderer* indicator = p ? p->damageIndicator.get() : nullptr;
        if (!indicator || !indicator->is_active_and_enabled() || !indicator->sharedMaterial) continue;
        if (indicator->sharedMaterial->crack_step <= 0) continue;
        // create() puts the placeholder at the voxel's centre, so half a unit back on each axis
        // gives its lowest corner, where the overlay starts. The step is capped to stay within the
        // crack steps.
        out.push_back({p->transform().position() - engine::Vector3{0.5f, 0.5f, 0.5f}, std::min(indicator->sharedMaterial->crack_step, kCrackSteps)});
    }
}

// Damage left some voxels near the blast loose: each solid group within radius + 1 of the
// centre that reaches neither the ground (y = 0, or a chunk not loaded) nor more than
// kLooseVoxelBound voxels falls as dynamic voxels.
void loosen_after_blast(VoxelWorld& world, Vector3d center, int radius) {
    if (!engine::game_running()) return;
    const Int3 c = VoxelWorld::voxel_coord(center);
    // One voxel beyond the radius, so the shell that was left standing around the crater is
    // examined too.
    const int reach = radius + 1;
    auto solid = [&](Int3 v) { return VoxelWorld::is_solid(world.definition_at({v.x + 0.5, v.y + 0.5, v.z + 0.5})); };
    auto cell_key = [](Int3 v) {
        // x and z take 24 bits each and y takes 16, in separate fields, so the XOR merges them
        // without mixing.
        return (static_cast<uint64_t>(static_cast<uint32_t>(v.x) & 0xFFFFFFu) << 40) ^
               (static_cast<uint64_t>(static_cast<uint32_t>(v.z) & 0xFFFFFFu) << 16) ^ static_cast<uint64_t>(v.y & 0xFFFF);
    };
    std::unordered_set<uint64_t> seen;
    std::vector<Int3> group, stack;
    std::vector<Int3> loose;
    for (int y = c.y - reach; y <= c.y + reach; ++y)
        for (int z = c.z - reach; z <= c.z + reach; ++z)
            for (int x = c.x - reach; x <= c.x + reach; ++x) {
                const Int3 seed{x, y, z};
                if (y < 0 || seen.count(cell_key(seed)) || !solid(seed)) continue;
                group.clear();
                stack.assign(1, seed);
                seen.insert(cell_key(seed));
                bool supported = false;
                while (!stack.empty() && !supported) {
                    const Int3 v = stack.back();
                    stack.pop_back();
                    group.push_back(v);
                    if (v.y == 0 || !world.get_chunk_at(VoxelWorld::chunk_coord({v.x + 0.5, v.y + 0.5, v.z + 0.5})) ||
                        group.size() > static_cast<size_t>(kLooseVoxelBound)) {
                        supported = true;
                        break;
                    }
                    const Int3 next[6] = {{v.x + 1, v.y, v.z}, {v.x - 1, v.y, v.z}, {v.x, v.y + 1, v.z},
                                          {v.x, v.y - 1, v.z}, {v.x, v.y, v.z + 1}, {v.x, v.y, v.z - 1}};
                    for (Int3 n : next) {
                        if (n.y < 0) {
                            supported = true;
                            break;
                        }
                        if (seen.count(cell_key(n)) || !solid(n)) continue;
                        // Marked when pushed and not when popped, so a cell reached from two
                        // neighbours enters the stack once.
                        seen.insert(cell_key(n));
                        stack.push_back(n);
                    }
                }
                if (!supported) loose.insert(loose.end(), group.begin(), group.end());
            }
    // They merge back where they come to rest; one that never settles (rolling, wedged) is
    // consolidated once its chunk is far or out of view.
    DynamicOptions options;
    options.merge_when_resting = true;
    options.duration = kLooseVoxelSeconds;
    // Runs only after the whole scan, because each call clears a grid cell that the scan would
    // otherwise read as empty.
    for (Int3 v : loose) world.make_voxel_dynamic({v.x + 0.5, v.y + 0.5, v.z + 0.5}, options);
}

VoxelPlaceholderBase* VoxelWorld::get_placeholder(Chunk* chunk, int voxel_index, bool create) {
    return placeholders_of(*this).get(chunk, voxel_index, create);
}

VoxelPlaceholderBase* VoxelWorld::get_placeholder(Vector3d position, bool create) {
    Chunk* chunk;
    int index;
    if (!get_voxel_index(position, chunk, index)) return nullptr;
    return get_placeholder(chunk, index, create);
}

// Reads impl_ directly, so asking for a count does not create the placeholder store; consolidating
// and the dynamic count work the same way.
size_t VoxelWorld::placeholder_count() const { return impl_->placeholders ? impl_->placeholders->count() : 0; }

VoxelPlaceholderBase* VoxelWorld::make_voxel_dynamic(Vector3d position, DynamicOptions options) {
    return placeholders_of(*this).make_dynamic(position, options);
}

bool VoxelWorld::consolidate_dynamic_voxel(VoxelPlaceholderBase* placeholder) {
    return impl_->placeholders && impl_->placeholders->consolidate(placeholder);
}

size_t VoxelWorld::dynamic_voxel_count() const { return impl_->placeholders ? impl_->placeholders->dynamic_count() : 0; }

}  // namespace world
