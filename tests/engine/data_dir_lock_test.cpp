#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "engine/data_dir.h"
#include "support/temp_dir.h"

namespace {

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
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                engine::DataDirLock other(dir.path());
            } catch (const engine::DataDirBusy&) {
                _exit(7);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 7);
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
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                engine::DataDirLock other(dir.path());
            } catch (const engine::DataDirBusy&) {
                _exit(7);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 7) << "another process, " << (replace ? "replaced" : "deleted");
    }
}

}  // namespace
