// Recycled chunk memory. Streaming frees a column's chunks as it generates new ones; memory the
// allocator hands back to the system comes back as fresh pages, each a page fault to map and
// clear, which took about half the time of generating a column. A bounded list of freed chunks
// keeps that memory in the process for the next ones.
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

#include "platform/world/chunk.h"

namespace world {
namespace {

// About 25 MB of chunks at most kept unused, for the columns a moving player loads next.
constexpr size_t kKeptFree = 1024;
// Each thread keeps a few freed chunks of its own and trades them with the shared list a batch
// at a time: a simulator's games, one a thread, make and free chunks all the time, and one lock
// taken for every chunk made them wait on each other (about a sixth of their rate on 15 threads).
constexpr size_t kBatch = 32;

struct FreeChunks {
    std::mutex mutex;
    std::vector<void*> blocks;
};

FreeChunks& free_chunks() {
    // Never destroyed: chunks may be freed by other statics' destructors at exit.
    static FreeChunks* chunks = [] {
        auto* f = new FreeChunks;
        f->blocks.reserve(kKeptFree);
        return f;
    }();
    return *chunks;
}

// Set once the thread's own list is gone (the thread is ending): its last chunks go straight to
// the shared list. Trivially destructible, so it can still be read then.
thread_local bool own_list_gone = false;

// Up to 2 * kBatch freed chunks of this thread; handed to the shared list when the thread ends.
struct OwnChunks {
    void* blocks[2 * kBatch];
    size_t count = 0;
    ~OwnChunks() {
        own_list_gone = true;
        give(count);
    }
    // Moves the top `n` blocks to the shared list (frees what it has no room for).
    void give(size_t n) {
        FreeChunks& f = free_chunks();
        std::lock_guard lock(f.mutex);
        for (; n > 0; --n) {
            void* memory = blocks[--count];
            if (f.blocks.size() < kKeptFree) f.blocks.push_back(memory);
            else ::operator delete(memory);
        }
    }
    // Takes up to kBatch blocks from the shared list.
    void take() {
        FreeChunks& f = free_chunks();
        std::lock_guard lock(f.mutex);
        while (count < kBatch && !f.blocks.empty()) {
            blocks[count++] = f.blocks.back();
            f.blocks.pop_back();
        }
    }
};

thread_local OwnChunks own_chunks;

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every chunk comes from the allocator, so a chunk used after it was
// freed is found.
constexpr bool kRecycle = false;
#else
constexpr bool kRecycle = true;
#endif

}  // namespace

void* Chunk::operator new(std::size_t size) {
    if (kRecycle && size == sizeof(Chunk)) {
        if (!own_list_gone) {
            OwnChunks& own = own_chunks;
            if (own.count == 0) own.take();
            if (own.count > 0) return own.blocks[--own.count];
        } else {
            FreeChunks& f = free_chunks();
            std::lock_guard lock(f.mutex);
            if (!f.blocks.empty()) {
                void* memory = f.blocks.back();
                f.blocks.pop_back();
                return memory;
            }
        }
    }
    return ::operator new(size);
}

void Chunk::operator delete(void* memory, std::size_t size) {
    if (!memory) return;
    if (kRecycle && size == sizeof(Chunk)) {
        if (!own_list_gone) {
            OwnChunks& own = own_chunks;
            if (own.count == 2 * kBatch) own.give(kBatch);
            own.blocks[own.count++] = memory;
            return;
        }
        FreeChunks& f = free_chunks();
        std::lock_guard lock(f.mutex);
        if (f.blocks.size() < kKeptFree) {
            f.blocks.push_back(memory);
            return;
        }
    }
    ::operator delete(memory);
}

}  // namespace world
