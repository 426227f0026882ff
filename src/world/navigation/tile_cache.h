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

    // Names the input of a column whose voxels, and those of the neighbours loaded beside it,
    // are all as one generation made them: the input is then a pure function of the terrain's
    // digest, the solid types' digest and which neighbours are loaded, so its tile can be found
    // without copying the input.
    struct GeneratedKey {
        std::uint64_t terrain = 0, solids = 0;
        Column column;
        std::uint16_t present = 0;   // bit (dz + 1) * 3 + (dx + 1): that neighbour is loaded
        friend bool operator==(const GeneratedKey&, const GeneratedKey&) = default;
    };

    // The tile build_tile(input, settings) would build; `generated` names the same input, and
    // the tile is kept under that name too.
    Tile build(const TileInput& input, const NavSettings& settings, const GeneratedKey* generated = nullptr);
    // The tile of the input `generated` names, when one was built: false when none is known.
    bool find(const GeneratedKey& generated, const NavSettings& settings, Tile& out);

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
    static bool same_settings(const NavSettings& a, const NavSettings& b);
    static Tile copy_of(const Entry& e, Column column);
    struct GeneratedHash {
        std::size_t operator()(const GeneratedKey& k) const;
    };

    std::size_t max_bytes_;
    mutable std::mutex mutex_;
    std::unordered_multimap<std::uint64_t, std::shared_ptr<const Entry>> entries_;
    std::unordered_map<GeneratedKey, std::shared_ptr<const Entry>, GeneratedHash> generated_;
    Counts counts_;
};

}  // namespace navigation
