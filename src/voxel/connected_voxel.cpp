#include "voxel/connected_voxel.h"

#include <bit>
#include <span>
#include <vector>

namespace Brickwise {
namespace {

// Render-hook argument positions (after the definition), by name.
enum Arg {
    kTopCenter, kBottomCenter, kBackLeft, kBack, kBackRight, kLeft, kRight, kForwardLeft, kForward,
    kForwardRight, kTopBackLeft, kTopBack, kTopBackRight, kTopLeft, kTopRight, kTopForwardLeft,
    kTopForward, kTopForwardRight, kBottomBackLeft, kBottomBack, kBottomBackRight, kBottomLeft,
    kBottomRight, kBottomForwardLeft, kBottomForward, kBottomForwardRight,
};

struct Condition {
    ConnectedVoxelConfigMatch ConnectedVoxelConfig::*field;
    Arg arg;
    int slot;   // neighbourhood slot of the same neighbour
};

constexpr Condition kConditions[26] = {
    {&ConnectedVoxelConfig::tl, kForwardLeft, 15},        {&ConnectedVoxelConfig::t, kForward, 16},
    {&ConnectedVoxelConfig::tr, kForwardRight, 17},       {&ConnectedVoxelConfig::l, kLeft, 12},
    {&ConnectedVoxelConfig::r, kRight, 14},               {&ConnectedVoxelConfig::bl, kBackLeft, 9},
    {&ConnectedVoxelConfig::b, kBack, 10},                {&ConnectedVoxelConfig::br, kBackRight, 11},
    {&ConnectedVoxelConfig::tc, kTopCenter, 22},          {&ConnectedVoxelConfig::bc, kBottomCenter, 4},
    {&ConnectedVoxelConfig::tl2, kTopForwardLeft, 24},    {&ConnectedVoxelConfig::t2, kTopForward, 25},
    {&ConnectedVoxelConfig::tr2, kTopForwardRight, 26},   {&ConnectedVoxelConfig::l2, kTopLeft, 21},
    {&ConnectedVoxelConfig::r2, kTopRight, 23},           {&ConnectedVoxelConfig::bl2, kTopBackLeft, 18},
    {&ConnectedVoxelConfig::b2, kTopBack, 19},            {&ConnectedVoxelConfig::br2, kTopBackRight, 20},
    {&ConnectedVoxelConfig::tl0, kBottomForwardLeft, 6},  {&ConnectedVoxelConfig::t0, kBottomForward, 7},
    {&ConnectedVoxelConfig::tr0, kBottomForwardRight, 8}, {&ConnectedVoxelConfig::l0, kBottomLeft, 3},
    {&ConnectedVoxelConfig::r0, kBottomRight, 5},         {&ConnectedVoxelConfig::bl0, kBottomBackLeft, 0},
    {&ConnectedVoxelConfig::b0, kBottomBack, 1},          {&ConnectedVoxelConfig::br0, kBottomBackRight, 2},
};

inline bool holds(ConnectedVoxelConfigMatch match, int n, int own) {
    switch (match) {
        case ConnectedVoxelConfigMatch::Equals: return n == own;
        case ConnectedVoxelConfigMatch::NotEquals: return n != own;
        case ConnectedVoxelConfigMatch::Empty: return n == 0;
        case ConnectedVoxelConfigMatch::NotEmpty: return n > 0;
        default: return true;
    }
}

}  // namespace

void ConnectedVoxel::Init(world::VoxelWorld* world) {
    env = world;
    if (!voxelDefinition || !config) return;
    neighbours.assign(27, {});
    // The hooks take the world they act for, so one pair serves every world on the library. It
    // is installed once: another world may be meshing with it while this one loads.
    if (!hook_installed_) {
        hook_installed_ = true;
        if (ruleEvent == ConnectedVoxelEvent::WhenPlacing) {
            voxelDefinition->placement_hook = [this](world::VoxelWorld& w, Vector3d position, VoxelDefinition* vd,
                                                     int rotation) { return ResolveVoxelDefinition(w, position, vd, rotation); };
        } else {
            voxelDefinition->render_hook = [this](const world::VoxelWorld& w, Vector3d p, VoxelDefinition* vd, int a0,
                                                  int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9,
                                                  int a10, int a11, int a12, int a13, int a14, int a15, int a16, int a17,
                                                  int a18, int a19, int a20, int a21, int a22, int a23, int a24, int a25) {
                const int n[26] = {a0,  a1,  a2,  a3,  a4,  a5,  a6,  a7,  a8,  a9,  a10, a11, a12,
                                   a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24, a25};
                return resolve(&w, p, vd, n);
            };
            voxelDefinition->render_batch_hook = [this](const world::RenderBatch& batch, VoxelDefinition* vd) {
                resolve_batch(batch, vd);
            };
        }
    }
    if (!env) return;
    env->register_definition(voxelDefinition);
    for (const ConnectedVoxelConfig& rule : *config) {
        env->register_definition(rule.replacementVoxelDefinition);
        for (VoxelDefinition* d : rule.replacementVoxelDefinitionSet) env->register_definition(d);
    }
}

VoxelDefinition* ConnectedVoxel::ResolveVoxelDefinition(Vector3d position, VoxelDefinition* vd, int rotation) {
    if (!env) return vd;
    return ResolveVoxelDefinition(*env, position, vd, rotation);
}

VoxelDefinition* ConnectedVoxel::ResolveVoxelDefinition(world::VoxelWorld& world, Vector3d position, VoxelDefinition* vd,
                                                        int rotation) {
    if (neighbours.size() != 27) neighbours.assign(27, {});
    world.get_voxel_neighbourhood(position, rotation, std::span<world::VoxelNeighbour, 27>(neighbours.data(), 27));
    int n[26];
    for (const Condition& c : kConditions) n[c.arg] = neighbours[static_cast<size_t>(c.slot)].type_index();
    return resolve(&world, position, vd, n);
}

VoxelDefinition* ConnectedVoxel::ResolveVoxelDefinitionForRendering(
    Vector3d position, VoxelDefinition* vd, int topCenterTypeIndex, int bottomCenterTypeIndex, int backLeftTypeIndex,
    int backTypeIndex, int backRightTypeIndex, int leftTypeIndex, int rightTypeIndex, int forwardLeftTypeIndex,
    int forwardTypeIndex, int forwardRightTypeIndex, int topBackLeftTypeIndex, int topBackTypeIndex,
    int topBackRightTypeIndex, int topLeftTypeIndex, int topRightTypeIndex, int topForwardLeftTypeIndex,
    int topForwardTypeIndex, int topForwardRightTypeIndex, int bottomBackLeftTypeIndex, int bottomBackTypeIndex,
    int bottomBackRightTypeIndex, int bottomLeftTypeIndex, int bottomRightTypeIndex, int bottomForwardLeftTypeIndex,
    int bottomForwardTypeIndex, int bottomForwardRightTypeIndex) {
    const int n[26] = {topCenterTypeIndex, bottomCenterTypeIndex, backLeftTypeIndex, backTypeIndex,
                       backRightTypeIndex, leftTypeIndex, rightTypeIndex, forwardLeftTypeIndex,
                       forwardTypeIndex, forwardRightTypeIndex, topBackLeftTypeIndex, topBackTypeIndex,
                       topBackRightTypeIndex, topLeftTypeIndex, topRightTypeIndex, topForwardLeftTypeIndex,
                       topForwardTypeIndex, topForwardRightTypeIndex, bottomBackLeftTypeIndex, bottomBackTypeIndex,
                       bottomBackRightTypeIndex, bottomLeftTypeIndex, bottomRightTypeIndex,
                       bottomForwardLeftTypeIndex, bottomForwardTypeIndex, bottomForwardRightTypeIndex};
    return resolve(env, position, vd, n);
}

VoxelDefinition* ConnectedVoxel::resolve(const world::VoxelWorld* world, Vector3d position, VoxelDefinition* vd,
                                         const int (&n)[26]) {
    if (!config) return vd;
    // Every thread stores the same value; the rules compare with the local copy.
    const int own = voxelDefinition ? voxelDefinition->type_index() : 0;
    voxelDefinitionTypeIndex.store(own, std::memory_order_relaxed);
    if (config->empty()) return vd;
    for (const ConnectedVoxelConfig& rule : *config) {
        bool match = true;
        for (const Condition& c : kConditions) {
            if (!holds(rule.*c.field, n[c.arg], own)) {
                match = false;
                break;
            }
        }
        if (!match) continue;
        return apply(rule, world, position, vd);
    }
    return vd;
}

VoxelDefinition* ConnectedVoxel::apply(const ConnectedVoxelConfig& rule, const world::VoxelWorld* world, Vector3d position,
                                       VoxelDefinition* vd) {
    const auto& set = rule.replacementVoxelDefinitionSet;
    const int count = static_cast<int>(set.size());
    switch (rule.action) {
        case ConnectedVoxelConfigAction::Nothing: return nullptr;
        case ConnectedVoxelConfigAction::Replace: return rule.replacementVoxelDefinition;
        case ConnectedVoxelConfigAction::Random:
            if (count == 0 || !world) return vd;
            return set[static_cast<size_t>(world->get_random_int(0, count, position))];
        case ConnectedVoxelConfigAction::Cycle: {
            if (count == 0) return vd;
            // One atomic step per call, so concurrent meshes never index past the set.
            int32_t current = cycleIndex.load(std::memory_order_relaxed), next;
            do {
                next = current >= count - 1 || current < -1 ? 0 : current + 1;
            } while (!cycleIndex.compare_exchange_weak(current, next, std::memory_order_relaxed));
            return set[static_cast<size_t>(next)];
        }
        default: return vd;
    }
}

namespace {

constexpr int kWide = 20, kCells = 18;

// One condition of a rule as a test on a row of voxels: which row of the wide block (relative
// to the voxel's), shifted by how much, and whether it reads the rows of the asset's own type
// or of the non-empty voxels, inverted or not.
struct RowTest {
    int row_delta;
    int shift;   // 1 + dx: bit x of the cell row is bit x + 1 + dx of the wide row
    bool own_rows;
    bool inverted;
};

// Bit x set where row[x] == type, for the 20 voxels of a wide row.
uint32_t same_type_row(const world::TypeIndex* row, int type) {
    uint32_t bits = 0;
    for (int x = 0; x < kWide; ++x) bits |= static_cast<uint32_t>(row[x] == type) << x;
    return bits;
}

}  // namespace

void ConnectedVoxel::resolve_batch(const world::RenderBatch& batch, VoxelDefinition* vd) {
    const int own = voxelDefinition ? voxelDefinition->type_index() : 0;
    if (config) voxelDefinitionTypeIndex.store(own, std::memory_order_relaxed);
    const size_t rules = config ? config->size() : 0;
    // Scratch kept per thread: the compiled rules, and where each one's tests start.
    thread_local std::vector<RowTest> tests;
    thread_local std::vector<uint32_t> first_test;
    // Per rule: whether its answer depends on the voxel (Random, Cycle), else that answer.
    thread_local std::vector<uint8_t> per_voxel;
    thread_local std::vector<VoxelDefinition*> fixed;
    thread_local std::vector<uint8_t> is_cycle;
    tests.clear();
    first_test.assign(rules + 1, 0);
    per_voxel.assign(rules, 0);
    is_cycle.assign(rules, 0);
    fixed.assign(rules, nullptr);
    bool own_rows_used = false;
    for (size_t r = 0; r < rules; ++r) {
        first_test[r] = static_cast<uint32_t>(tests.size());
        const ConnectedVoxelConfig& rule = (*config)[r];
        const bool varies = !rule.replacementVoxelDefinitionSet.empty() &&
                            (rule.action == ConnectedVoxelConfigAction::Cycle ||
                             (rule.action == ConnectedVoxelConfigAction::Random && batch.world));
        per_voxel[r] = varies;
        is_cycle[r] = varies && rule.action == ConnectedVoxelConfigAction::Cycle;
        if (!varies) fixed[r] = apply(rule, batch.world, {}, vd);
        for (const Condition& c : kConditions) {
            const ConnectedVoxelConfigMatch m = rule.*c.field;
            const bool own_rows = m == ConnectedVoxelConfigMatch::Equals || m == ConnectedVoxelConfigMatch::NotEquals;
            if (!own_rows && m != ConnectedVoxelConfigMatch::Empty && m != ConnectedVoxelConfigMatch::NotEmpty) continue;
            const int dx = c.slot % 3 - 1, dz = c.slot / 3 % 3 - 1, dy = c.slot / 9 - 1;
            tests.push_back({dy * kWide + dz, 1 + dx, own_rows,
                             m == ConnectedVoxelConfigMatch::NotEquals || m == ConnectedVoxelConfigMatch::Empty});
            own_rows_used |= own_rows;
        }
    }
    first_test[rules] = static_cast<uint32_t>(tests.size());
    // The rows of the asset's own type: the mesher's when the hooked definition is the asset's
    // own (always, once the hook is installed), else worked out here.
    thread_local std::vector<uint32_t> own_rows;
    const uint32_t* own_type = batch.own_type;
    if (own_rows_used && (!own_type || vd != voxelDefinition)) {
        own_rows.resize(kWide * kWide);
        for (int r = 0; r < kWide * kWide; ++r) own_rows[static_cast<size_t>(r)] = same_type_row(batch.types + r * kWide, own);
        own_type = own_rows.data();
    }
    auto position_of = [&batch](int x, int y, int z) {
        return Vector3d{static_cast<double>(batch.origin.x + x), static_cast<double>(batch.origin.y + y),
                        static_cast<double>(batch.origin.z + z)};
    };
    thread_local std::vector<uint32_t> matched;   // per rule: the row's voxels it is first to match
    matched.resize(rules);
    for (int y = 0; y < kCells; ++y) {
        for (int z = 0; z < kCells; ++z) {
            const uint32_t cells = batch.cells[y * kCells + z];
            if (!cells) continue;
            const int wide_row = (y + 1) * kWide + (z + 1);
            uint32_t left = cells;
            for (size_t r = 0; r < rules; ++r) {
                uint32_t m = left;
                for (uint32_t t = first_test[r]; t < first_test[r + 1] && m; ++t) {
                    const RowTest& test = tests[t];
                    const uint32_t row = (test.own_rows ? own_type : batch.not_empty)[wide_row + test.row_delta] >> test.shift;
                    m &= test.inverted ? ~row : row;
                }
                matched[r] = m;
                left &= ~m;
            }
            VoxelDefinition** answers = batch.answers + (y * kCells + z) * kCells;
            for (uint32_t bits = left; bits; bits &= bits - 1) answers[std::countr_zero(bits)] = vd;
            // Rule by rule, except the Cycle rules' voxels: those in x order, so the counter
            // steps as it would voxel by voxel.
            uint32_t cycled = 0;
            for (size_t r = 0; r < rules; ++r) {
                if (!matched[r]) continue;
                if (is_cycle[r]) {
                    cycled |= matched[r];
                    continue;
                }
                if (!per_voxel[r]) {
                    for (uint32_t bits = matched[r]; bits; bits &= bits - 1) answers[std::countr_zero(bits)] = fixed[r];
                    continue;
                }
                for (uint32_t bits = matched[r]; bits; bits &= bits - 1) {
                    const int x = std::countr_zero(bits);
                    answers[x] = apply((*config)[r], batch.world, position_of(x, y, z), vd);
                }
            }
            for (uint32_t bits = cycled; bits; bits &= bits - 1) {
                const int x = std::countr_zero(bits);
                size_t r = 0;
                while (!((matched[r] >> x) & 1)) ++r;
                answers[x] = apply((*config)[r], batch.world, position_of(x, y, z), vd);
            }
        }
    }
}

bool ConnectedVoxel::CheckConfigRuleMatch(ConnectedVoxelConfigMatch match, int typeIndex) const {
    return holds(match, typeIndex, voxelDefinitionTypeIndex.load(std::memory_order_relaxed));
}

}  // namespace Brickwise
