/*
 * Drives CloudRemoteConfig against local files, an HTTP server inside the test process and a raw
 * socket, checking the origin, values, warnings and cache file that a fetch leaves. A fetch works
 * off the test's thread and posts its outcome to queue, so callbacks and new values appear only
 * when the test drains it; that is why the tests poll. Services from make() share one cache folder
 * per test, so an earlier fetch, or a file written by hand, decides what a later failing fetch
 * falls back to. Warnings are mostly compared as whole lists, so an extra one fails as surely as a
 * missing one.
 */
#include "sandbox/remote_config_service.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "engine/log_sinks.h"
#include "json/bounded_json.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using sandbox::CloudRemoteConfig;
using sandbox::RemoteConfigOptions;

// Gives each test its own queue, log capture and temporary folder. The sink is attached only
// between SetUp and TearDown, and tests that loop over cases clear it so that each case sees just
// its own warnings.
class RemoteConfigTest : public ::testing::Test {
protected:
    void SetUp() override { engine::add_log_sink(log); }
    void TearDown() override { engine::remove_log_sink(log); }

    // Every service made here uses the same cache folder, whatever its source. Script clock and
    // latency keep their defaults, so a test that needs them fills in the options itself.
    std::unique_ptr<CloudRemoteConfig> make(std::string source, std::chrono::milliseconds deadline = 2000ms) {
        RemoteConfigOptions options;
        options.source = std::move(source);
        options.cache_dir = dir.path();
        options.deadline = deadline;
        return std::make_unique<CloudRemoteConfig>(queue, std::move(options));
    }

    // Fetches and drains the queue until the completion arrives; returns its origin.
    int fetch(CloudRemoteConfig& service, const remote_config::Attributes& user = {}) {
        // The callback writes to this local. The subscription is declared after it and so is
        // destroyed first, which leaves no callback pointing at a dead variable.
        std::optional<int> origin;
        auto subscription = service.on_fetch_completed([&](const remote_config::ConfigResponse& r) { origin = r.requestOrigin; });
        service.fetch(user, {});
        // The callback runs inside drain(), on this thread. The 10 s bound turns a completion that
        // never comes into a result of -1 instead of a hung test.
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

// Each fallback differs from the value in the file (false against true, 0 against 45, true against
// false), so a value that was not delivered would show. Only "Missing" is expected to return its
// fallback.
TEST_F(RemoteConfigTest, FileSourceDeliversValuesAndCachesThem) {
    write_file(dir / "config.json", R"({"AdInter": true, "GamePlayAdTime": 45, "IsExitAds": false})");
    auto service = make((dir / "config.json").string());
    EXPECT_EQ(service->platform_name(), "Cloud");
    EXPECT_EQ(fetch(*service), remote_config::Remote);
    EXPECT_TRUE(service->get_bool("AdInter", false));
    EXPECT_FLOAT_EQ(service->get_float("GamePlayAdTime", 0), 45.0f);
    EXPECT_FALSE(service->get_bool("IsExitAds", true));
    EXPECT_TRUE(service->get_bool("Missing", true));
    EXPECT_TRUE(std::filesystem::exists(service->cache_file()));
    EXPECT_TRUE(warnings().empty());
}

// Each case is one payload member read as a bool or a float with the fallback true / 7.
struct Conversion {
    const char* json_value;
    std::optional<bool> as_bool;    // none: not a boolean, the fallback is used
    std::optional<float> as_float;  // none: not a usable number
};

TEST_F(RemoteConfigTest, ValuesConvertTheWayTheServiceDocuments) {
    // The two readings are independent: 2 is a number but no boolean, while "yes" is a boolean but
    // no number. Letter case and surrounding spaces do not matter, as "FALSE" and " 12.5 " show.
    // 1e39 is valid JSON but exceeds the largest float, about 3.4e38, so it is not usable.
    const Conversion cases[] = {
        {"true", true, std::nullopt},       {"false", false, std::nullopt},   {"1", true, 1.0f},
        {"0", false, 0.0f},                 {"2", std::nullopt, 2.0f},        {"0.5", std::nullopt, 0.5f},
        {R"("true")", true, std::nullopt},  {R"("FALSE")", false, std::nullopt}, {R"("yes")", true, std::nullopt},
        {R"("no")", false, std::nullopt},   {R"("On")", true, std::nullopt},  {R"("off")", false, std::nullopt},
        {R"("1")", true, 1.0f},             {R"("0")", false, 0.0f},          {R"("90")", std::nullopt, 90.0f},
        {R"(" 12.5 ")", std::nullopt, 12.5f}, {R"("maybe")", std::nullopt, std::nullopt}, {R"("")", std::nullopt, std::nullopt},
        {"1e39", std::nullopt, std::nullopt}, {R"("1e39")", std::nullopt, std::nullopt}, {R"("NaN")", std::nullopt, std::nullopt},
        {R"("inf")", std::nullopt, std::nullopt}, {"null", std::nullopt, std::nullopt}, {"[1]", std::nullopt, std::nullopt},
    };
    // A row such as "90" becomes {"Key": "90"}: the bool read returns its fallback true and the
    // float read gives 90. The origin must be Remote even for unusable values, since one bad value
    // does not fail the fetch. A new service per row keeps values from carrying over.
    for (const Conversion& c : cases) {
        write_file(dir / "config.json", std::string(R"({"Key": )") + c.json_value + "}");
        auto service = make((dir / "config.json").string());
        ASSERT_EQ(fetch(*service), remote_config::Remote) << c.json_value;
        EXPECT_EQ(service->get_bool("Key", true), c.as_bool.value_or(true)) << c.json_value;
        EXPECT_FLOAT_EQ(service->get_float("Key", 7.0f), c.as_float.value_or(7.0f)) << c.json_value;
    }
}

TEST_F(RemoteConfigTest, AnUnusableValueWarnsOnceAndKeepsTheLastGoodCache) {
    write_file(dir / "good.json", R"({"AdInter": true, "GamePlayAdTime": 30})");
    auto first = make((dir / "good.json").string());
    // Declaring a key states its type and default. The warnings expected further down are about
    // declared keys and quote these defaults.
    first->declare_keys({{"AdInter", false}, {"GamePlayAdTime", 0.0f}});
    EXPECT_EQ(fetch(*first), remote_config::Remote);
    // Kept as text so that the cache can be restored and later compared byte for byte.
    const std::string good_cache = read_file(first->cache_file());

    // Convertible values are used and cached like any other.
    write_file(dir / "strings.json", R"({"AdInter": "yes", "GamePlayAdTime": "90"})");
    auto strings = make((dir / "strings.json").string());
    strings->declare_keys({{"AdInter", false}, {"GamePlayAdTime", 0.0f}});
    EXPECT_EQ(fetch(*strings), remote_config::Remote);
    EXPECT_TRUE(strings->get_bool("AdInter", false));
    EXPECT_FLOAT_EQ(strings->get_float("GamePlayAdTime", 0), 90.0f);
    EXPECT_TRUE(warnings().empty());
    // The fetch by the second service replaced the shared cache with its string values. Putting
    // the first one back gives the bad payload a known cache to leave alone.
    write_file(first->cache_file(), good_cache);

    log->clear();
    write_file(dir / "bad.json", R"({"AdInter": "maybe", "GamePlayAdTime": 1e39, "AdBanner": true})");
    auto bad = make((dir / "bad.json").string());
    bad->declare_keys({{"AdInter", false}, {"GamePlayAdTime", 0.0f}, {"AdBanner", false}});
    // Two unusable values still count as a Remote fetch: AdBanner from the same payload is used,
    // while the other two keys read as their defaults.
    EXPECT_EQ(fetch(*bad), remote_config::Remote);
    EXPECT_FALSE(bad->get_bool("AdInter", false));
    EXPECT_FLOAT_EQ(bad->get_float("GamePlayAdTime", 0), 0.0f);
    EXPECT_TRUE(bad->get_bool("AdBanner", false));
    // The list is taken after the bad keys have been read, so it also shows that reading them adds
    // no further warning. There is one line per bad key and one for the cache that was kept.
    EXPECT_EQ(warnings(), (std::vector<std::string>{
                              "Remote configuration key \"AdInter\" holds a string that is not a boolean; the default false is used",
                              "Remote configuration key \"GamePlayAdTime\" holds a number that is not a finite number in range; "
                              "the default 0 is used",
                              "Remote configuration cache kept: the fetched payload has values that cannot be used",
                          }));
    EXPECT_EQ(read_file(bad->cache_file()), good_cache);
}

TEST_F(RemoteConfigTest, ACacheThatCannotBeWrittenIsNamed) {
    write_file(dir / "config.json", R"({"AdInter": true})");
    // A directory with an entry in it occupies the name of the cache's temporary file. It cannot
    // be opened for writing, and a plain remove fails on it because it is not empty.
    std::filesystem::create_directories(dir / "remote_config_cache.json.tmp" / "blocker");
    auto service = make((dir / "config.json").string());
    EXPECT_EQ(fetch(*service), remote_config::Remote);
    ASSERT_EQ(warnings().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this compares the
    // prefix. The cause after the colon is left open.
    EXPECT_EQ(warnings()[0].rfind("Remote configuration cache " + service->cache_file().string() + " cannot be written: ", 0), 0u)
        << warnings()[0];
}

TEST_F(RemoteConfigTest, CompletionAndValuesArriveOnlyWhenTheQueueIsDrained) {
    write_file(dir / "config.json", R"({"AdInter": true})");
    auto service = make((dir / "config.json").string());
    int completions = 0;
    auto subscription = service->on_fetch_completed([&](const remote_config::ConfigResponse&) { ++completions; });
    service->fetch({}, {});
    // Waits for the outcome to be queued without draining it. The checks that follow then show
    // that a finished fetch stays invisible, both callback and value, until drain() runs.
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
    // The helper subscribes on its own and must see Remote. That proves a completion was
    // delivered, so the zero below is due to the dropped subscription and not to a fetch that
    // never ended.
    EXPECT_EQ(fetch(*service), remote_config::Remote);
    EXPECT_EQ(heard, 0);
}

// A file source that is not a regular file is refused at once, by what it is: a FIFO with no
// writer used to hold the fetch forever, past its deadline; a device that never ends, likewise.
TEST_F(RemoteConfigTest, AFileSourceThatIsNotARegularFileIsRefusedAtOnce) {
    const auto fifo = dir / "config.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {fifo.string(), "is not a regular file (a FIFO)"},
        {"/dev/zero", "is not a regular file (a device)"},
        {dir.path().string(), "is a directory"},
    };
    for (const auto& [source, why] : cases) {
        log->clear();
        // Finishing inside the 1000 ms deadline separates a refusal by file type from a fetch that
        // merely timed out. With no cache in the folder the origin is Default.
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(fetch(*make(source, 1000ms)), remote_config::Default) << source;
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1000ms) << source;
        EXPECT_EQ(warnings(), std::vector<std::string>{"Remote configuration fetch failed: the source file " + source + " " + why});
    }
}

TEST_F(RemoteConfigTest, FailedFetchFallsBackToTheCacheThenToNothing) {
    write_file(dir / "config.json", R"({"AdInter": true})");
    EXPECT_EQ(fetch(*make((dir / "config.json").string())), remote_config::Remote);

    auto offline = make((dir / "config.json").string());
    // The source file is still there and readable, so only this switch makes the fetch fail. The
    // value must then come from the cache that the first service wrote.
    offline->set_unreachable(true);
    EXPECT_EQ(fetch(*offline), remote_config::Cached);
    EXPECT_TRUE(offline->get_bool("AdInter", false));

    write_file(dir / "remote_config_cache.json", "{broken");
    EXPECT_EQ(fetch(*offline), remote_config::Default);
    // The same service held true from the cache a moment ago. A fetch that finds neither source
    // nor cache drops that value, and the fallback is returned.
    EXPECT_FALSE(offline->get_bool("AdInter", false));
    auto w = warnings();
    // One warning comes from the first failed fetch and two from the second, which reports the
    // failed source and then the unreadable cache.
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0], "Remote configuration fetch failed: the source cannot be reached");
    EXPECT_EQ(w[2], "Remote configuration cache not used: the cache is unreadable (the payload is not valid JSON)");
}

TEST_F(RemoteConfigTest, BadPayloadsKeepTheGoodCache) {
    write_file(dir / "good.json", R"({"AdInter": true})");
    EXPECT_EQ(fetch(*make((dir / "good.json").string())), remote_config::Remote);
    // "[true]" parses as JSON but is not an object, so it has a cause of its own. The cases run
    // against one cache: had any of them overwritten it, the next would no longer find AdInter
    // true there.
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
        // The outer optional tells whether the callback has run, the inner one carries the error.
        // An outer value holding an empty inner one means success, which is what the last two
        // cases expect.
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

// Adds an HTTP server on a free loopback port, with one path for each way a reply can turn out.
// Handlers run off the test's thread, so the attributes they record are guarded by mutex.
class HttpSourceTest : public RemoteConfigTest {
protected:
    void SetUp() override {
        RemoteConfigTest::SetUp();
        server.Get("/config", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            last_level = req.get_param_value("user.level");
            last_version = req.get_param_value("app.appVersion");
            res.set_content(R"({"AdInter": true, "GamePlayAdTime": 12.5})", "application/json");
        });
        server.Get("/malformed", [](const httplib::Request&, httplib::Response& res) { res.set_content("{\"AdInter\"", "application/json"); });
        server.Get("/error", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
        // A valid payload padded past the bound: with its length announced, and sent in chunks
        // without one.
        server.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
            // The padding alone is 5 x 1048576 = 5242880 bytes, above the 4194304 that the refusal
            // names.
            res.set_content(R"({"AdInter": true, "pad": ")" + std::string(5u << 20, 'p') + "\"}", "application/json");
        });
        server.Get("/huge-chunked", [](const httplib::Request&, httplib::Response& res) {
            // The provider is called again and again with the offset reached so far, adding 65536
            // bytes each time until 6291456 are passed. No length is announced, so the client can
            // notice the excess only by counting what arrives.
            res.set_chunked_content_provider("application/json", [](size_t offset, httplib::DataSink& sink) {
                if (offset == 0) sink.write("{\"pad\": \"", 9);
                const std::string block(64 * 1024, 'p');
                if (offset < (6u << 20)) sink.write(block.data(), block.size());
                else sink.done();
                return true;
            });
        });
        // 600 ms is well past the 150 ms deadline that the failure test sets for this path.
        server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(600ms);
            res.set_content("{}", "application/json");
        });
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        // listen_after_bind() blocks until the server is stopped, so it gets its own thread.
        // Binding comes first because url() needs the port; the wait below keeps a test from
        // starting before the server runs.
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(1ms);
    }
    void TearDown() override {
        // Stopping must come before the join, as the thread returns only once the server has
        // stopped. The log sink is detached last.
        server.stop();
        thread.join();
        RemoteConfigTest::TearDown();
    }
    std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::string last_level, last_version;   // written on the server's thread
};

TEST_F(HttpSourceTest, GoodResponseIsRemoteAndCarriesTheAttributes) {
    auto service = make(url("/config"));
    std::optional<int> origin;
    auto subscription = service->on_fetch_completed([&](const remote_config::ConfigResponse& r) { origin = r.requestOrigin; });
    // User attributes come first and app attributes second. They reach the handler as the query
    // parameters user.level and app.appVersion. The fetch() helper passes no app attributes, hence
    // the separate loop here.
    service->fetch({{"level", "3"}}, {{"appVersion", "0.1.0"}});
    for (auto until = std::chrono::steady_clock::now() + 10s; !origin && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(2ms);
        queue->drain();
    }
    EXPECT_EQ(origin, remote_config::Remote);
    EXPECT_TRUE(service->get_bool("AdInter", false));
    EXPECT_FLOAT_EQ(service->get_float("GamePlayAdTime", 0), 12.5f);
    std::lock_guard lock(mutex);
    EXPECT_EQ(last_level, "3");
    EXPECT_EQ(last_version, "0.1.0");
    EXPECT_TRUE(warnings().empty());
}

TEST_F(HttpSourceTest, FailuresAreWarnedAndDeliverNothingWithoutACache) {
    const std::pair<const char*, const char*> cases[] = {
        {"/missing", "the source answered with HTTP status 404"},
        {"/error", "the source answered with HTTP status 503"},
        {"/malformed", "the payload is not valid JSON"},
        {"/slow", "no complete reply within the fetch deadline of 0.15 s"},
    };
    for (auto [path, cause] : cases) {
        log->clear();
        auto service = make(url(path), 150ms);
        EXPECT_EQ(fetch(*service), remote_config::Default) << path;
        EXPECT_EQ(warnings(), std::vector<std::string>{std::string("Remote configuration fetch failed: ") + cause});
        // No failure may leave a cache behind. The cases share one folder, so a file written by
        // one would also turn the next origin from Default into Cached.
        EXPECT_FALSE(std::filesystem::exists(service->cache_file()));
    }
}

// A reply larger than a payload may be (a 300 MB one was taken whole and written as the cache)
// is cut off as it arrives, refused, and leaves the last good cache as it was.
TEST_F(HttpSourceTest, AnOversizeReplyIsRefusedAndNotCached) {
    write_file(dir / "remote_config_cache.json", R"({"AdBanner": true})");
    for (const char* path : {"/huge", "/huge-chunked"}) {
        log->clear();
        // The deadline is long so that size, not time, ends the fetch; the expected warning names
        // the byte limit.
        auto service = make(url(path), 5000ms);
        EXPECT_EQ(fetch(*service), remote_config::Cached) << path;
        EXPECT_EQ(warnings(), std::vector<std::string>{"Remote configuration fetch failed: the reply is larger than a payload may be "
                                                       "(4194304 bytes)"})
            << path;
        EXPECT_TRUE(read_file(dir / "remote_config_cache.json") == R"({"AdBanner": true})") << path;
    }
}

TEST_F(HttpSourceTest, ClosedPortIsACacheFallback) {
    write_file(dir / "remote_config_cache.json", R"({"AdBanner": true})");
    // The port number stays in url(), but nothing listens on it any more, so connecting fails. The
    // thread is still joined in TearDown, where stop() is called a second time.
    server.stop();
    auto service = make(url("/config"), 500ms);
    EXPECT_EQ(fetch(*service), remote_config::Cached);
    EXPECT_TRUE(service->get_bool("AdBanner", false));
    EXPECT_EQ(warnings(), std::vector<std::string>{"Remote configuration fetch failed: could not connect to the source"});
}

// A source on a raw socket: it accepts, then sends `reply` one byte every `pace`, or closes
// at once when `reply` is empty, or stays silent when `pace` is zero.
class RawSource {
public:
    RawSource(std::string reply, std::chrono::milliseconds pace) : reply_(std::move(reply)), pace_(pace) {
        // The address leaves the port at 0, so the system picks a free one and getsockname() reads
        // it back. The socket is already listening when the constructor returns, so a client may
        // connect even before serve() reaches accept().
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~RawSource() {
        // The flag ends the loops in serve(), and shutting down the listener wakes an accept()
        // that no client ever answered. Without both, the join could wait forever.
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/config"; }

private:
    void serve() {
        // Serves a single client. A zero pace skips the sending loop; the loop after it then holds
        // the connection open until the destructor sets stop_, unless the reply is empty and the
        // pace is above zero, in which case the socket closes at once.
        int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        for (std::size_t i = 0; !stop_ && i < reply_.size() && pace_.count() > 0; ++i) {
            // A client that gave up has closed its end. MSG_NOSIGNAL makes the send fail instead
            // of raising SIGPIPE, which would end the whole test process.
            if (::send(client, reply_.data() + i, 1, MSG_NOSIGNAL) != 1) break;
            std::this_thread::sleep_for(pace_);
        }
        while (!stop_ && !(reply_.empty() && pace_.count() > 0)) std::this_thread::sleep_for(5ms);
        ::close(client);
    }

    std::string reply_;
    std::chrono::milliseconds pace_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

TEST_F(RemoteConfigTest, OneDeadlineEndsASourceThatTricklesOrHangs) {
    // The reply is 57 bytes, so at 50 ms each it needs about 2.8 s, and its body stays short of
    // the announced 200 bytes. Data keeps coming in, so a limit on the silence between reads would
    // not end it; only a deadline over the whole reply does.
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n{\"AdInter\": true}";
    const std::pair<RawSource*, const char*> cases[] = {
        {new RawSource(reply, 50ms), "trickles a byte every 50 ms"},
        {new RawSource(reply, 0ms), "accepts and says nothing"},
    };
    for (auto [source, what] : cases) {
        log->clear();
        auto service = make(source->url(), 400ms);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(fetch(*service), remote_config::Default) << what;
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3000ms) << what;
        EXPECT_EQ(warnings(), std::vector<std::string>{"Remote configuration fetch failed: no complete reply within the fetch deadline of 0.4 s"})
            << what;
        // Deleting joins the source's thread. The checks above are EXPECT, which carry on after a
        // failure; an ASSERT would return from the test and skip this.
        delete source;
    }
}

TEST_F(RemoteConfigTest, AConnectionClosedBeforeAnyReplyIsNotATimeout) {
    // The pace must be above zero: with zero, serve() would hold the connection open and the fetch
    // would run into its deadline.
    RawSource source("", 1ms);
    auto service = make(source.url(), 2000ms);
    EXPECT_EQ(fetch(*service), remote_config::Default);
    EXPECT_EQ(warnings(), std::vector<std::string>{"Remote configuration fetch failed: the source closed the connection before a complete reply"});
}

TEST_F(RemoteConfigTest, DroppingTheServiceNeverWaitsForAFetch) {
    RawSource silent("HTTP/1.1 200 OK\r\n", 0ms);
    auto service = make(silent.url(), 10000ms);
    service->fetch({}, {});
    // Gives the fetch time to connect and wait for a reply. With a 10 s deadline still ahead, a
    // drop that takes under 500 ms cannot have waited for the fetch to end.
    std::this_thread::sleep_for(100ms);
    const auto started = std::chrono::steady_clock::now();
    service.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);
    // The cut-off fetch delivers nothing to a service that is gone.
    EXPECT_TRUE(queue->wait_until_idle(2000ms));
    // The queue is idle by now, so anything the cut-off fetch had posted would run here and its
    // warning would show in the check below.
    queue->drain();
    EXPECT_TRUE(warnings().empty());
}

// What the folder holds, name and size of each file.
std::map<std::string, std::uintmax_t> listing(const std::filesystem::path& dir) {
    std::map<std::string, std::uintmax_t> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files[entry.path().filename().string()] = entry.is_regular_file() ? entry.file_size() : 0;
    return files;
}

// A game that quits lets go of its data directory once its services are gone (another run may
// take it, a test removes it): a fetch whose reply is in, being read or parsed when the service
// goes must not write the cache (or its temporary file) afterwards. The reply is a large valid
// payload, so reading and parsing it spans the moments the service is dropped at.
TEST_F(HttpSourceTest, NoCacheIsWrittenOnceTheServiceIsGone) {
    // Builds {"k0":0,"k1":1, and so on, the values repeating from 0 to 6. The loop stops 64 bytes
    // short of the limit, which leaves room for the last member and the closing brace, so the
    // payload is large but not refused for its size.
    std::string payload = "{";
    for (int i = 0; payload.size() < bounded_json::kMaxFileBytes - 64; ++i)
        payload += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i % 7);
    payload += "}";
    // Set on a server thread and polled by the test. It marks the reply as handed to the server,
    // not as received by the client.
    std::atomic<bool> sent = false;
    server.Get("/large", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(payload, "application/json");
        sent = true;
    });
    // Two delays drop the service at different stages of its work on the reply. The folder is
    // emptied first, so a cache from the first round cannot hide a write in the second.
    for (const auto after_reply : {0ms, 100ms}) {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(entry.path());
        sent = false;
        auto service = make(url("/large"), 10000ms);
        service->fetch({}, {});
        for (auto until = std::chrono::steady_clock::now() + 5s; !sent && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(sent);
        std::this_thread::sleep_for(after_reply);
        service.reset();
        // Taken just after the drop: a cache finished before that moment is allowed. Only a file
        // that appears, vanishes or changes size afterwards fails the comparison.
        const auto left = listing(dir.path());
        // The worker is done once the queue has no work in flight.
        EXPECT_TRUE(queue->wait_until_idle(10000ms));
        queue->drain();
        EXPECT_EQ(listing(dir.path()), left) << "dropped " << after_reply.count() << " ms after the reply was handed over";
    }
}

TEST_F(RemoteConfigTest, OnTheScriptClockAFetchArrivesAfterItsLatency) {
    write_file(dir / "config.json", R"({"AdInter": true})");
    double now = 10.0;
    RemoteConfigOptions options;
    options.source = (dir / "config.json").string();
    // The service reads the test's own variable as its clock. A fetch made at 10.0 with a latency
    // of 0.5 is due at 10.5, however quickly the file is read.
    options.script_clock = [&] { return now; };
    options.latency = 0.5;
    CloudRemoteConfig service(queue, options);
    int completions = 0;
    auto subscription = service.on_fetch_completed([&](const remote_config::ConfigResponse&) { ++completions; });
    service.fetch({}, {});
    // Nothing is due by 10.4, so a frame then is not held up ...
    EXPECT_TRUE(queue->wait_for_due_work(10.4, 0ms));
    // ... but the frame at 10.5 waits for it.
    ASSERT_TRUE(queue->wait_for_due_work(10.5, 5000ms));
    // Runs at 10.0, 10.1, 10.2, 10.3 and 10.4. The bound of 10.45 sits between two steps, so the
    // rounding in repeated additions of 0.1 cannot add or lose a pass. The outcome is already
    // waiting, so only the clock holds it back.
    for (now = 10.0; now < 10.45; now += 0.1) {
        queue->drain();
        EXPECT_EQ(completions, 0) << now;
    }
    // Set outright, because the sum left by the loop may fall slightly to either side of 10.5.
    now = 10.5;
    queue->drain();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(service.get_bool("AdInter", false));
}

}  // namespace
