// Tiles already built, shared by every world that builds the same tile: a tile is a pure
// function of its input (the column's solid voxels and border) and the settings, so a world
// that meets an input seen before takes a copy of that tile instead of running Recast again.
// Games on one seed (the simulator's sessions) build the same terrain's tiles over and over;
// with a cache they build each once. An edited column has another input and builds its own.
//
// Threads: build() may be called from any number of worker threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "world/navigation/navigation.h"

namespace navigation {

class TileCache {
public:
    // Holds tiles up to `max_bytes` of tile data and inputs; past that it builds without keeping.
    explicit TileCache(std::size_t max_bytes = std::size_t{512} << 20);

    // The tile build_tile(input, settings) would build.
    Tile build(const TileInput& input, const NavSettings& settings);

    struct Counts {
        std::uint64_t hits = 0, builds = 0;
        std::size_t bytes = 0;
    };
    Counts counts() const;

private:
    struct Entry {
        TileInput input;
        NavSettings settings;
        std::vector<unsigned char> data;   // empty for an empty tile
        int polygons = 0;
        std::string error;
    };
    static bool same(const Entry& e, const TileInput& input, const NavSettings& settings);

    std::size_t max_bytes_;
    mutable std::mutex mutex_;
    std::unordered_multimap<std::uint64_t, std::shared_ptr<const Entry>> entries_;
    Counts counts_;
};

}  // namespace navigation
