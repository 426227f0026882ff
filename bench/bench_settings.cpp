// Stored settings on SQLite: reads come from memory, writes are committed (and synced) before
// they return.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/settings_sqlite.h"

namespace {

// Times single integer reads, integer writes and string writes against a settings store in a fresh
// temporary folder. Each benchmark declares its BenchDir before the store, so the store is
// destroyed first and the folder is deleted after it.
struct BenchDir {
    std::filesystem::path path;
    BenchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brickyard-bench-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so it needs the writable local string.
        path = mkdtemp(pattern.data());
    }
    ~BenchDir() { std::filesystem::remove_all(path); }
};

void BM_ReadInt(benchmark::State& state) {
    BenchDir dir;
    engine::SqliteSettings store(dir.path);
    for (int i = 0; i < 100; ++i) store.set_int("key" + std::to_string(i), i);
    int sum = 0;
    for (auto _ : state) {
        sum += store.get_int("key42");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadInt);

void BM_AcknowledgedWriteInt(benchmark::State& state) {
    BenchDir dir;
    engine::SqliteSettings store(dir.path);
    int i = 0;
    for (auto _ : state) store.set_int("Coins", ++i);
    state.SetItemsProcessed(state.iterations());
}
// Wall time counts the wait for the disk, which CPU time would leave out.
BENCHMARK(BM_AcknowledgedWriteInt)->UseRealTime();

void BM_AcknowledgedWriteString(benchmark::State& state) {
    BenchDir dir;
    engine::SqliteSettings store(dir.path);
    int i = 0;
    // Consecutive writes differ: the last field runs 1 to 59, then 0, without zero padding.
    for (auto _ : state) store.set_string("next_reward_time", "12/23/2026 9:28:" + std::to_string(++i % 60));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AcknowledgedWriteString)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
