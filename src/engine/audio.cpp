/*
 * Plays clips for sound sources through a replaceable output backend owned by the current runtime.
 * A source keeps the voice handle together with the unscaled time at which its clip should end,
 * and whether it is playing is judged from that time, not asked of the device. Its update() must
 * keep running to pass on volume changes and to forget voices that have run out. The silent
 * backend takes clip lengths from WAV headers, so the same timing works without a device.
 */
#include "platform/engine/audio.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/audio_silent.h"
#include "engine/runtime.h"
#include "platform/engine/application.h"
#include "platform/engine/registry.h"
#include "platform/game_local.h"

namespace engine {

namespace {

// The game's global pause, as the game set it.
struct AudioPause {
    bool paused = false;
};

}  // namespace

void AudioSource::bind(TypeBinder<AudioSource>& b) {
    b.setting("clip", &AudioSource::clip)
        .setting("volume", &AudioSource::volume)
        .setting("loop", &AudioSource::loop)
        .setting("mute", &AudioSource::mute)
        .setting("playOnAwake", &AudioSource::playOnAwake);
}

void AudioSource::awake() {
    if (playOnAwake) play();
}

void AudioSource::play() {
    // Comes before the empty check, so playing with no clip still ends the old voice.
    stop();
    if (clip.empty()) return;
    AudioBackend& out = Runtime::current().audio();
    voice_ = out.play(clip, mute ? 0.0f : volume, loop);
    // A loop gets an end no clock reaches, so is_playing() needs no special case. At time 10 a 2.5
    // second clip ends at 12.5.
    ends_at_ = loop ? 1e300 : Runtime::current().unscaled_time() + out.clip_length(clip);
    paused_ = false;
}

void AudioSource::stop() {
    if (voice_) Runtime::current().audio().stop(voice_);
    voice_ = 0;
    ends_at_ = -1;
    paused_ = false;
}

void AudioSource::pause() {
    if (is_playing()) paused_ = true;
}

bool AudioSource::is_playing() const {
    return ends_at_ >= 0 && !paused_ && Runtime::current().unscaled_time() < ends_at_;
}

void AudioSource::play_one_shot(const std::string& clip_name, float volume_scale) {
    if (clip_name.empty()) return;
    // The voice handle is dropped, so stop() and later volume changes do not reach a one-shot.
    Runtime::current().audio().play(clip_name, mute ? 0.0f : volume * volume_scale, false);
}

void AudioSource::update() {
    // Volume and mute are plain fields; a change to them reaches a sounding voice here.
    if (voice_) Runtime::current().audio().set_volume(voice_, mute ? 0.0f : volume);
    if (ends_at_ >= 0 && !loop && Runtime::current().unscaled_time() >= ends_at_) {
        voice_ = 0;
        ends_at_ = -1;
    }
}

void AudioSource::on_disable() { stop(); }

float clip_length(const std::string& clip_name) { return Runtime::current().audio().clip_length(clip_name); }

// Returns an empty string for a usable clip, else the reason. The first file that exists decides,
// .wav before .ogg, and its content counts rather than its extension.
std::string clip_problem(const std::string& clip_name) {
    const std::filesystem::path sounds = asset_path("sounds");
    for (const char* extension : {".wav", ".ogg"}) {
        const std::filesystem::path file = sounds / (clip_name + extension);
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) continue;
        std::ifstream in(file, std::ios::binary);
        char head[12] = {};
        in.read(head, sizeof head);
        // Testing the stream demands all 12 bytes for WAV; Ogg needs just 4, so a short read is no
        // obstacle there.
        const bool wav = in && std::string(head, 4) == "RIFF" && std::string(head + 8, 4) == "WAVE";
        const bool ogg = in.gcount() >= 4 && std::string(head, 4) == "OggS";
        if (wav || ogg) return {};
        return "clip '" + clip_name + "' is not audio (" + file.string() + ")";
    }
    return "clip '" + clip_name + "' is missing (no " + (sounds / (clip_name + ".wav")).string() + " or .ogg)";
}

void set_audio_backend(std::shared_ptr<AudioBackend> backend) { Runtime::current().set_audio(std::move(backend)); }

void set_audio_paused(bool paused) {
    platform::game_local<AudioPause>().paused = paused;
    if (Runtime::exists()) Runtime::current().audio().pause_all(paused);
}

bool audio_paused() { return platform::game_local<AudioPause>().paused; }

float wav_length(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char riff[12];
    if (!in.read(riff, 12) || std::string(riff, 4) != "RIFF" || std::string(riff + 8, 4) != "WAVE") return -1;
    std::uint32_t byte_rate = 0;
    while (in) {
        char id[4];
        std::uint32_t size = 0;
        if (!in.read(id, 4) || !in.read(reinterpret_cast<char*>(&size), 4)) break;
        std::string chunk(id, 4);
        if (chunk == "fmt " && size >= 16) {
            char fmt[16];
            in.read(fmt, 16);
            byte_rate = *reinterpret_cast<std::uint32_t*>(fmt + 8);
            // RIFF chunks are padded to an even length. An 18-byte chunk has 2 bytes left here, a
            // 17-byte one has 1 plus the pad.
            in.seekg(size - 16 + (size & 1), std::ios::cur);
        } else if (chunk == "data") {
            // Bytes over bytes per second: 88200 at 44100 gives 2 seconds. Without an earlier "fmt
            // " chunk the rate is 0 and the result -1.
            return byte_rate ? static_cast<float>(size) / static_cast<float>(byte_rate) : -1;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    return -1;
}

SilentAudio::SilentAudio(std::filesystem::path sounds_dir) : sounds_dir_(std::move(sounds_dir)) {}

// Voices count from 1, because AudioSource takes 0 for no voice.
int SilentAudio::play(const std::string&, float, bool) { return ++next_voice_; }

float SilentAudio::clip_length(const std::string& clip_name) {
    auto it = lengths_.find(clip_name);
    if (it != lengths_.end()) return it->second;
    float length = wav_length(sounds_dir_ / (clip_name + ".wav"));
    // A missing or non-WAV file counts as one second, and that answer is cached too.
    if (length < 0) length = 1.0f;
    lengths_[clip_name] = length;
    return length;
}

}  // namespace engine
