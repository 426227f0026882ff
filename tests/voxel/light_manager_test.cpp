// The point-light manager against a real engine runtime and a small empty voxel world: what it
// publishes in the three shader globals, its culling, its sort and its warnings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/log_sinks.h"
#include "engine/runtime.h"
#include "platform/engine/engine.h"
#include "platform/game_local.h"
#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/voxel_world.h"
#include "voxel/lighting/brickwise_light.h"
#include "voxel/lighting/brickwise_light_manager.h"

namespace {

using Brickwise::BrickwiseLight;
using Brickwise::GPULighting::BrickwiseLightManager;
using engine::Vector3;
using engine::Vector4;

// The x, y and z of every filler entry: the largest finite float. Tests compare against it
// exactly, so it must stay bit for bit what the manager writes.
constexpr float kFar = 3.4028235e38f;

// Each test drives the manager through its inputs (world settings, camera, anchor, light objects)
// and reads the result back from the global shader properties. The world is not built here but by
// make_world, so that a test can also run without one.
class LightManagerTest : public ::testing::Test {
protected:
    LightManagerTest() {
        engine::register_type<BrickwiseLight>("Brickwise.BrickwiseLight");
        engine::register_type<BrickwiseLightManager>("Brickwise.GPULighting.BrickwiseLightManager");
        // After this, count() reads 0 until a manager publishes, so a value seen later was written
        // during the test.
        engine::clear_global_shader_properties();
        engine::add_log_sink(log_);
        runtime_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{"/nonexistent-assets", 3});
    }
    ~LightManagerTest() override {
        // Members would go in this same order, but only after this body has run. The explicit
        // resets make the runtime and the world go while the log sink is still attached.
        runtime_.reset();
        world_.reset();
        engine::remove_log_sink(log_);
    }

    // The caller's settings survive except for the five set below. The library lives through the
    // whole test, so "Stone" is added only on the first call. Assigning world_ builds the new
    // world before freeing the old one, which is why tests that call this repeatedly reset world_
    // first.
    void make_world(world::WorldSettings s = {}) {
        if (!library_.find_definition("Stone")) {
            auto stone = std::make_unique<world::VoxelDefinition>();
            stone->name = "Stone";
            library_.add_definition(std::move(stone));
        }
        s.terrain = world::TerrainKind::Empty;
        s.view_distance = 0;
        s.height_chunks = 1;
        s.worker_threads = 1;
        s.default_voxel = "Stone";
        world_ = std::make_unique<world::VoxelWorld>(library_, s);
    }
    // A camera at the origin looking along +z.
    void look_from(Vector3 position, Vector3 forward = {0, 0, 1}) {
        // Needs make_world first, as world_ is dereferenced; a rebuilt world needs its camera set
        // again.
        world::CameraView view;
        view.position = position;
        view.forward = forward;
        world_->set_camera(view);
    }
    BrickwiseLightManager* make_manager() {
        // manager_ points at the newest manager only and is not cleared when that manager is
        // destroyed or removes itself.
        manager_ = runtime_->create_root("Lighting")->add_component<BrickwiseLightManager>();
        return manager_;
    }
    BrickwiseLight* virtual_light(Vector3 at, float range = 10, float intensity = 1, engine::Color color = {1, 0.5f, 0.25f, 0.75f}) {
        engine::GameObject* o = runtime_->create_root("Torch");
        o->transform().local_position = at;
        o->set_active(false);   // enabled once its values are in, as a scene would do it
        // On an active object the component would be enabled at once, with virtualLight still off
        // and no Light beside it: it would log a warning and not be registered.
        auto* light = o->add_component<BrickwiseLight>();
        light->virtualLight = true;
        light->lightRange = range;
        light->lightIntensity = intensity;
        light->lightColor = color;
        o->set_active(true);
        return light;
    }
    void frame() { runtime_->step(1.0 / 60.0); }
    // Runs the pre-render callback in which the manager compares the anchor's cell with the last
    // one. Stepping the runtime does not do this, so a test that moves the anchor needs
    // set_anchor, begin_camera and frame in that order.
    void begin_camera() { engine::begin_camera_rendering({}, {}); }
    // Only x varies; y and z stay at 1, so they never cause a cell change of their own. Needs a
    // world.
    void set_anchor(double x) { world_->update({x, 1, 1}); }

    std::span<const Vector4> positions() const { return engine::get_global_vector_array(engine::shader_property_id("_BWPointLightPosition")); }
    std::span<const Vector4> colours() const { return engine::get_global_vector_array(engine::shader_property_id("_BWPointLightColor")); }
    int count() const { return engine::get_global_int(engine::shader_property_id("_BWPointLightCount")); }
    // Published entries that are not fillers.
    int real_lights() const {
        int n = 0;
        // Only x is compared. A light whose x is not a number would count as real, since NaN
        // differs from everything.
        for (const Vector4& p : positions()) n += p.x != kFar;
        return n;
    }
    int warnings_with(const std::string& text) const {
        int n = 0;
        // Counts over the whole test so far, not since the last call, and matches any part of the
        // message.
        for (const auto& e : log_->entries())
            n += e.level == engine::LogLevel::Warning && e.message.find(text) != std::string::npos;
        return n;
    }

    // First: the fixture's runtime, sinks and class-wide fields are its own values, new for each test.
    platform::OwnGameLocals own_;
    std::shared_ptr<engine::CaptureSink> log_ = std::make_shared<engine::CaptureSink>();
    world::VoxelLibrary library_;
    std::unique_ptr<world::VoxelWorld> world_;
    std::unique_ptr<engine::Runtime> runtime_;
    BrickwiseLightManager* manager_ = nullptr;
};

void expect_all_fillers(std::span<const Vector4> positions, std::span<const Vector4> colours) {
    // The size checks guard the indexing below. A failed ASSERT leaves only this function; the
    // calling test goes on.
    ASSERT_EQ(positions.size(), 32u);
    ASSERT_EQ(colours.size(), 32u);
    for (std::size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(positions[i], (Vector4{kFar, kFar, kFar, 1})) << i;
        EXPECT_EQ(colours[i], (Vector4{0, 0, 0, 0})) << i;
    }
}

TEST_F(LightManagerTest, NoLightsPublishesThirtyTwoFillers) {
    make_world();
    make_manager();
    frame();
    expect_all_fillers(positions(), colours());
    // The count is the number of entries published, fillers included, not the number of lights.
    EXPECT_EQ(count(), 32);
}

TEST_F(LightManagerTest, WithoutAWorldOnlyFillersGoOut) {
    make_manager();
    virtual_light({0, 0, 5});
    frame();
    expect_all_fillers(positions(), colours());
    EXPECT_EQ(count(), 32);
}

TEST_F(LightManagerTest, PublishesPositionReachAndScaledColour) {
    world::WorldSettings s;
    s.lightScattering = 2;
    s.lightIntensityMultiplier = 0.5f;
    make_world(s);
    look_from({0, 0, 0});
    make_manager();
    virtual_light({1, 2, 3}, 10, 4, {1, 0.5f, 0.25f, 0.75f});
    frame();
    // The fourth component is the light's reach: range 10 x lightScattering 2 = 20, with 0.0001 on
    // top.
    EXPECT_EQ(positions()[0], (Vector4{1, 2, 3, 20.0001f}));
    EXPECT_EQ(colours()[0], (Vector4{2, 1, 0.5f, 0.75f}));   // E = 0.5 x 4; alpha unscaled
    EXPECT_EQ(positions()[1].x, kFar);
    EXPECT_EQ(count(), 32);
}

TEST_F(LightManagerTest, FortyLightsPublishTheThirtyTwoNearest) {
    make_world();
    // One unit behind the origin, so all forty lights are in front of the camera and none is
    // culled; only the limit of 32 drops any.
    look_from({0, 0, -1});
    make_manager();
    // Registered farthest first, so only the sort puts the near ones in front.
    for (int i = 40; i >= 1; --i) virtual_light({0, 0, float(i)});
    frame();
    ASSERT_EQ(real_lights(), 32);
    // The anchor was never checked, so distances run from the origin: z = 1 to 32 go out in that
    // order and 33 to 40 are left over.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(positions()[static_cast<std::size_t>(i)].z, float(i + 1)) << i;
}

TEST_F(LightManagerTest, CullsOnlyLightsBehindTheCameraThatCannotReachIt) {
    // A light is dropped only if its offset from the camera, dotted with the forward vector, is
    // negative and the camera is also outside its reach. (0, 0, -30) gives -30 and is too far
    // away; (0, 0, -5) gives -5 but reaches the camera; (30, 0, 0) gives 0, which does not count
    // as behind.
    struct Case {
        const char* name;
        Vector3 light;
        bool published;
    } cases[] = {
        {"30 behind, range 10", {0, 0, -30}, false},
        {"5 behind, camera inside its reach", {0, 0, -5}, true},
        {"beside the camera (dot product 0), far away", {30, 0, 0}, true},
        {"30 in front", {0, 0, 30}, true},
    };
    make_world();
    look_from({0, 0, 0});
    make_manager();
    for (const Case& c : cases) {
        BrickwiseLight* light = virtual_light(c.light, 10);
        frame();
        EXPECT_EQ(real_lights(), c.published ? 1 : 0) << c.name;
        // The light has to be gone before the next case, because real_lights counts whatever is
        // published.
        engine::destroy(&light->game_object());
        frame();
    }
}

TEST_F(LightManagerTest, NoEffectiveIntensityPublishesNothing) {
    // What counts is the product of the two: 0 x 1 = 0, -1 x 1 = -1 and 1 x 0 = 0. None is above
    // zero, so the light takes no entry although it is near.
    struct Case {
        const char* name;
        float multiplier, intensity;
    } cases[] = {{"multiplier 0", 0, 1}, {"multiplier below 0", -1, 1}, {"intensity 0", 1, 0}};
    for (const Case& c : cases) {
        platform::game_local<BrickwiseLightManager::ClassWide>() = {};   // each case from the first values
        world_.reset();
        world::WorldSettings s;
        s.lightIntensityMultiplier = c.multiplier;
        make_world(s);
        make_manager();
        BrickwiseLight* light = virtual_light({0, 0, 2}, 10, c.intensity);
        frame();
        EXPECT_EQ(real_lights(), 0) << c.name;
        engine::destroy(&light->game_object());
        // The next case makes its own manager for its own world, so this one must not stay behind
        // and publish too.
        engine::destroy(&manager_->game_object());
        frame();
    }
}

TEST_F(LightManagerTest, RegistrationKeepsOneEntryAndRefusesLightsWithoutAPointLight) {
    make_world();
    make_manager();
    BrickwiseLight* light = virtual_light({0, 0, 2});
    // Activating the object in virtual_light has already registered it, so this is a duplicate;
    // the null on the next line must be ignored as well.
    BrickwiseLightManager::RegisterLight(light);
    BrickwiseLightManager::RegisterLight(nullptr);
    EXPECT_EQ(BrickwiseLightManager::lights().size(), 1u);

    engine::GameObject* bare = runtime_->create_root("Bare");
    bare->add_component<BrickwiseLight>();
    EXPECT_EQ(warnings_with("There's no Light component attached to the GameObject 'Bare'. Fix it or enable the 'Virtual Light' option."), 1);

    engine::GameObject* spot = runtime_->create_root("Spot");
    spot->add_component<engine::Light>()->type = engine::LightType::Spot;
    spot->add_component<BrickwiseLight>();
    EXPECT_EQ(warnings_with("Only point lights are supported by the Brickwise Light component in GameObject 'Spot'. Change the "
                            "light type or remove the Brickwise Light component."),
              1);
    EXPECT_EQ(BrickwiseLightManager::lights().size(), 1u);

    engine::GameObject* lamp = runtime_->create_root("Lamp");
    // The Light goes on before the Brickwise component, which looks for it as soon as it is
    // enabled on this active object. The type is left at its default, which must be a point light
    // for the registration below to hold.
    auto* point = lamp->add_component<engine::Light>();
    point->color = {1, 1, 1, 1};
    point->intensity = 3;
    point->range = 6;
    lamp->add_component<BrickwiseLight>();
    EXPECT_EQ(BrickwiseLightManager::lights().size(), 2u);
    frame();
    EXPECT_EQ(real_lights(), 2);
}

TEST_F(LightManagerTest, DisablingUnregistersAndEditingClampsAndRegisters) {
    make_world();
    make_manager();
    BrickwiseLight* light = virtual_light({0, 0, 2});
    light->set_enabled(false);
    EXPECT_TRUE(BrickwiseLightManager::lights().empty());
    light->lightRange = -4;
    light->lightIntensity = std::numeric_limits<float>::quiet_NaN();
    // Clamps -4 and NaN both to 0 and puts the light back on the list, even though the component
    // is still disabled.
    light->OnValidate();
    EXPECT_EQ(light->lightRange, 0);
    EXPECT_EQ(light->lightIntensity, 0);
    EXPECT_EQ(BrickwiseLightManager::lights().size(), 1u);
    frame();
    EXPECT_EQ(real_lights(), 0);   // registered but disabled
}

TEST_F(LightManagerTest, BadRangeWarnsNamingTheObjectAndLightsNothing) {
    make_world();
    look_from({0, 0, 0});
    make_manager();
    for (float range : {std::numeric_limits<float>::quiet_NaN(), -3.0f, std::numeric_limits<float>::infinity()})
        virtual_light({0, 0, 2}, range);
    // One warning for each bad range. All three objects are called "Torch", so the same text
    // matches three times.
    EXPECT_EQ(warnings_with("The Brickwise Light in GameObject 'Torch' has an invalid range"), 3);
    virtual_light({0, 0, 4}, 10);
    frame();
    EXPECT_EQ(real_lights(), 1);
    // The three bad lights sit nearer, at z = 2, yet the valid one is in the first entry: they
    // take up no place.
    EXPECT_EQ(positions()[0].z, 4);
}

TEST_F(LightManagerTest, AnchorCellChangesFlagASort) {
    struct Case {
        double from, to;
        // Cells are 8 wide and round down: 7.9 is in cell 0 and 8.1 in cell 1, while 8.1 and 15.9
        // share cell 1. Rounding towards zero would put -0.1 and 0.1 in the same cell and miss
        // that change; rounding down gives -1 and 0. Likewise -8.0 is in cell -1 and -8.1 in cell
        // -2.
        bool resort;
    } cases[] = {{7.9, 8.1, true}, {8.1, 15.9, false}, {-0.1, 0.1, true}, {0.1, 7.9, false}, {-8.0, -8.1, true}};
    make_world();
    make_manager();
    frame();
    for (const Case& c : cases) {
        set_anchor(c.from);
        begin_camera();
        frame();   // sorts if the first position flagged it, clearing the flag
        // A flag left over from the first position would make the check after the move
        // meaningless.
        ASSERT_FALSE(BrickwiseLightManager::shouldSortLights());
        set_anchor(c.to);
        begin_camera();
        EXPECT_EQ(BrickwiseLightManager::shouldSortLights(), c.resort) << c.from << " -> " << c.to;
        frame();
    }
}

TEST_F(LightManagerTest, HugeAnchorsAreHeldAtTheEndsOfTheCellRange) {
    make_world();
    make_manager();
    frame();
    set_anchor(1e30);
    begin_camera();
    // Converting 1e30 straight to int is undefined in C++, so the value is held at the largest int
    // first. lastX stores the cell, not the position: 2147483647 >> 3 = 268435455.
    EXPECT_EQ(manager_->lastX, std::numeric_limits<int>::max() >> 3);
}

TEST_F(LightManagerTest, FirstFrameSortsFromTheOriginThenFromTheAnchor) {
    make_world();
    make_manager();
    // Chosen so that the two origins give opposite orders: from 0 the lights are 100 and 50 away,
    // from 200 they are 100 and 250 away.
    set_anchor(200);
    virtual_light({100, 0, 0});
    virtual_light({-50, 0, 0});
    frame();
    EXPECT_EQ(positions()[0].x, -50);   // nothing checked the anchor yet: distances from (0, 0, 0)
    begin_camera();                     // the window's pre-render check records the anchor
    frame();
    EXPECT_EQ(positions()[0].x, 100);
    // The cell of the anchor: 200 / 8 = 25.
    EXPECT_EQ(manager_->lastX, 25);
}

TEST_F(LightManagerTest, SortedOrderAgreesWithTheComparer) {
    make_world();
    make_manager();
    set_anchor(3);
    begin_camera();
    // A fixed scatter, the same on each run: x from -50 to 50, y from 0 to 6, z from -40 to 48.
    // Since 101, 7 and 89 share no factor, no two of the 200 positions coincide.
    for (int i = 0; i < 200; ++i) virtual_light({float((i * 37) % 101) - 50, float((i * 11) % 7), float((i * 53) % 89) - 40});
    frame();
    const auto& lights = BrickwiseLightManager::lights();
    // The whole list is sorted, not just the 32 that go out. Ties are allowed, hence not above 0.
    // The comparer measures from the manager's recorded anchor, so the anchor must not be checked
    // again between the sort and this loop.
    for (std::size_t i = 1; i < lights.size(); ++i) EXPECT_LE(manager_->distanceComparer(*lights[i - 1], *lights[i]), 0) << i;
}

TEST_F(LightManagerTest, ALightDestroyedWithoutDisableIsDroppedInTheWalk) {
    make_world();
    look_from({0, 0, 0});
    make_manager();
    virtual_light({0, 0, 1});
    {
        // An object outside the scene: freeing it runs no disable, so the list keeps a stale entry.
        engine::GameObject loose("Loose");
        loose.transform().local_position = {0, 0, 2};
        auto* light = loose.add_component<BrickwiseLight>();
        light->virtualLight = true;
        // No enable runs for an object outside the scene, so it has to be registered by hand.
        BrickwiseLightManager::RegisterLight(light);
        frame();
        EXPECT_EQ(BrickwiseLightManager::lights().size(), 2u);
    }
    virtual_light({0, 0, 3});
    frame();
    // Without the drop there would be three entries: z = 1, the stale one and z = 3. The last
    // check also shows that it leaves no gap in the published array.
    EXPECT_EQ(BrickwiseLightManager::lights().size(), 2u);
    EXPECT_EQ(real_lights(), 2);
    EXPECT_EQ(positions()[1].z, 3);
}

TEST_F(LightManagerTest, NotANumberPositionsKeepTheSortSound) {
    make_world();
    make_manager();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Every third light, 22 of the 64, has NaN for x, mixed in among the finite ones. Comparisons
    // with NaN are all false, which breaks the consistent order a sort relies on; the test asks
    // that the frame still finishes and publishes.
    for (int i = 0; i < 64; ++i) virtual_light(i % 3 ? Vector3{float(i), 0, 0} : Vector3{nan, 0, 0});
    frame();
    EXPECT_EQ(count(), 32);
}

TEST_F(LightManagerTest, RemovesItselfWhenTheWorldDoesNotUseThisLightingPath) {
    struct Case {
        // The manager stays only with bright point lights on and native lights off.
        bool bright, native, stays;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const Case& c : cases) {
        world_.reset();
        world::WorldSettings s;
        s.bright_point_lights = c.bright;
        s.native_lights = c.native;
        make_world(s);
        // The object is kept rather than manager_, because the component may remove itself during
        // the frame while its object lives on.
        engine::GameObject* holder = &make_manager()->game_object();
        // Otherwise the 32 published by an earlier case would still be there, and a manager that
        // removed itself without publishing could not be told from one that stayed.
        engine::clear_global_shader_properties();
        frame();
        EXPECT_EQ(holder->get_component<BrickwiseLightManager>() != nullptr, c.stays) << c.bright << c.native;
        EXPECT_EQ(count(), c.stays ? 32 : 0) << "published in its first frame";
        engine::destroy(holder);
        frame();
    }
}

}  // namespace
