#include "engagement/kit_services.h"

#include "engagement/sound_controller.h"

#include <set>
#include <utility>

#include "platform/game_local.h"

namespace Quillon {

namespace {

const std::string kCoins = "Coins";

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

void grant_coins(int amount) {
    if (engine::Component* menu = live_component_named("MainMenuHandler"); menu && menu->type()->handler("UpdateCoin")) {
        engine::call_handler(*menu, "UpdateCoin", amount);
        return;
    }
    engine::StoredSettings& store = engine::settings();
    store.set_int(kCoins, store.get_int(kCoins) + amount);
}

void play_button_sound() {
    if (engine::settings().get_int("sound") > 0) return;
    static const std::string kClick = "click";
    // Over whatever the kit's first source plays: a click never cuts an effect off.
    SoundController* player = SoundController::instance().get();
    if (player && !player->audioSourceSlots.empty())
        if (engine::AudioSource* source = player->audioSourceSlots.front().get()) source->play_one_shot(kClick, 0.5f);
}

std::optional<engine::WallTime> stored_local_time(const std::string& key) {
    engine::StoredSettings& store = engine::settings();
    if (!store.has_key(key)) return std::nullopt;
    std::string text = store.get_string(key);
    if (auto parsed = engine::parse_date_time(text)) return parsed;
    if (reported().emplace(key, text).second)
        engine::log_warning("Stored \"" + key + "\" is not a readable date and time: '" + text + "'");
    return std::nullopt;
}

void store_local_time(const std::string& key, engine::WallTime local) {
    engine::settings().set_string(key, engine::format_date_time(local));
}

}  // namespace Quillon
