#include "sandbox/remote_config_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <httplib.h>
#include <limits>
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

// Expects a source that passed is_http_address, since the search for "://" is not checked. An
// authority that is empty, starts with its port or holds a space or user info is refused.
std::optional<Address> split_address(const std::string& source) {
    std::size_t host_start = source.find("://") + 3;
    std::size_t path_start = source.find_first_of("/?#", host_start);
    std::string authority = source.substr(host_start, path_start == std::string::npos ? std::string::npos : path_start - host_start);
    if (authority.empty() || authority.front() == ':' || authority.find_first_of(" @") != std::string::npos)
        return std::nullopt;
    Address address{source.substr(0, path_start), path_start == std::string::npos ? "/" : source.substr(path_start)};
    // A fragment is not part of what a client sends, so "/cfg?v=1#top" becomes "/cfg?v=1".
    if (std::size_t fragment = address.path.find('#'); fragment != std::string::npos) address.path.resize(fragment);
    // The host may be followed directly by a query or fragment: "?v=1" becomes "/?v=1", and a path
    // emptied by the cut above becomes "/".
    if (address.path.empty() || address.path.front() != '/') address.path.insert(0, "/");
    return address;
}

struct Outcome {
    std::optional<std::string> text;   // the payload, when it was read
    std::string cause;                 // why not
};

std::string seconds_text(std::chrono::milliseconds duration) {
    std::ostringstream out;
    out << std::chrono::duration<double>(duration).count();
    return out.str() + " s";
}

}  // namespace

struct CloudRemoteConfig::Shared {
    std::shared_ptr<engine::MainThreadQueue> queue;
    RemoteConfigOptions options;
    // Held while a worker reads or writes the cache. `closed` is set under it when the service
    // goes: from then on no worker touches the cache, whose folder its game may have let go of.
    std::mutex cache_mutex;
    bool closed = false;
    // Set when the service goes: running requests are cut off.
    std::mutex cancel_mutex;
    std::condition_variable cancel_changed;
    bool cancelled = false;
};

namespace {

// Runs one GET under one deadline for connecting, sending and reading. A watcher shuts the
// client's socket once the deadline passes or the service goes, which also ends a source that
// trickles its reply (httplib's own timeouts only bound each wait for a byte).
Outcome read_http(CloudRemoteConfig::Shared& shared, const std::string& source, const remote_config::Attributes& user,
                  const remote_config::Attributes& app) {
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
    if (source.starts_with("https://")) return {std::nullopt, "https sources need TLS support, which this build does not have"};
#endif
    auto address = split_address(source);
    if (!address) return {std::nullopt, "the source is not a valid address"};
    const std::chrono::milliseconds deadline = shared.options.deadline;
    const auto ends_at = std::chrono::steady_clock::now() + deadline;
    httplib::Client client(address->scheme_host_port);
    // httplib's own timeouts only back the watcher up, which ends the request at the deadline.
    const auto backstop = deadline + std::chrono::seconds(1);
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(backstop);
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(backstop - seconds);
    client.set_connection_timeout(seconds.count(), micros.count());
    client.set_read_timeout(seconds.count(), micros.count());
    client.set_write_timeout(seconds.count(), micros.count());
    client.set_follow_location(true);
    httplib::Params params;
    for (auto& [name, value] : user) params.emplace("user." + name, value);
    for (auto& [name, value] : app) params.emplace("app." + name, value);

    bool done = false, expired = false, cancelled = false;
    std::thread watcher([&] {
        std::unique_lock lock(shared.cancel_mutex);
        shared.cancel_changed.wait_until(lock, ends_at, [&] { return done || shared.cancelled; });
        if (done) return;
        (shared.cancelled ? cancelled : expired) = true;
        // stop() only reaches a socket that is open; repeat until the request has given up.
        while (!done) {
            client.stop();
            shared.cancel_changed.wait_for(lock, std::chrono::milliseconds(10), [&] { return done; });
        }
    });
    // A reply larger than a payload may be is cut off as it arrives, never held or cached whole.
    std::string body;
    bool too_large = false;
    auto receive = [&body, &too_large](const char* data, size_t length) {
        too_large = body.size() + length > bounded_json::kMaxFileBytes;
        if (!too_large) body.append(data, length);
        return !too_large;
    };
    auto result = client.Get(address->path, params, httplib::Headers{}, receive);
    {
        std::lock_guard lock(shared.cancel_mutex);
        done = true;
    }
    shared.cancel_changed.notify_all();
    watcher.join();

    if (cancelled) return {std::nullopt, "the fetch was cancelled"};
    if (too_large)
        return {std::nullopt, "the reply is larger than a payload may be (" + std::to_string(bounded_json::kMaxFileBytes) + " bytes)"};
    if (expired || (!result && std::chrono::steady_clock::now() >= ends_at))
        return {std::nullopt, "no complete reply within the fetch deadline of " + seconds_text(deadline)};
    if (!result) {
        switch (result.error()) {
            case httplib::Error::Connection: return {std::nullopt, "could not connect to the source"};
            case httplib::Error::Read:
            case httplib::Error::Write: return {std::nullopt, "the source closed the connection before a complete reply"};
            case httplib::Error::SSLConnection: return {std::nullopt, "the TLS connection to the source failed"};
            case httplib::Error::SSLServerVerification: return {std::nullopt, "the source's TLS certificate could not be verified"};
            default: return {std::nullopt, "request failed (" + httplib::to_string(result.error()) + ")"};
        }
    }
    if (result->status < 200 || result->status > 299)
        return {std::nullopt, "the source answered with HTTP status " + std::to_string(result->status)};
    return {std::move(body), {}};
}

// A file source is read whole, at most the size of a payload; one that is not a regular file (a
// FIFO would block the fetch past its deadline) is refused at once.
Outcome read_file(const std::filesystem::path& path) {
    std::string why;
    std::optional<std::string> text = bounded_json::read_file(path, bounded_json::kMaxFileBytes, why);
    if (!text) return {std::nullopt, "the source file " + path.string() + " " + why};
    return {std::move(text), {}};
}

std::string lower_trimmed(std::string_view text) {
    std::size_t from = text.find_first_not_of(" \t\r\n"), to = text.find_last_not_of(" \t\r\n");
    std::string out(from == std::string_view::npos ? std::string_view() : text.substr(from, to - from + 1));
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Only exact matches convert: 1.0 and " Yes " are true, 0.0 and "off" are false, while 2.0,
// "maybe" and null give nullopt, so that the caller's fallback applies.
std::optional<bool> as_bool(const CloudRemoteConfig::Value& value) {
    if (auto* b = std::get_if<bool>(&value)) return *b;
    if (auto* n = std::get_if<double>(&value)) {
        if (*n == 1.0) return true;
        if (*n == 0.0) return false;
        return std::nullopt;
    }
    if (auto* s = std::get_if<std::string>(&value)) {
        const std::string word = lower_trimmed(*s);
        for (const char* yes : {"true", "1", "yes", "on"})
            if (word == yes) return true;
        for (const char* no : {"false", "0", "no", "off"})
            if (word == no) return false;
    }
    return std::nullopt;
}

// Finite and within float's range; numeric strings convert, "nan" and "inf" do not.
std::optional<float> as_float(const CloudRemoteConfig::Value& value) {
    std::optional<double> number;
    if (auto* n = std::get_if<double>(&value)) number = *n;
    if (auto* s = std::get_if<std::string>(&value)) {
        // from_chars reads the same whatever the locale's decimal point.
        const std::string word = lower_trimmed(*s);
        double parsed = 0;
        auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), parsed);
        // The whole word has to be consumed: "45.0" converts, but "45s" stops at the "s" and is
        // refused, and an empty word is no number.
        if (!word.empty() && error == std::errc() && end == word.data() + word.size()) number = parsed;
    }
    // Converting a double beyond float's range is undefined, so 1e39 is refused before the cast,
    // as are the infinities and NaN that from_chars accepts.
    if (!number || !std::isfinite(*number) || std::fabs(*number) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(*number);
}

// The cases follow the order of the alternatives in Value, so reordering that variant would change
// these words. Index 0 is the monostate that parse_payload stores for null, arrays and objects.
std::string type_name(const CloudRemoteConfig::Value& value) {
    switch (value.index()) {
        case 1: return "a boolean";
        case 2: return "a number";
        case 3: return "a string";
        default: return "a null, array or object";
    }
}

std::string fallback_text(const std::variant<bool, float>& fallback) {
    if (auto* b = std::get_if<bool>(&fallback)) return *b ? "true" : "false";
    std::ostringstream out;
    out << std::get<float>(fallback);
    return out.str();
}

// One warning per declared key whose delivered value does not convert to the key's kind.
std::vector<std::string> unusable_values(const CloudRemoteConfig::Values& values, const remote_config::KeyDefaults& declared) {
    std::vector<std::string> warnings;
    for (auto& [key, fallback] : declared) {
        auto it = values.find(key);
        if (it == values.end()) continue;
        const bool is_bool = std::holds_alternative<bool>(fallback);
        // These are the converters get_bool and get_float use, so a warning means that a lookup of
        // the declared kind would fall back although the key was delivered.
        const bool usable = is_bool ? as_bool(it->second).has_value() : as_float(it->second).has_value();
        if (usable) continue;
        warnings.push_back("Remote configuration key \"" + key + "\" holds " + type_name(it->second) + " that is not " +
                           (is_bool ? "a boolean" : "a finite number in range") + "; the default " + fallback_text(fallback) +
                           " is used");
    }
    return warnings;
}

// The payload's members by key; an error text when it is not a JSON object.
std::variant<CloudRemoteConfig::Values, std::string> parse_payload(const std::string& text) {
    bounded_json::Problem problem;
    auto parsed = bounded_json::parse(text, problem);
    if (!parsed) return problem.syntax ? "the payload is not valid JSON" : "the payload is refused (" + problem.describe() + ")";
    const nlohmann::json& document = *parsed;
    if (!document.is_object()) return std::string("the payload is not a JSON object");
    CloudRemoteConfig::Values values;
    // Null, array and object members are kept as monostate instead of being skipped, so that
    // unusable_values can tell a wrong type from a missing key, which gets no warning. Numbers are
    // all stored as double, whether written 45 or 45.0.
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
    // The temporary file sits beside the cache because a rename replaces a file atomically only
    // within one filesystem. The directory has to exist already, as open creates just the file.
    std::filesystem::path temporary = file.string() + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return std::strerror(errno);
    std::size_t done = 0;
    while (done < text.size()) {
        // A write may take fewer bytes than asked, so the loop goes on from done; an interrupted
        // call is repeated.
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
    // Renaming before the data is synced could leave the cache's name on an empty or partial file
    // after a power loss.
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

// Delivers `work` at the first queue drain at which the script clock has reached `due` (at the
// next drain when there is no script clock). The waiting call holds its queue weakly: a queue
// that holds a call holding the queue would never be freed when the game ends before `due`.
void post_when_due(const std::shared_ptr<engine::MainThreadQueue>& queue, std::function<double()> clock, double due,
                   std::function<void()> work) {
    queue->post([weak = std::weak_ptr(queue), clock = std::move(clock), due, work = std::move(work)]() mutable {
        // The tolerance absorbs rounding in a clock summed from steps: ten steps of 0.1 give
        // 0.9999999999999999, which still counts as 1.0. A call that comes too early posts itself
        // again, and is dropped with its work if the queue has gone.
        if (!clock || clock() + 1e-9 >= due) work();
        else if (auto live = weak.lock()) post_when_due(live, std::move(clock), due, std::move(work));
    });
}

}  // namespace

CloudRemoteConfig::CloudRemoteConfig(std::shared_ptr<engine::MainThreadQueue> queue, RemoteConfigOptions options)
    : shared_(std::make_shared<Shared>()) {
    shared_->queue = std::move(queue);
    shared_->options = std::move(options);
}

CloudRemoteConfig::~CloudRemoteConfig() {
    {
        std::lock_guard lock(shared_->cancel_mutex);
        shared_->cancelled = true;
    }
    shared_->cancel_changed.notify_all();
    // A cache write in progress ends before the service does (a local file, no network), and
    // none starts after: the game lets go of its data directory once its services are gone.
    {
        std::lock_guard lock(shared_->cache_mutex);
        shared_->closed = true;
    }
    // A cut-off request ends at once, but a connect in progress cannot be interrupted; the
    // threads own what they use, so none is waited for.
    for (auto& worker : workers_) worker.detach();
}

std::filesystem::path CloudRemoteConfig::cache_file() const {
    return shared_->options.cache_dir.empty() ? std::filesystem::path() : shared_->options.cache_dir / kCacheName;
}

// Reads the script clock, so it has to be called on the main thread. A call at 12.0 with a latency
// of 0.5 gives 12.5.
double CloudRemoteConfig::due_time(double latency) const {
    const RemoteConfigOptions& o = shared_->options;
    return o.script_clock ? o.script_clock() + latency : -std::numeric_limits<double>::infinity();
}

void CloudRemoteConfig::run_on_worker(std::function<void()> work, double due) {
    // The mark of work in flight ends when the thread is done, after it posted its result.
    workers_.emplace_back([work = std::move(work), in_flight = shared_->queue->begin_work(due)] { work(); });
}

// Makes no request: only the form of the source is checked, and a file path is not opened. The
// answer still goes through the queue, so the callback runs at a drain, with an empty optional for
// success.
void CloudRemoteConfig::initialize_services(std::function<void(std::optional<std::string> error)> done) {
    run_on_worker([queue = shared_->queue, source = shared_->options.source, done = std::move(done)]() mutable {
        std::optional<std::string> error;
        if (source.empty()) error = "no remote configuration source is configured";
        else if (is_http_address(source) && !split_address(source)) error = "the remote configuration source is not a valid address";
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
        else if (source.starts_with("https://")) error = "https sources need TLS support, which this build does not have";
#endif
        queue->post([done = std::move(done), error] { done(error); });
    }, due_time(0));
}

// The list keeps only a weak reference: the returned handle owns the handler, and dropping it ends
// the subscription. The dead entry is cleared at the next delivery.
std::shared_ptr<void> CloudRemoteConfig::on_fetch_completed(std::function<void(const remote_config::ConfigResponse&)> handler) {
    auto owned = std::make_shared<Handler>(std::move(handler));
    delivered_->handlers.push_back(owned);
    return owned;
}

void CloudRemoteConfig::fetch(const remote_config::Attributes& user, const remote_config::Attributes& app) {
    std::weak_ptr<Delivered> target = delivered_;
    const double due = due_time(shared_->options.latency);
    run_on_worker([shared = shared_, target, user, app, declared = declared_, due, unreachable = unreachable_.load(),
                   cache = cache_file()] {
        const RemoteConfigOptions& options = shared->options;
        std::string cause;
        std::optional<Values> fresh;
        Outcome read;
        if (unreachable) read.cause = "the source cannot be reached";
        else if (options.source.empty()) read.cause = "no source is configured";
        else if (is_http_address(options.source)) read = read_http(*shared, options.source, user, app);
        else read = read_file(options.source);

        if (read.text) {
            auto parsed = parse_payload(*read.text);
            if (auto* values = std::get_if<Values>(&parsed)) fresh = std::move(*values);
            else cause = std::get<std::string>(parsed);
        } else {
            cause = read.cause;
        }

        int origin = remote_config::Default;
        Values values;
        std::vector<std::string> value_warnings;
        std::string cache_problem;
        if (fresh) {
            origin = remote_config::Remote;
            values = std::move(*fresh);
            value_warnings = unusable_values(values, declared);
            if (!cache.empty() && value_warnings.empty()) {
                std::lock_guard lock(shared->cache_mutex);
                std::string error = shared->closed ? std::string() : write_atomically(cache, *read.text);
                if (!error.empty()) cache_problem = "Remote configuration cache " + cache.string() + " cannot be written: " + error;
            } else if (!cache.empty()) {
                cache_problem = "Remote configuration cache kept: the fetched payload has values that cannot be used";
            }
        } else if (std::unique_lock lock(shared->cache_mutex);
                   !cache.empty() && !shared->closed && std::filesystem::exists(cache)) {
            Outcome cached = read_file(cache);
            auto parsed = cached.text ? parse_payload(*cached.text) : std::variant<Values, std::string>(cached.cause);
            if (auto* cached_values = std::get_if<Values>(&parsed)) {
                origin = remote_config::Cached;
                values = std::move(*cached_values);
                value_warnings = unusable_values(values, declared);
            } else {
                cache_problem = "Remote configuration cache not used: the cache is unreadable (" + std::get<std::string>(parsed) + ")";
            }
        }

        post_when_due(shared->queue, options.script_clock, due,
                      [target, origin, values = std::move(values), cause, value_warnings, cache_problem]() mutable {
            auto delivered = target.lock();
            if (!delivered) return;
            if (!cause.empty()) engine::log_warning("Remote configuration fetch failed: " + cause);
            for (auto& warning : value_warnings) engine::log_warning(warning);
            if (!cache_problem.empty()) engine::log_warning(cache_problem);
            delivered->values = std::move(values);
            std::erase_if(delivered->handlers, [](auto& h) { return h.expired(); });
            auto handlers = delivered->handlers;
            remote_config::ConfigResponse response{origin};
            for (auto& weak : handlers)
                if (auto handler = weak.lock()) (*handler)(response);
        });
    }, due);
}

// Values are kept as delivered and converted at each lookup, so a key can be asked for as either
// kind: a delivered 1 gives true here and 1.0 from get_float.
bool CloudRemoteConfig::get_bool(std::string_view key, bool fallback) const {
    auto it = delivered_->values.find(key);
    if (it == delivered_->values.end()) return fallback;
    return as_bool(it->second).value_or(fallback);
}

float CloudRemoteConfig::get_float(std::string_view key, float fallback) const {
    auto it = delivered_->values.find(key);
    if (it == delivered_->values.end()) return fallback;
    return as_float(it->second).value_or(fallback);
}

}  // namespace sandbox
