// Navigation on a small hand-built world: tiles are built on the world's workers from the
// loaded columns, added at an update, mark their chunks ready, are rebuilt after edits (the
// neighbour's too when the edit is in its border) and stitch into paths across columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>
#include <fstream>

#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "support/temp_dir.h"
#include "world/host_options.h"
#include "world/navigation/tile_cache.h"
#include "world/terrain.h"
#include "world/world_stats.h"
#include "world_fixture.h"

using world::Int3;
using world::Vector3d;
using world_test::TinyWorld;

namespace {

// A stone floor at y = 4 over two columns side by side (x 0..31, z 0..15), walkable at y = 5.
void floor(TinyWorld& t) {
    for (int x = 0; x < 32; ++x)
        for (int z = 0; z < 16; ++z) t.place(x, 4, z, t.stone);
}

bool column_ready(const TinyWorld& t, int cx, int cz) {
    for (int cy = 0; cy < t.world->settings().height_chunks; ++cy)
        if (!t.world->nav_mesh_ready({cx, cy, cz})) return false;
    return true;
}

TEST(WorldNavigation, TilesOfLoadedColumnsMarkTheirChunksReadyAndStitchAcrossBorders) {
    TinyWorld t(2, world::TerrainKind::Empty, true);
    floor(t);
    t.world->set_view_distance(1);
    t.world->update({16, 5, 8});
    t.world->settle();
    EXPECT_EQ(t.world->stats().navigation_jobs_in_flight, 0u);
    EXPECT_TRUE(column_ready(t, 0, 0));
    EXPECT_TRUE(column_ready(t, 1, 0));
    EXPECT_EQ(t.world->navigation_error(), "");

    const auto path = t.world->find_navigation_path({2.5, 5, 8.5}, {29.5, 5, 8.5});
    ASSERT_GE(path.size(), 2u) << "the walk crosses the border of the two columns";
    EXPECT_NEAR(path.back().x, 29.5, 0.5);
    EXPECT_NEAR(path.back().y, 5, 0.6);

    const auto dropped = t.world->nearest_navigation_point({10.5, 60, 8.5});
    ASSERT_TRUE(dropped) << "a point high above the floor finds the floor below";
    EXPECT_NEAR(dropped->y, 5, 0.6);
    EXPECT_FALSE(t.world->nearest_navigation_point({10.5, 5, 40.5})) << "no floor there";
}

TEST(WorldNavigation, EditsRebuildOnAWorkerTheirColumnAndTheNeighbourWhoseBorderTheyTouch) {
    TinyWorld t(2, world::TerrainKind::Empty, true);
    floor(t);
    // A wall across the floor at x = 20, two high: no way from one end to the other.
    for (int z = 0; z < 16; ++z) {
        t.place(20, 5, z, t.stone);
        t.place(20, 6, z, t.stone);
    }
    t.world->set_view_distance(1);
    t.world->update({16, 5, 8});
    t.world->settle();
    auto reaches = [&](Vector3d from, Vector3d to) {
        const auto p = t.world->find_navigation_path(from, to);
        return !p.empty() && std::abs(p.back().x - to.x) < 0.5 && std::abs(p.back().z - to.z) < 0.5;
    };
    ASSERT_FALSE(reaches({2.5, 5, 8.5}, {29.5, 5, 8.5}));

    // A gap in the wall, two voxels wide: only the chunk edited loses its ready state. The
    // next update hands the rebuild to a worker and leaves the chunk not ready; a later one
    // adds the tile.
    for (double z : {8.0, 9.0}) {
        t.world->clear_voxel({20, 5, z});
        t.world->clear_voxel({20, 6, z});
    }
    EXPECT_FALSE(t.world->nav_mesh_ready({1, 0, 0}));
    EXPECT_TRUE(t.world->nav_mesh_ready({0, 0, 0}));
    t.world->update({16, 5, 8});
    EXPECT_EQ(t.world->stats().navigation_jobs_in_flight, 1u);
    EXPECT_FALSE(t.world->nav_mesh_ready({1, 0, 0}));
    t.world->settle();
    EXPECT_TRUE(t.world->nav_mesh_ready({1, 0, 0}));
    EXPECT_TRUE(reaches({2.5, 5, 8.5}, {29.5, 5, 8.5}));

    // An edit inside the two-voxel border rebuilds the column beside it too; one in the
    // middle only its own.
    struct Case {
        const char* what;
        Vector3d at;
        size_t rebuilt;
    };
    const Case cases[] = {{"middle of column 1", {24, 5, 12}, 1}, {"at x = 17, in column 0's border", {17, 5, 12}, 2},
                          {"at x = 15, in column 1's border", {15, 5, 12}, 2}, {"at x = 13, only column 0", {13, 5, 12}, 1}};
    for (const Case& c : cases) {
        const size_t before = t.world->stats().navigation_tiles_built;
        t.place(c.at.x, c.at.y, c.at.z, t.stone);
        t.world->settle();
        EXPECT_EQ(t.world->stats().navigation_tiles_built - before, c.rebuilt) << c.what;
    }
}

// Each column's solid voxels are found once and kept for the tile inputs that read them: edits
// made after the tiles were built (in a column's middle, in the border a neighbour reads, of
// voxels read one by one: glass is solid, water is not) must leave the world walking exactly as
// a world that had those voxels before its first tile.
TEST(WorldNavigation, EditsAfterTheTilesWalkAsTheSameVoxelsFromTheStart) {
    struct Edit {
        double x, y, z;
        bool glass_or_clear;   // glass when placing, else a clearing
        bool place;
    };
    const Edit edits[] = {
        {17, 5, 3, true, true},   {17, 6, 3, true, true},   {17, 5, 4, true, true},   // glass in column 0's border
        {14, 5, 10, false, true}, {15, 5, 10, false, true},                           // stone in column 1's border
        {24, 4, 7, false, false}, {25, 4, 7, false, false},                           // a hole in column 1's floor
        {6, 5, 12, false, true},                                                      // water on column 0's floor
    };
    auto apply = [](TinyWorld& t, const Edit& e) {
        if (!e.place) t.world->clear_voxel({e.x, e.y, e.z});
        else if (e.glass_or_clear) t.place(e.x, e.y, e.z, t.glass);
        else if (e.x == 6) t.place(e.x, e.y, e.z, t.water);
        else t.place(e.x, e.y, e.z, t.stone);
    };
    TinyWorld late(2, world::TerrainKind::Empty, true), early(2, world::TerrainKind::Empty, true);
    floor(late);
    floor(early);
    for (const Edit& e : edits) apply(early, e);
    for (TinyWorld* t : {&late, &early}) {
        t->world->set_view_distance(1);
        t->world->update({16, 5, 8});
        t->world->settle();
    }
    for (const Edit& e : edits) {
        apply(late, e);
        late.world->settle();
    }
    ASSERT_EQ(late.world->navigation_error(), "");
    int walkable = 0;
    for (int x = 0; x < 32; ++x)
        for (int z = 0; z < 16; ++z)
            for (double y : {5.0, 6.0, 7.0}) {
                const Vector3d p{x + 0.5, y, z + 0.5};
                const auto a = late.world->nearest_navigation_point(p, 0.3), b = early.world->nearest_navigation_point(p, 0.3);
                ASSERT_EQ(a.has_value(), b.has_value()) << x << ", " << y << ", " << z;
                if (!a) continue;
                ++walkable;
                EXPECT_NEAR(a->x, b->x, 1e-4);
                EXPECT_NEAR(a->y, b->y, 1e-4);
                EXPECT_NEAR(a->z, b->z, 1e-4);
            }
    EXPECT_GT(walkable, 200) << "most of the floor is walkable";
    const auto late_path = late.world->find_navigation_path({2.5, 5, 2.5}, {29.5, 5, 13.5});
    const auto early_path = early.world->find_navigation_path({2.5, 5, 2.5}, {29.5, 5, 13.5});
    ASSERT_EQ(late_path.size(), early_path.size());
    for (size_t i = 0; i < late_path.size(); ++i) EXPECT_NEAR(late_path[i].x + late_path[i].z, early_path[i].x + early_path[i].z, 1e-4);
}

// Worlds on one terrain share their generated columns and tiles, as the simulator's sessions
// do. A world whose columns are all as generated takes the tiles another world built, by the
// generated columns' name, without building any; a column it edits builds a tile of its own,
// which walks as a world that had the edit before its first tile.
TEST(WorldNavigation, WorldsOnOneTerrainShareGeneratedTilesAndAnEditedColumnBuildsItsOwn) {
    auto tiles = std::make_shared<navigation::TileCache>();
    auto columns = std::make_shared<world::ColumnCache>();
    struct Reset {
        ~Reset() { world::host_options() = world::HostOptions{}; }
    } reset;
    auto make = [&] {
        world::host_options() = world::HostOptions{true, tiles, columns};
        return std::make_unique<TinyWorld>(2, world::TerrainKind::Hills, true);
    };
    auto load = [](TinyWorld& t) {
        t.world->set_view_distance(1);
        t.world->update({8, 40, 8});
        t.world->settle();
        ASSERT_EQ(t.world->navigation_error(), "");
    };
    // Where the walkable ground is, column by column around the anchor.
    auto ground = [](TinyWorld& t) {
        std::vector<std::optional<Vector3d>> found;
        for (int x = -14; x < 30; x += 3)
            for (int z = -14; z < 30; z += 3) found.push_back(t.world->nearest_navigation_point({x + 0.5, 63, z + 0.5}, 0.4));
        return found;
    };
    auto same = [](const std::vector<std::optional<Vector3d>>& a, const std::vector<std::optional<Vector3d>>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].has_value() != b[i].has_value() || (a[i] && (a[i]->x != b[i]->x || a[i]->y != b[i]->y || a[i]->z != b[i]->z)))
                return false;
        return true;
    };

    auto first = make();
    load(*first);
    const auto built = tiles->counts().builds;
    ASSERT_GT(built, 0u);
    const auto first_ground = ground(*first);
    EXPECT_GT(std::count_if(first_ground.begin(), first_ground.end(), [](const auto& p) { return p.has_value(); }), 100);

    auto second = make();
    load(*second);
    EXPECT_EQ(tiles->counts().builds, built) << "every tile of the second world was found by its columns' generated name";
    EXPECT_TRUE(same(ground(*second), first_ground));

    // A pillar on the ground of column (0, 0): the edited column and the neighbours whose border
    // it is not in are rebuilt or kept, never taken by the generated name.
    const auto at = second->world->nearest_navigation_point({6.5, 63, 6.5}, 0.4);
    ASSERT_TRUE(at);
    const double top = std::floor(at->y + 0.01);
    auto pillar = [&](TinyWorld& t) {
        for (int y = 0; y < 4; ++y)
            for (int x = 5; x < 8; ++x)
                for (int z = 5; z < 8; ++z) t.place(x + 0.5, top + y + 0.5, z + 0.5, t.stone);
    };
    pillar(*second);
    second->world->settle();
    EXPECT_GT(tiles->counts().builds, built) << "the edited column built its own tile";
    const auto edited_ground = ground(*second);
    EXPECT_FALSE(same(edited_ground, first_ground)) << "the pillar changed where the ground is";

    auto third = make();
    pillar(*third);
    load(*third);
    EXPECT_TRUE(same(ground(*third), edited_ground)) << "the edit made after the tiles walks as the edit made before";
}

TEST(WorldNavigation, WithoutTheSettingNoTileIsBuiltAndNoChunkIsReady) {
    TinyWorld t;
    floor(t);
    t.world->set_view_distance(1);
    t.world->update({16, 5, 8});
    t.world->settle();
    EXPECT_FALSE(t.world->nav_mesh_ready({0, 0, 0}));
    EXPECT_EQ(t.world->stats().navigation_tiles, 0u);
    EXPECT_EQ(t.world->add_navigation_agent({2.5, 5, 8.5}, 0), -1);
    EXPECT_NE(t.world->navigation_error(), "");
}

TEST(WorldNavigation, MalformedSettingsFileIsReportedByNameAndKeepsTheDefaults) {
    struct Case {
        const char* what;
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"not JSON", "{\"agentRadius\": ", "navigation.json: is not valid JSON"},
        {"a text for a number", "{\"cellSize\": \"fine\"}", "navigation.json: \"cellSize\" must be a number"},
        {"a radius wider than the border", "{\"agentRadius\": 5}", "navigation.json: agent_radius must be"},
        {"a speed of 0", "{\"agentSpeed\": 0}", "navigation.json: agentSpeed must be"},
        {"not an object", "[1, 2]", "navigation.json: expected an object"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::ofstream(dir.path() / "navigation.json") << c.text;
        world::VoxelLibrary library;
        EXPECT_FALSE(library.load_folder(dir.path().string())) << c.what;
        ASSERT_EQ(library.errors().size(), 1u) << c.what;
        EXPECT_NE(library.errors()[0].find(c.says), std::string::npos) << c.what << ": " << library.errors()[0];
        EXPECT_FLOAT_EQ(library.navigation_settings().agent_radius, world::NavigationSettings{}.agent_radius) << c.what;
    }
    TempDir dir;
    std::ofstream(dir.path() / "navigation.json") << "{\"agentRadius\": 0.3, \"agentSpeed\": 5}";
    world::VoxelLibrary library;
    EXPECT_TRUE(library.load_folder(dir.path().string()));
    EXPECT_FLOAT_EQ(library.navigation_settings().agent_radius, 0.3f);
    EXPECT_FLOAT_EQ(library.navigation_settings().agent_speed, 5.0f);
}

TEST(WorldNavigation, CrowdAgentsWalkTheWorldsMesh) {
    TinyWorld t(2, world::TerrainKind::Empty, true);
    floor(t);
    t.world->set_view_distance(1);
    t.world->update({16, 5, 8});
    t.world->settle();
    EXPECT_EQ(t.world->add_navigation_agent({5.5, 30, 40.5}, 0), -1) << "nothing below";
    const int agent = t.world->add_navigation_agent({2.5, 12, 8.5}, 4);
    ASSERT_GE(agent, 0) << "joins on the floor below";
    EXPECT_NEAR(t.world->navigation_agent_position(agent).y, 5, 0.6);
    ASSERT_TRUE(t.world->set_navigation_destination(agent, {28.5, 40, 8.5}));
    for (int i = 0; i < 60 * 10; ++i) t.world->step_navigation(1.0f / 60);
    const Vector3d at = t.world->navigation_agent_position(agent);
    EXPECT_NEAR(at.x, 28.5, 0.6);
    EXPECT_NEAR(at.z, 8.5, 0.6);
    EXPECT_TRUE(t.world->navigation_agent_on_mesh(agent));

    // The columns unload far behind the anchor: their tiles go, and the agent with them.
    t.world->update({4000, 5, 4000});
    t.world->settle();
    EXPECT_EQ(t.world->stats().navigation_tiles, 0u) << "the floor's tiles went with it; the new columns hold no ground";
    t.world->step_navigation(1.0f / 60);
    EXPECT_FALSE(t.world->navigation_agent_on_mesh(agent));
}

}  // namespace
