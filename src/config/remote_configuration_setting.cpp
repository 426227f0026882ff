/*
 * Turns one remote fetch into the flag fields that other code reads. start() keeps a single holder
 * and launches a coroutine that waits for the platform to initialise, then subscribes, declares
 * the keys with their defaults and fetches. A completed fetch comes back through
 * OnRemoteConfigFetched, which overwrites the fields first and calls the applied handlers
 * afterwards, so a handler reads the new values. The same key list drives the setting bindings,
 * the declared defaults and the copy, so a bool key added there reaches all three.
 */
#include "config/remote_configuration_setting.h"

#include <optional>

#include "platform/engine/application.h"
#include "platform/engine/version.h"

namespace {

// Every fetched bool key with its field; "GamePlayAdTime" is the one float.
#define BOOL_KEYS(X)                                                                                    \
    X(AdmobIntertital) X(AdmobBanner) X(AdmobAppOpen) X(AdBanner) X(AdBanner2) X(AdMrec) X(AdInter)    \
    X(AdAppopen) X(FirstAppOpen) X(FirstAppOpen2) X(FirstAppOpen3) X(InGameAppOpen) X(InGameAppOpen2) \
    X(InGameAppOpen3) X(AppOpenAd2) X(AppOpenAd3) X(OpenAdBeforeInter) X(OpenAdBeforeInter2)           \
    X(ConvterMaxAdToAdmobAd) X(FirstMenuAd) X(SecondMenuAd) X(thirdMenuAd) X(FourthMenuAd)             \
    X(FiveMenuAd) X(SixMenuAd) X(FirstMenuAdAdmob) X(SecondMenuAdAdmob) X(thirdMenuAdAdmob)            \
    X(FourthMenuAdAdmob) X(FiveMenuAdAdmob) X(SixMenuAdAdmob) X(FirstGameIntroAd) X(SecondGameIntroAd) \
    X(FirstGameIntroAdAdmob) X(SecondGameIntroAdAdmob) X(IsExitAds) X(IsPauesAds) X(IsFailAds)         \
    X(IsCompleteAds) X(IsOtherAds) X(IsShowAdtext) X(GameIntroScene) X(IsSkipButtonAd)                 \
    X(AppOpenInterClose)

struct BoolKey {
    const char* key;
    bool RemoteConfigurationSetting::*field;
};

// The name is used twice: X(AdInter) becomes BoolKey{"AdInter",
// &RemoteConfigurationSetting::AdInter}. Renaming a field therefore also renames the remote key it
// is fetched under.
#define AS_ENTRY(name) BoolKey{#name, &RemoteConfigurationSetting::name},
constexpr BoolKey kBoolKeys[] = {BOOL_KEYS(AS_ENTRY)};
#undef AS_ENTRY

// Owned jointly by the coroutine and the callback, so a completion that comes after the coroutine
// is gone still writes to live memory.
struct StartUp {
    bool done = false;
    std::optional<std::string> error;
};

}  // namespace

void RemoteConfigurationSetting::bind(engine::TypeBinder<RemoteConfigurationSetting>& b) {
    b.setting("adsManager", &RemoteConfigurationSetting::adsManager);
    for (const BoolKey& k : kBoolKeys) b.setting(k.key, k.field);
    b.setting("GamePlayAdTime", &RemoteConfigurationSetting::GamePlayAdTime)
        .setting("AdBannerAdaptive", &RemoteConfigurationSetting::AdBannerAdaptive);
}

void RemoteConfigurationSetting::start() {
    // A duplicate returns before start_up(), so it neither subscribes nor fetches.
    if (instance() && instance().get() != this) {
        engine::destroy(&game_object());
        return;
    }
    instance() = this;
    // The holder is read in every later scene, so its object outlives scene changes.
    game_object().dont_destroy_on_load();
    start_routine(start_up());
}

engine::Routine RemoteConfigurationSetting::start_up() {
    remote_config::RemoteConfigService& service = remote_config::service();

    // InitializeServices: the platform's own failure is logged, and the fetch goes ahead.
    auto state = std::make_shared<StartUp>();
    service.initialize_services([state](std::optional<std::string> error) {
        // The error is stored before `done`, because the waiting loop reads it as soon as `done`
        // is true.
        state->error = std::move(error);
        state->done = true;
    });
    while (!state->done) co_await engine::NextFrame{};
    if (state->error)
        engine::log_error("Failed to initialize " + service.platform_name() + " Services: " + *state->error, this);
    else
        engine::log_info(service.platform_name() + " Services initialized successfully.", this);

    subscribe_and_fetch();
}

// Kept out of the coroutine: the handler's captures live in a plain function's frame.
void RemoteConfigurationSetting::subscribe_and_fetch() {
    remote_config::RemoteConfigService& service = remote_config::service();
    // The handler captures a Ref, not `this`: a response can arrive after the holder is destroyed,
    // and get() then gives null.
    engine::Ref<RemoteConfigurationSetting> self(this);
    // Subscribed before the fetch below, so that even a response delivered during the fetch call
    // finds its handler.
    fetch_subscription_ = service.on_fetch_completed([self](const remote_config::ConfigResponse& response) {
        if (RemoteConfigurationSetting* holder = self.get()) holder->OnRemoteConfigFetched(response);
    });
    remote_config::KeyDefaults keys;
    for (const BoolKey& k : kBoolKeys) keys.emplace(k.key, false);
    keys.emplace("GamePlayAdTime", 0.0f);
    service.declare_keys(std::move(keys));

    UserAttributes.systemMemoryMB = engine::system_memory_size();
    switch (engine::internet_reachability()) {
        case engine::NetworkReachability::NotReachable: UserAttributes.internetReachability = "none"; break;
        case engine::NetworkReachability::ReachableViaCarrierDataNetwork: UserAttributes.internetReachability = "carrier"; break;
        case engine::NetworkReachability::ReachableViaLocalAreaNetwork: UserAttributes.internetReachability = "wifi"; break;
    }
    AppAttributes.appVersion = std::string(engine::app_version());
    service.fetch({{"systemMemoryMB", std::to_string(UserAttributes.systemMemoryMB)},
                   {"internetReachability", UserAttributes.internetReachability}},
                  {{"appVersion", AppAttributes.appVersion}});
}

// The caller owns the handler through the returned handle, and the list holds only a weak
// reference. A handler added after a fetch has been applied is not called for it; it waits for the
// next one.
std::shared_ptr<void> RemoteConfigurationSetting::on_configuration_applied(ConfigurationApplied handler) {
    auto owned = std::make_shared<ConfigurationApplied>(std::move(handler));
    applied_handlers_.push_back(owned);
    return owned;
}

void RemoteConfigurationSetting::OnRemoteConfigFetched(const remote_config::ConfigResponse& response) {
    // The origin only picks the log line; the values are copied whatever it is.
    switch (response.requestOrigin) {
        case remote_config::Remote: engine::log_info("Using remote configuration values.", this); break;
        case remote_config::Cached: engine::log_info("Using cached configuration values.", this); break;
        case remote_config::Default: engine::log_info("Using default configuration values.", this); break;
        default: break;
    }

    const remote_config::RemoteConfigService& service = remote_config::service();
    // A key without a value becomes false, whatever the field started as: IsExitAds starts true
    // and turns false here if the configuration does not set it.
    for (const BoolKey& k : kBoolKeys) this->*k.field = service.get_bool(k.key, false);
    GamePlayAdTime = service.get_float("GamePlayAdTime", 0.0f);

    // Tested after the copy, so the flags are up to date even when no handler is called.
    if (!adsManager) {
        engine::log_error("RemoteConfigurationSetting has no adsManager: the ad networks are not started.", this);
        return;
    }
    std::erase_if(applied_handlers_, [](auto& h) { return h.expired(); });
    // Iterates over a copy, since a handler may subscribe another one, and that push_back could
    // invalidate the iterators of the member vector. lock() then keeps each handler alive during
    // its own call and skips one whose handle was dropped earlier in the round.
    auto handlers = applied_handlers_;
    for (auto& weak : handlers)
        if (auto handler = weak.lock()) (*handler)(*this);
}
