// The level rules and the player's building on a real engine runtime and a small world with a
// floor: a live foe within reach costs health, shown with a flash, and fails the level once at
// zero (a disabled or distant one does not, nor any while time is frozen), a
// fall below the fall-out height fails it, the goal's placements complete it (a level without a
// goal never completes), and placing or
// digging a torch adds or removes its point light; the inventory bar follows the number keys and
// the mouse wheel; the look and the camera follow the settings panel's graphics values.
#include <gtest/gtest.h>

#include <memory>

#include "engine/runtime.h"
#include "platform/engine/engine.h"
#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "voxel/graphics_settings.h"
#include "voxel/lighting/brickwise_light.h"
#include "voxel/player/level_rules.h"
#include "voxel/player/player_controller.h"
#include "voxel/player/player_inventory.h"
#include "voxel/player/torch_lights.h"

namespace {

using player::LevelRules;
using player::PlayerController;

// Stands in for the scene's UIManager: counts the calls the rules make by name.
class CountingScreens : public engine::Component {
public:
    int fails = 0;
    int completes = 0;
    void FailGame() { ++fails; }
    void CompleteGame() { ++completes; }
    static void bind(engine::TypeBinder<CountingScreens>& b) {
        b.handler("FailGame", &CountingScreens::FailGame).handler("CompleteGame", &CountingScreens::CompleteGame);
    }
};

class StandInFoe : public engine::Component {
public:
    static void bind(engine::TypeBinder<StandInFoe>&) {}
};

class LevelRulesTest : public ::testing::Test {
protected:
    LevelRulesTest() {
        engine::register_type<CountingScreens>("UIManager");
        engine::register_type<StandInFoe>("LevelRulesTest.Foe");
        engine::register_type<PlayerController>("PlayerController");
        engine::register_type<LevelRules>("LevelRules");
        engine::register_type<player::TorchLights>("TorchLights");
        engine::register_type<Brickwise::BrickwiseLight>("Brickwise.BrickwiseLight");
        runtime_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{"/nonexistent-assets", 3});
        for (const char* name : {"Stone", "Torch"}) {
            auto d = std::make_unique<world::VoxelDefinition>();
            d->name = name;
            d->set_all_textures("stone");
            library_.add_definition(std::move(d));
        }
        world::WorldSettings s;
        s.terrain = world::TerrainKind::Empty;
        s.view_distance = 1;
        s.height_chunks = 2;
        s.worker_threads = 1;
        s.default_voxel = "Stone";
        world_ = std::make_unique<world::VoxelWorld>(library_, s);
        world_->hold_anchor(world::Vector3d{8, 8, 8});
        world_->update({8, 8, 8});
        world_->settle();
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z)
                world_->place_voxel({x + 0.5, 10.5, z + 0.5}, library_.find_definition("Stone"), {}, {0, false, false});

        torches_ = runtime_->create_root("Torches")->add_component<player::TorchLights>();
        engine::GameObject* eye = runtime_->create_root("Player");
        eye->transform().local_position = {8.5f, 11 + 1.62f, 8.5f};
        player_ = eye->add_component<PlayerController>();
        player_->spawnOnSurface = false;
        screens_ = runtime_->create_root("Canvas")->add_component<CountingScreens>();
        rules_ = runtime_->create_root("Level")->add_component<LevelRules>();
        rules_->player = player_;
        rules_->uiManager = &screens_->game_object();
        rules_->foeType = "LevelRulesTest.Foe";
        rules_->goalPlacements = 3;
        frames(2);
    }
    ~LevelRulesTest() override {
        runtime_.reset();
        world_.reset();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) runtime_->step(1.0 / 60.0);
    }
    StandInFoe* foe_at(engine::Vector3 at) {
        engine::GameObject* o = runtime_->create_root("Foe");
        o->transform().local_position = at;
        return o->add_component<StandInFoe>();
    }

    world::VoxelLibrary library_;
    std::unique_ptr<world::VoxelWorld> world_;
    std::unique_ptr<engine::Runtime> runtime_;
    player::TorchLights* torches_ = nullptr;
    PlayerController* player_ = nullptr;
    CountingScreens* screens_ = nullptr;
    LevelRules* rules_ = nullptr;
};

TEST_F(LevelRulesTest, AFoeWithinReachCostsHealthAndFailsTheLevelOnceAtZero) {
    ASSERT_TRUE(player_->in_world());
    engine::GameObject* health = runtime_->create_root("Health");
    health->add_component<engine::Text>();
    engine::GameObject* flash = runtime_->create_root("Flash");
    flash->set_active(false);
    rules_->healthText = health;
    rules_->hurtFlash = flash;
    rules_->health = 100;
    rules_->foeDamage = 50;
    rules_->hitCooldown = 0.5f;
    rules_->flashSeconds = 0.2f;
    // The player's box spans x 8.2 .. 8.8: a foe 1.2 beyond its face is out of reach, a disabled
    // one at 0.5 does not count.
    foe_at({10.0f, 11.5f, 8.5f});
    foe_at({9.3f, 11.5f, 8.5f})->set_enabled(false);
    frames(3);
    EXPECT_EQ(rules_->health, 100);
    EXPECT_EQ(health->get_component<engine::Text>()->text, "Health 100");
    foe_at({9.7f, 11.5f, 8.5f});
    frames(3);
    EXPECT_EQ(rules_->health, 50);
    EXPECT_EQ(health->get_component<engine::Text>()->text, "Health 50");
    EXPECT_TRUE(flash->active_self());
    EXPECT_EQ(screens_->fails, 0);
    frames(15);   // 0.25 s: the flash is over, the cooldown is not
    EXPECT_FALSE(flash->active_self());
    EXPECT_EQ(rules_->health, 50);
    frames(18);
    EXPECT_EQ(rules_->health, 0);
    EXPECT_EQ(screens_->fails, 1);
    EXPECT_TRUE(rules_->level_over());
    frames(60);
    EXPECT_EQ(screens_->fails, 1) << "one call, however long the foe stays";
    EXPECT_EQ(rules_->health, 0);
}

TEST_F(LevelRulesTest, AFrozenLevelReachesNoVerdict) {
    // Behind a panel (time scale 0) a foe in reach costs nothing; once time runs it does.
    rules_->foeDamage = 100;
    runtime_->set_time_scale(0);
    foe_at({9.7f, 11.5f, 8.5f});
    frames(3);
    EXPECT_EQ(rules_->health, 100);
    EXPECT_EQ(screens_->fails, 0);
    EXPECT_FALSE(rules_->level_over());
    runtime_->set_time_scale(1);
    frames(2);
    EXPECT_EQ(screens_->fails, 1);
}

TEST_F(LevelRulesTest, AFallBelowTheFallOutHeightFailsTheLevel) {
    rules_->fallOutHeight = 5;
    frames(3);
    EXPECT_EQ(screens_->fails, 0);
    world_->clear_voxel({8.5, 10.5, 8.5});
    frames(60);
    EXPECT_LT(player_->body().feet().y, 5);
    EXPECT_EQ(screens_->fails, 1);
    EXPECT_EQ(screens_->completes, 0);
}

TEST_F(LevelRulesTest, PlacementsCompleteTheGoalAndTorchesCarryLights) {
    world::VoxelDefinition* torch = library_.find_definition("Torch");
    player_->look(0, 60);
    EXPECT_EQ(player_->place(torch), player::PlaceResult::Placed);
    EXPECT_EQ(world_->definition_at({8.5, 11.5, 9.5}), torch);
    EXPECT_EQ(torches_->light_count(), 1u);
    player_->look(90, 60);
    EXPECT_EQ(player_->place(torch), player::PlaceResult::Placed);
    player_->look(0, 89);
    EXPECT_EQ(player_->place(torch), player::PlaceResult::InsidePlayer);
    frames(2);
    EXPECT_EQ(screens_->completes, 0);
    EXPECT_EQ(torches_->light_count(), 2u);
    // Digging a torch out takes its light with it.
    player_->look(0, 60);
    player_->set_scripted_dig(true);
    frames(5);
    player_->set_scripted_dig(false);
    EXPECT_EQ(world_->definition_at({8.5, 11.5, 9.5}), nullptr);
    EXPECT_EQ(torches_->light_count(), 1u);
    player_->look(180, 60);
    EXPECT_EQ(player_->place(torch), player::PlaceResult::Placed);
    frames(1);
    EXPECT_EQ(screens_->completes, 1);
    EXPECT_EQ(screens_->fails, 0);
}

// The build mode's level has no goal: any number of placements leaves it running, and the goal
// text is not written.
TEST_F(LevelRulesTest, ALevelWithoutAGoalNeverCompletes) {
    engine::GameObject* goal = runtime_->create_root("Goal");
    goal->add_component<engine::Text>()->text = "untouched";
    rules_->goalText = goal;
    rules_->goalPlacements = 0;
    world::VoxelDefinition* stone = library_.find_definition("Stone");
    for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
        player_->look(yaw, 60);
        EXPECT_EQ(player_->place(stone), player::PlaceResult::Placed);
        frames(1);
    }
    frames(2);
    EXPECT_EQ(player_->placed_count(), 4);
    EXPECT_EQ(screens_->completes, 0);
    EXPECT_EQ(goal->get_component<engine::Text>()->text, "untouched");
}

TEST_F(LevelRulesTest, TheInventoryFollowsNumberKeysAndTheWheel) {
    engine::GameObject* bar = runtime_->create_root("Bar");
    bar->add_component<engine::RectTransform>();
    auto* inventory = bar->add_component<player::PlayerInventory>();
    inventory->items = {"Stone", "Torch", "Marble"};
    frames(1);
    ASSERT_NE(bar->find_child("Selected"), nullptr);
    auto label = [&] { return bar->find_child("Selected")->get_component<engine::Text>()->text; };
    EXPECT_EQ(label(), "Stone");
    EXPECT_EQ(inventory->selected_definition(), library_.find_definition("Stone"));
    struct Step {
        engine::Key key;
        float wheel;
        const char* selected;
    };
    const Step steps[] = {
        {engine::Key::Num2, 0, "Torch"},
        {engine::Key::Num9, 0, "Torch"},   // no ninth slot: nothing changes
        {engine::Key::None, -1, "Marble"},  // towards the player: the next slot
        {engine::Key::None, -1, "Stone"},   // wraps round
        {engine::Key::None, 1, "Marble"},
    };
    for (const Step& s : steps) {
        engine::InputState& input = runtime_->input();
        if (s.key != engine::Key::None) input.down[static_cast<int>(s.key)] = true;
        input.mouse_wheel = s.wheel;
        frames(1);
        EXPECT_EQ(label(), s.selected);
    }
    // A name the world does not know has a slot but nothing to place.
    EXPECT_EQ(inventory->selected_definition(), nullptr);
}

TEST_F(LevelRulesTest, LookAndFieldOfViewFollowTheSettingsPanel) {
    struct Case {
        const char* what;
        float sensitivity;   // 0: nothing stored
        int invert;          // -1: nothing stored
        float yaw, pitch;    // turned by 10 pixels right and 10 up
    } cases[] = {
        {"nothing stored", 0, -1, 1.5f, -1.5f},
        {"twice as sensitive", 2, 0, 3, -3},
        {"inverted", 1, 1, 1.5f, 1.5f},
        {"beyond the range reads as its end", 100, 0, 6, -6},
    };
    for (const Case& c : cases) {
        engine::settings().delete_all();
        if (c.sensitivity > 0) engine::settings().set_float(GraphicsKeys::mouseSensitivity, c.sensitivity);
        if (c.invert >= 0) engine::settings().set_int(GraphicsKeys::invertLook, c.invert);
        player_->look(0, 0);
        runtime_->input().mouse_delta = {10, 10};
        frames(1);
        EXPECT_NEAR(player_->yaw(), c.yaw, 1e-4) << c.what;
        EXPECT_NEAR(player_->pitch(), c.pitch, 1e-4) << c.what;
    }
    ASSERT_TRUE(world_->camera());
    EXPECT_FLOAT_EQ(world_->camera()->vertical_fov_degrees, player_->verticalFov) << "nothing stored";
    engine::settings().set_float(GraphicsKeys::fieldOfView, 95);
    frames(1);
    EXPECT_FLOAT_EQ(world_->camera()->vertical_fov_degrees, 95);
    engine::settings().set_float(GraphicsKeys::fieldOfView, 10);
    frames(1);
    EXPECT_FLOAT_EQ(world_->camera()->vertical_fov_degrees, graphics::kMinFieldOfView);
}

}  // namespace
