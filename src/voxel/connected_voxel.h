// A rule asset that gives one voxel definition another form depending on its 26 neighbours,
// when a voxel is placed or when it is meshed.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/world/chunk.h"
#include "platform/world/definition.h"
#include "platform/world/hooks.h"
#include "platform/world/rule_assets.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"

namespace Brickwise {

using world::Vector3d;
using world::VoxelDefinition;

enum class ConnectedVoxelEvent : int32_t { WhenPlacing = 0, WhenRendering = 1 };

// Condition on one neighbour; any other stored value holds always.
enum class ConnectedVoxelConfigMatch : int32_t { Anything = 0, Equals = 1, NotEquals = 2, Empty = 3, NotEmpty = 4 };

enum class ConnectedVoxelConfigAction : int32_t { Nothing = 0, Replace = 1, Random = 2, Cycle = 3 };

// One rule. The eight-neighbour grids are seen from above with forward at the top: t* is
// forward, b* back, l left, r right; no suffix is the voxel's own height, 2 the layer above,
// 0 the layer below; tc and bc are directly above and below.
struct ConnectedVoxelConfig {
    bool enabled = true;   // kept with the rule; evaluation does not consult it
    ConnectedVoxelConfigMatch tl{}, t{}, tr{}, l{}, r{}, bl{}, b{}, br{};
    ConnectedVoxelConfigMatch tc{}, bc{};
    ConnectedVoxelConfigMatch tl2{}, t2{}, tr2{}, l2{}, r2{}, bl2{}, b2{}, br2{};
    ConnectedVoxelConfigMatch tl0{}, t0{}, tr0{}, l0{}, r0{}, bl0{}, b0{}, br0{};
    ConnectedVoxelConfigAction action{};
    VoxelDefinition* replacementVoxelDefinition = nullptr;
    std::vector<VoxelDefinition*> replacementVoxelDefinitionSet;
};

class ConnectedVoxel : public world::ConnectedVoxelAsset {
public:
    std::string description;
    VoxelDefinition* voxelDefinition = nullptr;
    ConnectedVoxelEvent ruleEvent = ConnectedVoxelEvent::WhenPlacing;
    // Fixed once Init installed the hooks: mesher threads read the rules, and the batch render
    // hook evaluates them as they were then.
    std::optional<std::vector<ConnectedVoxelConfig>> config;

    world::VoxelWorld* env = nullptr;
    // Shared by every Cycle rule and every voxel this asset resolves; mesher threads advance
    // it concurrently, each call taking its own step.
    std::atomic<int32_t> cycleIndex{0};
    std::vector<world::VoxelNeighbour> neighbours;   // 27 entries once Init ran
    std::atomic<int32_t> voxelDefinitionTypeIndex{0};

    // Installs the placement or the render hook on voxelDefinition and registers the
    // definitions the rules use. Called on the main thread at each world load.
    void Init(world::VoxelWorld* env) override;

    // The placement path in the world of the last Init. Main thread; uses the asset's single
    // neighbourhood buffer.
    VoxelDefinition* ResolveVoxelDefinition(Vector3d position, VoxelDefinition* vd, int rotation);
    // The same in a given world: what the installed hook calls.
    VoxelDefinition* ResolveVoxelDefinition(world::VoxelWorld& world, Vector3d position, VoxelDefinition* vd, int rotation);

    // The rule evaluation, in the world of the last Init (Random draws from its seed); the
    // installed render hook evaluates in the world being meshed. Thread-safe; allocates nothing.
    VoxelDefinition* ResolveVoxelDefinitionForRendering(
        Vector3d position, VoxelDefinition* vd, int topCenterTypeIndex, int bottomCenterTypeIndex,
        int backLeftTypeIndex, int backTypeIndex, int backRightTypeIndex, int leftTypeIndex, int rightTypeIndex,
        int forwardLeftTypeIndex, int forwardTypeIndex, int forwardRightTypeIndex, int topBackLeftTypeIndex,
        int topBackTypeIndex, int topBackRightTypeIndex, int topLeftTypeIndex, int topRightTypeIndex,
        int topForwardLeftTypeIndex, int topForwardTypeIndex, int topForwardRightTypeIndex,
        int bottomBackLeftTypeIndex, int bottomBackTypeIndex, int bottomBackRightTypeIndex, int bottomLeftTypeIndex,
        int bottomRightTypeIndex, int bottomForwardLeftTypeIndex, int bottomForwardTypeIndex,
        int bottomForwardRightTypeIndex);

    bool CheckConfigRuleMatch(ConnectedVoxelConfigMatch match, int typeIndex) const;

private:
    // The rule evaluation, with the 26 neighbours in the render hook's argument order.
    VoxelDefinition* resolve(const world::VoxelWorld* world, Vector3d position, VoxelDefinition* vd, const int (&n)[26]);
    // The same for every voxel of a mesh build at once: each rule's conditions are tested on
    // whole rows of voxels as bit masks, and the answers are given as row masks of the rules'
    // definitions. The answers, and the order in which Cycle rules take their steps, are those
    // of resolve called voxel by voxel.
    void resolve_batch(const world::RenderBatch& batch, VoxelDefinition* vd);
    // Advances the shared Cycle counter by one step over a set of `count`; answers the new index.
    int32_t step_cycle(int32_t count);
    // The rules in the form resolve_batch evaluates, built once with the hooks: mesher threads
    // read it, and the rules are fixed from then on.
    void compile_rules();
    // What a matching rule answers for a voxel at `position`.
    VoxelDefinition* apply(const ConnectedVoxelConfig& rule, const world::VoxelWorld* world, Vector3d position,
                           VoxelDefinition* vd);
    bool hook_installed_ = false;

    // One condition of a rule as a test on a row of voxels: which row of the wide block
    // (relative to the voxel's), shifted by how much (1 + dx), whether it reads the rows of the
    // asset's own type or the non-empty ones, and a mask to invert it with.
    struct RowTest {
        int16_t row_delta;
        uint8_t shift;
        uint8_t own_rows;
        uint32_t flip;
    };
    // How a matched voxel is answered: by an answer code (an index into choices_, or kNone,
    // kUnchanged, kOther with the definition in `other`), or from the rule's set.
    enum class Kind : uint8_t { Fixed, Random, Cycle };
    static constexpr int16_t kNone = -1, kUnchanged = -2, kOther = -3;
    struct Answer {
        int16_t code;
        VoxelDefinition* other;
    };
    struct CompiledRule {
        uint32_t first_test, end_test;
        Kind kind;
        Answer fixed;
        uint32_t first_answer, answer_count;   // the set, in answers_
    };
    std::vector<RowTest> tests_;
    std::vector<CompiledRule> rules_;
    std::vector<Answer> answers_;
    std::vector<VoxelDefinition*> choices_;   // the distinct definitions the rules answer with

    // The non-empty and own-type rows at the row of the voxels tested.
    struct RowsAt {
        const uint32_t* not_empty;
        const uint32_t* own_type;
    };
    // The voxels of `m` that pass the rule's tests.
    uint32_t passing(const CompiledRule& rule, RowsAt rows, uint32_t m) const;
    // Adds the voxels `bits` of a row, answered `a`, to the answers.
    static void give(world::RenderBatchAnswers& out, int row, uint32_t bits, const Answer& a);
    // Answers the voxels of a row whose first matching rule is a Random or Cycle one, in x order.
    [[gnu::noinline]] void answer_varying(const world::RenderBatch& batch, RowsAt rows, int row, uint32_t voxels);
};

}  // namespace Brickwise
