// The kit's sound player: short named effects through a pool of three audio sources on
// `AudioListenerObject`, used in turn. It ignores the app's sound and music settings.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/game_local.h"

namespace Quillon {

class SoundController : public engine::Component {
public:
    // The class-wide fields, one set per game, with their first values (platform/game_local.h).
    struct ClassWide {
        engine::Ref<SoundController> instance;
    };
    static engine::Ref<SoundController>& instance() { return platform::game_local<ClassWide>().instance; }

    engine::Ref<engine::GameObject> AudioListenerObject;
    // Clip names under the sounds folder ("engagement/spin_tuk"); an effect is known by the
    // clip's own name, the part after the last slash ("spin_tuk").
    std::vector<std::string> sounds;
    std::vector<engine::Ref<engine::AudioSource>> audioSourceSlots;
    std::map<std::string, std::string> _soundsMap;
    int audioSlotIndex = -1;

    engine::AudioSource* PlaySoundEffect(const std::string& name, bool loop, float volume);
    engine::AudioSource* PlaySound(const std::string& clip, bool loop, float volume);
    void StopSound(engine::AudioSource* source);
    void StopAllSounds();
    engine::AudioSource* GetAudioSource(const std::string& name) const;
    // The clip of that name, or "" (none) when the name is empty or unknown.
    std::string GetSoundByName(const std::string& name) const;
    engine::AudioSource* _GetAudioSource();

    static void bind(engine::TypeBinder<SoundController>& b);

protected:
    void awake() override;
};

}  // namespace Quillon
