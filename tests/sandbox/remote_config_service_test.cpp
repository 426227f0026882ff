#include "sandbox/remote_config_service.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "engine/log_sinks.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using sandbox::CloudRemoteConfig;
using sandbox::RemoteConfigOptions;

class RemoteConfigTest : public ::testing::Test {
protected:
    void SetUp() override { engine::add_log_sink(log); }
    void TearDown() override { engine::remove_log_sink(log); }

    std::unique_ptr<CloudRemoteConfig> make(std::string source, std::chrono::milliseconds timeout = 2000ms) {
        return std::make_unique<CloudRemoteConfig>(queue, RemoteConfigOptions{std::move(source), dir.path(), timeout});
    }

    // Fetches and drains the queue until the completion arrives; returns its origin.
    int fetch(CloudRemoteConfig& service, const remote_config::Attributes& user = {}) {
        std::optional<int> origin;
        auto subscription = service.on_fetch_completed([&](const remote_config::ConfigResponse& r) { origin = r.requestOrigin; });
        service.fetch(user, {});
        for (auto until = std::chrono::steady_clock::now() + 10s; !origin && std::chrono::steady_clock::now() < until;) {
            std::this_thread::sleep_for(2ms);
            queue->drain();
        }
        return origin.value_or(-1);
    }

    std::vector<std::string> warnings() const {
        std::vector<std::string> out;
        for (auto& e : log->entries())
            if (e.level == engine::LogLevel::Warning) out.push_back(e.message);
        return out;
    }

    std::shared_ptr<engine::MainThreadQueue> queue = std::make_shared<engine::MainThreadQueue>();
    std::shared_ptr<engine::CaptureSink> log = std::make_shared<engine::CaptureSink>();
    TempDir dir;
};

TEST_F(RemoteConfigTest, FileSourceDeliversTypedValuesAndCachesThem) {
    write_file(dir / "config.json",
               R"({"AdInter": true, "GamePlayAdTime": 45, "AdBanner": 1, "FirstAppOpen": "true", "IsExitAds": false})");
    auto service = make((dir / "config.json").string());
    EXPECT_EQ(service->platform_name(), "Cloud");
    EXPECT_EQ(fetch(*service), remote_config::Remote);
    EXPECT_TRUE(service->get_bool("AdInter", false));
    // An integer is a fine float; a number or a string is not a bool.
    EXPECT_FLOAT_EQ(service->get_float("GamePlayAdTime", 0), 45.0f);
    EXPECT_TRUE(service->get_bool("AdBanner", true));
    EXPECT_FALSE(service->get_bool("FirstAppOpen", false));
    EXPECT_FALSE(service->get_bool("IsExitAds", true));
    EXPECT_FLOAT_EQ(service->get_float("IsExitAds", 3), 3.0f);
    EXPECT_TRUE(service->get_bool("Missing", true));
    EXPECT_TRUE(std::filesystem::exists(service->cache_file()));
    EXPECT_TRUE(warnings().empty());
}

TEST_F(RemoteConfigTest, CompletionAndValuesArriveOnlyWhenTheQueueIsDrained) {
    write_file(dir / "config.json", R"({"AdInter": true})");
    auto service = make((dir / "config.json").string());
    int completions = 0;
    auto subscription = service->on_fetch_completed([&](const remote_config::ConfigResponse&) { ++completions; });
    service->fetch({}, {});
    for (auto until = std::chrono::steady_clock::now() + 10s; queue->empty() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(2ms);
    ASSERT_FALSE(queue->empty());
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(service->get_bool("AdInter", false));
    queue->drain();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(service->get_bool("AdInter", false));
}

TEST_F(RemoteConfigTest, ADroppedSubscriptionHearsNothing) {
    write_file(dir / "config.json", R"({})");
    auto service = make((dir / "config.json").string());
    int heard = 0;
    auto subscription = service->on_fetch_completed([&](const remote_config::ConfigResponse&) { ++heard; });
    subscription.reset();
    EXPECT_EQ(fetch(*service), remote_config::Remote);
    EXPECT_EQ(heard, 0);
}

TEST_F(RemoteConfigTest, FailedFetchFallsBackToTheCacheThenToNothing) {
    write_file(dir / "config.json", R"({"AdInter": true})");
    EXPECT_EQ(fetch(*make((dir / "config.json").string())), remote_config::Remote);

    auto offline = make((dir / "config.json").string());
    offline->set_unreachable(true);
    EXPECT_EQ(fetch(*offline), remote_config::Cached);
    EXPECT_TRUE(offline->get_bool("AdInter", false));

    write_file(dir / "remote_config_cache.json", "{broken");
    EXPECT_EQ(fetch(*offline), remote_config::Default);
    EXPECT_FALSE(offline->get_bool("AdInter", false));
    auto w = warnings();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0], "Remote configuration fetch failed: the source cannot be reached");
    EXPECT_EQ(w[2], "Remote configuration cache not used: the cache is unreadable (the payload is not valid JSON)");
}

TEST_F(RemoteConfigTest, BadPayloadsKeepTheGoodCache) {
    write_file(dir / "good.json", R"({"AdInter": true})");
    EXPECT_EQ(fetch(*make((dir / "good.json").string())), remote_config::Remote);
    const std::pair<const char*, const char*> cases[] = {
        {"{\"AdInter\": ", "the payload is not valid JSON"},
        {"[true]", "the payload is not a JSON object"},
        {"", "the payload is not valid JSON"},
    };
    for (auto [payload, cause] : cases) {
        log->clear();
        write_file(dir / "bad.json", payload);
        auto service = make((dir / "bad.json").string());
        EXPECT_EQ(fetch(*service), remote_config::Cached) << payload;
        EXPECT_TRUE(service->get_bool("AdInter", false));
        EXPECT_EQ(warnings(), std::vector<std::string>{std::string("Remote configuration fetch failed: ") + cause});
    }
    auto missing = make((dir / "absent.json").string());
    EXPECT_EQ(fetch(*missing), remote_config::Cached);
}

TEST_F(RemoteConfigTest, InitializationFailsWithoutAUsableSource) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"", "no remote configuration source is configured"},
        {"https://", "the remote configuration source is not a valid address"},
        {"https://config.example.org/app.json", std::nullopt},
        {"remote_config/default.json", std::nullopt},
    };
    for (auto& [source, expected] : cases) {
        auto service = make(source);
        std::optional<std::optional<std::string>> result;
        service->initialize_services([&](std::optional<std::string> error) { result = error; });
        EXPECT_FALSE(result) << "delivered inside the call";
        for (auto until = std::chrono::steady_clock::now() + 10s; !result && std::chrono::steady_clock::now() < until;) {
            std::this_thread::sleep_for(2ms);
            queue->drain();
        }
        ASSERT_TRUE(result) << source;
        EXPECT_EQ(*result, expected) << source;
    }
}

class HttpSourceTest : public RemoteConfigTest {
protected:
    void SetUp() override {
        RemoteConfigTest::SetUp();
        server.Get("/config", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            last_level = req.get_param_value("user.level");
            res.set_content(R"({"AdInter": true, "GamePlayAdTime": 12.5})", "application/json");
        });
        server.Get("/malformed", [](const httplib::Request&, httplib::Response& res) { res.set_content("{\"AdInter\"", "application/json"); });
        server.Get("/error", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
        server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(600ms);
            res.set_content("{}", "application/json");
        });
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(1ms);
    }
    void TearDown() override {
        server.stop();
        thread.join();
        RemoteConfigTest::TearDown();
    }
    std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::string last_level;   // written on the server's thread
};

TEST_F(HttpSourceTest, GoodResponseIsRemoteAndCarriesTheAttributes) {
    auto service = make(url("/config"));
    EXPECT_EQ(fetch(*service, {{"level", "3"}}), remote_config::Remote);
    EXPECT_TRUE(service->get_bool("AdInter", false));
    EXPECT_FLOAT_EQ(service->get_float("GamePlayAdTime", 0), 12.5f);
    std::lock_guard lock(mutex);
    EXPECT_EQ(last_level, "3");
    EXPECT_TRUE(warnings().empty());
}

TEST_F(HttpSourceTest, FailuresAreWarnedAndDeliverNothingWithoutACache) {
    const std::pair<const char*, const char*> cases[] = {
        {"/missing", "the source answered with HTTP status 404"},
        {"/error", "the source answered with HTTP status 503"},
        {"/malformed", "the payload is not valid JSON"},
        {"/slow", "no complete response within the timeout"},
    };
    for (auto [path, cause] : cases) {
        log->clear();
        auto service = make(url(path), 150ms);
        EXPECT_EQ(fetch(*service), remote_config::Default) << path;
        EXPECT_EQ(warnings(), std::vector<std::string>{std::string("Remote configuration fetch failed: ") + cause});
        EXPECT_FALSE(std::filesystem::exists(service->cache_file()));
    }
}

TEST_F(HttpSourceTest, ClosedPortIsACacheFallback) {
    write_file(dir / "remote_config_cache.json", R"({"AdBanner": true})");
    server.stop();
    auto service = make(url("/config"), 500ms);
    EXPECT_EQ(fetch(*service), remote_config::Cached);
    EXPECT_TRUE(service->get_bool("AdBanner", false));
    EXPECT_EQ(warnings(), std::vector<std::string>{"Remote configuration fetch failed: could not connect to the source"});
}

}  // namespace
