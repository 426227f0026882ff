// The demo gameplay against a real engine runtime and a small hand-built world: the walls of a
// seeded run, foes that wait for their chunk's navigation mesh and then walk to the camera, and
// the grenade's blast.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <set>
#include <tuple>

#include "engine/log_sinks.h"
#include "engine/runtime.h"
#include "platform/engine/engine.h"
#include "platform/world/components.h"
#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "support/temp_dir.h"
#include "voxel/demos/demo.h"
#include "voxel/demos/foe_controller.h"
#include "voxel/demos/grenade_exploder.h"
#include "voxel/demos/grenade_thrower.h"
#include "voxel/register_voxel_types.h"

namespace {

using BrickwiseDemos::Demo;
using BrickwiseDemos::FoeController;
using BrickwiseDemos::GrenadeExploder;
using engine::Vector3;
using world::Vector3d;

constexpr double kDt = 1.0 / 60.0;

// Plays nothing and notes the clip names in order. Handles count up from 1, and each clip claims
// to last one second.
class RecordingAudio : public engine::AudioBackend {
public:
    std::vector<std::string> played;
    int play(const std::string& clip, float, bool) override {
        played.push_back(clip);
        return static_cast<int>(played.size());
    }
    void stop(int) override {}
    void set_volume(int, float) override {}
    void pause_all(bool) override {}
    float clip_length(const std::string&) override { return 1; }
};

// The constructor builds neither runtime nor world, because seed, assets, anchor and navigation
// differ between tests: call start_runtime() and make_world() before frame() or make_demo().
class DemoTest : public ::testing::Test {
protected:
    DemoTest() {
        register_voxel_types();
        engine::add_log_sink(log_);
    }
    // The runtime's objects go before the world they use, and the log sink stays until both are
    // gone.
    ~DemoTest() override {
        runtime_.reset();
        world_.reset();
        engine::remove_log_sink(log_);
    }

    // The seed fixes the sequence of random draws, which is what lets a test predict the walls. A
    // test with templates of its own passes another assets folder.
    void start_runtime(std::uint64_t seed, std::filesystem::path assets = BRICKYARD_ASSETS_DIR) {
        runtime_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{assets, seed});
    }
    void make_world(bool navigation, Vector3d anchor, int view_distance = 1) {
        for (const char* name : {"Brick", "Stone"}) {
            // A test may make a second world on the same library, where these names are already
            // defined.
            if (library_.find_definition(name)) continue;
            auto d = std::make_unique<world::VoxelDefinition>();
            d->name = name;
            d->set_all_textures(name);
            library_.add_definition(std::move(d));
        }
        world::WorldSettings s;
        s.terrain = world::TerrainKind::Empty;
        s.height_chunks = 4;
        s.view_distance = view_distance;
        s.worker_threads = 2;
        // The demo's walls are expected to come out in this voxel.
        s.default_voxel = "Brick";
        s.navigation = navigation;
        world_ = std::make_unique<world::VoxelWorld>(library_, s);
        anchor_ = anchor;
        // The anchor is kept for frame(), which loads around the same place each time; settle()
        // means the world is ready when this returns.
        world_->update(anchor_);
        world_->settle();
    }
    Demo* make_demo(int foes, std::string foe_template = "Foe") {
        engine::GameObject* o = runtime_->create_root("Demo");
        // Kept inactive while the fields are filled in, so that the demo starts with the number of
        // foes and the template already set.
        o->set_active(false);
        Demo* demo = o->add_component<Demo>();
        demo->numberOfFoes = foes;
        demo->foeTemplate = std::move(foe_template);
        o->set_active(true);
        return demo;
    }
    // Runtime, chunks, navigation and physics advance by the same step in this order. It needs a
    // live world; with none, step the runtime directly.
    void frame() {
        runtime_->step(kDt);
        world_->update(anchor_);
        world_->step_navigation(static_cast<float>(kDt));
        world_->step_physics(static_cast<float>(kDt));
    }
    void run(double seconds) {
        // Rounded rather than cut off, since a quotient such as 0.1 / kDt could fall just below 6
        // and lose a frame.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kDt)); ++i) frame();
    }
    // Lays one layer of Stone with both ends included, so 3 to 13 is 11 voxels a side. The
    // definition comes from make_world(), which must have run.
    void floor(int x0, int x1, int z0, int z1, int y) {
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z) world_->place_voxel({x + 0.5, y + 0.5, z + 0.5}, library_.find_definition("Stone"), {}, {0, false, false});
    }
    // The foe chunks of the spawn line z = 70 (x from -25 to 25) made and marked ready by hand.
    void make_spawn_line_ready() {
        // Chunks -2 to 1 span x from -32 to 31, which covers -25 to 25; y = 51 falls in chunk 3
        // and z = 70 in chunk 4.
        for (int cx = -2; cx <= 1; ++cx) {
            world_->get_chunk({cx * 16 + 8.0, 51, 70}, true);
            world_->set_nav_mesh_ready({cx, 3, 4}, true);
        }
    }
    // Gives the name of whatever voxel is there, not just bricks, or "none" for an empty place.
    std::string brick_at(int x, int y, int z) const {
        const world::VoxelDefinition* d = world_->definition_at({x + 0.5, y + 0.5, z + 0.5});
        return d ? d->name : "none";
    }

    std::shared_ptr<engine::CaptureSink> log_ = std::make_shared<engine::CaptureSink>();
    world::VoxelLibrary library_;
    std::unique_ptr<world::VoxelWorld> world_;
    std::unique_ptr<engine::Runtime> runtime_;
    Vector3d anchor_;
};

// A wall starts at (x, z) and runs n voxels towards +x, or towards -z when along_x is false; twice
// adds a second row on top.
struct Wall {
    float x, z;
    int n;
    bool along_x, twice;
};

// The walls a run of that seed builds: the draws in their order, x, z, length, direction, height.
std::vector<Wall> expected_walls(std::uint64_t seed, float& next_draw) {
    // A runtime of its own starts the shared random sequence at the seed. It is gone on return, so
    // the test's runtime can start the same sequence again.
    engine::Runtime runtime(engine::RuntimeOptions{BRICKYARD_ASSETS_DIR, seed});
    std::vector<Wall> walls;
    for (int i = 0; i < 30; ++i) {
        Wall w{};
        w.x = engine::random_value() * 50 - 25;
        w.z = engine::random_value() * 50 - 25;
        // The upper bound is left out, so lengths are 5 to 9.
        w.n = engine::random_range(5, 10);
        w.along_x = engine::random_value() < 0.5f;
        w.twice = engine::random_value() < 0.5f;
        walls.push_back(w);
    }
    // Five draws for each of 30 walls make 150; this is the 151st, the one that must still be
    // unused when the demo has finished.
    next_draw = engine::random_value();
    return walls;
}

TEST_F(DemoTest, SeededWallsAndNoFoesEndTheRoutineWithoutADraw) {
    float next_draw = 0;
    const std::vector<Wall> walls = expected_walls(42, next_draw);
    // A set, because walls may cross and a shared voxel is then counted once, as it is in the
    // world.
    std::set<std::tuple<int, int, int>> cells;
    std::set<int> lengths;
    int along_x = 0, twice = 0;
    for (const Wall& w : walls) {
        lengths.insert(w.n);
        along_x += w.along_x;
        twice += w.twice;
        float x = w.x, z = w.z;
        for (int i = 0; i < w.n; ++i) {
            // std::floor before the cast, since a cast alone rounds towards zero: x = -0.5 belongs
            // to voxel -1, not 0.
            cells.insert({static_cast<int>(std::floor(x)), 50, static_cast<int>(std::floor(z))});
            if (w.twice) cells.insert({static_cast<int>(std::floor(x)), 51, static_cast<int>(std::floor(z))});
            if (w.along_x) x += 1;
            else z -= 1;
        }
    }
    // The seed gives walls of both directions, both heights and several lengths, all 5 to 9.
    ASSERT_GT(along_x, 0);
    ASSERT_LT(along_x, 30);
    ASSERT_GT(twice, 0);
    ASSERT_LT(twice, 30);
    ASSERT_GE(lengths.size(), 3u);
    ASSERT_GE(*lengths.begin(), 5);
    ASSERT_LE(*lengths.rbegin(), 9);

    start_runtime(42);
    make_world(false, {0, 50, 0});
    make_demo(0);
    run(0.5);
    ASSERT_TRUE(world_->initialised());
    size_t bricks = 0;
    // Starts lie within 25 of the origin and walls are at most 9 long, so x stays below 34 and z
    // above -34. The rows at 49 and 52 would show bricks laid too low or too high.
    for (int y = 49; y <= 52; ++y)
        for (int z = -40; z <= 30; ++z)
            for (int x = -30; x <= 40; ++x)
                if (brick_at(x, y, z) == "Brick") {
                    ++bricks;
                    EXPECT_TRUE(cells.count({x, y, z})) << "an unexpected voxel at " << x << " " << y << " " << z;
                }
    // Each brick found is an expected one, so equal counts mean that none is missing either.
    EXPECT_EQ(bricks, cells.size());
    EXPECT_EQ(world_->voxel_at({walls[0].x, 50.5, walls[0].z})->type_index, world_->find_definition("Brick")->type_index());

    // With no foes to spawn the routine ends at once: three seconds on, no foe and no draw made.
    run(3);
    EXPECT_EQ(engine::find_object("Enemy 1"), nullptr);
    // Had the routine drawn even one number for a foe, the sequence would be past this value.
    EXPECT_EQ(engine::random_value(), next_draw);
}

TEST_F(DemoTest, FoesWaitForTheirChunksNavigationMeshAndComeOneASecond) {
    start_runtime(7);
    // Navigation is off, so no chunk becomes ready by itself and the test decides when the foes
    // may come.
    make_world(false, {0, 50, 70});
    make_demo(2);
    run(4);
    EXPECT_EQ(engine::find_object("Enemy 1"), nullptr) << "no chunk on the spawn line is ready";

    make_spawn_line_ready();
    const double ready_at = engine::game_time();
    double first = -1, second = -1;
    // Runs the full three seconds even when both foes are there, which leaves time for a wrong
    // third one to appear.
    while (engine::game_time() < ready_at + 3) {
        frame();
        if (first < 0 && engine::find_object("Enemy 1")) first = engine::game_time();
        if (second < 0 && engine::find_object("Enemy 2")) second = engine::game_time();
    }
    ASSERT_GT(first, ready_at);
    // The demo may have just looked when the chunks became ready, so the first foe can take a
    // second more, plus a frame.
    EXPECT_LE(first, ready_at + 1 + kDt);
    // Each time is read at the end of a frame, hence the slack of two frames.
    EXPECT_NEAR(second - first, 1, 2 * kDt);
    EXPECT_EQ(engine::find_object("Enemy 3"), nullptr);
    engine::GameObject* foe = engine::find_object("Enemy 1");
    EXPECT_NE(foe->get_component<FoeController>(), nullptr);
    EXPECT_NE(foe->find_child("Body"), nullptr);
    const Vector3 p = foe->transform().position();
    EXPECT_GE(p.x, -25);
    EXPECT_LE(p.x, 25);
    // With no navigation mesh to walk on, the foe is still exactly on the spawn line.
    EXPECT_EQ(p.z, 70);
}

TEST_F(DemoTest, AFoeWalksOverTheNavigationMeshTowardsTheCamera) {
    start_runtime(3);
    make_world(true, {0, 45, 60}, 2);
    // Covers the spawn line at z = 70 and the camera at z = 44 with room around both. The voxels
    // at y = 40 have their top at 41, the height the foe should walk at.
    floor(-30, 30, 36, 80, 40);
    // The floor's navigation tiles are built on workers that this test's frames do not wait
    // for: on a loaded machine the foe's walk could start before the tiles ahead of it exist.
    world_->settle();
    world::CameraView camera;
    camera.position = {0, 45, 44};
    world_->set_camera(camera);
    make_demo(1);
    double spawned = -1;
    // Bounded by game time, so a foe that never comes fails the test instead of hanging it.
    while (engine::game_time() < 10 && spawned < 0) {
        frame();
        if (engine::find_object("Enemy 1")) spawned = engine::game_time();
    }
    ASSERT_GT(spawned, 0) << world_->navigation_error();
    engine::GameObject* foe = engine::find_object("Enemy 1");
    // A few frames for the agent to come down from its spawn point to the floor, so that the start
    // is measured where the walk begins.
    run(0.1);
    const Vector3 start = foe->transform().position();
    EXPECT_NEAR(start.y, 41, 0.6) << "the agent stands on the floor below its spawn point";
    run(8);
    const Vector3 now = foe->transform().position();
    EXPECT_LT(now.z, start.z - 8) << "it walked towards the camera";
    EXPECT_NEAR(now.y, 41, 0.6);
    auto* agent = foe->get_component<FoeController>()->agent.get();
    ASSERT_NE(agent, nullptr);
    EXPECT_TRUE(agent->on_navigation_mesh());

    // Its world goes and another comes (perhaps at the same address): the agent leaves the old
    // crowd untouched and joins the new one's mesh.
    world_.reset();
    // Only the runtime is stepped, as frame() would use the world that was just reset.
    runtime_->step(kDt);
    EXPECT_EQ(agent->velocity(), (Vector3{0, 0, 0}));
    make_world(true, {0, 45, 60}, 2);
    floor(-30, 30, 36, 80, 40);
    world_->settle();
    // One frame must be enough for the same agent to find the new world and join its mesh.
    frame();
    EXPECT_TRUE(agent->on_navigation_mesh());
    EXPECT_NEAR(foe->transform().position().y, 41, 0.6);
}

TEST_F(DemoTest, AFoeTemplateWithoutItsPartsWarnsNamingTheFoeAndTheFile) {
    TempDir assets;
    std::filesystem::create_directories(assets.path() / "templates");
    // Valid JSON with a name and no parts, so the template loads but the foe has no 'Body'.
    std::ofstream(assets.path() / "templates" / "Bare.json") << R"({"name": "Bare"})";
    start_runtime(5, assets.path());
    make_world(false, {0, 50, 70});
    make_demo(1, "Bare");
    make_spawn_line_ready();
    run(2.1);
    ASSERT_NE(engine::find_object("Enemy 1"), nullptr) << "the foe still comes";
    EXPECT_TRUE(log_->contains("foe 'Enemy 1' from assets/templates/Bare.json has no 'Body' part: it walks unseen"));

    // A template that is not there: one warning, and no more tries.
    make_demo(2, "Missing");
    // Time for several of the once-a-second tries, so a demo that went on trying would log the
    // warning more than once.
    run(3.1);
    int warnings = 0;
    // Counts whole messages that match exactly, because contains() could not tell one warning from
    // three.
    for (const auto& e : log_->entries()) warnings += e.message == "Demo: no foe can be spawned from the template 'Missing'";
    EXPECT_EQ(warnings, 1);
}

TEST_F(DemoTest, AGrenadeBlastsOnceWithOrWithoutSound) {
    struct Case {
        const char* what;
        std::string sound;
    };
    for (const Case& c : {Case{"with its sound", "explosion"}, Case{"without sound", ""}}) {
        start_runtime(1);
        auto audio = std::make_shared<RecordingAudio>();
        engine::set_audio_backend(audio);
        make_world(false, {8, 10, 8});
        // A solid block of 11 * 11 * 11 stones whose top is at y = 16, just under the grenade at
        // 16.2.
        for (int y = 5; y <= 15; ++y) floor(3, 13, 3, 13, y);
        engine::GameObject* o = runtime_->create_root("Grenade");
        o->transform().local_position = {8.5f, 16.2f, 8.5f};
        auto* grenade = o->add_component<GrenadeExploder>();
        grenade->explosionSound = c.sound;
        // The particle system is shared, so particles left from the case before would spoil the
        // count of 50.
        engine::particle_system().clear();

        // Called directly, without physics, so the contact happens at a known place and time.
        grenade->OnCollisionEnter();
        EXPECT_TRUE(grenade->hasExploded) << c.what;
        EXPECT_EQ(brick_at(8, 15, 8), "none") << c.what;
        EXPECT_EQ(brick_at(8, 12, 8), "none") << c.what << ": 4.2 from the centre still takes 16 of 10";
        EXPECT_EQ(brick_at(8, 11, 8), "Stone") << c.what << ": beyond the radius";
        EXPECT_EQ(engine::particle_system().particles().size(), 50u) << c.what;
        EXPECT_EQ(audio->played, c.sound.empty() ? std::vector<std::string>{} : std::vector<std::string>{"explosion"}) << c.what;

        // A second contact (a bounce) does nothing more.
        world_->place_voxel({8.5, 15.5, 8.5}, library_.find_definition("Stone"), {}, {0, false, false});
        grenade->OnCollisionEnter();
        EXPECT_EQ(brick_at(8, 15, 8), "Stone") << c.what;
        EXPECT_EQ(engine::particle_system().particles().size(), 50u) << c.what;
        // The grenade leaves the runtime in the next step, which is why it could still be touched
        // a second time above.
        frame();
        EXPECT_EQ(engine::find_object("Grenade"), nullptr) << c.what << ": the grenade is gone";
        // Both are reset here because start_runtime() and make_world() build the new one before
        // the old one is released.
        runtime_.reset();
        world_.reset();
    }
}

TEST_F(DemoTest, AThrownGrenadeGoesOffAtItsFirstTouchOnlyAndOneInsideRockWarns) {
    start_runtime(1);
    make_world(false, {8, 10, 8});
    floor(0, 15, 0, 15, 4);
    engine::particle_system().clear();
    // Thrown sideways from above the floor: it falls, touches the floor and goes off there.
    engine::GameObject* grenade = BrickwiseDemos::ThrowGrenade({4.5f, 9, 8.5f}, {1, 0, 0}, 3);
    ASSERT_NE(grenade, nullptr);
    int frames_with_grenade = 0;
    size_t particles_at_blast = 0;
    // At most 180 frames, 3 seconds. The particle count is taken after each frame, so the last one
    // kept is from the frame in which the grenade vanished.
    for (int i = 0; i < 180 && engine::find_object("Grenade"); ++i) {
        frame();
        ++frames_with_grenade;
        particles_at_blast = engine::particle_system().particles().size();
    }
    EXPECT_EQ(engine::find_object("Grenade"), nullptr) << "it went off within 3 s";
    EXPECT_GT(frames_with_grenade, 10) << "it flew a while first";
    EXPECT_EQ(particles_at_blast, 50u) << "one burst";
    int blasted = 0;
    for (int x = 0; x < 16; ++x)
        for (int z = 0; z < 16; ++z) blasted += brick_at(x, 4, z) == "none";
    EXPECT_GT(blasted, 20) << "a crater in the floor";
    EXPECT_EQ(brick_at(0, 4, 15), "Stone") << "far corners stand";
    frame();
    EXPECT_EQ(engine::particle_system().particles().size(), 50u) << "no second burst";

    // Thrown from inside the floor: refused, named with its template file, removed.
    floor(0, 15, 0, 15, 4);
    // The throw still returns a grenade; the refusal and the removal come in the frames that
    // follow. The floor was laid again first, so the start is inside stone and not in the crater.
    ASSERT_NE(BrickwiseDemos::ThrowGrenade({8.5f, 4.5f, 8.5f}, {1, 0, 0}, 3), nullptr);
    frame();
    frame();
    EXPECT_TRUE(log_->contains("grenade 'Grenade' from assets/templates/Grenade.json was not thrown: it starts inside solid "
                               "voxels (or at no number); it is removed"));
    EXPECT_EQ(engine::find_object("Grenade"), nullptr);
    // The refused grenade was removed without a blast, so the stone around it is whole.
    EXPECT_EQ(brick_at(8, 4, 8), "Stone");
}

}  // namespace
