/*
 * Serves navigation tiles from memory when an equal input and equal settings were built before.
 * build hashes the whole input, compares the candidates in full and otherwise runs build_tile;
 * find goes by the short generated name that build has registered. Both maps and the counts are
 * guarded by one mutex, while copying and building happen outside it: entries are const and held
 * by shared pointers, so a thread can read one after unlocking.
 */
#include "world/navigation/tile_cache.h"

#include <DetourAlloc.h>

#include <cstring>

namespace navigation {

namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t v) { return (h ^ v) * 1099511628211ull; }

std::uint64_t float_bits(float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The key only picks candidates; same() decides, so a collision costs a comparison and never
// returns the wrong tile.
std::uint64_t key_of(const TileInput& input, const NavSettings& s) {
    std::uint64_t h = 14695981039346656037ull;
    h = mix(h, static_cast<std::uint32_t>(input.column.x));
    h = mix(h, static_cast<std::uint32_t>(input.column.z));
    h = mix(h, static_cast<std::uint64_t>(input.height));
    for (float f : {s.agent_height, s.agent_radius, s.agent_climb, s.cell_size}) h = mix(h, float_bits(f));
    h = mix(h, static_cast<std::uint64_t>(s.world_height));
    for (std::uint32_t row : input.rows) h = mix(h, row);
    return h;
}

}  // namespace

TileCache::TileCache(std::size_t max_bytes) : max_bytes_(max_bytes) {}

// Each setting that changes a tile must be compared here, or a tile built under other settings
// would be handed out.
bool TileCache::same_settings(const NavSettings& t, const NavSettings& s) {
    return t.world_height == s.world_height && t.agent_height == s.agent_height && t.agent_radius == s.agent_radius &&
           t.agent_climb == s.agent_climb && t.cell_size == s.cell_size;
}

bool TileCache::same(const Entry& e, const TileInput& input, const NavSettings& s) {
    return e.input.column == input.column && e.input.height == input.height && e.input.rows == input.rows && same_settings(e.settings, s);
}

std::size_t TileCache::GeneratedHash::operator()(const GeneratedKey& k) const {
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint64_t v : {k.terrain, k.solids, std::uint64_t{static_cast<std::uint32_t>(k.column.x)},
                            std::uint64_t{static_cast<std::uint32_t>(k.column.z)}, std::uint64_t{k.present}})
        h = mix(h, v);
    return static_cast<std::size_t>(h);
}

// Detour takes ownership of the data it is given, so each world gets its own copy. An empty
// tile when the copy's memory cannot be had (the caller builds the tile then).
Tile TileCache::copy_of(const Entry& e, Column column) {
    Tile tile;
    tile.column = column;
    tile.polygons = e.polygons;
    tile.error = e.error;
    if (!e.data.empty()) {
        tile.data_ = static_cast<unsigned char*>(dtAlloc(e.data.size(), DT_ALLOC_PERM));
        // The tile then stays empty although the entry has data, and the callers detect the failed
        // allocation by that difference.
        if (!tile.data_) return tile;
        std::memcpy(tile.data_, e.data.data(), e.data.size());
        tile.size_ = static_cast<int>(e.data.size());
    }
    return tile;
}

bool TileCache::find(const GeneratedKey& generated, const NavSettings& settings, Tile& out) {
    std::shared_ptr<const Entry> found;
    {
        std::lock_guard lock(mutex_);
        // The name does not include the settings, so an entry kept under other settings counts as
        // a miss.
        if (auto at = generated_.find(generated); at != generated_.end() && same_settings(at->second->settings, settings)) {
            found = at->second;
            ++counts_.hits;
        }
    }
    if (!found) return false;
    out = copy_of(*found, generated.column);
    // An empty tile is a valid answer when the entry itself is empty.
    return found->data.empty() || !out.empty();
}

Tile TileCache::build(const TileInput& input, const NavSettings& settings, const GeneratedKey* generated) {
    const std::uint64_t key = key_of(input, settings);
    std::shared_ptr<const Entry> found;
    {
        std::lock_guard lock(mutex_);
        for (auto [at, end] = entries_.equal_range(key); at != end; ++at)
            if (same(*at->second, input, settings)) {
                found = at->second;
                ++counts_.hits;
                if (generated) generated_.try_emplace(*generated, found);
                break;
            }
    }
    if (found) {
        Tile tile = copy_of(*found, input.column);
        // Tile can only be moved, so the conditional needs std::move to yield it.
        return !found->data.empty() && tile.empty() ? build_tile(input, settings) : std::move(tile);
    }

    // Built without the lock, so that other threads' lookups do not wait for Recast.
    Tile tile = build_tile(input, settings);
    auto entry = std::make_shared<Entry>(Entry{input, settings, {}, tile.polygons, tile.error});
    if (tile.data_) entry->data.assign(tile.data_, tile.data_ + tile.size_);
    // The input is charged too: at height 128 its rows take 128 * 20 * 4 = 10240 bytes.
    const std::size_t bytes = entry->data.size() + entry->input.rows.size() * sizeof(std::uint32_t) + sizeof(Entry);
    std::lock_guard lock(mutex_);
    ++counts_.builds;
    if (counts_.bytes + bytes <= max_bytes_) {
        counts_.bytes += bytes;
        // Must come before the next line, which moves the entry away.
        if (generated) generated_.try_emplace(*generated, entry);
        entries_.emplace(key, std::move(entry));
    }
    return tile;
}

TileCache::Counts TileCache::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

}  // namespace navigation
