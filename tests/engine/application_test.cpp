/*
 * Drives the engine's application calls, such as opening an address, reading memory size or
 * quitting, and checks what reaches the backend behind them. Tests call the free functions in
 * engine, then read the result from the scripted backend, the captured log or the runtime. The
 * last test swaps in the desktop backend, so its values come from the real machine.
 */
#include <gtest/gtest.h>

#include "engine/application_desktop.h"
#include "engine/application_scripted.h"
#include "engine/log_sinks.h"
#include "engine/runtime.h"

namespace {

using engine::NetworkReachability;

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::add_log_sink(capture);
        engine::set_application_backend(app);
    }
    // Without this, lines from later tests would still reach this test's capture.
    void TearDown() override { engine::remove_log_sink(capture); }

    engine::Runtime runtime{engine::RuntimeOptions{}};
    std::shared_ptr<engine::ScriptedApplication> app = std::make_shared<engine::ScriptedApplication>();
    std::shared_ptr<engine::CaptureSink> capture = std::make_shared<engine::CaptureSink>();
};

TEST_F(ApplicationTest, OnlyCheckedAddressesReachTheBackend) {
    EXPECT_TRUE(engine::open_url("https://privacy.brickyard.example/policy"));
    EXPECT_FALSE(engine::open_url("javascript:alert(document.cookie)"));
    EXPECT_FALSE(engine::open_url(""));
    // Both lists are compared whole, so an extra opened address or an extra log line fails too.
    EXPECT_EQ(app->opened_addresses(), std::vector<std::string>{"https://privacy.brickyard.example/policy"});
    EXPECT_EQ(capture->messages(), (std::vector<std::string>{
                                       "Refused to open address: scheme 'javascript' is not http or https",
                                       "Refused to open address: the address is empty",
                                   }));
}

TEST_F(ApplicationTest, ScriptedStateReachesTheGame) {
    app->set_reachability(NetworkReachability::NotReachable);
    app->set_memory_mb(2048);
    EXPECT_EQ(engine::internet_reachability(), NetworkReachability::NotReachable);
    EXPECT_EQ(engine::system_memory_size(), 2048);

    engine::set_sleep_timeout(engine::kSleepNever);
    EXPECT_EQ(engine::sleep_timeout(), engine::kSleepNever);
    EXPECT_EQ(app->sleep_timeout(), engine::kSleepNever);

    EXPECT_FALSE(runtime.quit_requested());
    engine::quit_application();
    // A quit has two effects, a count in the backend and a flag in the runtime; the flag is
    // checked as false beforehand.
    EXPECT_EQ(app->quit_requests(), 1);
    EXPECT_TRUE(runtime.quit_requested());
}

TEST_F(ApplicationTest, DesktopBackendReportsThisMachine) {
    auto desktop = std::make_shared<engine::DesktopApplication>();
    engine::set_application_backend(desktop);
    int mb = engine::system_memory_size();
    // Wide sanity bounds: 1 << 24 MB is 16 TiB, while a failed read giving 0 falls below 64.
    EXPECT_GT(mb, 64);
    EXPECT_LT(mb, 1 << 24);
    engine::quit_application();
    EXPECT_TRUE(runtime.quit_requested());
}

}  // namespace
