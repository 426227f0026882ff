// State that belongs to one running game rather than to the process: service slots, log sinks,
// the live voxel world, shader globals, the class-wide fields of the game's types, ... Several
// games run side by side in one process (the simulator runs sessions on all cores), each on its
// own thread, and each sees only its own.
//
// A game's values live in its GameLocals, one value of each type T asked for, made on first use
// from T's default member initialisers and destroyed with the game. A new game starts from those
// defaults, so nothing needs resetting between games. A thread sees the GameLocals it entered
// last with a GameScope; threads that entered none share the process's own. A worker thread that
// a game starts (mesh jobs, watchdogs) enters its game's GameLocals, so it reaches the same values.
//
// The class-wide fields of a type are one struct of the type, `ClassWide`, whose members keep the
// fields' names and hold their first values; the type reaches each one through a static
// accessor of the same name:
//
//     struct ClassWide {
//         engine::Ref<Main> instance;
//     };
//     static engine::Ref<Main>& instance() { return platform::game_local<ClassWide>().instance; }
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

namespace game_local_detail {

// Hands out one index per type of value, once, on first use of that type.
inline std::size_t new_index() {
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

template <class T>
std::size_t index_of() {
    static const std::size_t index = new_index();
    return index;
}

}  // namespace game_local_detail

class GameLocals {
public:
    GameLocals() = default;
    ~GameLocals() { clear(); }
    GameLocals(const GameLocals&) = delete;
    GameLocals& operator=(const GameLocals&) = delete;

    // This game's T, value-initialised on first use. Any thread; T's own members decide what
    // may be touched from other threads of the game.
    template <class T>
    T& get() {
        std::atomic<void*>& slot = slot_of(game_local_detail::index_of<T>());
        if (void* value = slot.load(std::memory_order_acquire)) return *static_cast<T*>(value);
        std::lock_guard lock(mutex_);
        if (void* value = slot.load(std::memory_order_relaxed)) return *static_cast<T*>(value);
        T* value = new T();
        made_.push_back(Made{&slot, [](void* p) { delete static_cast<T*>(p); }});
        slot.store(value, std::memory_order_release);
        return *value;
    }

    // Destroys the values, the last made first. A value whose destructor reaches another one
    // (made again if it had gone) is handled in the same pass.
    void clear() {
        for (;;) {
            Made last;
            {
                std::lock_guard lock(mutex_);
                if (made_.empty()) return;
                last = made_.back();
                made_.pop_back();
            }
            last.destroy(last.slot->exchange(nullptr, std::memory_order_acq_rel));
        }
    }

private:
    struct Made {
        std::atomic<void*>* slot = nullptr;
        void (*destroy)(void*) = nullptr;
    };

    // Slots sit in blocks made as the indices reach them: block k holds kFirstBlock << k slots
    // and starts at kFirstBlock * (2^k - 1), so a slot never moves and a read takes no lock.
    static constexpr std::size_t kFirstBlock = 32;
    static constexpr std::size_t kBlocks = 48;

    std::atomic<void*>& slot_of(std::size_t index) {
        const std::size_t k = static_cast<std::size_t>(std::bit_width(index / kFirstBlock + 1)) - 1;
        const std::size_t offset = index - kFirstBlock * ((std::size_t{1} << k) - 1);
        std::atomic<void*>* block = blocks_[k].load(std::memory_order_acquire);
        if (!block) {
            std::lock_guard lock(mutex_);
            block = blocks_[k].load(std::memory_order_relaxed);
            if (!block) {
                owned_.push_back(std::make_unique<std::atomic<void*>[]>(kFirstBlock << k));
                block = owned_.back().get();
                blocks_[k].store(block, std::memory_order_release);
            }
        }
        return block[offset];
    }

    std::array<std::atomic<std::atomic<void*>*>, kBlocks> blocks_{};
    std::vector<std::unique_ptr<std::atomic<void*>[]>> owned_;
    std::mutex mutex_;
    std::vector<Made> made_;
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

// A GameLocals of its own, entered on the calling thread for the holder's life. As the first
// member of a game (or of a test fixture that builds a bare runtime), everything made after it
// is made and destroyed inside its values, which start from their defaults.
class OwnGameLocals {
public:
    OwnGameLocals() = default;
    // The values go while they are still the thread's: a destructor that reaches a value finds
    // this game's.
    ~OwnGameLocals() { locals_.clear(); }
    OwnGameLocals(const OwnGameLocals&) = delete;
    OwnGameLocals& operator=(const OwnGameLocals&) = delete;

    GameLocals& locals() { return locals_; }

private:
    GameLocals locals_;
    GameScope scope_{locals_};
};

// The calling thread's game's T, value-initialised on first use.
template <class T>
T& game_local() {
    return current_game_locals().get<T>();
}

}  // namespace platform
