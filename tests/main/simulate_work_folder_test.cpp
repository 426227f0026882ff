#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "main/cli.h"
#include "support/temp_dir.h"

namespace {

std::set<std::string> names_in(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The simulator's folder used to be named after the process id, so a link planted at that name
// sent its files into the link's target and then deleted them there.
TEST(SimulateWorkFolderTest, IgnoresALinkPlantedAtThePredictableName) {
    TempDir tmp;
    std::filesystem::create_directories(tmp / "victim");
    write_file(tmp / "victim" / "keep.txt", "mine");
    std::filesystem::create_directory_symlink(tmp / "victim", tmp / ("brickyard-simulate-" + std::to_string(::getpid())));
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    const std::string assets = BRICKYARD_ASSETS_DIR;
    std::vector<std::string> args = {"brickyard", "simulate", "--remote-config", assets + "/remote_config/default.json",
                                     "--profile", assets + "/ads/default.json", "--sessions", "1", "--minutes", "1",
                                     "--out", (tmp / "out").string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    const int code = brickyard::run_cli(static_cast<int>(argv.size()), argv.data());
    testing::internal::GetCapturedStdout();
    if (old) ::setenv("TMPDIR", saved.c_str(), 1);
    else ::unsetenv("TMPDIR");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(names_in(tmp / "victim"), std::set<std::string>{"keep.txt"});
    EXPECT_EQ(read_file(tmp / "victim" / "keep.txt"), "mine");
    // Only the planted link, the victim and the report folder remain: the work folder is gone.
    EXPECT_EQ(names_in(tmp.path()).size(), 3u);
}

}  // namespace
