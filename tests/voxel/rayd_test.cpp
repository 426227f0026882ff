/*
 * Checks a ray with a double-precision origin and a float direction, from normalising and printing
 * to box tests and world raycasts. The pure calculations run through tables of inputs and expected
 * answers, while the pivot conversion and the raycast need a live world. Intersects treats the ray
 * as a line endless both ways, whereas Raycast looks forward and stops at the given reach.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "voxel/rayd.h"
#include "world/world_fixture.h"

using Brickwise::Rayd;
using engine::Vector3;
using world::Bounds;
using world::Vector3d;

namespace {

// The constructor and the setter must agree: {3, 0, 4} has length 5 and becomes {0.6, 0, 0.8}. A
// direction too short to normalise becomes zero instead of dividing by a tiny length.
TEST(Rayd, NormalisesItsDirection) {
    struct Case {
        Vector3 in, out;
    };
    const Case cases[] = {
        {{0, 0, 2}, {0, 0, 1}},
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, 0, 0}, {0, 0, 0}},
        {{0.00001f, 0, 0}, {0, 0, 0}},   // length 0.00001 or less counts as none
        {{0.00002f, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rayd({1, 2, 3}, c.in).direction(), c.out) << c.in.x << " " << c.in.z;
        // Starts with a non-zero direction, so a row that expects zero shows that the setter
        // replaced it.
        Rayd r({0, 0, 0}, {1, 0, 0});
        r.direction(c.in);
        EXPECT_EQ(r.direction(), c.out) << "written directions are normalised too";
    }
    Rayd r({1, 2, 3}, {0, 2, 0});
    r.origin({-4, 5, 6.5});
    EXPECT_EQ(r.origin(), (Vector3d{-4, 5, 6.5}));
    EXPECT_EQ(r.direction(), (Vector3{0, 1, 0})) << "writing the origin leaves the direction";
}

TEST(Rayd, GetPointWalksAlongTheDirection) {
    const Rayd r({1e9, 2, 3}, {0, 0, 1});
    EXPECT_EQ(r.GetPoint(0), r.origin());
    EXPECT_EQ(r.GetPoint(-1), (Vector3d{1e9, 2, 2}));
    EXPECT_EQ(r.GetPoint(2.5f), (Vector3d{1e9, 2, 5.5})) << "the origin keeps double precision";
}

TEST(Rayd, PrintsInTheInvariantForm) {
    struct Case {
        Vector3d origin;
        Vector3 dir;
        const char* format;
        const char* text;
    };
    // 0.25 is an exact tie and prints as 0.3 under F1. In the G row, 0.6f prints as 0.6 although
    // its value widened to double is about 0.600000024, so the direction has to be formatted at
    // float precision.
    const Case cases[] = {
        {{1, 2, 3}, {0, 0, 1}, nullptr, "Origin: (1.0, 2.0, 3.0), Dir: (0.0, 0.0, 1.0)"},
        {{1, 2, 3}, {0, 0, 1}, "", "Origin: (1.0, 2.0, 3.0), Dir: (0.0, 0.0, 1.0)"},
        {{1.23456, -2, 1234.5}, {0, 1, 0}, "F3", "Origin: (1.235, -2.000, 1234.500), Dir: (0.000, 1.000, 0.000)"},
        {{0.25, 2.5, -0.05}, {0, 0, 1}, "F1", "Origin: (0.3, 2.5, -0.1), Dir: (0.0, 0.0, 1.0)"},
        {{1234567.891, 0, 0}, {1, 0, 0}, "N2", "Origin: (1,234,567.89, 0.00, 0.00), Dir: (1.00, 0.00, 0.00)"},
        {{1500, 0.5, 0}, {1, 0, 0}, "E2", "Origin: (1.50E+003, 5.00E-001, 0.00E+000), Dir: (1.00E+000, 0.00E+000, 0.00E+000)"},
        {{0.1, 1e20, 2.5}, {0.6f, 0, 0.8f}, "G", "Origin: (0.1, 1E+20, 2.5), Dir: (0.6, 0, 0.8)"},
    };
    for (const Case& c : cases) {
        const Rayd r(c.origin, c.dir);
        // A null format stands for calling the overload without an argument.
        EXPECT_EQ(c.format ? r.ToString(c.format) : r.ToString(), c.text);
    }
}

TEST(Rayd, FormatsNumbersLikeTheInvariantCulture) {
    struct Case {
        double value;
        const char* format;
        const char* text;
    };
    // Rounding goes by the stored binary value: 0.125 is exact, so it is a true tie and rounds up
    // in size, while 1.005 is not. 999.96 carries into a new digit. G3 turns to an exponent for
    // 123456 because its exponent, 5, is not below the precision, 3.
    const Case cases[] = {
        {2.5, "F0", "3"},          // halves round away from zero
        {0.125, "F2", "0.13"},
        {-0.125, "F2", "-0.13"},
        {1.005, "F2", "1.00"},     // 1.005 is a little below 1.005
        {999.96, "F1", "1000.0"},
        {std::numeric_limits<double>::quiet_NaN(), "F1", "NaN"},
        {-std::numeric_limits<double>::infinity(), "F1", "-Infinity"},
        {0.00001, "G", "1E-05"},
        {123456.0, "G3", "1.23E+05"},
    };
    for (const Case& c : cases) EXPECT_EQ(Brickwise::format_invariant(c.value, c.format, false), c.text) << c.value << " " << c.format;
}

TEST(Rayd, IntersectsTheLineThroughTheRay) {
    // The second vector is the half size: this box spans -0.5 to 0.5 on each axis, which puts x =
    // 0.5 exactly on a face's plane.
    const Bounds unit{{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
    struct Case {
        const char* name;
        Vector3d origin;
        Vector3 dir;
        Bounds box;
        bool hit;
    };
    // For the diagonal miss, count in steps of (1, 1, 1): x and z are inside the box from step 9.5
    // to 10.5, but y, starting at -8, from 7.5 to 8.5. The spans do not overlap, so the line
    // misses.
    const Case cases[] = {
        {"straight at the box", {0, 0, -10}, {0, 0, 1}, unit, true},
        {"away from the box: behind the origin still counts", {0, 0, -10}, {0, 0, -1}, unit, true},
        {"beside the box", {5, 0, 0}, {0, 0, 1}, unit, false},
        {"diagonally through", {-10, -10, -10}, {1, 1, 1}, unit, true},
        {"diagonally past", {-10, -8, -10}, {1, 1, 1}, unit, false},
        {"parallel, on a face's plane: that axis gives NaN and no miss", {0.5, 0, -10}, {0, 0, 1}, unit, true},
        // The axis whose plane the ray starts on bounds nothing; the other parallel axis misses.
        {"parallel to two axes, on one face's plane, beside the box", {0.5, 3, -10}, {0, 0, 1}, unit, false},
        {"parallel to two axes, on one face's plane, inside the other slab", {0.5, 0.2, -10}, {0, 0, 1}, unit, true},
        {"parallel to two axes, on both faces' planes (an edge)", {0.5, 0.5, -10}, {0, 0, 1}, unit, true},
        {"parallel to two axes, off both planes", {0.7, 3, -10}, {0, 0, 1}, unit, false},
        {"a far box", {0, 0, 0}, {1, 0, 0}, Bounds{{1e6f, 0, 0}, {1, 1, 1}}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(Rayd(c.origin, c.dir).Intersects(c.box), c.hit) << c.name;
}

TEST(Rayd, ConvertsEngineRaysThroughThePivot) {
    const Rayd r = Rayd::FromEngineRay(engine::Ray({1000, 5, -500}, {0, 0, 3}), {1000, 42, -500});
    EXPECT_EQ(r.origin(), (Vector3d{0, 5, 0})) << "the pivot's y is not applied";
    EXPECT_EQ(r.direction(), (Vector3{0, 0, 1}));
    world::VoxelLibrary library;
    world::WorldSettings s;
    s.world_pivot = {1000, 0, -500};
    s.worker_threads = 1;
    // Has to exist before the conversion below, which names no pivot and still shifts by this
    // world's: 1000.5 - 1000 = 0.5 and -499 + 500 = 1.
    world::VoxelWorld w(library, s);
    const Rayd through_world = engine::Ray({1000.5f, 5, -499}, {1, 0, 0});
    EXPECT_EQ(through_world.origin(), (Vector3d{0.5, 5, 1}));
}

}  // namespace

namespace {

// The world's raycast through a double-precision ray: the hit voxel, its face, the distance and
// the cell before it, for aiming and placing.
TEST(Rayd, RaycastFindsTheVoxelInFront) {
    world_test::TinyWorld t;
    t.place(8, 4, 4, t.stone);
    // The voxel fills x from 8 to 9, so its near face is 8 - 3.5 = 4.5 away: inside a reach of 10,
    // outside a reach of 4. The direction has length 2, yet distances count in voxels because the
    // ray normalises it.
    const Brickwise::Rayd ray({3.5, 4.5, 4.5}, {2, 0, 0});
    auto hit = Brickwise::Raycast(*t.world, ray, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->voxel, (world::Int3{8, 4, 4}));
    EXPECT_EQ(hit->before, (world::Int3{7, 4, 4}));
    // Travelling towards +x, the ray enters through the Left face, and the cell before the hit is
    // one lower in x.
    EXPECT_EQ(hit->face, world::FaceDirection::Left);
    EXPECT_NEAR(hit->distance, 4.5, 1e-6);
    EXPECT_FALSE(Brickwise::Raycast(*t.world, ray, 4)) << "beyond the reach";
}

}  // namespace
