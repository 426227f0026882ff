/*
 * Connects the kit to the rest of the game: coins go to the menu by type and handler name, which
 * needs no menu header, and local times are kept as text in the stored settings.
 */
#include "engagement/kit_services.h"

#include <set>
#include <utility>

#include "app/sound_manager.h"
#include "platform/game_local.h"

namespace Quillon {

namespace {

struct ReportedTexts {
    std::set<std::pair<std::string, std::string>> texts;
};

std::set<std::pair<std::string, std::string>>& reported() { return platform::game_local<ReportedTexts>().texts; }

engine::Component* live_component_named(std::string_view type) {
    return engine::find_first_component([&](engine::Component& c) {
        return c.is_active_and_enabled() && c.type() && c.type()->name == type;
    });
}

}  // namespace

// Does nothing unless an active, enabled MainMenuHandler with an UpdateCoin handler exists.
void grant_coins(int amount) {
    if (engine::Component* menu = live_component_named("MainMenuHandler"); menu && menu->type()->handler("UpdateCoin"))
        engine::call_handler(*menu, "UpdateCoin", amount);
}

void play_button_sound() { SoundManager::play_button_sound(); }

std::optional<engine::WallTime> stored_local_time(const std::string& key) {
    engine::StoredSettings& store = engine::settings();
    if (!store.has_key(key)) return std::nullopt;
    std::string text = store.get_string(key);
    if (auto parsed = engine::parse_date_time(text)) return parsed;
    // emplace succeeds once per key and text, so repeated reads of the same bad value log one
    // warning, while a different bad value logs again.
    if (reported().emplace(key, text).second)
        engine::log_warning("Stored \"" + key + "\" is not a readable date and time: '" + text + "'");
    return std::nullopt;
}

void store_local_time(const std::string& key, engine::WallTime local) {
    engine::settings().set_string(key, engine::format_date_time(local));
}

}  // namespace Quillon
