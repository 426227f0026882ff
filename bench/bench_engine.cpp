// Engine costs: frame overhead per component count, and building the launch scene from its file.
#include <benchmark/benchmark.h>

#include "engine/runtime.h"
#include "engine/scene_loader.h"
#include "game/game.h"
#include "platform/engine/engine.h"

namespace {

// The cheapest possible update, a single increment, so the frame time measured is nearly all the
// engine's own dispatch.
class Stepper : public engine::Component {
public:
    long steps = 0;
    static void bind(engine::TypeBinder<Stepper>&) {}

protected:
    void update() override { ++steps; }
};

void BM_FrameWithComponents(benchmark::State& state) {
    engine::register_type<Stepper>("Stepper");
    engine::Runtime runtime({brickyard::default_assets_dir(), 1});
    auto count = state.range(0);
    // Ten components per object, objects in groups of a hundred under a parent.
    engine::GameObject* group = nullptr;
    // A count of 1000 gives 100 objects under one group; 10000 gives 1000 objects under ten
    // groups, Group0 to Group900.
    for (long i = 0; i < count / 10; ++i) {
        if (i % 100 == 0) group = engine::create_object("Group" + std::to_string(i));
        engine::GameObject* o = engine::create_object("O" + std::to_string(i), group);
        for (int c = 0; c < 10; ++c) o->add_component<Stepper>();
    }
    // One untimed step first, so that work done only on the components' first frame stays out of
    // the figure.
    runtime.step(1.0 / 60.0);
    for (auto _ : state) runtime.step(1.0 / 60.0);
    state.counters["components"] = static_cast<double>(count);
    // Inverting the rate gives time / (count * iterations) in seconds: a 50 us frame over 10000
    // components yields 5e-9, printed as 5n.
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithComponents)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_BuildLaunchScene(benchmark::State& state) {
    brickyard::register_game_types();
    engine::Runtime runtime({brickyard::default_assets_dir(), 1});
    runtime.load_build_list();
    engine::SceneLoader loader(brickyard::default_assets_dir());
    for (auto _ : state) {
        // The result is destroyed at the end of each pass, so its teardown is timed along with the
        // build; the loader's construction is not.
        auto roots = loader.build_scene("Launch", false);
        benchmark::DoNotOptimize(roots.data());
    }
}
BENCHMARK(BM_BuildLaunchScene)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
