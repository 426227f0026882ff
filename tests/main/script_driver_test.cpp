// The script driver's words, and how a run reports a failed line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/headless/script_driver.h"
#include "main/headless.h"

using engine::split_script_line;
using Words = std::vector<std::string>;

TEST(ScriptWordsTest, QuotesCommentsAndEscapes) {
    struct Case {
        const char* line;
        Words words;
    };
    for (const Case& c : {
             Case{"", {}},
             Case{"   # only a comment", {}},
             Case{"wait 0.5", {"wait", "0.5"}},
             Case{"expect log \"Using remote configuration values.\"", {"expect", "log", "Using remote configuration values."}},
             Case{"expect text A/B \"a # not a comment\" # but this is", {"expect", "text", "A/B", "a # not a comment"}},
             Case{"expect text A \"say \\\"hi\\\"\"", {"expect", "text", "A", "say \"hi\""}},
             Case{"expect text A \"\"", {"expect", "text", "A", ""}},
         })
        EXPECT_EQ(split_script_line(c.line), c.words) << c.line;
    EXPECT_THROW(split_script_line("expect log \"open"), engine::ScriptFailure);
}

TEST(ScriptRunTest, FirstFailedLineStopsTheRunWithItsNumberAndWhatWasSeen) {
    auto dir = std::filesystem::temp_directory_path() / ("brickyard-script-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "data");
    std::ofstream(dir / "bad.script") << "# a comment\nwait 0.1\nexpect scene Nowhere\nexpect scene Launch\n";
    brickyard::GameOptions options;
    options.data_dir = dir / "data";
    options.console_log = false;
    testing::internal::CaptureStderr();
    int code = brickyard::run_headless_script(options, dir / "bad.script");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find("bad.script:3: expected scene 'Nowhere', seen 'Launch'"), std::string::npos) << err;

    std::ofstream(dir / "unknown.script") << "jump 3\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(brickyard::run_headless_script(options, dir / "unknown.script"), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unknown.script:1: unknown command 'jump'"), std::string::npos);
    std::filesystem::remove_all(dir);
}
