// Installation file bytes: a clean InstallationError or a parsed file, nothing else.
#include "engine/installation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        engine::Installation::parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
    } catch (const engine::InstallationError&) {
    }
    return 0;
}
