/*
 * Plays real clips through the mixer and checks voice handles, clip lengths and error reports. The
 * fixture owns the mixer and a log sink: tests drive the mixer by clip name, then follow a voice
 * by the number play returns, or read the sink to see what was reported.
 */
#include "render/mixer_audio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/log_sinks.h"
#include "platform/engine/log.h"

namespace {

// The game's generated clips, on SDL's dummy driver so the test is silent everywhere.
class MixerAudioTest : public ::testing::Test {
protected:
    MixerAudioTest() {
        // The hint has to be set before the mixer opens the audio device, which is why the mixer
        // is built in the constructor body.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        engine::add_log_sink(log_);
        audio_ = std::make_unique<render::MixerAudio>(std::filesystem::path(BRICKYARD_ASSETS_DIR) / "sounds");
    }
    ~MixerAudioTest() override {
        // The mixer goes first, so anything it logs while closing still reaches the sink.
        audio_.reset();
        engine::remove_log_sink(log_);
    }
    std::shared_ptr<engine::CaptureSink> log_ = std::make_shared<engine::CaptureSink>();
    std::unique_ptr<render::MixerAudio> audio_;
};

TEST_F(MixerAudioTest, ClipLengthsComeFromTheLoadedClip) {
    EXPECT_EQ(audio_->driver(), "dummy");
    EXPECT_NEAR(audio_->clip_length("click"), 0.06, 0.002);
    EXPECT_NEAR(audio_->clip_length("jingle"), 0.9, 0.002);
}

TEST_F(MixerAudioTest, MissingClipIsReportedOnceAndPlaysNothing) {
    // Zero means no voice was started; real voices are positive.
    EXPECT_EQ(audio_->play("no_such_clip", 1, false), 0);
    EXPECT_EQ(audio_->play("no_such_clip", 1, false), 0);
    // A missing clip reports a length of one second instead of zero.
    EXPECT_FLOAT_EQ(audio_->clip_length("no_such_clip"), 1.0f);
    auto messages = log_->messages();
    // Three uses of the missing name, two plays and one length query, leave a single message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("sounds/no_such_clip.wav"), std::string::npos) << messages[0];
}

TEST_F(MixerAudioTest, VoicesStopOnTheirOwn) {
    // Looped, so it cannot run out by itself between the checks below.
    int looped = audio_->play("tick", 0.5f, true);
    int once = audio_->play("click", 1, false);
    ASSERT_GT(looped, 0);
    ASSERT_NE(once, looped);
    EXPECT_TRUE(audio_->voice_playing(looped));
    audio_->stop(once);
    EXPECT_FALSE(audio_->voice_playing(once));
    EXPECT_TRUE(audio_->voice_playing(looped)) << "stopping one voice leaves the other";
    audio_->pause_all(true);
    EXPECT_TRUE(audio_->voice_playing(looped)) << "paused is not stopped";
    audio_->stop(looped);
    EXPECT_FALSE(audio_->voice_playing(looped));
}

TEST_F(MixerAudioTest, ManyVoicesAtOnceAllPlay) {
    // Looping keeps the earlier voices busy, so all 40 are needed at the same time.
    for (int i = 0; i < 40; ++i) EXPECT_GT(audio_->play("tick", 1, true), 0) << "voice " << i;
}

}  // namespace
