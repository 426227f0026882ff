// State that belongs to one running game rather than to the process: service slots, log sinks,
// the live voxel world, shader globals, ... Several games run side by side in one process (the
// simulator runs sessions on all cores), each on its own thread, and each sees only its own.
//
// A game's values live in its GameLocals. A thread sees the GameLocals it entered last with a
// GameScope; threads that entered none share the process's own (tests that build a bare
// runtime use that one). A worker thread that a game starts (mesh jobs, watchdogs) enters its
// game's GameLocals, so it reaches the same values.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace platform {

class GameLocals {
public:
    GameLocals() = default;
    ~GameLocals() { clear(); }
    GameLocals(const GameLocals&) = delete;
    GameLocals& operator=(const GameLocals&) = delete;

    // Destroys the values, the last made first. A value whose destructor reaches another one
    // (made again if it had gone) is handled in the same pass.
    void clear() {
        for (;;) {
            std::pair<std::size_t, void (*)(void*)> last;
            {
                std::lock_guard lock(mutex_);
                if (made_.empty()) return;
                last = made_.back();
                made_.pop_back();
            }
            void* value = values_[last.first].exchange(nullptr, std::memory_order_acq_rel);
            last.second(value);
        }
    }

    // The value in slot `index`, made by `make` on first use. Any thread.
    void* get(std::size_t index, void* (*make)(), void (*destroy)(void*)) {
        if (index >= kSlots) throw std::length_error("too many kinds of per-game values");
        if (void* value = values_[index].load(std::memory_order_acquire)) return value;
        std::lock_guard lock(mutex_);
        if (void* value = values_[index].load(std::memory_order_relaxed)) return value;
        void* value = make();
        made_.emplace_back(index, destroy);
        values_[index].store(value, std::memory_order_release);
        return value;
    }

private:
    static constexpr std::size_t kSlots = 128;
    std::array<std::atomic<void*>, kSlots> values_{};
    std::mutex mutex_;
    std::vector<std::pair<std::size_t, void (*)(void*)>> made_;
};

namespace game_local_detail {

inline GameLocals*& entered() {
    thread_local GameLocals* locals = nullptr;
    return locals;
}

inline GameLocals& process_default() {
    static GameLocals locals;
    return locals;
}

// Hands out one slot index per kind of value, once, on first use of that kind.
inline std::size_t new_index() {
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace game_local_detail

// The GameLocals of the game that runs on the calling thread.
inline GameLocals& current_game_locals() {
    GameLocals* entered = game_local_detail::entered();
    return entered ? *entered : game_local_detail::process_default();
}

// Makes `locals` the calling thread's for the scope's life; scopes on one thread nest.
class GameScope {
public:
    explicit GameScope(GameLocals& locals) : previous_(game_local_detail::entered()) { game_local_detail::entered() = &locals; }
    ~GameScope() { game_local_detail::entered() = previous_; }
    GameScope(const GameScope&) = delete;
    GameScope& operator=(const GameScope&) = delete;

private:
    GameLocals* previous_;
};

// The calling thread's game's T, value-initialised on first use. T's own members decide what
// may be touched from other threads of that game.
template <class T>
T& game_local() {
    static const std::size_t index = game_local_detail::new_index();
    return *static_cast<T*>(current_game_locals().get(
        index, []() -> void* { return new T(); }, [](void* p) { delete static_cast<T*>(p); }));
}

}  // namespace platform
