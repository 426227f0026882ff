/*
 * Plays named clips through SDL_mixer and hands out voice numbers that are separate from the
 * channels they run on. A clip is loaded on first use and kept until destruction. play takes a
 * free channel and notes the new voice in channel_voice_, so a number kept after its sound ended
 * finds no channel instead of steering a newer sound. If even the dummy driver fails to open, play
 * answers 0 and the calls on voices have no effect.
 */
#include "render/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "platform/engine/log.h"

namespace render {

namespace {

// Leaves the audio subsystem closed on failure, so the constructor can call it again with another
// driver.
bool open_device() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

int bytes_of(Uint16 format) { return SDL_AUDIO_BITSIZE(format) / 8; }

}  // namespace

MixerAudio::MixerAudio(std::filesystem::path sounds_dir) : sounds_dir_(std::move(sounds_dir)) {
    open_ = open_device();
    if (!open_) {
        engine::log_warning(std::string("no audio device (") + SDL_GetError() + "); sound runs on the silent dummy driver");
        // Set before the retry because SDL picks its driver while the audio subsystem starts.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        open_ = open_device();
        if (!open_) engine::log_error(std::string("cannot open SDL's dummy audio driver: ") + Mix_GetError());
    }
    if (open_) {
        Uint16 format = 0;
        // The device may have opened with other values than those asked for, and clip_length needs
        // the real ones.
        Mix_QuerySpec(&frequency_, &format, &channels_);
        bytes_per_sample_ = bytes_of(format);
        if (const char* name = SDL_GetCurrentAudioDriver()) driver_ = name;
        channel_voice_.assign(static_cast<size_t>(Mix_AllocateChannels(32)), 0);
    }
}

MixerAudio::~MixerAudio() {
    if (!open_) return;
    // Channels stop first so that none still plays a chunk being freed, and the chunks go while
    // the mixer is still open.
    Mix_HaltChannel(-1);
    for (auto& [name, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudio::chunk(const std::string& clip_name) {
    auto it = chunks_.find(clip_name);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = nullptr;
    std::filesystem::path wav = sounds_dir_ / (clip_name + ".wav");
    std::filesystem::path ogg = sounds_dir_ / (clip_name + ".ogg");
    // The ogg is chosen only if it exists and the wav does not; with neither, the wav path is the
    // one named in the error.
    std::filesystem::path file = std::filesystem::exists(wav) || !std::filesystem::exists(ogg) ? wav : ogg;
    if (open_) {
        c = Mix_LoadWAV(file.c_str());
        if (!c) engine::log_error("cannot read clip '" + file.string() + "': " + Mix_GetError());
    }
    // A failed load is stored as nullptr, so the file is not tried again.
    chunks_.emplace(clip_name, c);
    return c;
}

int MixerAudio::play(const std::string& clip_name, float volume, bool loop) {
    Mix_Chunk* c = chunk(clip_name);
    if (!c) return 0;
    // Channel -1 asks for any free one; a loop count of -1 repeats without end and 0 plays once.
    int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0) {
        // Every channel is busy: grow the mixer rather than drop the sound.
        channel_voice_.resize(static_cast<size_t>(Mix_AllocateChannels(static_cast<int>(channel_voice_.size()) * 2)), 0);
        channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
        if (channel < 0) return 0;
    }
    // A channel keeps its volume from the voice before, so it is set on each start. The added half
    // rounds to nearest: 0.3 * 128 + 0.5 = 38.9 gives 38.
    Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
    // A sound started during a pause waits with the others until pause_all(false).
    if (paused_) Mix_Pause(channel);
    channel_voice_[static_cast<size_t>(channel)] = ++next_voice_;
    return next_voice_;
}

int MixerAudio::channel_of(int voice) const {
    if (voice <= 0) return -1;
    auto it = std::find(channel_voice_.begin(), channel_voice_.end(), voice);
    if (it == channel_voice_.end()) return -1;
    int channel = static_cast<int>(it - channel_voice_.begin());
    // A channel that finished may since have been taken by a newer voice.
    return Mix_Playing(channel) ? channel : -1;
}

void MixerAudio::stop(int voice) {
    int channel = channel_of(voice);
    if (channel >= 0) Mix_HaltChannel(channel);
}

void MixerAudio::set_volume(int voice, float volume) {
    int channel = channel_of(voice);
    if (channel >= 0) Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
}

void MixerAudio::pause_all(bool paused) {
    paused_ = paused;
    if (!open_) return;
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

// A paused voice still counts as playing, because Mix_Playing does not look at pausing.
bool MixerAudio::voice_playing(int voice) const { return channel_of(voice) >= 0; }

float MixerAudio::clip_length(const std::string& clip_name) {
    Mix_Chunk* c = chunk(clip_name);
    int frame_bytes = channels_ * bytes_per_sample_;
    if (!c || frame_bytes <= 0 || frequency_ <= 0) return 1.0f;
    // alen counts bytes in the device's format: 352800 bytes at 4 bytes a frame are 88200 frames,
    // or 2 seconds at 44100 Hz. A clip that could not be loaded counts as 1 second.
    return static_cast<float>(c->alen) / static_cast<float>(frame_bytes) / static_cast<float>(frequency_);
}

}  // namespace render
