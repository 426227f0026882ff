// Simulated sessions per second of machine time: whole sessions of the real game with the
// sandbox ad networks and the simulator's player, on the bundled configuration and profile.
//
// BM_SimulatedSession: one session at a time on the benchmark's thread.
// BM_TenMinuteSessions/threads:T: a fixed batch of ten-minute sessions (16 per thread) through the
//   parallel runner, as `brickyard simulate` runs them. "projected_10000_s" extrapolates the
//   batch's rate to 10,000 sessions (the full run takes minutes; run `brickyard simulate
//   --sessions 10000` for it).
// BM_ScalingOneToAllCores: the same batch on 1 thread and on every hardware thread in one go;
//   "scaling" is the ratio of their rates, "per_core" that ratio over the thread count.
// Every figure carries "load_1min", the machine's load average when the benchmark ended: the
// machine may be shared, and a loaded one scales worse. Session stores go to /dev/shm if present.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "simulator/ad_simulator.h"
#include "game/game.h"
#include "simulator/parallel_runner.h"

namespace {

struct Setup {
    std::filesystem::path work;
    brickyard::SessionSetup session;

    Setup() {
        // The sessions' stores are thrown away: kept in memory where the machine has a tmpfs, so
        // that the disk's sync latency (each stored setting is synced) is not what is measured.
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path base = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
        work = base / ("brickyard-bench-sim-" + std::to_string(::getpid()));
        std::filesystem::create_directories(work);
        const auto assets = brickyard::default_assets_dir();
        nlohmann::json installation;
        std::ifstream(assets / "installation" / "default.json") >> installation;
        installation["ad_profile"] = (assets / "ads" / "default.json").string();
        std::ofstream(work / "installation.json") << installation.dump();
        session.assets_dir = assets;
        session.installation = work / "installation.json";
        session.remote_config = assets / "remote_config" / "default.json";
        session.data_dir = work / "data";
        // As `brickyard simulate` runs them: the sessions share the terrain and its tiles.
        session.shared_builds = brickyard::make_shared_world_builds();
    }
    ~Setup() { std::filesystem::remove_all(work); }

    // Session `i` in a data folder of its own, removed afterwards.
    brickyard::sim::SessionRecord run(std::size_t i, double minutes) const {
        brickyard::SessionSetup s = session;
        s.minutes = minutes;
        s.seed = 1 + i;
        s.data_dir = work / ("data-" + std::to_string(i));
        std::filesystem::remove_all(s.data_dir);
        std::filesystem::create_directories(s.data_dir);
        brickyard::sim::SessionRecord r = brickyard::run_session(s);
        std::filesystem::remove_all(s.data_dir);
        return r;
    }
};

double load_average() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

int all_threads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// Runs `count` ten-minute sessions on `threads` threads; sessions per second of wall time.
double session_rate(const Setup& setup, std::size_t count, int threads) {
    brickyard::sim::ParallelOptions options;
    options.threads = threads;
    // As `brickyard simulate` runs: each game runs its jobs on its own thread.
    const brickyard::sim::PoolThreadsPerGame jobs_inline(platform::kJobsOnSubmittingThread);
    const std::function<double(std::size_t)> job = [&](std::size_t i) { return setup.run(i, 10).seconds; };
    const auto started = std::chrono::steady_clock::now();
    const std::vector<double> simulated = brickyard::sim::run_all<double>(count, job, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    benchmark::DoNotOptimize(simulated.data());
    return static_cast<double>(count) / seconds;
}

constexpr std::size_t kSessionsPerThread = 16;

void BM_SimulatedSession(benchmark::State& state) {
    Setup setup;
    double simulated = 0;
    std::size_t i = 0;
    const brickyard::sim::PoolThreadsPerGame jobs_inline(platform::kJobsOnSubmittingThread);
    for (auto _ : state) {
        const brickyard::sim::SessionRecord r = setup.run(i++, static_cast<double>(state.range(0)));
        simulated += r.seconds;
        benchmark::DoNotOptimize(r.events.data());
    }
    state.counters["session_hours_per_s"] = benchmark::Counter(simulated / 3600, benchmark::Counter::kIsRate);
    state.counters["load_1min"] = load_average();
}
BENCHMARK(BM_SimulatedSession)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_TenMinuteSessions(benchmark::State& state) {
    Setup setup;
    const int threads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : all_threads();
    const std::size_t count = kSessionsPerThread * static_cast<std::size_t>(threads);
    double rate = 0;
    for (auto _ : state) rate = session_rate(setup, count, threads);
    state.counters["threads"] = threads;
    state.counters["sessions"] = static_cast<double>(count);
    state.counters["sessions_per_s"] = rate;
    state.counters["projected_10000_s"] = 10000 / rate;
    state.counters["load_1min"] = load_average();
}
// 0: every hardware thread.
BENCHMARK(BM_TenMinuteSessions)->ArgName("threads")->Arg(1)->Arg(0)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_ScalingOneToAllCores(benchmark::State& state) {
    Setup setup;
    const int threads = all_threads();
    double one = 0, all = 0;
    for (auto _ : state) {
        one = session_rate(setup, kSessionsPerThread, 1);
        all = session_rate(setup, kSessionsPerThread * static_cast<std::size_t>(threads), threads);
    }
    state.counters["threads"] = threads;
    state.counters["one_thread_sessions_per_s"] = one;
    state.counters["all_threads_sessions_per_s"] = all;
    state.counters["scaling"] = all / one;
    state.counters["per_core"] = all / one / threads;
    state.counters["load_1min"] = load_average();
}
BENCHMARK(BM_ScalingOneToAllCores)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
