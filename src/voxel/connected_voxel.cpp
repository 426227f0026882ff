/*
 * Chooses the definition a voxel takes by testing its 26 neighbours against an ordered list of
 * rules, where the first rule whose conditions all hold decides. One evaluator, resolve, handles a
 * single voxel from an array of neighbour type indices; the other, resolve_batch, handles a block
 * of voxels with row bit masks, using rules flattened by compile_rules. Init compiles those rules
 * before it installs the batch hook that reads them. Both evaluators step the same Cycle counter
 * and have to agree, so a change to a match or an action belongs in holds, apply, compile_rules
 * and answer_varying together.
 */
#include "voxel/connected_voxel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

namespace Brickwise {
namespace {

// Render-hook argument positions (after the definition), by name.
enum Arg {
    // The order is that of the hook's integer arguments, a0 to a25, and of the n arrays:
    // kTopCenter is a0, kForward is a8. Moving a name without moving the argument makes rules test
    // the wrong neighbour.
    kTopCenter, kBottomCenter, kBackLeft, kBack, kBackRight, kLeft, kRight, kForwardLeft, kForward,
    kForwardRight, kTopBackLeft, kTopBack, kTopBackRight, kTopLeft, kTopRight, kTopForwardLeft,
    kTopForward, kTopForwardRight, kBottomBackLeft, kBottomBack, kBottomBackRight, kBottomLeft,
    kBottomRight, kBottomForwardLeft, kBottomForward, kBottomForwardRight,
};

// Ties a rule's field to the two places where the same neighbour is found: the argument array and
// the neighbourhood buffer.
struct Condition {
    ConnectedVoxelConfigMatch ConnectedVoxelConfig::*field;
    Arg arg;
    int slot;   // neighbourhood slot of the same neighbour
};

// A slot is (dy + 1) * 9 + (dz + 1) * 3 + (dx + 1), with right as +x, forward as +z and up as +y.
// Forward left is 9 + 6 + 0 = 15 and directly above is 18 + 3 + 1 = 22; slot 13, the voxel itself,
// has no entry. Each argument appears once, which ResolveVoxelDefinition relies on to fill its
// whole array.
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

// Type index 0 counts as empty. The default covers Anything and unknown stored values, which put
// no condition on the neighbour.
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
    // Set before the early return, so env follows the latest Init even for an asset without a
    // definition or rules.
    env = world;
    if (!voxelDefinition || !config) return;
    neighbours.assign(27, {});
    // The hooks take the world they act for, so one pair serves every world on the library. It
    // is installed once: another world may be meshing with it while this one loads.
    if (!hook_installed_) {
        // The lambdas capture this, so the asset has to outlive the hooks on the definition. Since
        // the branch is taken once, a later change of ruleEvent has no effect.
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
            // Has to precede the batch hook, which reads the compiled tables. Type indices are not
            // compiled in, as the definitions are registered further down; resolve_batch reads the
            // index on each call.
            compile_rules();
            voxelDefinition->render_batch_hook = [this](const world::RenderBatch& batch, VoxelDefinition* vd) {
                resolve_batch(batch, vd);
            };
        }
    }
    // Without a world the hooks are in place but nothing is registered. Registration is outside
    // the install branch because each world loaded needs the definitions.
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
    // Covers a call before Init has sized the buffer: the span below needs exactly 27 entries.
    if (neighbours.size() != 27) neighbours.assign(27, {});
    world.get_voxel_neighbourhood(position, rotation, std::span<world::VoxelNeighbour, 27>(neighbours.data(), 27));
    int n[26];
    // Reorders from slot order to argument order, so that placement and rendering share resolve.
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

// A rule matches when its 26 conditions all hold, and evaluation stops at the first failing one.
// Without rules, or when none matches, the voxel keeps vd.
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
        // A match ends the search even if apply hands back vd, as it does for an empty set: later
        // rules are not tried. The compiled form keeps this through kUnchanged.
        return apply(rule, world, position, vd);
    }
    return vd;
}

VoxelDefinition* ConnectedVoxel::apply(const ConnectedVoxelConfig& rule, const world::VoxelWorld* world, Vector3d position,
                                       VoxelDefinition* vd) {
    const auto& set = rule.replacementVoxelDefinitionSet;
    const int count = static_cast<int>(set.size());
    switch (rule.action) {
        // A null result is an answer of its own, distinct from vd, which means no change; the
        // batch form records it in out.none.
        case ConnectedVoxelConfigAction::Nothing: return nullptr;
        case ConnectedVoxelConfigAction::Replace: return rule.replacementVoxelDefinition;
        case ConnectedVoxelConfigAction::Random:
            if (count == 0 || !world) return vd;
            // The result indexes the set directly, so count serves as an exclusive upper bound.
            return set[static_cast<size_t>(world->get_random_int(0, count, position))];
        case ConnectedVoxelConfigAction::Cycle:
            if (count == 0) return vd;
            return set[static_cast<size_t>(step_cycle(count))];
        default: return vd;
    }
}

// Steps first and answers the new index, so from the initial 0 a set of three gives 1, 2, 0, 1.
// Rules with sets of different sizes share the counter: if a set of five left it at 4, a set of
// three starts again at 0. The count must be at least 1, which callers ensure by handling empty
// sets beforehand.
int32_t ConnectedVoxel::step_cycle(int32_t count) {
    // One atomic step per call, so concurrent meshes never index past the set.
    int32_t current = cycleIndex.load(std::memory_order_relaxed), next;
    do {
        next = current >= count - 1 || current < -1 ? 0 : current + 1;
    } while (!cycleIndex.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return next;
}

namespace {

// The 18 x 18 x 18 cells lie inside a block of 20 x 20 x 20 voxels, whose outer layer supplies the
// neighbours of the edge cells. Cell row y * 18 + z corresponds to wide row (y + 1) * 20 + z + 1,
// and cell x to bit x + 1 of it.
constexpr int kWide = 20, kCells = 18;

// Bit x set where row[x] == type, for the 20 voxels of a wide row.
uint32_t same_type_row(const world::TypeIndex* row, int type) {
    uint32_t bits = 0;
    for (int x = 0; x < kWide; ++x) bits |= static_cast<uint32_t>(row[x] == type) << x;
    return bits;
}

// The bits of four consecutive cell rows, taken together: in the compiler's vector type, which
// it maps onto the processor's vector instructions (SSE, NEON) or onto plain ones.
struct Lanes {
#if defined(__GNUC__)
    using Vector = uint32_t __attribute__((vector_size(16)));
    Vector v;
    static Lanes load(const uint32_t* p) {
        Lanes l;
        // Copied rather than dereferenced, since the rows loaded start at arbitrary offsets and
        // need not have the alignment of a 16-byte vector.
        std::memcpy(&l.v, p, sizeof l.v);
        return l;
    }
    void store(uint32_t* p) const { std::memcpy(p, &v, sizeof v); }
    static Lanes zero() { return {Vector{}}; }
    static Lanes all(uint32_t bits) { return {Vector{bits, bits, bits, bits}}; }
    Lanes shifted(uint32_t count) const { return {v >> count}; }
    Lanes operator&(Lanes o) const { return {v & o.v}; }
    Lanes operator|(Lanes o) const { return {v | o.v}; }
    Lanes operator^(Lanes o) const { return {v ^ o.v}; }
    Lanes without(Lanes o) const { return {v & ~o.v}; }
#else
    std::array<uint32_t, 4> v;
    static Lanes load(const uint32_t* p) { return {{p[0], p[1], p[2], p[3]}}; }
    void store(uint32_t* p) const { std::copy(v.begin(), v.end(), p); }
    static Lanes zero() { return {}; }
    static Lanes all(uint32_t bits) { return {{bits, bits, bits, bits}}; }
    Lanes shifted(uint32_t count) const { return map([&](uint32_t a, size_t) { return a >> count; }); }
    Lanes operator&(Lanes o) const { return map([&](uint32_t a, size_t i) { return a & o.v[i]; }); }
    Lanes operator|(Lanes o) const { return map([&](uint32_t a, size_t i) { return a | o.v[i]; }); }
    Lanes operator^(Lanes o) const { return map([&](uint32_t a, size_t i) { return a ^ o.v[i]; }); }
    Lanes without(Lanes o) const { return map([&](uint32_t a, size_t i) { return a & ~o.v[i]; }); }
    template <class F>
    Lanes map(F f) const {
        Lanes r;
        for (size_t i = 0; i < 4; ++i) r.v[i] = f(v[i], i);
        return r;
    }
#endif
    bool any() const { return (v[0] | v[1] | v[2] | v[3]) != 0; }
};

// The four-row steps that cover a layer of 18 cell rows. The last overlaps the one before,
// which is harmless: a voxel a rule did not take, it does not take the second time either.
constexpr int kLayerSteps[5] = {0, 4, 8, 12, 14};

}  // namespace

// Flattens the rules into index ranges over shared arrays: a rule owns tests_ from first_test up
// to end_test and, for Random or Cycle, answer_count entries of answers_. Conditions that hold for
// any neighbour produce no test, so a rule made of those alone has an empty range and takes
// whatever voxels are left.
void ConnectedVoxel::compile_rules() {
    tests_.clear();
    rules_.clear();
    answers_.clear();
    choices_.clear();
    // Turns a definition into a code. The search comes before the capacity check, so a definition
    // already in choices_ keeps its index when the table is full; new ones then become kOther and
    // carry their pointer.
    auto answer = [this](VoxelDefinition* d) -> Answer {
        if (!d) return {kNone, nullptr};
        for (size_t k = 0; k < choices_.size(); ++k)
            if (choices_[k] == d) return {static_cast<int16_t>(k), d};
        if (choices_.size() == world::RenderBatchAnswers::kChoices) return {kOther, d};
        choices_.push_back(d);
        return {static_cast<int16_t>(choices_.size() - 1), d};
    };
    for (const ConnectedVoxelConfig& rule : *config) {
        CompiledRule c{};
        c.first_test = static_cast<uint32_t>(tests_.size());
        for (const Condition& cond : kConditions) {
            const ConnectedVoxelConfigMatch m = rule.*cond.field;
            const bool own_rows = m == ConnectedVoxelConfigMatch::Equals || m == ConnectedVoxelConfigMatch::NotEquals;
            if (!own_rows && m != ConnectedVoxelConfigMatch::Empty && m != ConnectedVoxelConfigMatch::NotEmpty) continue;
            // Undoes the slot formula. Slot 15 gives dx = -1, dz = 1, dy = 0, hence row_delta 1
            // and shift 0; slot 22 gives dx = 0, dz = 0, dy = 1, hence row_delta 20 and shift 1.
            // After the shift, bit x tells about the neighbour of cell x.
            const int dx = cond.slot % 3 - 1, dz = cond.slot / 3 % 3 - 1, dy = cond.slot / 9 - 1;
            // The masks exist for "own type" and "not empty" alone; the two opposite matches read
            // the same masks with the bits flipped.
            const bool inverted = m == ConnectedVoxelConfigMatch::NotEquals || m == ConnectedVoxelConfigMatch::Empty;
            tests_.push_back({static_cast<int16_t>(dy * kWide + dz), static_cast<uint8_t>(1 + dx), static_cast<uint8_t>(own_rows),
                              inverted ? ~0u : 0u});
        }
        c.end_test = static_cast<uint32_t>(tests_.size());
        const auto& set = rule.replacementVoxelDefinitionSet;
        c.kind = Kind::Fixed;
        // Stays in force for an unknown action or an empty set: the rule still takes its voxels
        // but leaves them as they are, as apply does.
        c.fixed = {kUnchanged, nullptr};
        switch (rule.action) {
            case ConnectedVoxelConfigAction::Nothing: c.fixed = {kNone, nullptr}; break;
            case ConnectedVoxelConfigAction::Replace: c.fixed = answer(rule.replacementVoxelDefinition); break;
            case ConnectedVoxelConfigAction::Random:
            case ConnectedVoxelConfigAction::Cycle:
                if (set.empty()) break;
                c.kind = rule.action == ConnectedVoxelConfigAction::Random ? Kind::Random : Kind::Cycle;
                c.first_answer = static_cast<uint32_t>(answers_.size());
                c.answer_count = static_cast<uint32_t>(set.size());
                for (VoxelDefinition* d : set) answers_.push_back(answer(d));
                break;
            default: break;
        }
        rules_.push_back(c);
    }
}

// Works on masks of 18 bits, one per cell row. For each rule it finds the matching voxels still in
// left, removes them and records the answer in the matching plane of out. A voxel with no bit in
// any plane keeps the hooked definition.
void ConnectedVoxel::resolve_batch(const world::RenderBatch& batch, VoxelDefinition* vd) {
    world::RenderBatchAnswers& out = *batch.answers;
    const int choice_count = static_cast<int>(choices_.size());
    out.choice_count = choice_count;
    for (int k = 0; k < choice_count; ++k) out.choices[static_cast<size_t>(k)] = choices_[static_cast<size_t>(k)];
    const int own = voxelDefinition ? voxelDefinition->type_index() : 0;
    if (config) voxelDefinitionTypeIndex.store(own, std::memory_order_relaxed);
    // The rules compare with the asset's own type: the mesher's rows when that is the hooked
    // definition (always, once the hook is installed), else read from the types.
    std::array<uint32_t, kWide * kWide> own_rows;
    const uint32_t* own_type = batch.own_type;
    if (!own_type || vd != voxelDefinition) {
        for (int r = 0; r < kWide * kWide; ++r) own_rows[static_cast<size_t>(r)] = same_type_row(batch.types + r * kWide, own);
        own_type = own_rows.data();
    }
    auto rows_at = [&](int row) {
        // Cell row 40 is y = 2, z = 4, and 40 + 4 + 21 = 65 is wide row 3 * 20 + 5.
        const int wide_row = row + 2 * (row / kCells) + kWide + 1;
        return RowsAt{batch.not_empty + wide_row, own_type + wide_row};
    };
    // The layers of cells to resolve.
    int first_layer = kCells, last_layer = -1;
    for (int word = 0; word < 6; ++word) {
        if (!batch.rows[word]) continue;
        // Words are visited in rising order, so the first non-zero one fixes the lowest layer and
        // the last one the highest. A lowest bit of 40 gives layer 40 / 18 = 2.
        if (first_layer == kCells) first_layer = (word * 64 + std::countr_zero(batch.rows[word])) / kCells;
        last_layer = (word * 64 + 63 - std::countl_zero(batch.rows[word])) / kCells;
    }
    if (last_layer < 0) return;
    const auto begin = static_cast<std::ptrdiff_t>(first_layer * kCells), end = static_cast<std::ptrdiff_t>((last_layer + 1) * kCells);
    // Rule by rule, four rows at a time, over the layers still holding a voxel no rule has
    // taken (each voxel takes the first rule it matches): most voxels take the first rule or
    // two, and the others lie in a few layers at the surface. The voxels of rules whose answer
    // depends on the voxel are answered after, row by row in x order, so that the Cycle
    // counter steps as it would voxel by voxel.
    std::array<uint32_t, kCells * kCells> left;
    std::array<uint32_t, kCells * kCells> varying;
    // Copying and clearing are limited to the layers from first to last; the planes of other
    // layers keep their old contents.
    std::copy(batch.cells + begin, batch.cells + end, left.begin() + begin);
    std::fill(varying.begin() + begin, varying.begin() + end, 0u);
    std::fill(out.none.begin() + begin, out.none.begin() + end, 0u);
    std::fill(out.each.begin() + begin, out.each.begin() + end, 0u);
    for (int k = 0; k < choice_count; ++k) {
        auto& plane = out.chosen[static_cast<size_t>(k)];
        std::fill(plane.begin() + begin, plane.begin() + end, 0u);
    }
    // One bit per layer. For layers 2 to 4, (2 << 4) - 1 = 31 loses its low two bits and leaves
    // 28, binary 11100.
    uint32_t layers = ((2u << last_layer) - 1) & ~((1u << first_layer) - 1);
    struct Test {
        const uint32_t* rows;   // the tested rows for cell row 0
        uint32_t shift;
        Lanes flip;
    };
    // Enough for any rule, as each neighbour yields at most one test.
    std::array<Test, 26> tests;
    uint32_t varying_layers = 0;   // the layers with a voxel whose rule's answer varies
    for (const CompiledRule& rule : rules_) {
        if (!layers) break;
        const size_t test_count = rule.end_test - rule.first_test;
        for (size_t i = 0; i < test_count; ++i) {
            const RowTest& t = tests_[rule.first_test + i];
            // Wide row 21 is cell row 0. With deltas from -21 to 21, the rows read run from 0 to
            // 21 + 17 * 20 + 17 + 21 = 399, just inside the 400 of the block.
            tests[i] = {(t.own_rows ? own_type : batch.not_empty) + kWide + 1 + t.row_delta, t.shift,
                        Lanes::all(t.flip)};
        }
        // Where the rule's voxels go: a row mask of its answer, or none for those answered the
        // hooked definition itself. The rule's fields are read first: the answers written
        // could alias them.
        const bool varies = rule.kind != Kind::Fixed;
        const Answer answer = rule.fixed;
        // A null target has two meanings: kOther, which the flag below singles out, and
        // kUnchanged, whose voxels leave left without any answer written.
        uint32_t* const target = varies ? varying.data()
                                 : answer.code >= 0 ? out.chosen[static_cast<size_t>(answer.code)].data()
                                 : answer.code == kNone ? out.none.data()
                                                        : nullptr;
        const bool other = !varies && answer.code == kOther;
        uint32_t still = 0;
        for (uint32_t ls = layers; ls; ls &= ls - 1) {
            const int layer = std::countr_zero(ls);
            const int cell_row = layer * kCells, wide_row = layer * kWide;
            Lanes remaining = Lanes::zero(), taken = Lanes::zero();
            for (const int step : kLayerSteps) {
                const size_t c = static_cast<size_t>(cell_row + step);
                const Lanes l = Lanes::load(&left[c]);
                auto test = [&](size_t i) {
                    return Lanes::load(tests[i].rows + wide_row + step).shifted(tests[i].shift) ^ tests[i].flip;
                };
                // Rules mostly have a few tests: those are taken without a loop.
                Lanes m = l;
                // The order of tests is irrelevant because they are combined with AND. Flipped
                // masks also have bits set above the 18 cells, but m starts from l, which clears
                // them.
                switch (test_count) {
                    case 4: m = m & test(3); [[fallthrough]];
                    case 3: m = m & test(2); [[fallthrough]];
                    case 2: m = m & test(1); [[fallthrough]];
                    case 1: m = m & test(0); [[fallthrough]];
                    case 0: break;
                    default:
                        for (size_t i = 0; i < test_count; ++i) m = m & test(i);
                }
                const Lanes kept = l.without(m);
                // Taking the voxels out of left is what makes the first matching rule win.
                kept.store(&left[c]);
                remaining = remaining | kept;
                taken = taken | m;
                // Combined with OR, since rows 14 and 15 come up twice: the second time m is zero
                // there, and a plain store would erase the first result.
                if (target) {
                    (Lanes::load(target + c) | m).store(target + c);
                } else if (other) {
                    uint32_t bits[4];
                    m.store(bits);
                    for (int i = 0; i < 4; ++i) give(out, static_cast<int>(c) + i, bits[i], answer);
                }
            }
            // Layers without voxels left drop out for the following rules, and once none remains
            // the rule loop stops.
            still |= static_cast<uint32_t>(remaining.any()) << layer;
            if (varies) varying_layers |= static_cast<uint32_t>(taken.any()) << layer;
        }
        layers = still;
    }
    // Layers, rows and x are visited in rising order, whatever rule took the voxel, so several
    // Cycle rules interleave their steps on the shared counter as in voxel-by-voxel evaluation.
    for (; varying_layers; varying_layers &= varying_layers - 1) {
        const int first = std::countr_zero(varying_layers) * kCells;
        for (int row = first; row < first + kCells; ++row)
            if (const uint32_t voxels = varying[static_cast<size_t>(row)]) answer_varying(batch, rows_at(row), row, voxels);
    }
}

// The scalar form of the tests above, for one row; it stops as soon as no voxel is left in m.
uint32_t ConnectedVoxel::passing(const CompiledRule& rule, RowsAt rows, uint32_t m) const {
    for (const RowTest *t = tests_.data() + rule.first_test, *end = tests_.data() + rule.end_test; t != end && m; ++t)
        m &= ((t->own_rows ? rows.own_type : rows.not_empty)[t->row_delta] >> t->shift) ^ t->flip;
    return m;
}

// For kUnchanged no branch applies and nothing is written. An entry of one_by_one is set together
// with its bit in each, and entries are not cleared between batches, so the bit tells whether an
// entry counts.
void ConnectedVoxel::give(world::RenderBatchAnswers& out, int row, uint32_t bits, const Answer& a) {
    if (a.code >= 0) out.chosen[static_cast<size_t>(a.code)][static_cast<size_t>(row)] |= bits;
    else if (a.code == kNone) out.none[static_cast<size_t>(row)] |= bits;
    else if (a.code == kOther) {
        out.each[static_cast<size_t>(row)] |= bits;
        for (; bits; bits &= bits - 1) out.one_by_one[static_cast<size_t>(row * kCells + std::countr_zero(bits))] = a.other;
    }
}

// The varying mask says that a voxel's rule is Random or Cycle but not which one, so the rule is
// searched again here. That loop has no bound of its own: it ends because resolve_batch passes
// just voxels that some rule has taken.
void ConnectedVoxel::answer_varying(const world::RenderBatch& batch, RowsAt rows, int row, uint32_t voxels) {
    const int y = row / kCells, z = row % kCells;
    for (; voxels; voxels &= voxels - 1) {
        const int x = std::countr_zero(voxels);
        // The voxel's rule: the first it matches.
        size_t r = 0;
        while (!passing(rules_[r], rows, 1u << x)) ++r;
        const CompiledRule& rule = rules_[r];
        int32_t pick;
        if (rule.kind == Kind::Cycle) {
            pick = step_cycle(static_cast<int32_t>(rule.answer_count));
        } else {
            // Without a world the voxel gets no answer and keeps its definition, the same result
            // as in apply.
            if (!batch.world) continue;
            const Vector3d position{static_cast<double>(batch.origin.x + x), static_cast<double>(batch.origin.y + y),
                                    static_cast<double>(batch.origin.z + z)};
            pick = batch.world->get_random_int(0, static_cast<int>(rule.answer_count), position);
        }
        // The pick is relative to the rule's own set, hence the offset into the shared answers_.
        give(*batch.answers, row, 1u << x, answers_[rule.first_answer + static_cast<uint32_t>(pick)]);
    }
}

// Compares with the type index stored by the latest evaluation; until resolve or resolve_batch has
// run, that is the initial 0.
bool ConnectedVoxel::CheckConfigRuleMatch(ConnectedVoxelConfigMatch match, int typeIndex) const {
    return holds(match, typeIndex, voxelDefinitionTypeIndex.load(std::memory_order_relaxed));
}

}  // namespace Brickwise
