// The script commands of the game's parts, beside the driver's own (engine/headless): the
// headless driver runs them, `help` lists them, and the README's lists are checked against them
// (tests/game/script_commands_readme_test.cpp).
#include <mutex>

#include "engine/headless/clock_script_commands.h"
#include "game/blast_script_commands.h"
#include "game/demo_script_commands.h"
#include "game/game.h"
#include "game/player_script_commands.h"
#include "game/recording_script_commands.h"
#include "game/screen_script_commands.h"
#include "game/tour_script_commands.h"
#include "game/world_script_commands.h"
#include "sandbox/ads/ads_script_commands.h"
#include "sandbox/touch/touch_script_commands.h"

namespace brickyard {

namespace {

void register_all_script_commands() {
    engine::register_clock_script_commands();
    register_world_script_commands();
    register_blast_script_commands();
    register_demo_script_commands();
    register_player_script_commands();
    register_recording_script_commands();
    register_screen_script_commands();
    register_tour_script_commands();
    sandbox::register_ads_script_commands();
    sandbox::register_touch_script_commands();
}

}  // namespace

void register_script_commands() {
    static std::once_flag registered;
    std::call_once(registered, register_all_script_commands);
}

}  // namespace brickyard
