// A picture, font or clip that cannot be read: one error line naming the file, and nothing
// drawn or played in its place. Both caches fail before touching GL, so no window is needed.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/log_sinks.h"
#include "platform/engine/log.h"
#include "render/picture_cache.h"
#include "render/picture_file.h"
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

// A PNG's first bytes up to its header chunk, declaring width x height RGBA pixels (stb_image
// reads the header without checking the chunk's CRC).
std::string png_header(uint32_t width, uint32_t height) {
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(width) + be32(height) + std::string("\x08\x06\x00\x00\x00", 5) +
           be32(0);
}

// A small picture file that declares a huge picture (a decompression bomb needs only a header
// and a few kilobytes of zeros) is refused by its header before anything is decoded; so are a
// directory and a file past the byte bound; the message names the file.
TEST_F(MissingFilesTest, PicturesBeyondTheBoundsAreRefusedBeforeDecoding) {
    std::string why;
    EXPECT_FALSE(render::decode_picture(png_header(8000, 8000), why));
    EXPECT_EQ(why, "declares 8000 x 8000 pixels, more than 4096 a side");
    EXPECT_FALSE(render::decode_picture(std::string(render::kMaxPictureBytes + 1, 'x'), why));
    EXPECT_EQ(why, "is larger than 16777216 bytes");
    // Only PNG is read: the fuzzer found a 14-byte PNM header whose decoding reads out of bounds.
    EXPECT_FALSE(render::decode_picture(std::string("P56\r2204\r2204\b", 14), why));
    EXPECT_EQ(why, "is not a PNG file");
    std::filesystem::create_directories(dir_ / "folder.png");
    EXPECT_FALSE(render::read_picture(dir_ / "folder.png", why));
    EXPECT_EQ(why, "is not a regular file");

    write_file(dir_ / "bomb.png", png_header(8000, 8000));
    render::PictureCache pictures(dir_.path());
    EXPECT_EQ(pictures.get("bomb"), nullptr);
    auto messages = log_->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "cannot read picture '" + (dir_ / "bomb.png").string() +
                               "': it declares 8000 x 8000 pixels, more than 4096 a side");
}

}  // namespace
