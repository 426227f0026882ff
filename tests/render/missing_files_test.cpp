// A picture, font or clip that cannot be read: one error line naming the file, and nothing
// drawn or played in its place. Both caches fail before touching GL, so no window is needed.
#include <gtest/gtest.h>

#include <memory>

#include "engine/log_sinks.h"
#include "platform/engine/log.h"
#include "render/picture_cache.h"
#include "render/text_cache.h"
#include "support/temp_dir.h"

namespace {

class MissingFilesTest : public ::testing::Test {
protected:
    MissingFilesTest() { engine::add_log_sink(log_); }
    ~MissingFilesTest() override { engine::remove_log_sink(log_); }
    std::shared_ptr<engine::CaptureSink> log_ = std::make_shared<engine::CaptureSink>();
    TempDir dir_;
};

TEST_F(MissingFilesTest, PictureIsReportedOnceByPath) {
    render::PictureCache pictures(dir_.path());
    {
        std::ofstream(dir_ / "broken.png") << "not a picture";
    }
    for (const char* sprite : {"ui/absent", "ui/absent", "broken.png"}) EXPECT_EQ(pictures.get(sprite), nullptr) << sprite;
    auto messages = log_->messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find((dir_ / "ui/absent.png").string()), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find((dir_ / "broken.png").string()), std::string::npos) << messages[1];
}

TEST_F(MissingFilesTest, FontIsReportedOnceAndTextsDrawNothing) {
    render::TextCache texts(dir_ / "NoSuchFont.ttf");
    EXPECT_EQ(texts.get("Play", 32, 0, render::TextHAlign::Center), nullptr);
    EXPECT_EQ(texts.get("Quit", 48, 0, render::TextHAlign::Left), nullptr);
    auto messages = log_->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("NoSuchFont.ttf"), std::string::npos) << messages[0];
}

}  // namespace
