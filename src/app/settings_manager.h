// The settings panel: three on/off toggles (sound, music, vibration), each backed by a stored
// key and shown through an OnOffSystem record.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"

// One toggle's display: a bar shown while the setting is off, and the actions run when the
// panel shows the setting as on or as off.
struct OnOffSystem {
    engine::Ref<engine::GameObject> OnAndOffBar;
    std::optional<std::vector<engine::HandlerBinding>> OnSystemEvent;
    std::optional<std::vector<engine::HandlerBinding>> OffSystemEvent;
};
// Scene form: {"OnAndOffBar": PATH, "OnSystemEvent": [BINDING...], "OffSystemEvent": [...]}.
void read_setting(const engine::SettingValue& v, OnOffSystem& out);
std::string describe_setting(const OnOffSystem& v);

class SettingsManager : public engine::Component {
public:
    OnOffSystem vibration;
    OnOffSystem sound;
    OnOffSystem music;

    void Refresh();
    void SoundBtn();
    void MusicBtn();
    void VibrationBtn();
    void SoundOn();
    void SoundOff();
    void MusicOn();
    void MusicOff();
    void VibrationOn() {}
    void VibrationOff() {}

    static void bind(engine::TypeBinder<SettingsManager>& b);

protected:
    void start() override;

private:
    static void Refresh(std::string_view key, OnOffSystem& toggle);
    void toggle(std::string_view key);
};
