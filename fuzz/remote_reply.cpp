// An HTTP reply of the remote configuration source (status line, headers, body), as a server
// would send it, through the real path: the fetch's HTTP client, the reply's status and size
// checks, the payload's parsing and the cache. The fetch ends with values or one warning, never
// a crash or a hang past its deadline.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "sandbox/remote_config_service.h"
#include "scratch.h"

namespace {

// Answers every connection with the current reply's bytes, then closes it.
class RawServer {
public:
    RawServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            abort();
        port_ = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();
    }
    int port() const { return port_; }
    void set_reply(std::string reply) {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }

private:
    void serve() {
        for (;;) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // The request is read up to the end of its headers (it has no body).
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<size_t>(n));
            }
            std::string reply;
            {
                std::lock_guard lock(mutex_);
                reply = reply_;
            }
            for (size_t done = 0; done < reply.size();) {
                const ssize_t n = ::send(client, reply.data() + done, reply.size() - done, MSG_NOSIGNAL);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::string reply_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Made once and never destroyed: its thread serves for the whole run.
    static RawServer* server = new RawServer;
    server->set_reply(std::string(reinterpret_cast<const char*>(data), size));
    const std::filesystem::path cache_dir = fuzz::scratch() / "cache";
    std::error_code ec;
    std::filesystem::remove_all(cache_dir, ec);

    auto queue = std::make_shared<engine::MainThreadQueue>();
    sandbox::RemoteConfigOptions options;
    options.source = "http://127.0.0.1:" + std::to_string(server->port()) + "/config";
    options.cache_dir = cache_dir;
    options.deadline = std::chrono::milliseconds(200);
    sandbox::CloudRemoteConfig service(queue, options);
    bool done = false;
    auto subscription = service.on_fetch_completed([&](const remote_config::ConfigResponse&) { done = true; });
    service.fetch({{"level", "1"}}, {{"appVersion", "0.1.0"}});
    while (!done) {
        std::this_thread::yield();
        queue->drain();
    }
    service.get_bool("AdInter", false);
    service.get_float("GamePlayAdTime", 0);
    return 0;
}
