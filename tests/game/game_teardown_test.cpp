// A game that quits lets go of its data directory (another run may take it, a test removes it)
// only once nothing of it writes there any more, a remote configuration fetch still running
// included.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "engine/data_dir.h"
#include "engine/frame_step.h"
#include "engine/runtime.h"
#include "engine/wall_clocks.h"
#include "game/game.h"
#include "json/bounded_json.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// What the folder holds, name and size of each file, sub-folders included.
std::map<std::string, std::uintmax_t> listing(const std::filesystem::path& dir) {
    std::map<std::string, std::uintmax_t> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        files[entry.path().lexically_relative(dir).string()] = entry.is_regular_file() ? entry.file_size() : 0;
    return files;
}

TEST(GameTeardown, NoRemoteConfigurationFetchWritesTheDataDirectoryAfterTheGameIsGone) {
    // A large valid payload: the fetch is still reading or parsing it when the game goes.
    std::string payload = "{";
    for (int i = 0; payload.size() < bounded_json::kMaxFileBytes - 64; ++i)
        payload += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i % 7);
    payload += "}";
    std::atomic<bool> sent = false;
    httplib::Server server;
    server.Get("/config", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(payload, "application/json");
        sent = true;
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread listening([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(1ms);

    TempDir dir;
    std::ofstream(dir.path() / "installation.json")
        << R"({"remote_config_source": "http://127.0.0.1:)" << port << R"(/config"})";
    for (const auto after_reply : {0ms, 100ms}) {
        const std::filesystem::path data = dir.path() / ("data-" + std::to_string(after_reply.count()));
        brickyard::GameOptions options;
        options.assets_dir = BRICKYARD_ASSETS_DIR;
        options.data_dir = data;
        options.installation = dir.path() / "installation.json";
        options.console_log = false;
        sent = false;
        auto game = std::make_unique<brickyard::Game>(options);
        std::shared_ptr<engine::MainThreadQueue> queue = game->runtime().queue();
        game->start();
        // Frames of no time: the fetch, due a little later on the script clock, is not waited for.
        for (auto until = std::chrono::steady_clock::now() + 10s; !sent && std::chrono::steady_clock::now() < until;)
            engine::step_clocked_frame(game->runtime(), *game->manual_clock(), 0);
        ASSERT_TRUE(sent);
        std::this_thread::sleep_for(after_reply);
        game.reset();
        // The folder is free, and stays as the game left it once its last worker is done.
        EXPECT_NO_THROW(engine::DataDirLock again(data));
        const auto left = listing(data);
        EXPECT_TRUE(queue->wait_until_idle(10000ms));
        EXPECT_EQ(listing(data), left) << "game dropped " << after_reply.count() << " ms after the reply was handed over";
    }
    server.stop();
    listening.join();
}

}  // namespace
