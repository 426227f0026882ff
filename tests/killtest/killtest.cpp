// killtest N [--world] [--dir DIR] [--seed S]: kills a writer of the real settings store N times
// with SIGKILL at random moments and checks after each kill that every write it acknowledged is
// there and that the store opens uncorrupted. Prints kill points, acknowledged writes, lost and
// corrupt; exits 1 when anything was lost or corrupted, 2 on a usage error. --world kills an
// editor of the world's chunk store instead, while another program locks it for 2.5 s every
// few seconds (world_killtest.cpp).
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "engine/settings_sqlite.h"
#include "world_killtest.h"

namespace {

constexpr int kSlots = 64;

// The slots are reused in turn while the value keeps the full number: write 130 goes to text2 as
// "value 130".
std::string slot_key(long n) { return "text" + std::to_string(n % kSlots); }
std::string slot_value(long n) { return "value " + std::to_string(n); }

// The writer: two writes a round (a counter and a text slot), acknowledged through the pipe
// once both returned true.
[[noreturn]] void write_until_killed(const std::filesystem::path& dir, int ack) {
    engine::SqliteSettings store(dir);
    // Goes on from the stored counter, so the numbers keep rising from one kill point to the next.
    long n = store.get_int("counter");
    for (;;) {
        ++n;
        // The counter is written before the text, so a kill between the two leaves the counter one
        // ahead of its slot. _exit skips the cleanup inherited from the parent, and its code tells
        // the parent that the writer was not killed.
        if (!store.set_int("counter", static_cast<int>(n)) || !store.set_string(slot_key(n), slot_value(n))) _exit(3);
        if (write(ack, &n, sizeof n) != sizeof n) _exit(4);
    }
}

// Answers true only when SQLite's own check gives "ok" as its first row; a failed open, prepare or
// step leaves it false.
bool intact(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK && sqlite3_step(check) == SQLITE_ROW)
            ok = std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") == 0;
        sqlite3_finalize(check);
    }
    // SQLite usually hands out a handle even when opening fails, so it is closed on both paths.
    sqlite3_close_v2(db);
    return ok;
}

// Looks for the name a damaged database is given when it is set aside, so it has to run after the
// store has been opened.
bool moved_aside(const std::filesystem::path& dir) {
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().starts_with("settings.db.corrupt-")) return true;
    return false;
}

int usage(const char* why) {
    std::cerr << "killtest: " << why << "\nusage: killtest N [--world] [--dir DIR] [--seed S]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << "usage: killtest N [--world] [--dir DIR] [--seed S]\n"
                     "Kills a writer of the settings store N times (SIGKILL at random moments) and counts\n"
                     "acknowledged writes, lost writes and corrupt stores. --world: kills an editor of the\n"
                     "world's chunk store instead, while another program locks it for 2.5 s every 2 to 4 s,\n"
                     "and counts acknowledged and lost edits. DIR: where the store lives (default: a new\n"
                     "folder under the temporary directory, removed afterwards).\n";
        return 0;
    }
    if (argc < 2) return usage("the number of kill points is missing");
    long points = 0;
    std::string_view count = argv[1];
    if (std::from_chars(count.data(), count.data() + count.size(), points).ec != std::errc{} || points < 1)
        return usage("N must be a whole number of 1 or more");
    std::filesystem::path dir;
    unsigned seed = 1;
    bool world = false;
    for (int i = 2; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--world") {
            world = true;
            continue;
        }
        if (i + 1 >= argc) return usage("an option lacks its value");
        if (name == "--dir") dir = argv[++i];
        else if (name == "--seed") seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else return usage(("unknown option " + name).c_str());
    }
    // Noted before dir is filled in: only a folder made here is removed at the end, never one
    // given with --dir.
    bool own_dir = dir.empty();
    if (own_dir) {
        // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds
        // the real name.
        std::string pattern = (std::filesystem::temp_directory_path() / "brickyard-killtest-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return usage("cannot make a folder under the temporary directory");
        dir = pattern;
    }
    std::filesystem::create_directories(dir);
    if (world) {
        const int code = killtest::run_world(points, dir, seed);
        if (own_dir) std::filesystem::remove_all(dir);
        return code;
    }

    std::mt19937 random(seed);
    // Up to 40 ms, so some kills may land while the store is still opening and nothing is
    // acknowledged yet.
    std::uniform_int_distribution<int> delay_us(0, 40000);
    long acknowledged = 0, lost = 0, corrupt = 0;
    for (long point = 0; point < points; ++point) {
        int ack[2];
        if (pipe(ack) != 0) return usage("pipe failed");
        // The store opened for checking is local to its iteration and closed by now, so the child
        // does not inherit that SQLite connection.
        pid_t child = fork();
        if (child < 0) return usage("fork failed");
        if (child == 0) {
            close(ack[0]);
            write_until_killed(dir, ack[1]);
        }
        // While the parent held a write end, the read loop below would never see the end of the
        // pipe.
        close(ack[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        kill(child, SIGKILL);
        long last = -1, got = 0, rounds = 0;
        // What the child wrote before it died stays in the pipe, so reading after the kill still
        // finds each acknowledgement.
        while (read(ack[0], &got, sizeof got) == sizeof got) {
            last = got;
            ++rounds;
        }
        close(ack[0]);
        int status = 0;
        // Waits until the child is gone, and its file locks with it, before the database is
        // opened.
        waitpid(child, &status, 0);
        if (!WIFSIGNALED(status)) {
            std::cerr << "killtest: the writer stopped by itself (status " << status << ")\n";
            return 1;
        }
        acknowledged += 2 * rounds;

        if (!intact(dir / "settings.db")) ++corrupt;
        engine::SqliteSettings store(dir);
        if (moved_aside(dir)) {
            ++corrupt;
            break;
        }
        if (last >= 0) {
            const long counter = store.get_int("counter", -1);
            // A higher counter is fine, since a round can be stored without being acknowledged.
            // With last = 10 and a counter of 8, two rounds are missing, which makes 4 lost
            // writes.
            if (counter < last) lost += 2 * (last - counter);
            std::string text = store.get_string(slot_key(last));
            long seen = text.starts_with("value ") ? std::strtol(text.c_str() + 6, nullptr, 10) : -1;
            // The slot may hold a later write but not an older one, and the number must belong to
            // this slot. For last = 130, "value 130" passes and "value 66" counts as one lost
            // write; missing text gives -1 and counts too.
            if (seen < last || seen % kSlots != last % kSlots) ++lost;
        }
    }
    std::cout << "kill points: " << points << "\nacknowledged writes: " << acknowledged << "\nlost: " << lost
              << "\ncorrupt: " << corrupt << "\n";
    if (own_dir) std::filesystem::remove_all(dir);
    return lost == 0 && corrupt == 0 ? 0 : 1;
}
