/*
 * Keeps one registered manager alive across scenes and lets it choose the music. At its own start
 * and after each scene load it first applies the stored mute settings, then picks music by scene
 * name. Effects take another path: each gets a temporary source, which a routine removes once the
 * clip has ended.
 */
#include "app/sound_manager.h"

#include "app/preference_keys.h"

SoundManager& SoundManager::Instance() {
    if (SoundManager* live = registered().get()) return *live;
    SoundManager* found = engine::find_first_of_type<SoundManager>();
    if (!found) {
        engine::GameObject* holder = engine::create_object("SoundManager");
        // Awake runs at once on an active object and registers the new manager.
        found = holder->add_component<SoundManager>();
    }
    // A manager found in a scene may not have run awake yet, so it is registered here before
    // anyone uses it. A newly created one has already adopted itself.
    found->adopt();
    return *found;
}

void SoundManager::play_button_sound() {
    SoundManager& manager = Instance();
    manager.PlaySoundEffect(manager.ButtonSound, 0.5f);
}

void SoundManager::adopt() {
    registered() = engine::Ref<SoundManager>(this);
    game_object().dont_destroy_on_load();
}

void SoundManager::awake() {
    // A scene that brings its own manager loses it here: the registered one stays and the
    // newcomer's whole object is destroyed, along with anything else attached to it.
    if (SoundManager* live = registered().get(); live && live != this) {
        engine::destroy(&game_object());
        return;
    }
    adopt();
    check_clips();
}

void SoundManager::on_enable() {
    // A duplicate waiting to be destroyed must not subscribe, or it would start music of its own.
    if (registered().get() != this) return;
    // The callback captures this, so its handle is kept in a member and dropped in on_disable.
    scene_loaded_ = engine::on_scene_loaded([this](const std::string&, int) {
        apply_stored_settings();
        PlayMusicForCurrentScene();
    });
}

void SoundManager::on_disable() { scene_loaded_.reset(); }

void SoundManager::start() {
    if (registered().get() != this) return;
    apply_stored_settings();
    PlayMusicForCurrentScene();
}

// The stored "music" and "sound" keys, each on its own source, before any music of a scene
// starts: a player who turned the music off never hears it, whether or not the settings panel
// has been opened since the launch.
void SoundManager::apply_stored_settings() {
    // Above 0 means off: a stored 1 mutes the source, 0 lets it play.
    if (bgMusic) bgMusic->mute = engine::settings().get_int(PreferenceKeys::music) > 0;
    if (sound) sound->mute = engine::settings().get_int(PreferenceKeys::sound) > 0;
}

void SoundManager::PlayMusicForCurrentScene() {
    const std::string scene = engine::active_scene_name();
    // Stopping comes first, so a gameplay scene with no gameplay clips stays silent instead of
    // carrying on the menu's music.
    if (bgMusic && bgMusic->is_playing()) bgMusic->stop();
    std::string clip;
    if (scene == "MainMenu" || scene == "Character Selection")
        clip = mainMenuMusic;
    else if (scene == "Cutscene")
        clip = CutSceneMusic;
    else {
        // Any scene name not listed above counts as gameplay.
        PlayRandomGameplayMusic();
        return;
    }
    if (!bgMusic) return;
    // With no name set, the source keeps the clip it already has and plays that.
    if (!clip.empty()) bgMusic->clip = clip;
    bgMusic->loop = true;
    bgMusic->play();
}

void SoundManager::PlayRandomGameplayMusic() {
    if (gameplayMusic.empty() || !bgMusic) return;
    // The pick is used directly as an index, so the upper bound must be exclusive: three clips
    // give 0, 1 or 2.
    const int pick = engine::random_range(0, static_cast<int>(gameplayMusic.size()));
    bgMusic->clip = gameplayMusic[static_cast<std::size_t>(pick)];
    bgMusic->loop = true;
    bgMusic->play();
}

// The stored setting is checked here because the mute on the sound source does not reach these
// temporary sources. A clip of 0.3 s has its source removed after 0.8 s.
void SoundManager::PlaySoundEffect(const std::string& clip, float volume) {
    if (engine::settings().get_int(PreferenceKeys::sound) > 0 || clip.empty()) return;
    engine::GameObject* holder = soundEffectSource.get();
    if (!holder) return;
    auto* source = holder->add_component<engine::AudioSource>();
    source->volume = volume;
    source->clip = clip;
    source->play();
    start_routine(remove_after(engine::Ref<engine::AudioSource>(source), engine::clip_length(clip) + 0.5f));
}

// Unscaled time: clicks on a paused game's panels must not pile up sources.
engine::Routine SoundManager::remove_after(engine::Ref<engine::AudioSource> source, float seconds) {
    co_await engine::WaitForSecondsRealtime{seconds};
    // The source may have gone during the wait, so the reference is checked again before it is
    // destroyed.
    if (engine::AudioSource* s = source.get()) engine::destroy(s);
}

// Only warns about clips with a problem; unset names are skipped, since playback accepts them too.
void SoundManager::check_clips() const {
    std::vector<std::string> clips{ButtonSound, mainMenuMusic, CutSceneMusic};
    clips.insert(clips.end(), gameplayMusic.begin(), gameplayMusic.end());
    for (const std::string& clip : clips) {
        if (clip.empty()) continue;
        std::string problem = engine::clip_problem(clip);
        if (!problem.empty()) engine::log_warning("SoundManager on '" + game_object().path() + "': " + problem, this);
    }
}

void SoundManager::bind(engine::TypeBinder<SoundManager>& b) {
    b.setting("bgMusic", &SoundManager::bgMusic)
        .setting("sound", &SoundManager::sound)
        .setting("soundEffectSource", &SoundManager::soundEffectSource)
        .setting("ButtonSound", &SoundManager::ButtonSound)
        .setting("mainMenuMusic", &SoundManager::mainMenuMusic)
        .setting("CutSceneMusic", &SoundManager::CutSceneMusic)
        .setting("gameplayMusic", &SoundManager::gameplayMusic)
        .handler("PlayMusicForCurrentScene", &SoundManager::PlayMusicForCurrentScene)
        .handler("PlayRandomGameplayMusic", &SoundManager::PlayRandomGameplayMusic);
}
