// Bullet bodies against small hand-built voxel grids: where boxes come to rest, what grenades
// report, and what happens at chunk borders and after edits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "world/physics/physics_world.h"

namespace {

using physics::BodyId;
using physics::Cell;
using physics::PhysicsWorld;
using physics::SolidChunk;

// A chunk whose bottom `layers` voxel layers are solid.
SolidChunk floor_chunk(Cell coord, int layers = 1) {
    // Each entry in rows is one line of 16 voxels along x, stored as bits and found at y * 16 + z,
    // so 0xFFFF fills the whole line. The highest layer a chunk holds is y = 15, whose last entry
    // is 15 * 16 + 15 = 255, so layers must not exceed 16.
    SolidChunk c;
    c.coord = coord;
    for (int y = 0; y < layers; ++y)
        for (int z = 0; z < 16; ++z) c.rows[static_cast<size_t>(y * 16 + z)] = 0xFFFF;
    return c;
}

physics::DynamicVoxelDesc voxel(world::Vector3d center, float size = 1) {
    physics::DynamicVoxelDesc d;
    d.center = center;
    d.size = size;
    return d;
}

physics::GrenadeDesc grenade_at(world::Vector3d center, engine::Vector3 velocity = {}) {
    physics::GrenadeDesc g;
    g.center = center;
    g.velocity = velocity;
    return g;
}

// Steps at the engine's fixed rate until every given voxel reported rest, at most `seconds`.
std::vector<physics::RestingVoxel> settle(PhysicsWorld& w, std::size_t expected, float seconds = 8) {
    // Taking the resting voxels also clears them from the world, so they are gathered here across
    // steps. On a timeout the list comes back shorter than expected, which is why callers check
    // its size before they index into it.
    std::vector<physics::RestingVoxel> rested;
    for (float t = 0; t < seconds && rested.size() < expected; t += 0.02f) {
        w.step(0.02f);
        for (auto& r : w.take_resting_voxels()) rested.push_back(r);
    }
    return rested;
}

TEST(ChunkShape, MergesSolidVoxelsIntoFewBoxes) {
    struct Case {
        const char* name;
        SolidChunk chunk;
        std::size_t boxes;
    };
    SolidChunk single;
    single.set(3, 4, 5, true);
    SolidChunk two_floors = floor_chunk({}, 1);
    // A second layer at y = 10 with only x = 0 to 7 solid. Air separates it from the floor, so the
    // two can't share a box.
    for (int z = 0; z < 16; ++z) two_floors.rows[static_cast<size_t>(10 * 16 + z)] = 0x00FF;
    SolidChunk checker;
    // Even rows hold the even x, odd rows the odd x, so no two solid voxels share a face and
    // nothing can merge: 16 rows of 8 voxels give 128 boxes.
    for (int z = 0; z < 16; ++z) checker.rows[static_cast<size_t>(z)] = (z & 1) ? 0xAAAA : 0x5555;
    Case cases[] = {
        {"empty", SolidChunk{}, 0},
        {"one voxel", single, 1},
        {"a flat floor", floor_chunk({}), 1},
        {"a solid chunk", floor_chunk({}, 16), 1},
        {"a floor and half a ceiling", two_floors, 2},
        {"a checker board layer", checker, 128},
    };
    for (const Case& c : cases) {
        physics::ChunkShape shape = physics::build_chunk_shape(c.chunk);
        EXPECT_EQ(shape.boxes.size(), c.boxes) << c.name;
        // The boxes cover exactly the solid voxels.
        SolidChunk covered;
        int volume = 0;
        for (const auto& b : shape.boxes)
            for (int y = b.min.y; y < b.min.y + b.size.y; ++y)
                for (int z = b.min.z; z < b.min.z + b.size.z; ++z)
                    for (int x = b.min.x; x < b.min.x + b.size.x; ++x) {
                        // Checked before the voxel is marked, so a voxel that lies in two boxes
                        // fails here. The comparison of rows after the loops then catches voxels
                        // left out as well as air that was covered.
                        EXPECT_FALSE(covered.solid(x, y, z)) << c.name << " overlaps";
                        covered.set(x, y, z, true);
                        ++volume;
                    }
        EXPECT_EQ(covered.rows, c.chunk.rows) << c.name;
    }
}

TEST(PhysicsWorld, ABoxFallsOntoAFloorAndRestsOnIt) {
    PhysicsWorld w;
    w.set_chunk(floor_chunk({0, 0, 0}, 2));   // solid up to y = 2
    // The box is 1 wide, so its centre comes to rest half a unit above the floor's top: 2 + 0.5 =
    // 2.5, which lies in cell y = 2. The 42 is the caller's own value and has to come back with
    // the report.
    BodyId box = w.add_dynamic_voxel({{8.5, 9.5, 8.5}, {}, 1, 1, 42});
    ASSERT_NE(box, 0u);
    auto rested = settle(w, 1);
    ASSERT_EQ(rested.size(), 1u);
    EXPECT_EQ(rested[0].body, box);
    EXPECT_EQ(rested[0].user, 42u);
    EXPECT_NEAR(rested[0].center.y, 2.5, 0.05);
    EXPECT_NEAR(rested[0].center.x, 8.5, 0.05);
    EXPECT_EQ(rested[0].cell, (Cell{8, 2, 8}));
    EXPECT_TRUE(w.body_state(box)->at_rest);
    // Still at rest later: reported once.
    for (int i = 0; i < 100; ++i) w.step(0.02f);
    // settle already took the first report, so anything found here would be a second one for the
    // same rest.
    EXPECT_TRUE(w.take_resting_voxels().empty());
}

TEST(PhysicsWorld, BoxesStackAndRestAtTheirHeights) {
    PhysicsWorld w;
    w.set_chunk(floor_chunk({0, 0, 0}));
    // The boxes start apart, spanning y = 3 to 4 and 6 to 7, and land one after the other. The
    // floor's top is at 1, so the centres end at 1.5 and 2.5; the upper one gets a wider
    // tolerance.
    BodyId low = w.add_dynamic_voxel(voxel({4.5, 3.5, 4.5}));
    BodyId high = w.add_dynamic_voxel(voxel({4.5, 6.5, 4.5}));
    ASSERT_EQ(settle(w, 2).size(), 2u);
    EXPECT_NEAR(w.body_state(low)->center.y, 1.5, 0.06);
    EXPECT_NEAR(w.body_state(high)->center.y, 2.5, 0.08);
}

TEST(PhysicsWorld, BodiesOnChunkBordersRest) {
    struct Case {
        const char* name;
        world::Vector3d start;
        double rest_y;
    } cases[] = {
        {"straddling two chunks along x", {16.0, 5.5, 8.5}, 1.5},
        {"straddling four chunks", {16.0, 5.5, 16.0}, 1.5},
        {"just inside the second chunk", {16.5, 5.5, 15.5}, 1.5},
        {"on the negative side of zero", {-0.5, 5.5, -0.5}, 1.5},
    };
    PhysicsWorld w;
    // Nine floors cover x and z from -16 up to 32, so a box centred on a border at 16 or just
    // below zero has ground under every part of it.
    for (int cx = -1; cx <= 1; ++cx)
        for (int cz = -1; cz <= 1; ++cz) w.set_chunk(floor_chunk({cx, 0, cz}));
    EXPECT_EQ(w.chunk_count(), 9u);
    std::vector<BodyId> ids;
    for (const Case& c : cases) ids.push_back(w.add_dynamic_voxel(voxel(c.start)));
    ASSERT_EQ(settle(w, ids.size()).size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_NEAR(w.body_state(ids[i])->center.y, cases[i].rest_y, 0.06) << cases[i].name;
}

TEST(PhysicsWorld, BodiesStandOnAChunkBelowThroughAVerticalBorder) {
    PhysicsWorld w;
    // Chunk -1 spans y = -16 to 0 and the chunk above it is never set. The box falls through space
    // that has no chunk and must still meet the top face at y = 0.
    w.set_chunk(floor_chunk({0, -1, 0}, 16));   // the whole chunk below y = 0 is solid
    BodyId box = w.add_dynamic_voxel(voxel({3.5, 4.5, 3.5}));
    ASSERT_EQ(settle(w, 1).size(), 1u);
    EXPECT_NEAR(w.body_state(box)->center.y, 0.5, 0.05);
}

TEST(PhysicsWorld, DiggingOutTheFloorWakesARestingBox) {
    PhysicsWorld w;
    SolidChunk ground = floor_chunk({0, 0, 0}, 4);
    w.set_chunk(ground);
    // The ground is solid up to y = 4 and the box's underside starts exactly there, so the first
    // rest is reported without a fall.
    w.add_dynamic_voxel(voxel({5.5, 4.5, 5.5}));
    ASSERT_EQ(settle(w, 1).size(), 1u);
    // Let Bullet put it to sleep, then dig a shaft under it.
    for (int i = 0; i < 200; ++i) w.step(0.02f);
    // The shaft is 3 by 3, wider than the box on every side, and leaves layer 0 in place. The new
    // floor top is y = 1, so the box should come to rest at 1.5.
    for (int y = 1; y < 4; ++y)
        for (int z = 4; z <= 6; ++z)
            for (int x = 4; x <= 6; ++x) ground.set(x, y, z, false);
    // Setting a chunk at a coordinate already in use replaces its shape. The sleeping box has to
    // be woken by this, or it would hang over the shaft and settle would time out with no report.
    w.set_chunk(ground);
    auto rested = settle(w, 1);
    ASSERT_EQ(rested.size(), 1u);
    EXPECT_NEAR(rested[0].center.y, 1.5, 0.06);
    EXPECT_EQ(rested[0].cell, (Cell{5, 1, 5}));
}

TEST(PhysicsWorld, AGrenadeReportsItsFirstContactOnce) {
    PhysicsWorld w;
    w.set_chunk(floor_chunk({0, 0, 0}));
    // A wall at x = 12 so the bouncing grenade hits a second surface too.
    SolidChunk wall = floor_chunk({0, 0, 0});
    for (int y = 1; y < 8; ++y)
        for (int z = 0; z < 16; ++z) wall.set(12, y, z, true);
    // This replaces the plain floor set above, as both have the same coordinate; the wall chunk
    // therefore carries its own floor layer.
    w.set_chunk(wall);
    physics::GrenadeDesc g;
    g.center = {6.5, 4, 8.5};
    g.velocity = {9, 2, 0};
    g.restitution = 0.6f;
    g.user = 7;
    BodyId grenade = w.add_grenade(g);
    ASSERT_NE(grenade, 0u);
    std::vector<physics::FirstContact> contacts;
    // 200 steps are 4 seconds, long enough for bounces after the wall. Contacts are collected
    // after every step, so a repeated report at any point would raise the count above one.
    for (int i = 0; i < 200; ++i) {
        w.step(0.02f);
        for (auto& c : w.take_first_contacts()) contacts.push_back(c);
    }
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].body, grenade);
    EXPECT_EQ(contacts[0].user, 7u);
    // Its first touch is the wall it was thrown at (it flies 5.5 units before it could fall 3).
    EXPECT_NEAR(contacts[0].point.x, 12.0, 0.2);
}

TEST(PhysicsWorld, AFastGrenadeDoesNotPassThroughAThinWall) {
    PhysicsWorld w;
    SolidChunk wall;
    // The wall fills x = 8 to 9. Moved by 2.4 a step from 2.5, the centre would go 4.9, 7.3, 9.7
    // and never be inside the wall at the end of a step, so testing end positions alone would miss
    // it.
    for (int y = 0; y < 16; ++y)
        for (int z = 0; z < 16; ++z) wall.set(8, y, z, true);
    w.set_chunk(wall);
    physics::GrenadeDesc g;
    g.center = {2.5, 8.5, 8.5};
    g.velocity = {120, 0, 0};   // 2.4 units a step, more than the wall is thick
    BodyId grenade = w.add_grenade(g);
    for (int i = 0; i < 30; ++i) w.step(0.02f);
    EXPECT_EQ(w.take_first_contacts().size(), 1u);
    EXPECT_LT(w.body_state(grenade)->center.x, 8.0);
}

TEST(PhysicsWorld, RefusesBodiesThatCannotBeMade) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    PhysicsWorld w;
    w.set_chunk(floor_chunk({0, 0, 0}, 3));
    EXPECT_TRUE(w.solid_at({4.5, 2.5, 4.5}));
    EXPECT_FALSE(w.solid_at({4.5, 3.5, 4.5}));
    EXPECT_FALSE(w.solid_at({nan, 1, 1}));
    // Finite, but far beyond what an integer cell coordinate can hold; the query has to answer
    // false for such a point too.
    EXPECT_FALSE(w.solid_at({1e300, 1, -1e300}));
    // The bodies are requested while this array is being filled, in the order written. The error
    // read after the loop is therefore the one left by the last entry, the grenade inside solid
    // voxels.
    struct Case {
        const char* name;
        BodyId id;
        const char* error;
    } cases[] = {
        {"voxel at NaN", w.add_dynamic_voxel(voxel({nan, 5, 5})), "not a finite number"},
        {"voxel of size 0", w.add_dynamic_voxel(voxel({5, 5, 5}, 0)), "not a finite number"},
        {"grenade with NaN speed", w.add_grenade(grenade_at({5, 5, 5}, {float(nan), 0, 0})), "not a finite number"},
        {"grenade inside solid voxels", w.add_grenade(grenade_at({4.5, 1.5, 4.5})), "inside a solid voxel"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.id, 0u) << c.name;
    EXPECT_NE(w.last_error().find("inside a solid voxel"), std::string::npos);
    EXPECT_EQ(w.body_count(), 0u);
    // Nothing is expected of these two calls except that they return: a step that is not a number
    // or runs backwards must not bring the world down.
    w.step(std::numeric_limits<float>::quiet_NaN());
    w.step(-1);
}

TEST(PhysicsWorld, RemovedBodiesAndChunksAreGone) {
    PhysicsWorld w;
    w.set_chunk(floor_chunk({0, 0, 0}));
    BodyId box = w.add_dynamic_voxel(voxel({8.5, 1.5, 8.5}));
    EXPECT_TRUE(w.remove_body(box));
    EXPECT_FALSE(w.remove_body(box));
    EXPECT_FALSE(w.body_state(box));
    // Replacing the floor with an all-air chunk must drop the chunk itself, not just empty it, so
    // the count returns to zero.
    w.set_chunk(SolidChunk{{0, 0, 0}});   // all air: no shape
    EXPECT_EQ(w.chunk_count(), 0u);
    // Same place as the first box, whose underside touched the floor's top at y = 1. With the
    // floor gone it has to drop below zero within 50 steps, one second.
    BodyId falling = w.add_dynamic_voxel(voxel({8.5, 1.5, 8.5}));
    for (int i = 0; i < 50; ++i) w.step(0.02f);
    EXPECT_LT(w.body_state(falling)->center.y, 0.0);
}

}  // namespace
