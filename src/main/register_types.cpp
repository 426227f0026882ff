/*
 * Registers the game's types in one call, running the app, config, ad sandbox and ads
 * registrations in turn.
 */
#include "ads/register_ads_types.h"
#include "app/register_app_types.h"
#include "config/register_config_types.h"
#include "main/ad_services.h"
#include "main/game.h"

namespace brickyard {

void register_game_types() {
    register_app_types();
    register_config_types();
    register_ad_sandbox_types();
    register_ads_types();
}

}  // namespace brickyard
