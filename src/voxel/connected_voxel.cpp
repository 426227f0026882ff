#include "voxel/connected_voxel.h"

#include <span>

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
    return vd;
}

bool ConnectedVoxel::CheckConfigRuleMatch(ConnectedVoxelConfigMatch match, int typeIndex) const {
    return holds(match, typeIndex, voxelDefinitionTypeIndex.load(std::memory_order_relaxed));
}

}  // namespace Brickwise
