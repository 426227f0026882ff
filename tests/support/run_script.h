// Runs a headless script as `brickyard headless --script` does, on a data directory of the
// test's, with no console log, and hands back the exit code and what went to standard error.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/game.h"
#include "main/headless.h"

struct ScriptRun {
    int code = 0;
    std::string err;   // the failed line, when one failed
};

inline ScriptRun run_script(const std::filesystem::path& data_dir, const std::filesystem::path& script) {
    brickyard::GameOptions options;
    options.data_dir = data_dir;
    options.console_log = false;
    testing::internal::CaptureStderr();
    ScriptRun run;
    run.code = brickyard::run_headless_script(options, script);
    run.err = testing::internal::GetCapturedStderr();
    return run;
}
