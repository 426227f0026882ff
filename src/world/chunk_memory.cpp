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
        FreeChunks& f = free_chunks();
        std::lock_guard lock(f.mutex);
        if (!f.blocks.empty()) {
            void* memory = f.blocks.back();
            f.blocks.pop_back();
            return memory;
        }
    }
    return ::operator new(size);
}

void Chunk::operator delete(void* memory, std::size_t size) {
    if (!memory) return;
    if (kRecycle && size == sizeof(Chunk)) {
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
