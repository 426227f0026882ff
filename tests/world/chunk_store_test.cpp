#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "engine/log_sinks.h"
#include "support/captured_log.h"
#include "support/small_disk.h"
#include "world_fixture.h"

using world::Vector3d;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

struct StoreDir {
    fs::path path;
    explicit StoreDir(const std::string& suffix = "") {
        path = fs::temp_directory_path() / ("brickyard_chunks_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + suffix);
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~StoreDir() { fs::remove_all(path); }
    std::string file() const { return (path / "chunks.db").string(); }
};

// Hills around the origin, with the test's definitions and a lamp.
struct Hills {
    // Declared before world, so it is destroyed after it: the world is built on this library, and
    // lamp points to a definition the library owns.
    world::VoxelLibrary library;
    world::VoxelDefinition* lamp;
    std::unique_ptr<world::VoxelWorld> world;
    explicit Hills(const std::string& store) {
        for (const char* name : {"Grass", "Dirt", "Stone", "Sand", "Water", "Wood", "Leaves", "Bedrock", "Lamp"}) {
            auto d = std::make_unique<world::VoxelDefinition>();
            d->name = name;
            d->set_all_textures("stone");
            if (std::string(name) == "Water") {
                d->render_type = world::RenderType::Transparent;
                d->opacity = 0;
            }
            if (std::string(name) == "Lamp") d->light_emission = 14;
            library.add_definition(std::move(d));
        }
        lamp = library.find_definition("Lamp");
        world::WorldSettings s;
        s.seed = 7;
        s.view_distance = 2;
        s.worker_threads = 2;
        s.height_chunks = 8;
        s.chunk_store = store;
        world = std::make_unique<world::VoxelWorld>(library, s);
    }
    void go(Vector3d anchor) {
        // The updates run before settle, so reads after go see the result for the new anchor.
        for (int i = 0; i < 3; ++i) world->update(anchor);
        world->settle();
    }
    std::string at(Vector3d p) const {
        // A null definition becomes "none", so a cleared voxel can be compared as text like a
        // filled one.
        const world::VoxelDefinition* d = world->definition_at(p);
        return d ? d->name : "none";
    }
};

// A lamp placed high up and a hole dug in the bedrock are still there after walking away (the
// column is unloaded) and back, with the lamp's light; kept in memory or in the file.
TEST(ChunkStore, EditsSurviveWalkingAwayAndBack) {
    StoreDir dir;
    for (const std::string& store : {std::string(), dir.file()}) {
        Hills h(store);
        h.go({8, 60, 8});
        ASSERT_EQ(h.at({8, 0, 8}), "Bedrock");
        ASSERT_TRUE(h.world->place_voxel({8, 100, 8}, h.lamp, {}, {0, false, false}));
        ASSERT_TRUE(h.world->clear_voxel({8, 0, 8}, false));
        h.go({10000, 60, 10000});
        EXPECT_EQ(h.world->get_chunk_at({0, 0, 0}), nullptr) << "unloaded";
        h.go({8, 60, 8});
        EXPECT_EQ(h.at({8, 100, 8}), "Lamp") << (store.empty() ? "in memory" : "in the file");
        EXPECT_EQ(h.at({8, 0, 8}), "none");
        EXPECT_EQ(h.at({9, 0, 8}), "Bedrock") << "the rest of the chunk as generated";
        EXPECT_EQ(h.world->voxel_at({9, 100, 8})->torch_light, 13) << "the loaded lamp shines again";
        EXPECT_EQ(h.world->edits_saved(), store.empty() ? 2u : h.world->edits_saved());
        h.world->wait_edits_saved();
        EXPECT_EQ(h.world->edits_saved(), h.world->edits_made());
        EXPECT_EQ(h.world->store_error(), "");
    }
}

// A chunk made on purpose far outside the view: a pin keeps it loaded; without one it goes at
// the next update and comes back with what was placed in it.
TEST(ChunkStore, PinnedChunksStayAndOthersComeBack) {
    Hills h("");
    h.go({8, 60, 8});
    const Vector3d far_a{5000, 100, 5000}, far_b{-5000, 100, 5000};
    ASSERT_TRUE(h.world->place_voxel(far_a, h.lamp, {}, {0, false, false}));
    ASSERT_TRUE(h.world->place_voxel(far_b, h.lamp, {}, {0, false, false}));
    h.world->pin_chunk(world::VoxelWorld::chunk_coord(far_a));
    // The anchor has not moved, yet the update still drops what lies out of view and is not
    // pinned.
    h.go({8, 60, 8});
    EXPECT_EQ(h.at(far_a), "Lamp") << "pinned";
    // Passing false only looks the chunk up. Passing true, as below, would bring it back and hide
    // the drop.
    EXPECT_EQ(h.world->get_chunk(far_b, false), nullptr) << "dropped";
    h.world->get_chunk(far_b, true);
    EXPECT_EQ(h.at(far_b), "Lamp") << "loaded from the store, not generated";
    h.world->unpin_chunk(world::VoxelWorld::chunk_coord(far_a));
    h.go({8, 60, 8});
    EXPECT_EQ(h.world->get_chunk(far_a, false), nullptr) << "unpinned, it goes too";
}

// An acknowledged edit survives a process killed right after the acknowledgement.
TEST(ChunkStore, AcknowledgedEditsSurviveAKill) {
    StoreDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Hills h(dir.file());
        h.world->place_voxel({3, 90, 3}, h.lamp, {}, {0, false, false});
        h.world->clear_voxel({3, 0, 3}, false);
        h.world->wait_edits_saved();
        if (h.world->edits_saved() != 2) _exit(3);
        kill(getpid(), SIGKILL);
        _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    Hills h(dir.file());
    h.world->get_chunk({3, 90, 3}, true);
    EXPECT_EQ(h.at({3, 90, 3}), "Lamp");
    EXPECT_EQ(h.at({3, 0, 3}), "none");
}

// Only a file SQLite calls corrupt is moved aside; a store that cannot be opened is left alone
// and the edits stay in memory.
TEST(ChunkStore, CorruptFilesAreMovedAsideOthersLeftAlone) {
    StoreDir dir;
    {
        std::ofstream(dir.file()) << std::string(8192, 'x');
        Hills h(dir.file());
        EXPECT_EQ(h.world->store_error(), "");
        EXPECT_NE(h.world->take_store_notice().find("moved it to"), std::string::npos);
        int aside = 0;
        for (const auto& e : fs::directory_iterator(dir.path)) aside += e.path().filename().string().find("chunks.db.corrupt-") == 0;
        EXPECT_EQ(aside, 1);
        h.world->place_voxel({3, 90, 3}, h.lamp, {}, {0, false, false});
        h.world->wait_edits_saved();
        EXPECT_EQ(h.world->edits_saved(), 1u) << "the fresh file works";
    }
    const std::string unreachable = (dir.path / "no" / "such" / "folder" / "chunks.db").string();
    Hills h(unreachable);
    EXPECT_NE(h.world->store_error().find("kept in memory"), std::string::npos) << h.world->store_error();
    EXPECT_EQ(h.world->take_store_notice(), "");
    h.go({8, 60, 8});
    h.world->place_voxel({8, 100, 8}, h.lamp, {}, {0, false, false});
    h.world->wait_edits_saved();
    EXPECT_EQ(h.world->edits_saved(), 0u) << "nothing is acknowledged that is not on disk";
    h.go({10000, 60, 10000});
    h.go({8, 60, 8});
    EXPECT_EQ(h.at({8, 100, 8}), "Lamp");
    EXPECT_FALSE(fs::exists(unreachable));
}


// A fault under the store during a session: the edits made meanwhile are not acknowledged, the
// reason is logged once and given by store_error(); once the fault clears every one of them
// lands, a line says so, and the next session finds them all with what was saved before.
TEST(ChunkStoreFaults, EditsMadeDuringAFaultLandWhenItClears) {
    struct Case {
        const char* name;
        bool before_open;   // the fault is there when the store opens
        std::function<bool(SmallDisk&, const fs::path& file)> begin;
        std::function<void(SmallDisk&)> end;
        const char* reason;
    };
    // The lock is held until the test has seen the failure (at least the store's 2 s wait), then
    // released: the length of the fault does not depend on the machine's speed.
    sqlite3* holder = nullptr;
    const Case cases[] = {
        {"locked by another program", false,
         [&](SmallDisk&, const fs::path& file) {
             return sqlite3_open(file.c_str(), &holder) == SQLITE_OK &&
                    sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
         },
         [&](SmallDisk&) {
             sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
             sqlite3_close(holder);
         },
         "database is locked"},
        {"full disk", false, [](SmallDisk& disk, const fs::path&) { disk.fill(); return true; },
         [](SmallDisk& disk) { disk.free(); }, "full"},
        {"read-only file system", true, [](SmallDisk& disk, const fs::path&) { return disk.make_read_only(); },
         [](SmallDisk& disk) { ASSERT_TRUE(disk.make_writable()); }, "read-only"},
    };
    const Vector3d kept{8, 100, 8}, placed{9, 100, 8}, dug{8, 0, 8};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk("8m");
        if (!disk.skipped().empty()) GTEST_SKIP() << disk.skipped();
        const fs::path file = disk.path() / "world.db";
        {
            Hills h(file.string());
            h.go({8, 60, 8});
            ASSERT_TRUE(h.world->place_voxel(kept, h.lamp, {}, {0, false, false}));
            ASSERT_TRUE(h.world->wait_edits_saved_for(5s));
        }
        Captured log;
        if (c.before_open) {
            ASSERT_TRUE(c.begin(disk, file));
        }
        {
            Hills h(file.string());
            h.go({8, 60, 8});
            if (!c.before_open) {
                ASSERT_TRUE(c.begin(disk, file));
            }
            EXPECT_EQ(h.at(kept), "Lamp") << "what was saved is read";
            ASSERT_TRUE(h.world->place_voxel(placed, h.lamp, {}, {0, false, false}));
            ASSERT_TRUE(h.world->clear_voxel(dug, false));
            EXPECT_FALSE(h.world->wait_edits_saved_for(200ms));
            for (int i = 0; i < 50 && h.world->store_error().empty(); ++i) h.world->wait_edits_saved_for(100ms);
            EXPECT_NE(h.world->store_error().find(c.reason), std::string::npos) << h.world->store_error();
            EXPECT_EQ(h.world->edits_saved(), 0u) << "nothing is acknowledged that is not on disk";
            h.world->update({8, 60, 8});
            c.end(disk);
            EXPECT_TRUE(h.world->wait_edits_saved_for(10s)) << h.world->store_error();
            EXPECT_EQ(h.world->store_error(), "");
            const auto warnings = log.lines(engine::LogLevel::Warning);
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_TRUE(warnings[0].starts_with("Progress will not be saved: the world store " + file.string() + " cannot be written ("))
                << warnings[0];
            const auto infos = log.lines(engine::LogLevel::Info);
            EXPECT_NE(std::find(infos.begin(), infos.end(), "World edits are saved again: every edit up to 2 is on disk."), infos.end());
        }
        Hills h(file.string());
        h.go({8, 60, 8});
        EXPECT_EQ(h.at(kept), "Lamp");
        EXPECT_EQ(h.at(placed), "Lamp");
        EXPECT_EQ(h.at(dug), "none");
    }
}

// After a clean close the database file holds every edit on its own: a copy of it without its
// write-ahead log (what a backup of world-<seed>.db takes) loads them.
TEST(ChunkStore, TheDatabaseFileAloneHoldsEveryEditAfterClosing) {
    StoreDir dir, copy("_copy");
    {
        Hills h(dir.file());
        h.go({8, 60, 8});
        ASSERT_TRUE(h.world->place_voxel({8, 100, 8}, h.lamp, {}, {0, false, false}));
        ASSERT_TRUE(h.world->clear_voxel({8, 0, 8}, false));
    }
    fs::copy_file(dir.file(), copy.file());
    Hills h(copy.file());
    h.go({8, 60, 8});
    EXPECT_EQ(h.at({8, 100, 8}), "Lamp");
    EXPECT_EQ(h.at({8, 0, 8}), "none");
}

// A 0-byte database beside a write-ahead log that holds something (a file emptied after a
// killed game): SQLite would start an empty store and drop the log, so both are moved aside as
// found, with a line naming them, and a fresh store works.
TEST(ChunkStore, EmptyFileBesideAWriteAheadLogIsMovedAsideWithIt) {
    StoreDir dir;
    const std::string journal(8192, 'w');
    std::ofstream(dir.file(), std::ios::binary).flush();
    std::ofstream(dir.file() + "-wal", std::ios::binary) << journal;
    Hills h(dir.file());
    const std::string notice = h.world->take_store_notice();
    EXPECT_EQ(h.world->store_error(), "");
    std::string moved;
    for (const auto& e : fs::directory_iterator(dir.path))
        if (e.path().filename().string().starts_with("chunks.db.corrupt-") && e.path().string().ends_with("-wal")) moved = e.path();
    ASSERT_NE(moved, "") << notice;
    EXPECT_NE(notice.find(dir.file() + " could not be read"), std::string::npos) << notice;
    EXPECT_NE(notice.find(moved), std::string::npos) << notice;
    std::ifstream in(moved, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), journal);
    h.world->place_voxel({3, 90, 3}, h.lamp, {}, {0, false, false});
    EXPECT_TRUE(h.world->wait_edits_saved_for(5s)) << "the fresh file works";
}

// Records that cannot be decoded (8 MB of trailing bytes, a record cut short, voxels naming a
// definition the palette lacks) were dropped without a word. Each is refused once, with its
// chunk's coordinates and the reason, the chunk is generated again, and its bytes are kept in
// refused_chunks, never deleted; the next session finds nothing to refuse.
TEST(ChunkStore, UndecodableRecordsAreLoggedOnceAndKeptAside) {
    StoreDir dir;
    const Vector3d spots[] = {{8, 100, 8}, {8, 100, 40}, {40, 100, 8}};
    {
        Hills h(dir.file());
        h.go({8, 60, 8});
        for (const Vector3d& p : spots) ASSERT_TRUE(h.world->place_voxel(p, h.lamp, {}, {0, false, false}));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file().c_str(), &db), SQLITE_OK);
    auto exec = [&](const std::string& sql) { ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; };
    // Chunk y 6 holds y = 96..111; the spots are in chunks (0, 6, 0), (0, 6, 2) and (2, 6, 0).
    exec("UPDATE chunks SET record = record || zeroblob(8388608) WHERE cx = 0 AND cy = 6 AND cz = 0");
    exec("UPDATE chunks SET record = substr(record, 1, 5000) WHERE cx = 0 AND cy = 6 AND cz = 2");
    // A header that says the record names no definitions, while its voxels name some.
    exec("UPDATE chunks SET record = X'4259433100000000' || substr(record, 8) WHERE cx = 2 AND cy = 6 AND cz = 0");
    auto records = [&](const char* table) {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, (std::string("SELECT length(record) FROM ") + table + " ORDER BY cx, cz").c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) out.push_back(std::to_string(sqlite3_column_int(st, 0)));
        sqlite3_finalize(st);
        return out;
    };
    const auto before = records("chunks");
    sqlite3_close(db);
    {
        Captured log;
        Hills h(dir.file());
        h.go({8, 60, 8});
        for (const Vector3d& p : spots) EXPECT_EQ(h.at(p), "none") << "generated again";
        const auto warnings = log.lines(engine::LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 3u);
        std::string all;
        for (const auto& w : warnings) all += w + "\n";
        EXPECT_NE(all.find("Chunk (0, 6, 0) of the world store cannot be decoded: the record is 84"), std::string::npos) << all;
        EXPECT_NE(all.find("bytes, more than a record can be"), std::string::npos) << all;
        EXPECT_NE(all.find("Chunk (0, 6, 2) of the world store cannot be decoded: it ends before its voxels do"), std::string::npos) << all;
        EXPECT_NE(all.find("Chunk (2, 6, 0) of the world store cannot be decoded: voxel "), std::string::npos) << all;
        ASSERT_TRUE(h.world->place_voxel({9, 100, 8}, h.lamp, {}, {0, false, false}));
    }
    ASSERT_EQ(sqlite3_open(dir.file().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(records("refused_chunks"), before) << "every refused record is kept as it was";
    EXPECT_EQ(records("chunks").size(), 1u) << "only the newly edited chunk";
    sqlite3_close(db);
    Captured log;
    Hills h(dir.file());
    h.go({8, 60, 8});
    EXPECT_EQ(h.at({9, 100, 8}), "Lamp");
    EXPECT_EQ(log.lines(engine::LogLevel::Warning), std::vector<std::string>{});
}

}  // namespace
