// The player's body against a small empty world with hand-placed floors, walls and steps, at 20
// and at 60 frames a second: it lands on a one-voxel floor from a fast fall, stops flush at a
// wall at run speed, jumps onto a one-voxel step, jumps as high at both rates, still falls
// when pressed against a wall, and climbs out of a voxel placed into it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "voxel/player/player_body.h"

namespace {

using player::BodyTuning;
using player::MoveIntent;
using player::PlayerBody;
using world::Vector3d;

class PlayerBodyTest : public ::testing::TestWithParam<int> {
protected:
    PlayerBodyTest() {
        auto d = std::make_unique<world::VoxelDefinition>();
        d->name = "Stone";
        d->set_all_textures("stone");
        stone_ = library_.add_definition(std::move(d));
        world::WorldSettings s;
        s.terrain = world::TerrainKind::Empty;
        s.view_distance = 1;
        s.height_chunks = 4;
        s.worker_threads = 1;
        s.default_voxel = "Stone";
        world_ = std::make_unique<world::VoxelWorld>(library_, s);
        world_->update({8, 8, 8});
        world_->settle();
        // A floor, one voxel thick, under the middle chunk column: its top is y = 11.
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z) place(x, 10, z);
    }

    void place(int x, int y, int z) { world_->place_voxel({x + 0.5, y + 0.5, z + 0.5}, stone_, {}, {0, false, false}); }
    void clear(int x, int y, int z) { world_->clear_voxel({x + 0.5, y + 0.5, z + 0.5}, false); }

    double dt() const { return 1.0 / GetParam(); }
    // Runs the body for this many seconds at the test's frame rate.
    void run(double seconds, double yaw, MoveIntent intent) {
        const int frames = static_cast<int>(seconds * GetParam() + 0.5);
        for (int i = 0; i < frames; ++i) {
            player::step_body(*world_, body_, tuning_, yaw, intent, dt());
            intent.jump = false;
        }
    }

    world::VoxelLibrary library_;
    world::VoxelDefinition* stone_ = nullptr;
    std::unique_ptr<world::VoxelWorld> world_;
    BodyTuning tuning_;
    PlayerBody body_;
};

TEST_P(PlayerBodyTest, FastFallLandsOnAOneVoxelFloor) {
    body_.place_feet({8.5, 50, 8.5}, tuning_);
    body_.velocity.y = -tuning_.terminal_speed;
    run(2, 0, {});
    EXPECT_EQ(body_.feet().y, 11.0);
    EXPECT_TRUE(body_.on_ground);
    EXPECT_EQ(body_.velocity.y, 0.0);
}

TEST_P(PlayerBodyTest, RunningIntoAWallStopsFlushAndSlidesAlongIt) {
    for (int y = 11; y < 14; ++y)
        for (int z = 0; z < 16; ++z) place(12, y, z);
    body_.place_feet({8.5, 11, 8.5}, tuning_);
    run(2, 90, {.forward = 1, .run = true});
    EXPECT_EQ(body_.max.x, 12.0) << "the box's face rests on the wall's face";
    EXPECT_EQ(body_.feet().y, 11.0);
    // Pushing into the wall at an angle slides along it.
    const double z = body_.feet().z;
    run(0.5, 90, {.right = -1, .forward = 1});
    EXPECT_EQ(body_.max.x, 12.0);
    EXPECT_GT(body_.feet().z, z + 1);
}

TEST_P(PlayerBodyTest, JumpsOntoAOneVoxelStepButDoesNotWalkUpIt) {
    for (int x = 10; x < 16; ++x)
        for (int z = 0; z < 16; ++z) place(x, 11, z);
    body_.place_feet({8.5, 11, 8.5}, tuning_);
    run(0.2, 90, {});
    run(1, 90, {.forward = 1});
    EXPECT_EQ(body_.max.x, 10.0) << "walking stops at the step";
    EXPECT_EQ(body_.feet().y, 11.0);
    run(1, 90, {.forward = 1, .jump = true});
    EXPECT_EQ(body_.feet().y, 12.0);
    EXPECT_GT(body_.min.x, 10.0);
    EXPECT_TRUE(body_.on_ground);
}

TEST_P(PlayerBodyTest, JumpsAsHighAtEveryFrameRate) {
    body_.place_feet({8.5, 11, 8.5}, tuning_);
    run(0.2, 0, {});
    ASSERT_TRUE(body_.on_ground);
    double peak = 0;
    MoveIntent jump{.jump = true};
    for (int i = 0; i < GetParam(); ++i) {
        player::step_body(*world_, body_, tuning_, 0, jump, dt());
        jump.jump = false;
        peak = std::max(peak, body_.feet().y - 11);
    }
    EXPECT_NEAR(peak, tuning_.jump_height, 0.05);
    EXPECT_TRUE(body_.on_ground) << "back on the floor within a second";
}

TEST_P(PlayerBodyTest, PressedAgainstAWallItStillFalls) {
    for (int y = 11; y < 14; ++y)
        for (int z = 0; z < 16; ++z) place(12, y, z);
    body_.place_feet({8.5, 11, 8.5}, tuning_);
    run(1, 90, {.forward = 1});
    ASSERT_EQ(body_.max.x, 12.0);
    clear(11, 10, 8);
    clear(11, 10, 9);
    clear(11, 10, 7);
    run(0.5, 90, {.forward = 1});
    EXPECT_LT(body_.feet().y, 10.0);
}

TEST_P(PlayerBodyTest, ClimbsOutOfAVoxelPlacedIntoIt) {
    body_.place_feet({8.5, 11, 8.5}, tuning_);
    run(0.2, 0, {});
    place(8, 11, 8);
    run(0.5, 0, {});
    EXPECT_EQ(body_.feet().y, 12.0);
    EXPECT_TRUE(body_.on_ground);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, PlayerBodyTest, ::testing::Values(20, 60),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "fps"; });

}  // namespace
