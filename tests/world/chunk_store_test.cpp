/*
 * Edits voxels in generated hills, makes their chunks leave memory or the process die, and checks
 * what comes back. Each test builds a Hills with a store path: an empty path keeps edits in
 * memory, any other names a SQLite file. Its go moves the view and lets the work finish, and its
 * at reads a voxel back as a name. Saving to a file runs behind the edits, so wait_edits_saved
 * must come before the saved and made counts are compared.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "world_fixture.h"

using world::Vector3d;

namespace {

namespace fs = std::filesystem;

// A directory of its own for one test, removed with the object. It must be built inside a running
// test, because current_test_info() is null elsewhere.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("brickyard_chunks_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so a leftover directory could hand old edits to a new run.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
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
    TempDir dir;
    for (const std::string& store : {std::string(), dir.file()}) {
        Hills h(store);
        h.go({8, 60, 8});
        ASSERT_EQ(h.at({8, 0, 8}), "Bedrock");
        ASSERT_TRUE(h.world->place_voxel({8, 100, 8}, h.lamp, {}, {0, false, false}));
        ASSERT_TRUE(h.world->clear_voxel({8, 0, 8}, false));
        h.go({10000, 60, 10000});
        // Without this check the reads below could pass on a column that had never left memory.
        EXPECT_EQ(h.world->get_chunk_at({0, 0, 0}), nullptr) << "unloaded";
        h.go({8, 60, 8});
        EXPECT_EQ(h.at({8, 100, 8}), "Lamp") << (store.empty() ? "in memory" : "in the file");
        EXPECT_EQ(h.at({8, 0, 8}), "none");
        EXPECT_EQ(h.at({9, 0, 8}), "Bedrock") << "the rest of the chunk as generated";
        // The lamp emits 14 and this voxel is one step away: 14 - 1 = 13.
        EXPECT_EQ(h.world->voxel_at({9, 100, 8})->torch_light, 13) << "the loaded lamp shines again";
        // In memory both edits count as saved at once. With a file the count is compared with
        // itself, so nothing is demanded before the wait below.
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
    TempDir dir;
    // Fork while no world exists: a child gets only the calling thread, so a world built earlier
    // would lack its workers there.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Hills h(dir.file());
        h.world->place_voxel({3, 90, 3}, h.lamp, {}, {0, false, false});
        h.world->clear_voxel({3, 0, 3}, false);
        h.world->wait_edits_saved();
        // The child reports by exit code, 3 for a wrong count and 4 if the kill returned. Its
        // _exit skips destructors, so the directory stays for the parent.
        if (h.world->edits_saved() != 2) _exit(3);
        // SIGKILL cannot be caught, so no destructor or late flush can help the edits reach the
        // file.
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
    TempDir dir;
    {
        // The temporary stream closes at the end of this statement, so all 8192 bytes are written
        // before the store opens the file. They lack the header a SQLite database starts with.
        std::ofstream(dir.file()) << std::string(8192, 'x');
        Hills h(dir.file());
        // A replaced file is no lasting error; it is told once through the notice instead.
        EXPECT_EQ(h.world->store_error(), "");
        EXPECT_NE(h.world->take_store_notice().find("moved it to"), std::string::npos);
        int aside = 0;
        // A find result of 0 means the name starts with the prefix, so the fresh chunks.db is not
        // counted.
        for (const auto& e : fs::directory_iterator(dir.path)) aside += e.path().filename().string().find("chunks.db.corrupt-") == 0;
        EXPECT_EQ(aside, 1);
        h.world->place_voxel({3, 90, 3}, h.lamp, {}, {0, false, false});
        h.world->wait_edits_saved();
        EXPECT_EQ(h.world->edits_saved(), 1u) << "the fresh file works";
    }
    // SQLite can create a missing file but not its missing parent folders, so this open fails.
    const std::string unreachable = (dir.path / "no" / "such" / "folder" / "chunks.db").string();
    Hills h(unreachable);
    EXPECT_NE(h.world->store_error().find("kept in memory"), std::string::npos) << h.world->store_error();
    EXPECT_EQ(h.world->take_store_notice(), "");
    h.go({8, 60, 8});
    h.world->place_voxel({8, 100, 8}, h.lamp, {}, {0, false, false});
    h.world->wait_edits_saved();
    // Unlike with an empty path, where edits in memory count as saved, a named file that failed to
    // open leaves the count at 0.
    EXPECT_EQ(h.world->edits_saved(), 0u) << "nothing is acknowledged that is not on disk";
    h.go({10000, 60, 10000});
    h.go({8, 60, 8});
    EXPECT_EQ(h.at({8, 100, 8}), "Lamp");
    EXPECT_FALSE(fs::exists(unreachable));
}

}  // namespace
