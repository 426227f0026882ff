// The engagement kit: the quest list rebuilt on a claim (50 rows, re-used by key) and one frame
// of the kit's scene while the wheel turns (wheel, needle, eight peg contacts, the timer label).
// Allocations are counted by a global operator new and reported per iteration.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engagement/list_view.h"
#include "engagement/main.h"
#include "engagement/quests.h"
#include "engagement/spin_wheel.h"
#include "engine/runtime.h"
#include "engine/wall_clocks.h"
#include "game/game.h"
#include "platform/game_local.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Out of line, so that the compiler, seeing free() inlined where a new-expression's pointer is
// deleted, does not take the counting pair for a mismatch.
[[gnu::noinline]] static void release(void* p) noexcept { std::free(p); }
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }

namespace {

struct KitScene {
    KitScene() {
        brickyard::register_game_types();
        runtime = std::make_unique<engine::Runtime>(engine::RuntimeOptions{BRICKYARD_ASSETS_DIR, 1});
        runtime->set_clock(std::make_shared<engine::ManualWallClock>(engine::WallTime{}, std::chrono::seconds{0}));
        runtime->load_build_list();
        runtime->load_scene_now(runtime->build_index_of("EngagementTest"));
        frames(2);
    }
    ~KitScene() { runtime.reset(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) runtime->step(1.0 / 60.0);
    }
    // First: the scene's runtime and class-wide fields are values of its own, new for each scene.
    platform::OwnGameLocals own;
    std::unique_ptr<engine::Runtime> runtime;
};

void BM_QuestListRebuild50(benchmark::State& state) {
    KitScene kit;
    Quillon::QuestManager* store = Quillon::QuestManager::instance().get();
    std::vector<Quillon::QuestManager::Quest> quests;
    for (int i = 0; i < 50; ++i) {
        Quillon::QuestManager::Quest q = store->quests[static_cast<std::size_t>(i % 6)];
        q.index = i;
        q.description = "Quest number " + std::to_string(i) + " of the long list";
        quests.push_back(q);
    }
    store->quests = quests;
    Quillon::Main::instance()->OnClickQuestButton();
    kit.frames(10);
    Quillon::QuestWindow* window = Quillon::QuestWindow::instance().get();
    const int rows_before = window->DataList->created_rows();
    long allocations = 0;
    for (auto _ : state) {
        long before = g_allocations.load(std::memory_order_relaxed);
        window->Refresh();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        state.PauseTiming();
        kit.frames(7);   // the rebuild's height refits run out
        state.ResumeTiming();
    }
    state.counters["rows"] = window->DataList->created_rows();
    state.counters["new_rows"] = window->DataList->created_rows() - rows_before;
    state.counters["allocs_per_rebuild"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_QuestListRebuild50)->Unit(benchmark::kMicrosecond);

void BM_SpinFrame(benchmark::State& state) {
    KitScene kit;
    Quillon::Main::instance()->OnClickSpinwheelButton();
    Quillon::SpinWheelController* wheel = Quillon::SpinWheelController::ins().get();
    wheel->TurnWheel();
    long allocations = 0;
    for (auto _ : state) {
        long before = g_allocations.load(std::memory_order_relaxed);
        kit.runtime->step(1.0 / 60.0);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        if (!wheel->_isStarted) {
            state.PauseTiming();
            kit.frames(240);   // the result shows and the window closes
            Quillon::Main::instance()->OnClickSpinwheelButton();
            wheel->TurnWheel();
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SpinFrame)->Unit(benchmark::kMicrosecond);

// The same scene with the wheel window shown but standing still: what a frame costs without the
// turn, so the turn's own share is the difference.
void BM_WheelShownIdleFrame(benchmark::State& state) {
    KitScene kit;
    Quillon::Main::instance()->OnClickSpinwheelButton();
    long allocations = 0;
    for (auto _ : state) {
        long before = g_allocations.load(std::memory_order_relaxed);
        kit.runtime->step(1.0 / 60.0);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WheelShownIdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
