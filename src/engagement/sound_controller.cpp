/*
 * Plays clips by short name through a small ring of audio sources. `awake` builds the name map and
 * adds the sources to the listener object, so it must run before any sound is played. A play
 * request resolves the name, takes the next source in turn and restarts it with the new clip.
 */
#include "engagement/sound_controller.h"

namespace Quillon {

namespace {

constexpr int kSlots = 3;

// "ui/click" gives "click"; a clip without a slash is its own name.
std::string clip_own_name(const std::string& clip) {
    auto slash = clip.rfind('/');
    return slash == std::string::npos ? clip : clip.substr(slash + 1);
}

}  // namespace

void SoundController::awake() {
    instance() = this;
    _soundsMap.clear();
    for (const std::string& clip : sounds) {
        std::string name = clip_own_name(clip);
        // Names are unique; a second clip of the same name is refused so the first stays playable.
        if (!_soundsMap.emplace(name, clip).second)
            engine::log_warning("Sound '" + name + "' is listed twice; the first clip is kept", this);
    }
    audioSourceSlots.clear();
    if (engine::GameObject* listener = AudioListenerObject.get())
        for (int i = 0; i < kSlots; ++i) audioSourceSlots.emplace_back(listener->add_component<engine::AudioSource>());
    // One before the first slot, because `_GetAudioSource` advances before it reads.
    audioSlotIndex = -1;
}

engine::AudioSource* SoundController::PlaySoundEffect(const std::string& name, bool loop, float volume) {
    if (name.empty()) return nullptr;
    return PlaySound(GetSoundByName(name), loop, volume);
}

// The returned source is shared: with three slots, the third play after this one puts another clip
// into it. Null means no clip or no slot.
engine::AudioSource* SoundController::PlaySound(const std::string& clip, bool loop, float volume) {
    if (clip.empty()) return nullptr;
    engine::AudioSource* source = _GetAudioSource();
    if (!source) return nullptr;
    source->stop();
    source->clip = clip;
    source->loop = loop;
    source->volume = volume;
    source->play();
    return source;
}

void SoundController::StopSound(engine::AudioSource* source) {
    if (source) source->stop();
}

// Covers every audio source on the listener object, including any that `awake` did not add.
void SoundController::StopAllSounds() {
    engine::GameObject* listener = AudioListenerObject.get();
    if (!listener) return;
    for (auto& c : listener->components())
        if (auto* source = dynamic_cast<engine::AudioSource*>(c.get()); source && !source->clip.empty() && source->is_playing())
            source->stop();
}

// Finds the first source that holds the clip, whether or not it is still playing.
engine::AudioSource* SoundController::GetAudioSource(const std::string& name) const {
    std::string clip = GetSoundByName(name);
    engine::GameObject* listener = AudioListenerObject.get();
    if (clip.empty() || !listener) return nullptr;
    for (auto& c : listener->components())
        if (auto* source = dynamic_cast<engine::AudioSource*>(c.get()); source && source->clip == clip) return source;
    return nullptr;
}

std::string SoundController::GetSoundByName(const std::string& name) const {
    if (name.empty()) return {};
    auto it = _soundsMap.find(name);
    return it == _soundsMap.end() ? std::string() : it->second;
}

// Slots go 0, 1, 2, 0, without regard to which is idle, so a fourth sound replaces the first.
engine::AudioSource* SoundController::_GetAudioSource() {
    if (audioSourceSlots.empty()) return nullptr;
    audioSlotIndex += 1;
    if (audioSlotIndex >= static_cast<int>(audioSourceSlots.size())) audioSlotIndex = 0;
    return audioSourceSlots[static_cast<std::size_t>(audioSlotIndex)].get();
}

void SoundController::bind(engine::TypeBinder<SoundController>& b) {
    b.setting("AudioListenerObject", &SoundController::AudioListenerObject).setting("sounds", &SoundController::sounds);
}

}  // namespace Quillon
