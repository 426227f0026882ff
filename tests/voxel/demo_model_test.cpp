// TestModel.DemoModel: the shipped model shown at the origin, and a bad model file refused
// with a warning naming the object and the file.
#include <gtest/gtest.h>

#include <memory>

#include "engine/log_sinks.h"
#include "engine/runtime.h"
#include "platform/engine/engine.h"
#include "platform/world/components.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "voxel/models/voxel_model_view.h"
#include "voxel/register_voxel_types.h"
#include "voxel/rule_assets.h"
#include "world/object_draws.h"

namespace {

// Runs the model components against the shipped assets and an empty world, with the log captured,
// so that whatever is drawn or warned about comes from the objects a test creates.
class DemoModelTest : public ::testing::Test {
protected:
    DemoModelTest() {
        register_voxel_types();
        // Added before the runtime and the library load, so their messages are captured too.
        engine::add_log_sink(log_);
        runtime_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{BRICKYARD_ASSETS_DIR, 5});
        // The rule asset types are registered before the folder is read, and the world is built
        // only once the library is filled.
        Brickwise::register_rule_asset_types(library_);
        library_.load_folder(std::string(BRICKYARD_ASSETS_DIR) + "/voxels");
        world::WorldSettings s;
        s.terrain = world::TerrainKind::Empty;
        s.worker_threads = 1;
        s.height_chunks = 2;
        world_ = std::make_unique<world::VoxelWorld>(library_, s);
    }
    ~DemoModelTest() override {
        world_.reset();
        runtime_.reset();
        // The sink comes off last, so messages logged during the teardown still reach it.
        engine::remove_log_sink(log_);
    }
    // The file is set before the step in which the component loads it. A refused file still
    // returns the component, with a null model_object(), so callers must check.
    TestModel::DemoModel* demo(const std::string& md) {
        auto* d = engine::create_object("Demo")->add_component<TestModel::DemoModel>();
        d->md.file = md;
        runtime_->step(0.02);
        return d;
    }

    std::shared_ptr<engine::CaptureSink> log_ = std::make_shared<engine::CaptureSink>();
    std::unique_ptr<engine::Runtime> runtime_;
    world::VoxelLibrary library_;
    std::unique_ptr<world::VoxelWorld> world_;
};

TEST_F(DemoModelTest, ShowsTheShippedModelAtTheOriginAtAFifthOfItsSize) {
    TestModel::DemoModel* d = demo("models/tower.json");
    engine::GameObject* model = d->model_object();
    // On failure, prints the first logged message, which normally says why the model was refused.
    ASSERT_NE(model, nullptr) << (log_->size() ? log_->messages()[0] : "");
    EXPECT_EQ(model->transform().position().y, 0.0f);
    EXPECT_EQ(model->transform().local_scale.x, 0.2f);
    auto* filter = model->get_component<world::MeshFilter>();
    ASSERT_TRUE(filter && filter->mesh);
    EXPECT_GT(filter->mesh->faces.quad_count(), 100u);
    // World-space bounds: 7 x 9 x 7 voxels at a fifth.
    const world::Bounds b = model->get_component<world::MeshRenderer>()->bounds();
    // Extents are half sizes: 9 voxels * 0.2 / 2 = 0.9.
    EXPECT_NEAR(b.extents.y, 0.9f, 1e-5f);
    std::vector<world::ObjectDraw> objects;
    std::vector<world::CrackDraw> cracks;
    world_->collect_drawn_objects(objects, cracks);
    // The terrain is empty, so the model is the one object to draw.
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].mesh, filter->mesh);
}

TEST_F(DemoModelTest, ABadModelFileIsAWarningNamingTheObjectAndTheFile) {
    TestModel::DemoModel* d = demo("models/missing.json");
    EXPECT_EQ(d->model_object(), nullptr);
    // Exactly one entry: the setup logged nothing and the refusal is not repeated.
    ASSERT_EQ(log_->size(), 1u);
    const engine::LogEntry entry = log_->entries()[0];
    EXPECT_EQ(entry.context, "Demo");
    EXPECT_NE(entry.message.find("DemoModel: voxel model not shown: "), std::string::npos);
    EXPECT_NE(entry.message.find("voxels/models/missing.json: "), std::string::npos);
    log_->clear();
    // This path climbs out of the voxels folder, so it is refused for where it lies and gets a
    // different message.
    demo("../scenes/GamePlay.json");
    EXPECT_TRUE(log_->contains("DemoModel: voxel model definition '../scenes/GamePlay.json' is not a file under assets/voxels"));
}

}  // namespace

// A foe's model rides on the foe: the renderer is handed it where the foe now stands.
TEST_F(DemoModelTest, AModelViewFollowsItsObject) {
    engine::GameObject* foe = engine::create_object("Foe");
    auto* view = foe->add_component<TestModel::VoxelModelView>();
    view->md.file = "models/foe.json";
    view->offset = {-2, 0, -1};
    runtime_->step(0.02);
    ASSERT_NE(view->model_object(), nullptr) << (log_->size() ? log_->messages()[0] : "");
    // Moved after the model was made and with no step in between, so the draw list must take the
    // object's current place.
    foe->transform().set_position({5, 3, -7});
    std::vector<world::ObjectDraw> objects;
    std::vector<world::CrackDraw> cracks;
    world_->collect_drawn_objects(objects, cracks);
    ASSERT_EQ(objects.size(), 1u);
    // The drawn position is the foe's own; the view's offset of -2 is not added to it, or x would
    // be 3.
    EXPECT_EQ(objects[0].position.x, 5.0f);
    EXPECT_EQ(objects[0].position.y, 3.0f);
    EXPECT_EQ(objects[0].position.z, -7.0f);
    engine::destroy(foe);
    // The destroyed foe leaves the draw list once the runtime has stepped.
    runtime_->step(0.02);
    objects.clear();
    world_->collect_drawn_objects(objects, cracks);
    EXPECT_TRUE(objects.empty());
}
