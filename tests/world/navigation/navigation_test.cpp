// Navigation tiles built from small voxel grids: paths across chunk columns, walls, steps,
// rebuilds after an edit, builds on several threads and a crowd that walks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <thread>

#include "world/navigation/navigation.h"

namespace {

using navigation::Column;
using navigation::NavMesh;
using navigation::NavSettings;
using navigation::TileInput;
using engine::Vector3;

// Both the voxel input and the settings take their height from here, and they have to agree:
// build_tile refuses an input made for a different world height.
constexpr int kHeight = 32;

// A voxel landscape given by a function of world voxel coordinates.
using Solid = std::function<bool(int x, int y, int z)>;

// Fills one column's input, including a margin of kTileBorder voxels on each side in x and z. The
// input is indexed by column-local coordinates while solid is asked in world coordinates, so for
// column x = 1 local x = -1 reads world x = 15, a voxel of column 0. The margin thus holds what
// the neighbouring columns really contain.
TileInput input_for(Column c, const Solid& solid) {
    TileInput in(c, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int z = -navigation::kTileBorder; z < 16 + navigation::kTileBorder; ++z)
            for (int x = -navigation::kTileBorder; x < 16 + navigation::kTileBorder; ++x)
                in.set(x, y, z, solid(c.x * 16 + x, y, c.z * 16 + z));
    return in;
}

NavSettings settings() {
    NavSettings s;
    s.world_height = kHeight;
    return s;
}

// Builds the columns x 0..columns-1, z 0 into the mesh.
void build(NavMesh& mesh, const Solid& solid, int columns = 2) {
    // The ASSERT macros in this helper return from the helper alone, so a calling test carries on
    // after a failed build, with the failure recorded. The error is checked before the tile is
    // moved into the mesh.
    for (int cx = 0; cx < columns; ++cx) {
        navigation::Tile tile = navigation::build_tile(input_for({cx, 0}, solid), mesh.settings());
        ASSERT_TRUE(tile.error.empty()) << tile.error;
        ASSERT_TRUE(mesh.add_tile(std::move(tile))) << mesh.last_error();
    }
}

// Ground: solid below y = 5 (tops at 5).
bool ground(int, int y, int) { return y < 5; }

// Height is left out; where it matters a test checks y separately.
float distance2d(engine::Vector3 a, engine::Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(Navigation, APathRunsAcrossTwoChunkColumns) {
    NavMesh mesh(settings());
    build(mesh, ground);
    EXPECT_EQ(mesh.tile_count(), 2u);
    const engine::Vector3 start{4, 5, 8}, goal{28, 5, 8};
    navigation::PathResult path = mesh.find_path(start, goal);
    ASSERT_TRUE(path.found);
    ASSERT_GE(path.points.size(), 2u);
    EXPECT_LT(distance2d(path.points.back(), goal), 0.2f);
    EXPECT_NEAR(path.points.back().y, 5, 0.3f);
    EXPECT_NEAR(path.length(), 24, 0.5f);   // straight: the tiles are stitched at x = 16
}

TEST(Navigation, WallsBlockOrDivertPaths) {
    struct Case {
        // The length bounds are read only when found is true, so blocked cases leave them at 0.
        const char* name;
        Solid solid;
        float goal_y;
        bool found;
        float min_length, max_length;
    } cases[] = {
        {"open ground", ground, 5, true, 9.5f, 10.5f},
        {"a wall across the world", [](int x, int y, int z) { return y < 5 || (x == 10 && y < 8) || z < -8 || z > 24; }, 5, false, 0, 0},
        // Through the gap at z 1..3, around the wall's end rather than straight on.
        {"a wall with a gap", [](int x, int y, int z) { return y < 5 || (x == 10 && y < 8 && (z < 1 || z > 3)); }, 5, true, 12.5f, 16},
        {"a one-voxel step", [](int x, int y, int) { return y < 5 || (x >= 10 && y < 6); }, 6, true, 9.5f, 11.5f},
        {"a two-voxel step", [](int x, int y, int) { return y < 5 || (x >= 10 && y < 7); }, 7, false, 0, 0},
    };
    // One column is enough here, as start and goal are 10 apart in x within column 0. For the gap
    // case, rounding the wall's end near z = 4 takes about 6.4 to reach x = 10, 1 through the wall
    // and 5.7 on to the goal, roughly 13.1, which the 12.5 lower bound tells apart from a straight
    // 10.
    for (const Case& c : cases) {
        NavMesh mesh(settings());
        build(mesh, c.solid, 1);
        navigation::PathResult path = mesh.find_path({5, 5, 8}, {15, c.goal_y, 8});
        EXPECT_EQ(path.found, c.found) << c.name;
        if (c.found) {
            EXPECT_GE(path.length(), c.min_length) << c.name;
            EXPECT_LE(path.length(), c.max_length) << c.name;
        }
    }
}

TEST(Navigation, RebuildingAColumnAfterAnEditChangesThePath) {
    NavMesh mesh(settings());
    // The wall at x = 20 stands in column 1, which covers x 16 to 31.
    auto walled = [](int x, int y, int z) { return y < 5 || (x == 20 && y < 8) || z < -8 || z > 24; };
    build(mesh, walled);
    EXPECT_FALSE(mesh.find_path({4, 5, 8}, {28, 5, 8}).found);
    // The wall is dug out: only its column is rebuilt.
    navigation::Tile tile = navigation::build_tile(input_for({1, 0}, ground), mesh.settings());
    ASSERT_TRUE(mesh.add_tile(std::move(tile)));
    // Adding a tile for a column that already has one replaces it, so the count stays at 2.
    EXPECT_EQ(mesh.tile_count(), 2u);
    EXPECT_TRUE(mesh.find_path({4, 5, 8}, {28, 5, 8}).found);
    // A column emptied of every voxel leaves no tile.
    ASSERT_TRUE(mesh.add_tile(navigation::build_tile(input_for({1, 0}, [](int, int, int) { return false; }), mesh.settings())));
    EXPECT_FALSE(mesh.has_tile({1, 0}));
    EXPECT_EQ(mesh.tile_count(), 1u);
}

TEST(Navigation, TilesBuiltOnSeveralThreadsMatchOneThread) {
    // Depends on nothing but its arguments, so the worker threads can call it at the same time.
    // Ground heights stay between 0 and 10, well under kHeight.
    auto hills = [](int x, int y, int z) { return y < 5 + int(3 * std::sin(x * 0.3) + 2 * std::cos(z * 0.2)); };
    std::map<int, int> serial;
    for (int cx = -2; cx < 2; ++cx) serial[cx] = navigation::build_tile(input_for({cx, 1}, hills), settings()).polygons;
    // Sized up front so that each thread writes its own element: no lock is needed and the vector
    // never reallocates under a worker.
    std::vector<navigation::Tile> tiles(4);
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&, i] { tiles[static_cast<size_t>(i)] = navigation::build_tile(input_for({i - 2, 1}, hills), settings()); });
    // The tiles may be read only once every worker has finished; the mesh is then filled from this
    // thread alone.
    for (auto& t : workers) t.join();
    NavMesh mesh(settings());
    for (int i = 0; i < 4; ++i) {
        // Worker i built column i - 2, so tile 0 is compared with serial[-2].
        EXPECT_EQ(tiles[static_cast<size_t>(i)].polygons, serial[i - 2]);
        EXPECT_GT(tiles[static_cast<size_t>(i)].polygons, 0);
        EXPECT_TRUE(mesh.add_tile(std::move(tiles[static_cast<size_t>(i)])));
    }
    EXPECT_EQ(mesh.tile_count(), 4u);
}

TEST(Navigation, MalformedSettingsAreRefusedWithTheReason) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(NavSettings&)> spoil;
        const char* says;
    } cases[] = {
        {"radius NaN", [&](NavSettings& s) { s.agent_radius = nan; }, "agent_radius"},
        {"radius too wide for the border", [](NavSettings& s) { s.agent_radius = 3; }, "agent_radius"},
        {"negative height", [](NavSettings& s) { s.agent_height = -1; }, "agent_height"},
        {"climb infinite", [](NavSettings& s) { s.agent_climb = std::numeric_limits<float>::infinity(); }, "agent_climb"},
        {"odd cell size", [](NavSettings& s) { s.cell_size = 0.3f; }, "cell_size"},
        {"no height", [](NavSettings& s) { s.world_height = 0; }, "world_height"},
    };
    // The unspoiled settings pass, so each refusal below comes from the one field its case
    // changes.
    EXPECT_EQ(navigation::validate(settings()), "");
    for (const Case& c : cases) {
        NavSettings s = settings();
        c.spoil(s);
        EXPECT_NE(navigation::validate(s).find(c.says), std::string::npos) << c.name;
        // The input takes its height from the spoiled settings, so the two agree and the error has
        // to name the bad field rather than a height mismatch.
        navigation::Tile tile = navigation::build_tile(TileInput({0, 0}, s.world_height), s);
        EXPECT_TRUE(tile.empty()) << c.name;
        EXPECT_NE(tile.error.find(c.says), std::string::npos) << c.name;
    }
    // An input made for another world height is refused too, and so is one of no height.
    EXPECT_FALSE(navigation::build_tile(TileInput({0, 0}, 16), settings()).error.empty());
    EXPECT_FALSE(navigation::build_tile(TileInput({0, 0}, -5), settings()).error.empty());
}

TEST(Navigation, ACrowdAgentWalksToItsDestinationAcrossColumns) {
    NavMesh mesh(settings());
    build(mesh, ground);
    navigation::Crowd crowd(mesh);
    EXPECT_EQ(crowd.add_agent({4, 40, 8}), -1);   // far above the mesh
    int agent = crowd.add_agent({4, 5, 8});
    ASSERT_GE(agent, 0);
    // The mesh covers x 0 to 31 and z 0 to 15, so this point is off it. The refusal must not keep
    // the agent from accepting a valid destination next.
    EXPECT_FALSE(crowd.set_destination(agent, {100, 5, 100}));
    ASSERT_TRUE(crowd.set_destination(agent, {28, 5, 8}));
    // 720 steps of 1/60 s make 12 seconds for a walk of 24, so the agent must average about 2
    // units a second. The rebuild at step 90 comes after 1.5 seconds.
    for (int i = 0; i < 60 * 12; ++i) {
        // Both columns are rebuilt under the walking agent (an edit): it keeps going.
        if (i == 90) build(mesh, ground);
        crowd.update(1.0f / 60);
    }
    EXPECT_LT(distance2d(crowd.position(agent), {28, 5, 8}), 1.0f);
    crowd.remove_agent(agent);
    EXPECT_EQ(crowd.agent_count(), 0);
}

}  // namespace
