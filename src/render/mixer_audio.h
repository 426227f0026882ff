// The engine's audio output on SDL2_mixer: one mixer channel per playing voice. Without an
// audio device it runs on SDL's dummy driver, silent but with the same voices and lengths.
// Called on the main thread.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/audio.h"

struct Mix_Chunk;

namespace render {

class MixerAudio : public engine::AudioBackend {
public:
    // Clips are read from sounds_dir as NAME.wav, else NAME.ogg.
    explicit MixerAudio(std::filesystem::path sounds_dir);
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    int play(const std::string& clip_name, float volume, bool loop) override;
    void stop(int voice) override;
    void set_volume(int voice, float volume) override;
    void pause_all(bool paused) override;
    float clip_length(const std::string& clip_name) override;

    // The SDL audio driver in use ("dummy" when there was no device).
    const std::string& driver() const { return driver_; }
    bool voice_playing(int voice) const;

private:
    // The loaded clip, or nullptr when it cannot be read (reported once, naming the file).
    Mix_Chunk* chunk(const std::string& clip_name);
    int channel_of(int voice) const;

    std::filesystem::path sounds_dir_;
    std::string driver_;
    bool open_ = false;
    bool paused_ = false;
    int frequency_ = 44100, channels_ = 2, bytes_per_sample_ = 2;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::vector<int> channel_voice_;   // the voice each mixer channel last started
    int next_voice_ = 0;
};

}  // namespace render
