// The app's one sound component: survives scene changes, restarts the right music on every
// scene load, plays sound effects on sources of their own, and obeys the stored "sound" and
// "music" keys from the first frame of every scene.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/game_local.h"

class SoundManager : public engine::Component {
public:
    engine::Ref<engine::AudioSource> bgMusic;
    engine::Ref<engine::AudioSource> sound;
    // Holder of the temporary sources, one per effect.
    engine::Ref<engine::GameObject> soundEffectSource;
    std::string ButtonSound;
    std::string mainMenuMusic;
    std::string CutSceneMusic;
    std::vector<std::string> gameplayMusic;

    // The surviving manager: the registered one, else the first in the loaded scenes, else a
    // new object "SoundManager" with an empty manager (which plays nothing).
    static SoundManager& Instance();
    // The menus' click: ButtonSound at volume 0.5.
    static void play_button_sound();

    void PlayMusicForCurrentScene();
    void PlayRandomGameplayMusic();
    void PlaySoundEffect(const std::string& clip, float volume);

    static void bind(engine::TypeBinder<SoundManager>& b);

protected:
    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void start() override;

    // The class-wide fields, one set per game, with their first values (platform/game_local.h).
    struct ClassWide {
        // The surviving manager, once adopted.
        engine::Ref<SoundManager> registered;
    };

private:
    static engine::Ref<SoundManager>& registered() { return platform::game_local<ClassWide>().registered; }
    void adopt();
    void apply_stored_settings();
    void check_clips() const;
    engine::Routine remove_after(engine::Ref<engine::AudioSource> source, float seconds);

    std::shared_ptr<void> scene_loaded_;
};
