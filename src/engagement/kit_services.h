// What the kit needs from the app's screens, reached by name so the kit also runs in scenes
// without them, and the stored date-time values of the daily reward.
#pragma once

#include <optional>
#include <string>

#include "platform/engine/engine.h"

namespace Quillon {

// Adds coins to the balance: through the live main menu's `MainMenuHandler.UpdateCoin` when
// one exists (it stores "Coins" and refreshes its coin text), else straight to the stored
// "Coins", so a scene with the kit but without the main menu still pays out, and a payout is
// never counted twice.
void grant_coins(int amount);

// The menus' button click at volume 0.5, silent while the stored "sound" setting is off (> 0).
void play_button_sound();

// The stored date-time text under `key` as a local time; none when absent or unparseable. An
// unparseable text is logged once per key and text for the game.
std::optional<engine::WallTime> stored_local_time(const std::string& key);
void store_local_time(const std::string& key, engine::WallTime local);

}  // namespace Quillon
