// What the kit needs from the app: the main menu's coin handler (reached by name, so the kit
// also runs in scenes without a menu), the sound manager's button click, and the stored
// date-time values of the daily reward.
#pragma once

#include <optional>
#include <string>

#include "platform/engine/engine.h"

namespace Quillon {

// Adds coins to the balance through the live main menu's `MainMenuHandler.UpdateCoin` (it
// stores "Coins" and refreshes its coin text), the one place the balance grows. Without a main
// menu nothing is paid: in the app the kit lives in the menu, so only a scene that shows the
// kit alone has none, and there the result is shown without a payout.
void grant_coins(int amount);

// The menus' button click: the app's `SoundManager` plays its `ButtonSound` at volume 0.5
// (silent while the stored "sound" setting is off).
void play_button_sound();

// The stored date-time text under `key` as a local time; none when absent or unparseable. An
// unparseable text is logged once per key and text for the game.
std::optional<engine::WallTime> stored_local_time(const std::string& key);
void store_local_time(const std::string& key, engine::WallTime local);

}  // namespace Quillon
