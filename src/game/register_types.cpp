#include <mutex>

#include "ads/register_ads_types.h"
#include "engine/headless/clock_script_commands.h"
#include "app/register_app_types.h"
#include "config/register_config_types.h"
#include "engagement/register_engagement_types.h"
#include "game/ad_services.h"
#include "ads/ads_manager.h"
#include "game/blast_script_commands.h"
#include "game/demo_script_commands.h"
#include "game/game.h"
#include "game/world_script_commands.h"
#include "game/player_script_commands.h"
#include "game/screen_script_commands.h"
#include "game/touch_services.h"
#include "game/tour_script_commands.h"
#include "voxel/register_voxel_types.h"

namespace brickyard {

namespace {

void register_all_types() {
    register_app_types();
    register_config_types();
    register_ad_sandbox_types();
    register_ads_types();
    Quillon::register_engagement_types();
    engine::register_clock_script_commands();
    register_voxel_types();
    register_world_script_commands();
    register_blast_script_commands();
    register_demo_script_commands();
    register_player_script_commands();
    register_touch_types();
    register_screen_script_commands();
    register_tour_script_commands();
}

}  // namespace

void register_game_types() {
    // Before the first game runs; from then on the tables are only read.
    static std::once_flag registered;
    std::call_once(registered, register_all_types);
}

// The ad manager's class-wide fields are still the thread's: a thread that runs the game again
// (the simulator, tests) starts each run from their first-use values, as a fresh process would.
// Every other type's class-wide fields are per-game values (platform/game_local.h), new with
// each game.
void reset_class_wide_state() { Ads_Manager::reset_static_state(); }

}  // namespace brickyard
