/*
 * Polls reachability in an endless routine and turns changes into panel calls. isInternetAvailable
 * holds the last result, so the panel is put up on the step from on to off and destroyed on the
 * step back; in between, watch() only shows it again if it has been hidden. A second, independent
 * component opens the Wi-Fi screen through the Java bridge.
 */
#include "app/net_check.h"

#include "platform/android.h"

namespace {
// The engine's Android-side player class, which holds the app's current activity.
constexpr const char* kPlayerClass = "org.brickyard.engine.GamePlayer";
}  // namespace

void NetCheck::awake() {
    if (noInternetPanelTemplate.empty())
        engine::log_warning("NetCheck on '" + game_object().path() + "' has no noInternetPanelTemplate: the no-internet panel will not show", this);
}

// Routines end when their object is hidden, so the watch starts again on every enable.
void NetCheck::on_enable() { start_routine(watch()); }

// The wait comes first, so the first reading falls 5 s after each enable.
engine::Routine NetCheck::watch() {
    for (;;) {
        co_await engine::WaitForSeconds{5.0f};
        if (engine::internet_reachability() != engine::NetworkReachability::NotReachable) {
            if (!isInternetAvailable) HideNoInternetPanel();
            isInternetAvailable = true;
        } else if (isInternetAvailable) {
            ShowNoInternetPanel();
            isInternetAvailable = false;
        } else if (engine::GameObject* panel = currentPanel.get(); panel && !panel->active_self()) {
            // Lost at the 5 s check, the panel shows; hidden at 7 s, it is back at the 10 s check.
            panel->set_active(true);
            engine::log_info("Internet still off \u2014 Re-enabled No Internet panel");
        }
    }
}

// Leaves isInternetAvailable alone, as HideNoInternetPanel() does: watch() alone sets that flag,
// even when these two are called as handlers.
void NetCheck::ShowNoInternetPanel() {
    if (noInternetPanelTemplate.empty()) return;
    if (engine::GameObject* panel = currentPanel.get()) {
        panel->set_active(true);
    } else {
        panel = engine::instantiate(noInternetPanelTemplate);
        if (!panel) {
            engine::log_error("NetCheck on '" + game_object().path() + "': cannot build the template '" +
                                  noInternetPanelTemplate + "' (assets/templates/" + noInternetPanelTemplate + ".json)",
                              this);
            return;
        }
        // Without this a scene change would destroy the panel while the connection is still off.
        panel->dont_destroy_on_load();
        currentPanel = engine::Ref<engine::GameObject>(panel);
    }
    engine::log_info(" No Internet - Panel Shown");
}

void NetCheck::HideNoInternetPanel() {
    engine::GameObject* panel = currentPanel.get();
    if (!panel) return;
    engine::destroy(panel);
    // With the reference dropped, the next loss builds a fresh panel.
    currentPanel.reset();
    engine::log_info(" Internet Back - Panel Hidden");
}

void NetCheck::bind(engine::TypeBinder<NetCheck>& b) {
    b.setting("noInternetPanelTemplate", &NetCheck::noInternetPanelTemplate)
        .handler("ShowNoInternetPanel", &NetCheck::ShowNoInternetPanel)
        .handler("HideNoInternetPanel", &NetCheck::HideNoInternetPanel);
}

// Takes the activity from the player class's static field and starts the settings intent from it.
// A std::exception from any step ends in one log entry and does not leave the handler.
void OpenWifiSettings::OpenWiFiSettings() {
    try {
        if (!android::has_bridge()) throw android::JavaError("no Android bridge is installed");
        android::Bridge& bridge = android::bridge();
        std::shared_ptr<android::JavaClass> player = bridge.find_class(kPlayerClass);
        android::Value activity = player->get_static("currentActivity");
        auto* activity_object = std::get_if<std::shared_ptr<android::JavaObject>>(&activity);
        // get_if gives null when the value holds another type, and the pointer inside may be null
        // as well; both are ruled out before the activity is used.
        if (!activity_object || !*activity_object) throw android::JavaError("currentActivity is not an object");
        std::shared_ptr<android::JavaObject> intent =
            bridge.new_object("android.content.Intent", {std::string("android.settings.WIFI_SETTINGS")});
        (*activity_object)->call("startActivity", {intent});
        intent.reset();
        player.reset();
    } catch (const std::exception& e) {
        engine::log_error(std::string("Failed to open WiFi settings: ") + e.what(), this);
    }
}

void OpenWifiSettings::bind(engine::TypeBinder<OpenWifiSettings>& b) {
    b.handler("OpenWiFiSettings", &OpenWifiSettings::OpenWiFiSettings);
}
