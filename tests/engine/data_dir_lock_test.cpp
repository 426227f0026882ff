#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "engine/data_dir.h"
#include "support/temp_dir.h"

namespace {

// A second game's lock, tried by another process, is refused.
bool refused_in_another_process(const std::filesystem::path& dir) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        try {
            engine::DataDirLock other(dir);
        } catch (const engine::DataDirBusy&) {
            _exit(7);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 7;
}


// Two games on one data directory lost each other's updates; the second is now refused, in
// this process or in another, until the first is gone.
TEST(DataDirLockTest, OneGamePerDataDirectory) {
    TempDir dir;
    {
        engine::DataDirLock first(dir.path());
        try {
            engine::DataDirLock second(dir.path());
            ADD_FAILURE() << "a second lock was granted";
        } catch (const engine::DataDirBusy& e) {
            EXPECT_EQ(std::string(e.what()), "another game is running on the data directory " + dir.path().string() +
                                                 " (process " + std::to_string(::getpid()) + "); close it first");
        }
        EXPECT_TRUE(refused_in_another_process(dir.path()));
    }
    EXPECT_NO_THROW(engine::DataDirLock again(dir.path()));
}

// Deleting (or replacing) the file "lock" while a game runs used to let a second game lock a
// new file and overwrite the first one's coins; the lock holds for the whole run.
TEST(DataDirLockTest, DeletingTheLockFileDoesNotLetASecondGameIn) {
    TempDir dir;
    engine::DataDirLock first(dir.path());
    for (bool replace : {false, true}) {
        std::filesystem::remove(dir / "lock");
        if (replace) write_file(dir / "lock", "");
        EXPECT_THROW(engine::DataDirLock second(dir.path()), engine::DataDirBusy) << (replace ? "replaced" : "deleted");
        EXPECT_TRUE(refused_in_another_process(dir.path())) << (replace ? "replaced" : "deleted");
    }
}

}  // namespace
