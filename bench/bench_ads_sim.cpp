// Simulated session-hours per second of machine time: whole sessions of the real game with the
// sandbox ad networks and the simulator's player, on the bundled configuration and profile.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "main/ad_simulator.h"
#include "main/game.h"

namespace {

struct Setup {
    std::filesystem::path work;
    brickyard::SessionSetup session;

    Setup() {
        work = std::filesystem::temp_directory_path() / ("brickyard-bench-sim-" + std::to_string(::getpid()));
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
    }
    ~Setup() { std::filesystem::remove_all(work); }
};

void BM_SimulatedSession(benchmark::State& state) {
    Setup setup;
    setup.session.minutes = static_cast<double>(state.range(0));
    double simulated = 0;
    std::uint64_t seed = 1;
    for (auto _ : state) {
        std::filesystem::remove_all(setup.session.data_dir);
        std::filesystem::create_directories(setup.session.data_dir);
        setup.session.seed = seed++;
        const brickyard::sim::SessionRecord r = brickyard::run_session(setup.session);
        simulated += r.seconds;
        benchmark::DoNotOptimize(r.events.data());
    }
    state.counters["session_hours_per_s"] = benchmark::Counter(simulated / 3600, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulatedSession)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
