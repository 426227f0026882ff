// The holder's UserAttributes and AppAttributes reach the source with the fetch, filled from the
// device and the build (the installation names no version: an "app_version" there is ignored).
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "main/headless.h"
#include "platform/engine/version.h"
#include "support/temp_dir.h"

namespace {

TEST(RemoteAttributes, TheFetchCarriesWhatTheDeviceReportsAndTheBuildsVersion) {
    httplib::Server server;
    std::mutex mutex;
    httplib::Params seen;
    server.Get("/config", [&](const httplib::Request& request, httplib::Response& response) {
        // The handler runs on a thread of the server while seen belongs to the test's thread, so
        // both sides take the mutex. A later fetch would replace the parameters of an earlier one.
        std::lock_guard lock(mutex);
        seen = request.params;
        response.set_content(R"({"AdInter": true})", "application/json");
    });
    // The system picks a free port, so parallel runs do not collide; the number then goes into the
    // installation file's source address.
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    // listen_after_bind blocks until the server is stopped, so it needs a thread of its own. The
    // loop below holds the game back until requests can be answered.
    std::thread listening([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    TempDir dir;
    std::ofstream(dir.path() / "installation.json")
        << R"({"remote_config_source": "http://127.0.0.1:)" << port << R"(/config", "app_version": "9.8.7"})";
    // The first two lines set the memory and network values expected in the query, ahead of the
    // wait that gives the fetch time to run. The log check makes the script fail if the reply was
    // not used.
    std::ofstream(dir.path() / "check.script") << "memory 3072\nnetwork carrier\nsetting int ConsentAd 1\nwait 0.5\n"
                                                  "expect log \"Using remote configuration values.\"\n";
    brickyard::GameOptions options;
    options.data_dir = dir.path() / "data";
    options.installation = dir.path() / "installation.json";
    options.console_log = false;
    EXPECT_EQ(brickyard::run_headless_script(options, dir.path() / "check.script"), 0);
    // Stopping comes first because it is what lets listen_after_bind return; joining before it
    // would wait forever.
    server.stop();
    listening.join();

    std::lock_guard lock(mutex);
    // A missing parameter reads as "(absent)", so the comparison fails with a readable value
    // instead of dereferencing end().
    const auto value = [&](const char* name) {
        auto it = seen.find(name);
        return it == seen.end() ? std::string("(absent)") : it->second;
    };
    EXPECT_EQ(value("user.systemMemoryMB"), "3072");
    EXPECT_EQ(value("user.internetReachability"), "carrier");
    EXPECT_EQ(value("app.appVersion"), std::string(engine::app_version()));
    EXPECT_NE(value("app.appVersion"), "9.8.7");
}

}  // namespace
