// The world's physics binding: chunks' solid voxels as the static shape (kept up to date by
// edits, gone with unloaded chunks) and thrown bodies with their first contact.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "engine/log_sinks.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/time.h"
#include "world_fixture.h"

namespace {

using world::BodyContact;
using world::ThrownBody;

class WorldPhysicsTest : public ::testing::Test {
protected:
    WorldPhysicsTest() {
        engine::add_log_sink(log_);
        // A floor at y = 10 from x = -4 to 15 and a wall at x = 10, 5 high.
        for (int x = -4; x < 16; ++x)
            for (int z = -4; z < 5; ++z) w.place(x, 10, z, w.stone);
        for (int y = 11; y < 16; ++y)
            for (int z = -4; z < 5; ++z) w.place(10, y, z, w.stone);
    }
    ~WorldPhysicsTest() override { engine::remove_log_sink(log_); }

    // Throws a grenade from (2, 13.5, 0.5) along +x and steps for `seconds`.
    std::vector<BodyContact> throw_at_wall(float seconds, world::BodyId* id = nullptr) {
        std::vector<BodyContact> contacts;
        ThrownBody body;
        body.position = {2, 13.5f, 0.5f};
        body.velocity = {15, 0, 0};
        const world::BodyId thrown = w.world->throw_body(body, [&](const BodyContact& c) { contacts.push_back(c); });
        if (id) *id = thrown;
        EXPECT_NE(thrown, 0u);
        for (float t = 0; t < seconds; t += engine::fixed_delta_time()) w.world->step_physics(engine::fixed_delta_time());
        return contacts;
    }

    world_test::TinyWorld w;
    std::shared_ptr<engine::CaptureSink> log_ = std::make_shared<engine::CaptureSink>();
};

TEST_F(WorldPhysicsTest, AGrenadeThrownAtAWallReportsOneContactAtTheWall) {
    world::BodyId id = 0;
    // Two seconds: it hits the wall, bounces back and lands on the floor; one contact only.
    const auto contacts = throw_at_wall(2.0f, &id);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].body, id);
    EXPECT_NEAR(contacts[0].point.x, 10.0f, 0.2f);
    EXPECT_GT(contacts[0].point.y, 11.0f);
    const auto pose = w.world->body_pose(id);
    ASSERT_TRUE(pose);
    EXPECT_LT(pose->position.x, 10.0f);   // bounced back, never passed the wall
    EXPECT_TRUE(w.world->remove_body(id));
    EXPECT_FALSE(w.world->body_pose(id));
    EXPECT_EQ(w.world->body_count(), 0u);
}

TEST_F(WorldPhysicsTest, TheShapeFollowsEditsAndThePivot) {
    // Digging a hole through the wall lets the grenade pass it.
    for (int y = 11; y < 16; ++y)
        for (int z = -2; z < 3; ++z) w.world->clear_voxel({10.5, y + 0.5, z + 0.5});
    auto contacts = throw_at_wall(0.5f);
    EXPECT_TRUE(contacts.empty());
    // Building it up again stops the next one; with a pivot, engine positions shift by it.
    for (int y = 11; y < 16; ++y)
        for (int z = -2; z < 3; ++z) w.place(10, y, z, w.stone);
    w.world->set_world_pivot({100, 0, 0});
    ThrownBody body;
    body.position = {102, 13.5f, 0.5f};
    body.velocity = {15, 0, 0};
    std::vector<BodyContact> seen;
    ASSERT_NE(w.world->throw_body(body, [&](const BodyContact& c) { seen.push_back(c); }), 0u);
    for (int i = 0; i < 50; ++i) w.world->step_physics(engine::fixed_delta_time());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].point.x, 110.0f, 0.2f);
}

TEST_F(WorldPhysicsTest, ABodyInsideSolidVoxelsIsRefusedNamingItsObject) {
    engine::GameObject grenade("Grenade");
    ThrownBody body;
    body.position = {10.5f, 12.5f, 0.5f};   // inside the wall
    body.owner = &grenade;
    EXPECT_EQ(w.world->throw_body(body, {}), 0u);
    ASSERT_EQ(log_->size(), 1u);
    EXPECT_EQ(log_->messages()[0], "thrown body of 'Grenade' not spawned: grenade refused: its centre is inside a solid voxel");
    body.position = {2, 13.5f, 0.5f};
    body.velocity = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    EXPECT_EQ(w.world->throw_body(body, {}), 0u);
    EXPECT_EQ(w.world->body_count(), 0u);
}

TEST_F(WorldPhysicsTest, UnloadedChunksLeaveThePhysicsWorld) {
    throw_at_wall(0.1f);   // physics has the chunks now
    w.world->update({5000, 0, 5000});
    w.world->update({5000, 0, 5000});
    ASSERT_EQ(w.world->get_chunk_at({0, 0, 0}), nullptr);
    // Nothing left to hit: the new grenade flies through where the wall was.
    EXPECT_TRUE(throw_at_wall(0.5f).empty());
}

}  // namespace
