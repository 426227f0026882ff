// The simulator's player model file: a model, or a clean PlayerModelError naming the JSON path.
#include <string_view>

#include "simulator/player_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        brickyard::sim::parse_player_model(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
    } catch (const brickyard::sim::PlayerModelError&) {
    }
    return 0;
}
