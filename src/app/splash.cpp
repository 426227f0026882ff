/*
 * Two opening screens: Splash waits a fixed time and loads the scene it was given, while
 * Splashscene runs a loading counter and chooses the scene itself.
 */
#include "app/splash.h"

#include "config/remote_configuration_setting.h"

void Splash::bind(engine::TypeBinder<Splash>& b) { b.setting("scene", &Splash::scene); }

void Splash::start() { start_routine(wait_and_load()); }

engine::Routine Splash::wait_and_load() {
    co_await engine::WaitForSeconds{3.0f};
    engine::load_scene(scene);
}

void Splashscene::bind(engine::TypeBinder<Splashscene>& b) {
    b.setting("loadingText", &Splashscene::loadingText)
        .setting("fillBar", &Splashscene::fillBar)
        .setting("countDuration", &Splashscene::countDuration);
}

void Splashscene::start() {
    LoadingCounter::Setup setup;
    setup.duration = countDuration;
    setup.done_text = "Done!";
    // Decided when the counter asks, not at start, so a configuration that arrives during the
    // count can still matter. With no configuration object the main menu is loaded.
    setup.next_scene = [] {
        RemoteConfigurationSetting* holder = RemoteConfigurationSetting::instance().get();
        return holder && holder->GameIntroScene ? std::string("GameIntro") : std::string("MainMenu");
    };
    setup.text = loadingText;
    setup.fill = fillBar;
    counter_.begin(*this, std::move(setup));
}

// The counter has no update of its own in the engine; this call moves it on.
void Splashscene::update() { counter_.update(); }
