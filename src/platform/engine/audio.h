// Audio sources on the engine's audio output (silent in headless runs, but timed the same).
#pragma once

#include <memory>
#include <string>

#include "platform/engine/component.h"

namespace engine {

template <class T>
class TypeBinder;

class AudioSource : public Component {
public:
    std::string clip;   // clip name under assets/sounds/ (".wav" or ".ogg"), empty = none
    float volume = 1;
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;

    void play();
    void stop();
    void pause();
    bool is_playing() const;
    // Plays a clip once over whatever this source plays, at volume × scale.
    void play_one_shot(const std::string& clip_name, float volume_scale = 1);

    static void bind(TypeBinder<AudioSource>& b);

protected:
    void awake() override;
    void update() override;
    void on_disable() override;

private:
    int voice_ = 0;
    double ends_at_ = -1;   // unscaled time the clip ends (looping: never), -1 when not playing
    bool paused_ = false;
};

// The audio output. The headless build uses a silent one that keeps the same timing.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Starts a clip; returns a voice handle (> 0), or 0 when it cannot play.
    virtual int play(const std::string& clip_name, float volume, bool loop) = 0;
    virtual void stop(int voice) = 0;
    virtual void set_volume(int voice, float volume) = 0;
    virtual void pause_all(bool paused) = 0;
    // Seconds of a clip; 1 s when it cannot be read.
    virtual float clip_length(const std::string& clip_name) = 0;
};
void set_audio_backend(std::shared_ptr<AudioBackend> backend);

// Seconds of a clip (from its file); 1 s when it cannot be read.
float clip_length(const std::string& clip_name);
// Empty when the clip's file exists and holds audio (WAV or Ogg); otherwise what is wrong,
// naming the file, for a warning.
std::string clip_problem(const std::string& clip_name);
// Pauses or resumes every source (the engine's global audio pause).
void set_audio_paused(bool paused);
bool audio_paused();

}  // namespace engine
