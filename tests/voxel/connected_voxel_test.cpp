/*
 * Puts ConnectedVoxel's neighbour rules to the test, first by calling its match and resolve
 * functions directly with chosen neighbour types, then through the placement and render hooks that
 * Init installs in a small live world. Each test starts from a new fixture in which glass owns the
 * rules and three definitions unknown to the world serve as replacements. Rules are tried in list
 * order and the first that holds decides. The answer is a replacement, the incoming definition
 * unchanged, or null for no voxel. Tests that go through the world must set the rules and the
 * event before Init, since Init picks the hook and registers the replacements from them.
 */
#include <gtest/gtest.h>

#include "voxel/connected_voxel.h"
#include "world/world_fixture.h"

using Brickwise::ConnectedVoxel;
using Brickwise::ConnectedVoxelConfig;
using Brickwise::ConnectedVoxelEvent;
using world::VoxelDefinition;
using A = Brickwise::ConnectedVoxelConfigAction;
using M = Brickwise::ConnectedVoxelConfigMatch;

namespace {

// Arguments of the render-time resolution, by name.
struct Around {
    // Values are type indices and 0 means an empty place, so a test names just the neighbours it
    // cares about. Designated initialisers must follow this order of declaration.
    int topCenter = 0, bottomCenter = 0, backLeft = 0, back = 0, backRight = 0, left = 0, right = 0,
        forwardLeft = 0, forward = 0, forwardRight = 0;
};

VoxelDefinition* resolve(ConnectedVoxel& cv, VoxelDefinition* vd, Around a = {}, world::Vector3d p = {}) {
    // The ten named neighbours are those above, below and around the voxel in its own layer. The
    // sixteen zeros leave the other cells of the 3 x 3 x 3 block empty, 26 neighbours in total.
    return cv.ResolveVoxelDefinitionForRendering(p, vd, a.topCenter, a.bottomCenter, a.backLeft, a.back, a.backRight,
                                                 a.left, a.right, a.forwardLeft, a.forward, a.forwardRight, 0, 0, 0,
                                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Puts one condition on all 26 neighbours, so that a test can then change a single field and know
// that it alone makes the difference.
ConnectedVoxelConfig all(M m) {
    ConnectedVoxelConfig c;
    for (M* f : {&c.tl, &c.t, &c.tr, &c.l, &c.r, &c.bl, &c.b, &c.br, &c.tc, &c.bc, &c.tl2, &c.t2, &c.tr2, &c.l2,
                 &c.r2, &c.bl2, &c.b2, &c.br2, &c.tl0, &c.t0, &c.tr0, &c.l0, &c.r0, &c.bl0, &c.b0, &c.br0})
        *f = m;
    return c;
}

struct Fixture : ::testing::Test {
    world_test::TinyWorld t;
    // The world doesn't know these yet: their type index stays 0 until an Init registers them as
    // replacements.
    VoxelDefinition a, b, c;
    ConnectedVoxel cv;
    void SetUp() override {
        for (auto [d, name] : {std::pair{&a, "A"}, std::pair{&b, "B"}, std::pair{&c, "C"}}) {
            d->name = name;
            d->set_all_textures("stone");
        }
        cv.voxelDefinition = t.glass;
        // An empty rule list, which is a different state from no list at all; some tests reset it
        // to get the latter.
        cv.config.emplace();
    }
};

TEST_F(Fixture, ConditionsOnOneNeighbour) {
    // Set by hand because Init isn't called here; Equals and NotEquals compare the neighbour's
    // type with this number.
    cv.voxelDefinitionTypeIndex = 7;
    struct Case {
        M match;
        int type;
        bool holds;
    };
    // Empty and NotEmpty look only at whether the type is 0, whatever the own index is. The last
    // row pins that a match value outside the enum holds, as Anything does.
    const Case cases[] = {
        {M::Anything, 0, true},   {M::Anything, 9, true},  {M::Equals, 7, true},    {M::Equals, 8, false},
        {M::NotEquals, 8, true},  {M::NotEquals, 7, false}, {M::Empty, 0, true},    {M::Empty, 7, false},
        {M::NotEmpty, 1, true},   {M::NotEmpty, 0, false},  {static_cast<M>(42), 0, true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(cv.CheckConfigRuleMatch(k.match, k.type), k.holds) << static_cast<int>(k.match) << " " << k.type;
}

TEST_F(Fixture, FirstMatchingRuleDecides) {
    // Takes the config by value, so front_only can serve several cases without one case's action
    // leaking into the next.
    auto rule = [](ConnectedVoxelConfig c, A action, VoxelDefinition* r) {
        c.action = action;
        c.replacementVoxelDefinition = r;
        return c;
    };
    ConnectedVoxelConfig front_only = all(M::Empty);
    // The other 25 conditions stay Empty. With glass in front the rule holds; with glass behind, t
    // finds 0 and the rule fails; with stone in front, t finds a type other than glass's.
    front_only.t = M::Equals;
    const int own = t.glass->type_index();
    struct Case {
        const char* name;
        std::vector<ConnectedVoxelConfig> rules;
        Around around;
        VoxelDefinition* answer;
    };
    ConnectedVoxelConfig disabled = rule(all(M::Anything), A::Replace, &b);
    disabled.enabled = false;
    const Case cases[] = {
        {"no rules: the incoming definition", {}, {}, t.glass},
        {"all Anything matches and hides later rules", {rule(all(M::Anything), A::Replace, &a), rule(all(M::Anything), A::Replace, &b)}, {}, &a},
        {"only neighbour a voxel of its own in front", {rule(front_only, A::Replace, &a)}, {.forward = own}, &a},
        {"the same, seen from behind, does not match", {rule(front_only, A::Replace, &a)}, {.back = own}, t.glass},
        {"a replacement definition is not Equals", {rule(front_only, A::Replace, &a)}, {.forward = t.stone->type_index()}, t.glass},
        {"Replace without a replacement answers none", {rule(all(M::Anything), A::Replace, nullptr)}, {}, nullptr},
        {"Nothing answers none", {rule(all(M::Anything), A::Nothing, &a)}, {}, nullptr},
        {"an unknown action answers the incoming definition", {rule(all(M::Anything), static_cast<A>(9), &a)}, {}, t.glass},
        {"a disabled rule still applies", {disabled}, {}, &b},
        {"no matching rule", {rule(all(M::NotEmpty), A::Replace, &a)}, {}, t.glass},
    };
    // The incoming definition is glass each time, so an answer of glass means that nothing was
    // changed, while null means that no voxel is wanted.
    for (const Case& k : cases) {
        cv.config = k.rules;
        EXPECT_EQ(resolve(cv, t.glass, k.around), k.answer) << k.name;
    }
    cv.config.reset();
    EXPECT_EQ(resolve(cv, t.glass), t.glass) << "no rule list at all";
}

TEST_F(Fixture, RandomPicksBySetPosition) {
    // The picks below are compared with this world's own random numbers, so cv has to be given the
    // same world first.
    cv.Init(t.world.get());
    ConnectedVoxelConfig r = all(M::Anything);
    r.action = A::Random;
    // The list holds a copy of r, which is why the later steps edit the set through cv.config and
    // not through r.
    cv.config = {r};
    EXPECT_EQ(resolve(cv, t.glass), t.glass) << "an empty set answers the incoming definition";
    (*cv.config)[0].replacementVoxelDefinitionSet = {&a};
    EXPECT_EQ(resolve(cv, t.glass, {}, {5, 6, 7}), &a);
    (*cv.config)[0].replacementVoxelDefinitionSet = {&a, &b, &c};
    for (double x = 0; x < 50; ++x) {
        const world::Vector3d p{x, 3, -2};
        VoxelDefinition* first = resolve(cv, t.glass, {}, p);
        EXPECT_EQ(resolve(cv, t.glass, {}, p), first) << "the same position picks the same element";
        // The upper bound of 3 is exclusive, giving 0 to 2 for the three elements; the position
        // and the world are the only inputs to the pick.
        EXPECT_EQ(first, (*cv.config)[0].replacementVoxelDefinitionSet[static_cast<size_t>(t.world->get_random_int(0, 3, p))]);
    }
}

TEST_F(Fixture, CycleAdvancesOneSharedCounter) {
    ConnectedVoxelConfig four = all(M::Anything), two = all(M::Anything);
    four.action = two.action = A::Cycle;
    four.tc = M::NotEmpty;   // the first rule applies with something above
    four.replacementVoxelDefinitionSet = {&a, &b, &c, t.stone};
    two.replacementVoxelDefinitionSet = {&a, &b};
    cv.config = {two};
    // The counter starts at 0 and steps to 1 before the pick, giving b; the next step reaches 2,
    // the size of the set, and wraps to 0, giving a.
    EXPECT_EQ(resolve(cv, t.glass), &b) << "advanced before use";
    EXPECT_EQ(resolve(cv, t.glass), &a);
    EXPECT_EQ(resolve(cv, t.glass), &b);

    cv.cycleIndex = 0;
    cv.config = {four, two};
    const Around above{.topCenter = 1};
    // With something above, the four-element rule applies and the counter goes 1, 2, 3: b, c,
    // stone.
    EXPECT_EQ(resolve(cv, t.glass, above), &b);
    EXPECT_EQ(resolve(cv, t.glass, above), &c);
    EXPECT_EQ(resolve(cv, t.glass, above), t.stone);
    EXPECT_EQ(cv.cycleIndex, 3);
    // With nothing above, the first rule fails and the second continues from the same counter: 3
    // steps to 4, which is past a set of two, so it becomes 0.
    EXPECT_EQ(resolve(cv, t.glass), &a) << "the shorter set wraps a counter past its end";
    EXPECT_EQ(cv.cycleIndex, 0);
    cv.cycleIndex = -7;
    EXPECT_EQ(resolve(cv, t.glass), &a) << "a counter set out of range restarts at 0";
}

TEST_F(Fixture, InitInstallsOneHookAndRegistersTheRules) {
    ConnectedVoxelConfig r = all(M::Anything);
    r.action = A::Replace;
    r.replacementVoxelDefinition = &a;
    // The null entry must be passed over when Init registers the set.
    r.replacementVoxelDefinitionSet = {&b, nullptr};
    cv.config = {r};
    cv.ruleEvent = ConnectedVoxelEvent::WhenRendering;
    cv.Init(t.world.get());
    EXPECT_TRUE(t.glass->render_hook);
    EXPECT_FALSE(t.glass->placement_hook);
    // Both the single replacement and the set's elements get an index, although a Replace rule
    // uses only the former. No rule names c, so it stays unregistered.
    EXPECT_NE(a.type_index(), 0);
    EXPECT_NE(b.type_index(), 0);
    EXPECT_EQ(c.type_index(), 0);

    ConnectedVoxel without_rules;
    without_rules.voxelDefinition = t.stone;
    without_rules.Init(t.world.get());
    EXPECT_FALSE(t.stone->render_hook);
    EXPECT_FALSE(t.stone->placement_hook);
    // The world is kept even when there are no rules and so no hook to install.
    EXPECT_EQ(without_rules.env, t.world.get());
}

TEST_F(Fixture, PlacementAsksTheNeighbourhood) {
    ConnectedVoxelConfig on_stone = all(M::Anything);
    on_stone.bc = M::NotEmpty;
    on_stone.action = A::Replace;
    on_stone.replacementVoxelDefinition = &a;
    // Comes second, so it decides only where nothing lies below; it then needs all 26 neighbours
    // to be empty.
    ConnectedVoxelConfig lone = all(M::Empty);
    lone.action = A::Nothing;
    cv.config = {on_stone, lone};
    EXPECT_EQ(cv.ResolveVoxelDefinition({1, 1, 1}, t.glass, 0), t.glass) << "before Init: unchanged";
    cv.Init(t.world.get());
    ASSERT_TRUE(t.glass->placement_hook);

    // The hook's null answer makes place_voxel report failure and store nothing.
    EXPECT_FALSE(t.world->place_voxel({4, 4, 4}, t.glass)) << "alone: Nothing places nothing";
    EXPECT_EQ(t.world->definition_at({4, 4, 4}), nullptr);
    t.place(6, 3, 4, t.stone);
    EXPECT_TRUE(t.world->place_voxel({6, 4, 4}, t.glass));
    EXPECT_EQ(t.world->definition_at({6, 4, 4}), &a) << "on stone: the replacement is stored";
    EXPECT_EQ(cv.ResolveVoxelDefinition({500, 4, 500}, t.glass, 1), nullptr) << "in no loaded chunk all neighbours are empty";
}

// With the rotation, "forward" turns: the neighbour at +x is forward for rotation 1.
TEST_F(Fixture, PlacementRotatesTheNeighbourhood) {
    ConnectedVoxelConfig front = all(M::Anything);
    // t is the condition on the forward neighbour; the stone at x = 9 is the +x neighbour of the
    // voxel placed at x = 8.
    front.t = M::NotEmpty;
    front.action = A::Replace;
    front.replacementVoxelDefinition = &a;
    cv.config = {front};
    cv.Init(t.world.get());
    t.place(9, 4, 4, t.stone);
    const struct {
        int rotation;
        VoxelDefinition* stored;
    } cases[] = {{0, t.glass}, {1, &a}, {2, t.glass}, {3, t.glass}};
    for (const auto& k : cases) {
        // Removes what the previous rotation stored, so each case places into an empty cell.
        t.world->clear_voxel({8, 4, 4});
        t.world->place_voxel({8, 4, 4}, t.glass, {}, {k.rotation, false, false});
        EXPECT_EQ(t.world->definition_at({8, 4, 4}), k.stored) << "rotation " << k.rotation;
    }
}

TEST_F(Fixture, RenderingNothingKeepsTheVoxelButDrawsNone) {
    ConnectedVoxelConfig r = all(M::Anything);
    r.action = A::Nothing;
    cv.config = {r};
    // With the event on placing, the same Nothing rule would have refused the voxel; on rendering,
    // the world stores it and only the mesh leaves it out.
    cv.ruleEvent = ConnectedVoxelEvent::WhenRendering;
    cv.Init(t.world.get());
    t.place(4, 4, 4, t.glass);
    t.place(5, 4, 4, t.stone);
    EXPECT_EQ(t.world->definition_at({4, 4, 4}), t.glass);
    const auto n = t.mesh_counts();
    EXPECT_EQ(n.cutout, 0u);
    // The face towards the glass counts too: a neighbour that draws nothing must not hide it.
    EXPECT_EQ(n.opaque, 6u) << "the stone beside it shows all its faces";
}

}  // namespace
