// A child places voxels one by one in a world whose edits go to world.db, and reports through a
// pipe how far its edits are acknowledged (edits_saved()); it is killed with SIGKILL at a random
// moment. Meanwhile a locker thread holds world.db in a write transaction for 2.5 s every 2 to 4
// s, as another program would. After each kill a fresh world on the file must hold every
// acknowledged voxel. Edit n places Stone at its own place, so each one is checked alone.
#include "world_killtest.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/voxel_world.h"

namespace killtest {
namespace {

// Edits fill y = 1 .. 120 of one column after another along +x.
constexpr long kLayer = 16 * 16;
constexpr long kPerColumn = kLayer * 120;
constexpr long kCapacity = kPerColumn * 64;

world::Vector3d place_of(long n) {
    return {static_cast<double>(n % 16 + 16 * (n / kPerColumn)), static_cast<double>(1 + n / kLayer % 120),
            static_cast<double>(n / 16 % 16)};
}

struct World {
    world::VoxelLibrary library;
    world::VoxelDefinition* stone = nullptr;
    std::unique_ptr<world::VoxelWorld> world;
    explicit World(const std::filesystem::path& file) {
        auto d = std::make_unique<world::VoxelDefinition>();
        d->name = "Stone";
        d->set_all_textures("stone");
        library.add_definition(std::move(d));
        stone = library.find_definition("Stone");
        world::WorldSettings s;
        s.terrain = world::TerrainKind::Empty;
        s.view_distance = 0;
        s.worker_threads = 1;
        s.chunk_store = file.string();
        world = std::make_unique<world::VoxelWorld>(library, s);
    }
    // Loads the edit's chunk (from the store, when it has one) and reads the voxel.
    bool has(long n) const {
        world->get_chunk(place_of(n), true);
        const world::VoxelDefinition* d = world->definition_at(place_of(n));
        return d && d->name == "Stone";
    }
};

// The child: from edit `from` on, places each voxel not yet there and acknowledges every edit
// up to the last one the store made durable.
[[noreturn]] void edit_until_killed(const std::filesystem::path& file, long from, int ack) {
    World w(file);
    std::vector<long> edit_of_serial{0};
    for (long n = from;; ++n) {
        if (n >= kCapacity) _exit(5);
        if (!w.has(n)) {
            if (!w.world->place_voxel(place_of(n), w.stone, {}, {0, false, false})) _exit(3);
            edit_of_serial.push_back(n);
        }
        w.world->update({8, 60, 8});
        const long acknowledged = edit_of_serial[static_cast<size_t>(w.world->edits_saved())];
        if (acknowledged > 0 && write(ack, &acknowledged, sizeof acknowledged) != sizeof acknowledged) _exit(4);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

int run_world(long points, const std::filesystem::path& dir, unsigned seed) {
    const std::filesystem::path file = dir / "world.db";
    std::atomic<bool> done{false};
    std::atomic<long> locks{0};
    { World create(file); }
    std::thread locker([&] {
        std::mt19937 random(seed + 1);
        std::uniform_int_distribution<int> pause_ms(2000, 4000);
        while (!done) {
            for (int waited = 0, pause = pause_ms(random); waited < pause && !done; waited += 50)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (done) break;
            sqlite3* db = nullptr;
            if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
                sqlite3_busy_timeout(db, 5000);
                if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
                    ++locks;
                    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
                    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                }
            }
            sqlite3_close(db);
        }
    });

    std::mt19937 random(seed);
    std::uniform_int_distribution<int> run_ms(50, 1500);
    long acknowledged = 0, lost = 0, last = 0, next = 1;
    for (long point = 0; point < points; ++point) {
        int ack[2];
        if (pipe(ack) != 0) return 2;
        const pid_t child = fork();
        if (child < 0) return 2;
        if (child == 0) {
            close(ack[0]);
            edit_until_killed(file, next, ack[1]);
        }
        close(ack[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(run_ms(random)));
        kill(child, SIGKILL);
        long got = 0, seen = last;
        while (read(ack[0], &got, sizeof got) == sizeof got) seen = std::max(seen, got);
        close(ack[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFSIGNALED(status)) {
            std::cerr << "killtest: the editor stopped by itself (status " << status << ")\n";
            done = true;
            locker.join();
            return 1;
        }
        acknowledged += seen - last;
        last = seen;
        World check(file);
        for (long n = 1; n <= last; ++n) lost += !check.has(n);
        next = last + 1;
        while (next < kCapacity && check.has(next)) ++next;
    }
    done = true;
    locker.join();
    std::cout << "kill points: " << points << "\nacknowledged edits: " << acknowledged << "\nlost: " << lost
              << "\nlocks of 2.5 s held by another program: " << locks << "\n";
    return lost == 0 ? 0 : 1;
}

}  // namespace killtest
