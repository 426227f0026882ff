#include "sandbox/remote_config_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "json/bounded_json.h"
#include "platform/engine/log.h"

namespace sandbox {
namespace {

constexpr const char* kCacheName = "remote_config_cache.json";

struct Address {
    std::string scheme_host_port;   // "https://host:port"
    std::string path;               // "/path?query", "/" at least
};

bool is_http_address(const std::string& source) {
    return source.starts_with("http://") || source.starts_with("https://");
}

std::optional<Address> split_address(const std::string& source) {
    std::size_t host_start = source.find("://") + 3;
    std::size_t path_start = source.find_first_of("/?#", host_start);
    std::string authority = source.substr(host_start, path_start == std::string::npos ? std::string::npos : path_start - host_start);
    if (authority.empty() || authority.front() == ':' || authority.find_first_of(" @") != std::string::npos)
        return std::nullopt;
    Address address{source.substr(0, path_start), path_start == std::string::npos ? "/" : source.substr(path_start)};
    if (std::size_t fragment = address.path.find('#'); fragment != std::string::npos) address.path.resize(fragment);
    if (address.path.empty() || address.path.front() != '/') address.path.insert(0, "/");
    return address;
}

struct Outcome {
    std::optional<std::string> text;   // the payload, when it was read
    std::string cause;                 // why not
};

Outcome read_http(const std::string& source, std::chrono::milliseconds timeout, const remote_config::Attributes& user,
                  const remote_config::Attributes& app) {
    auto address = split_address(source);
    if (!address) return {std::nullopt, "the source is not a valid address"};
    httplib::Client client(address->scheme_host_port);
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout - seconds);
    client.set_connection_timeout(seconds.count(), micros.count());
    client.set_read_timeout(seconds.count(), micros.count());
    client.set_write_timeout(seconds.count(), micros.count());
    client.set_follow_location(true);
    httplib::Params params;
    for (auto& [name, value] : user) params.emplace("user." + name, value);
    for (auto& [name, value] : app) params.emplace("app." + name, value);
    auto result = params.empty() ? client.Get(address->path) : client.Get(address->path, params, httplib::Headers{});
    if (!result) {
        switch (result.error()) {
            case httplib::Error::Connection: return {std::nullopt, "could not connect to the source"};
            case httplib::Error::ConnectionTimeout: return {std::nullopt, "connecting to the source timed out"};
            case httplib::Error::Read: return {std::nullopt, "no complete response within the timeout"};
            default: return {std::nullopt, "request failed (" + httplib::to_string(result.error()) + ")"};
        }
    }
    if (result->status < 200 || result->status > 299)
        return {std::nullopt, "the source answered with HTTP status " + std::to_string(result->status)};
    return {result->body, {}};
}

Outcome read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {std::nullopt, "cannot read the source file " + path.string()};
    std::stringstream text;
    text << in.rdbuf();
    return {text.str(), {}};
}

// The payload's members by key; an error text when it is not a JSON object.
std::variant<CloudRemoteConfig::Values, std::string> parse_payload(const std::string& text) {
    bounded_json::Problem problem;
    auto parsed = bounded_json::parse(text, problem);
    if (!parsed) return problem.syntax ? "the payload is not valid JSON" : "the payload is refused (" + problem.describe() + ")";
    const nlohmann::json& document = *parsed;
    if (!document.is_object()) return std::string("the payload is not a JSON object");
    CloudRemoteConfig::Values values;
    for (auto& [key, value] : document.items()) {
        if (value.is_boolean()) values[key] = value.get<bool>();
        else if (value.is_number()) values[key] = value.get<double>();
        else if (value.is_string()) values[key] = value.get<std::string>();
        else values[key] = std::monostate{};
    }
    return values;
}

// Writes to a temporary file, syncs it, then renames it over the cache, so a reader sees the
// old cache or the new one, never a part of one.
std::string write_atomically(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::path temporary = file.string() + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return std::strerror(errno);
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::string error = std::strerror(errno);
            ::close(fd);
            std::filesystem::remove(temporary);
            return error;
        }
        done += static_cast<std::size_t>(n);
    }
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    std::error_code ec;
    if (synced) std::filesystem::rename(temporary, file, ec);
    if (!synced || ec) {
        std::filesystem::remove(temporary);
        return synced ? ec.message() : "sync failed";
    }
    return {};
}

}  // namespace

CloudRemoteConfig::CloudRemoteConfig(std::shared_ptr<engine::MainThreadQueue> queue, RemoteConfigOptions options)
    : queue_(std::move(queue)), options_(std::move(options)) {}

CloudRemoteConfig::~CloudRemoteConfig() {
    std::lock_guard lock(workers_mutex_);
    for (auto& worker : workers_) worker.join();
}

std::filesystem::path CloudRemoteConfig::cache_file() const {
    return options_.cache_dir.empty() ? std::filesystem::path() : options_.cache_dir / kCacheName;
}

void CloudRemoteConfig::run_on_worker(std::function<void()> work) {
    std::lock_guard lock(workers_mutex_);
    // The mark of work in flight ends when the thread is done, after it posted its result.
    workers_.emplace_back([work = std::move(work), in_flight = queue_->begin_work()] { work(); });
}

void CloudRemoteConfig::initialize_services(std::function<void(std::optional<std::string> error)> done) {
    run_on_worker([queue = queue_, source = options_.source, done = std::move(done)]() mutable {
        std::optional<std::string> error;
        if (source.empty()) error = "no remote configuration source is configured";
        else if (is_http_address(source) && !split_address(source)) error = "the remote configuration source is not a valid address";
        queue->post([done = std::move(done), error] { done(error); });
    });
}

std::shared_ptr<void> CloudRemoteConfig::on_fetch_completed(std::function<void(const remote_config::ConfigResponse&)> handler) {
    auto owned = std::make_shared<Handler>(std::move(handler));
    delivered_->handlers.push_back(owned);
    return owned;
}

void CloudRemoteConfig::fetch(const remote_config::Attributes& user, const remote_config::Attributes& app) {
    std::weak_ptr<Delivered> target = delivered_;
    run_on_worker([this, target, user, app, unreachable = unreachable_.load()] {
        std::string cause;
        std::optional<Values> fresh;
        Outcome read;
        if (unreachable) read.cause = "the source cannot be reached";
        else if (options_.source.empty()) read.cause = "no source is configured";
        else if (is_http_address(options_.source)) read = read_http(options_.source, options_.timeout, user, app);
        else read = read_file(options_.source);

        if (read.text) {
            auto parsed = parse_payload(*read.text);
            if (auto* values = std::get_if<Values>(&parsed)) fresh = std::move(*values);
            else cause = std::get<std::string>(parsed);
        } else {
            cause = read.cause;
        }

        int origin = remote_config::Default;
        Values values;
        std::string cache_problem;
        std::filesystem::path cache = cache_file();
        if (fresh) {
            origin = remote_config::Remote;
            values = std::move(*fresh);
            if (!cache.empty()) {
                std::lock_guard lock(cache_mutex_);
                cache_problem = write_atomically(cache, *read.text);
            }
        } else if (!cache.empty() && std::filesystem::exists(cache)) {
            std::lock_guard lock(cache_mutex_);
            Outcome cached = read_file(cache);
            auto parsed = cached.text ? parse_payload(*cached.text) : std::variant<Values, std::string>(cached.cause);
            if (auto* cached_values = std::get_if<Values>(&parsed)) {
                origin = remote_config::Cached;
                values = std::move(*cached_values);
            } else {
                cache_problem = "the cache is unreadable (" + std::get<std::string>(parsed) + ")";
            }
        }

        queue_->post([target, origin, values = std::move(values), cause, cache_problem]() mutable {
            if (!cause.empty()) engine::log_warning("Remote configuration fetch failed: " + cause);
            if (!cache_problem.empty()) engine::log_warning("Remote configuration cache not used: " + cache_problem);
            auto delivered = target.lock();
            if (!delivered) return;
            delivered->values = std::move(values);
            std::erase_if(delivered->handlers, [](auto& h) { return h.expired(); });
            auto handlers = delivered->handlers;
            remote_config::ConfigResponse response{origin};
            for (auto& weak : handlers)
                if (auto handler = weak.lock()) (*handler)(response);
        });
    });
}

bool CloudRemoteConfig::get_bool(std::string_view key, bool fallback) const {
    auto it = delivered_->values.find(key);
    if (it == delivered_->values.end()) return fallback;
    auto* v = std::get_if<bool>(&it->second);
    return v ? *v : fallback;
}

float CloudRemoteConfig::get_float(std::string_view key, float fallback) const {
    auto it = delivered_->values.find(key);
    if (it == delivered_->values.end()) return fallback;
    auto* v = std::get_if<double>(&it->second);
    return v ? static_cast<float>(*v) : fallback;
}

}  // namespace sandbox
