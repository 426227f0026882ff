/*
 * Answers the engine's application requests on a desktop through POSIX-style system calls, and
 * opens addresses by starting xdg-open as a separate process.
 */
#include "engine/application_desktop.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/runtime.h"
#include "platform/engine/log.h"

extern char** environ;

namespace engine {

NetworkReachability DesktopApplication::internet_reachability() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool reachable = false;
    for (ifaddrs* i = list; i && !reachable; i = i->ifa_next) {
        // getifaddrs may list an interface without an address, so this must be tested before the
        // family is read.
        if (!i->ifa_addr) continue;
        int family = i->ifa_addr->sa_family;
        unsigned flags = i->ifa_flags;
        // One running, non-loopback interface with an IPv4 or IPv6 address is enough; no remote
        // host is contacted.
        reachable = (family == AF_INET || family == AF_INET6) && (flags & IFF_UP) && (flags & IFF_RUNNING) &&
                    !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return reachable ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

int DesktopApplication::system_memory_mb() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    // Widened before multiplying so that the byte count fits: 4194304 pages of 4096 bytes give
    // 16384.
    return static_cast<int>(static_cast<long long>(pages) * page_size / (1024 * 1024));
}

void DesktopApplication::quit() { Runtime::current().request_quit(); }

void DesktopApplication::open_address(const std::string& address) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Keeps the launched program off this process's standard input and output; standard error is
    // still shared.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "xdg-open";
    std::string argument = address;
    // The address is one argument and no shell is involved, so spaces or "&" in it are not
    // interpreted.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // posix_spawnp returns its error number, so `rc` is used here and not errno.
        log_warning(std::string("Could not start the browser: ") + std::strerror(rc));
        return;
    }
    // The child must be waited for or it stays a zombie after exiting. A detached thread does this
    // without blocking the caller, and retries when a signal interrupts the wait.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
}

}  // namespace engine
