/*
 * Keeps three on/off switches in step with their stored values. A button flips one value through
 * toggle(), then Refresh() goes over all three switches, sets each bar and runs the actions bound
 * to the state it finds. The mute handlers do not read the store: they act only when a bound
 * action or another caller runs them.
 */
#include "app/settings_manager.h"

#include "app/preference_keys.h"
#include "app/sound_manager.h"

void read_setting(const engine::SettingValue& v, OnOffSystem& out) {
    if (!v.is_object()) throw engine::SettingError("expected {\"OnAndOffBar\": PATH, \"OnSystemEvent\": [...], \"OffSystemEvent\": [...]}");
    // Starts from defaults, so a member missing from the data does not keep an older value.
    out = OnOffSystem{};
    if (v.has("OnAndOffBar")) read_setting(v.member("OnAndOffBar"), out.OnAndOffBar);
    // An event that is given gets a list, even an empty one; a missing one stays unset until
    // start().
    if (v.has("OnSystemEvent")) read_setting(v.member("OnSystemEvent"), out.OnSystemEvent.emplace());
    if (v.has("OffSystemEvent")) read_setting(v.member("OffSystemEvent"), out.OffSystemEvent.emplace());
}

std::string describe_setting(const OnOffSystem& v) {
    return v.OnAndOffBar ? v.OnAndOffBar->path() : std::string("none");
}

void SettingsManager::start() {
    for (OnOffSystem* toggle : {&sound, &vibration, &music}) {
        if (!toggle->OnSystemEvent) toggle->OnSystemEvent.emplace();
        if (!toggle->OffSystemEvent) toggle->OffSystemEvent.emplace();
    }
    Refresh();
}

void SettingsManager::Refresh() {
    Refresh(PreferenceKeys::vibrate, vibration);
    Refresh(PreferenceKeys::sound, sound);
    Refresh(PreferenceKeys::music, music);
}

void SettingsManager::Refresh(std::string_view key, OnOffSystem& toggle) {
    // Stored 1 means off: the bar is shown and the off actions run. Stored 0 means on: the bar is
    // hidden and the on actions run.
    const bool on = setting_is_on(engine::settings().get_int(key));
    if (toggle.OnAndOffBar) toggle.OnAndOffBar->set_active(!on);
    // Copies: an action may change the panel (and so this record).
    auto actions = on ? toggle.OnSystemEvent : toggle.OffSystemEvent;
    // Refresh() is also a handler, so it may run before start() has filled in the missing lists.
    if (actions)
        for (const engine::HandlerBinding& action : *actions) engine::run_binding(action);
}

void SettingsManager::toggle(std::string_view key) {
    // All three switches are refreshed, not just the changed one, so the bound actions must bear
    // being run again.
    engine::settings().set_int(key, toggled_setting(engine::settings().get_int(key)));
    Refresh();
}

void SettingsManager::SoundBtn() { toggle(PreferenceKeys::sound); }
void SettingsManager::MusicBtn() { toggle(PreferenceKeys::music); }
void SettingsManager::VibrationBtn() { toggle(PreferenceKeys::vibrate); }

// `sound` here is SoundManager's audio source, not this class's switch of the same name. The
// stored value stays as it is.
void SettingsManager::SoundOn() {
    if (auto* source = SoundManager::Instance().sound.get()) source->mute = false;
}
void SettingsManager::SoundOff() {
    if (auto* source = SoundManager::Instance().sound.get()) source->mute = true;
}
void SettingsManager::MusicOn() {
    if (auto* source = SoundManager::Instance().bgMusic.get()) source->mute = false;
}
void SettingsManager::MusicOff() {
    if (auto* source = SoundManager::Instance().bgMusic.get()) source->mute = true;
}

void SettingsManager::bind(engine::TypeBinder<SettingsManager>& b) {
    b.setting("vibration", &SettingsManager::vibration)
        .setting("sound", &SettingsManager::sound)
        .setting("music", &SettingsManager::music)
        .handler("Refresh", &SettingsManager::Refresh)
        .handler("SoundBtn", &SettingsManager::SoundBtn)
        .handler("MusicBtn", &SettingsManager::MusicBtn)
        .handler("VibrationBtn", &SettingsManager::VibrationBtn)
        .handler("SoundOn", &SettingsManager::SoundOn)
        .handler("SoundOff", &SettingsManager::SoundOff)
        .handler("MusicOn", &SettingsManager::MusicOn)
        .handler("MusicOff", &SettingsManager::MusicOff)
        .handler("VibrationOn", &SettingsManager::VibrationOn)
        .handler("VibrationOff", &SettingsManager::VibrationOff);
}
