// Ad behaviour profile bytes: a profile or a ProfileError.
#include "sandbox/ads/behaviour_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        sandbox::parse_profile(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
    } catch (const sandbox::ProfileError&) {
    }
    return 0;
}
