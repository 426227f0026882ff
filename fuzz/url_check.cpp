// Addresses handed to the browser check: an answer for every input, and a refusal is one of the
// fixed reasons or names the scheme alone (at most 16 characters of it).
#include <array>
#include <cctype>
#include <cstdlib>

#include "engine/url_check.h"

namespace {

constexpr std::array<std::string_view, 4> kReasons = {
    "the address is empty", "the address contains whitespace or control characters", "the address has no scheme",
    "the address has no host"};

bool names_the_scheme_alone(const std::string& refusal, std::string_view address) {
    constexpr std::string_view lead = "scheme '", tail = "' is not http or https";
    if (!refusal.starts_with(lead) || !refusal.ends_with(tail)) return false;
    std::string scheme = refusal.substr(lead.size(), refusal.size() - lead.size() - tail.size());
    if (scheme.size() > 16 && scheme.ends_with("...")) scheme.resize(scheme.size() - 3);
    if (scheme.size() > 16 || scheme.size() >= address.size() || address[scheme.size()] == '\0') return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view address(reinterpret_cast<const char*>(data), size);
    auto refusal = engine::url_refusal(address);
    if (!refusal) return 0;
    for (auto reason : kReasons)
        if (*refusal == reason) return 0;
    if (!names_the_scheme_alone(*refusal, address)) abort();
    return 0;
}
