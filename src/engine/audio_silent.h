// The audio output of headless runs: plays nothing, but knows clip lengths so sources that
// wait for a clip to end behave as with a device.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "platform/engine/audio.h"

namespace engine {

// Seconds of a RIFF/WAVE file, or -1 when it is not one.
float wav_length(const std::filesystem::path& file);

class SilentAudio : public AudioBackend {
public:
    explicit SilentAudio(std::filesystem::path sounds_dir);
    int play(const std::string& clip_name, float volume, bool loop) override;
    void stop(int) override {}
    void set_volume(int, float) override {}
    void pause_all(bool) override {}
    float clip_length(const std::string& clip_name) override;

private:
    std::filesystem::path sounds_dir_;
    std::map<std::string, float> lengths_;
    int next_voice_ = 0;
};

}  // namespace engine
