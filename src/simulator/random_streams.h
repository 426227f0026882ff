// Common random numbers: every random decision of a simulated session comes from a stream of
// its own, derived from (run seed, player, session, purpose). Two configurations run on the
// same players therefore see the same player behaviour, the same session lengths and the same
// ad-network draws wherever the configuration does not change them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sandbox/ads/ad_dice.h"

namespace brickyard::sim {

enum class Purpose : std::uint64_t {
    Schedule = 1,   // how many sessions, how far apart, how long (per player)
    Decisions,      // what the player presses and when (per session)
    AdViewing,      // closing early, tapping, reaction times (per session)
    Leaving,        // leaving the app and how long for (per session)
    Game,           // the game's own engine random and the sandbox networks (per session; each
                    // network splits it further by format)
    Device,         // the player's device: offline or not, its memory (per player)
};

// splitmix64 steps over the four inputs: a change of any gives an unrelated stream.
inline std::uint64_t stream_seed(std::uint64_t seed, std::size_t player, std::size_t session, Purpose purpose) {
    std::uint64_t s = seed;
    for (std::uint64_t part : {static_cast<std::uint64_t>(player), static_cast<std::uint64_t>(session),
                               static_cast<std::uint64_t>(purpose)}) {
        sandbox::AdDice mix(s ^ (part * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull));
        s = mix.next();
    }
    return s;
}

inline sandbox::AdDice stream(std::uint64_t seed, std::size_t player, std::size_t session, Purpose purpose) {
    return sandbox::AdDice(stream_seed(seed, player, session, purpose));
}

}  // namespace brickyard::sim
