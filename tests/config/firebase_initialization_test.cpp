/*
 * Runs the firebaseInitialization component against four outcomes of the analytics dependency
 * check and compares the log line and the collection switch with a table. For each case it
 * installs a local service, or none, adds the component to a new object and steps the runtime
 * twice. The first step starts the check, and the result comes back through the runtime's queue in
 * the second. The log sink and the service are shared by the whole process, so both are removed
 * before the results are judged.
 */
#include "config/firebase_initialization.h"

#include <gtest/gtest.h>

#include "engine/log_sinks.h"
#include "engine/runtime.h"
#include "sandbox/analytics_local.h"
#include "support/temp_dir.h"

namespace {

using analytics::DependencyStatus;

struct Case {
    std::optional<DependencyStatus> service_status;   // none: no analytics service installed
    bool unwritable_data_dir;
    bool collection_on;
    engine::LogLevel level;
    std::string line;
};

TEST(firebaseInitialization, ReportsTheDependencyCheckOnTheMainThread) {
    const Case cases[] = {
        {DependencyStatus::Available, false, true, engine::LogLevel::Info, "Firebase initialized successfully."},
        {DependencyStatus::UnavailableUpdaterequired, false, false, engine::LogLevel::Error,
         "Firebase dependencies not resolved: UnavailableUpdaterequired"},
        {std::nullopt, false, false, engine::LogLevel::Error, "Firebase dependencies not resolved: UnavailableMissing"},
        // The check finds the event file cannot be written: a warning names it, then the failure line.
        {DependencyStatus::Available, true, false, engine::LogLevel::Error,
         "Firebase dependencies not resolved: UnavailablePermission"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        engine::Runtime runtime(engine::RuntimeOptions{});
        auto capture = std::make_shared<engine::CaptureSink>();
        engine::add_log_sink(capture);
        std::shared_ptr<sandbox::LocalAnalytics> service;
        std::filesystem::path data_dir = dir.path();
        if (c.unwritable_data_dir) {
            data_dir /= "plain-file";
            // A plain file stands where the data folder should be, so no event file can be created
            // under it, whatever rights the user running the test has.
            write_file(data_dir, "");
        }
        if (c.service_status) {
            service = std::make_shared<sandbox::LocalAnalytics>(runtime.queue(), data_dir);
            // Available is not forced, so that the service's own check decides. In the last case
            // that check finds the unwritable path and reports UnavailablePermission.
            if (*c.service_status != DependencyStatus::Available) service->force_dependency_status(*c.service_status);
        }
        analytics::set_service(service);

        runtime.create_root("Firebase")->add_component<firebaseInitialization>();
        runtime.step(1.0 / 60);
        // Without a service there is no queued answer to wait for, so the timing is not checked in
        // that case.
        if (service) {
            EXPECT_EQ(capture->size(), c.unwritable_data_dir ? 1u : 0u) << "reported inside start()";
        }
        runtime.step(1.0 / 60);

        // Cleaning up comes before the assertions because a failed ASSERT leaves the function at
        // once, and the sink and service would stay installed for later tests.
        engine::remove_log_sink(capture);
        analytics::set_service(nullptr);
        auto entries = capture->entries();
        if (c.unwritable_data_dir) {
            ASSERT_FALSE(entries.empty());
            EXPECT_EQ(entries[0].message.rfind("Analytics events cannot be written to " + (data_dir / "analytics.jsonl").string(), 0), 0u);
            entries.erase(entries.begin());
        }
        ASSERT_EQ(entries.size(), 1u) << c.line;
        EXPECT_EQ(entries[0].level, c.level);
        EXPECT_EQ(entries[0].message, c.line);
        if (service) {
            EXPECT_EQ(service->collection_enabled(), c.collection_on);
        }
    }
}

}  // namespace
