#include <mutex>

#include "ads/register_ads_types.h"
#include "app/register_app_types.h"
#include "config/register_config_types.h"
#include "engagement/register_engagement_types.h"
#include "game/ad_services.h"
#include "ads/ads_manager.h"
#include "game/game.h"
#include "game/touch_services.h"
#include "voxel/register_voxel_types.h"

namespace brickyard {

namespace {

void register_all_types() {
    register_app_types();
    register_config_types();
    register_ad_sandbox_types();
    register_ads_types();
    Quillon::register_engagement_types();
    register_voxel_types();
    register_touch_types();
}

}  // namespace

void register_game_types() {
    // Before the first game runs; from then on the tables are only read.
    static std::once_flag registered;
    std::call_once(registered, register_all_types);
}

}  // namespace brickyard
