/*
 * Tests an address in stages, characters first, then scheme, then host, and returns the reason for
 * the first rule it breaks. It works on the text alone: nothing is decoded, looked up or changed.
 */
#include "engine/url_check.h"

#include <cctype>

namespace engine {
namespace {

bool is_scheme_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::optional<std::string> url_refusal(std::string_view address) {
    if (address.empty()) return "the address is empty";
    for (char c : address) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == ' ') return "the address contains whitespace or control characters";
    }
    std::size_t colon = address.find(':');
    bool has_scheme = colon != std::string_view::npos && colon > 0 &&
                      std::isalpha(static_cast<unsigned char>(address[0]));
    // Each character before the colon must suit a scheme: "example.com/a:b" has none because of
    // the slash, while "localhost:80" is read as scheme "localhost" and refused below.
    for (std::size_t i = 0; has_scheme && i < colon; ++i) has_scheme = is_scheme_char(address[i]);
    if (!has_scheme) return "the address has no scheme";
    std::string scheme = lower(address.substr(0, colon));
    if (scheme != "http" && scheme != "https") {
        // Keeps the message short when the text before the colon is long.
        if (scheme.size() > 16) scheme = scheme.substr(0, 16) + "...";
        return "scheme '" + scheme + "' is not http or https";
    }
    std::string_view rest = address.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return "the address has no host";
    // The search starts after the slashes, so 2 is taken off to get a length: in "//a.b:80/x" the
    // slash at 8 gives the six characters "a.b:80".
    std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    // User information goes before the port is cut, because it may hold a colon itself.
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        // An IPv6 host has colons of its own, so it ends at the bracket: "[::1]:80" gives "[::1]".
        host = host.substr(0, host.find(']') == std::string_view::npos ? host.size() : host.find(']') + 1);
    } else if (std::size_t port = host.find(':'); port != std::string_view::npos) {
        host = host.substr(0, port);
    }
    if (host.empty() || host == "[]") return "the address has no host";
    return std::nullopt;
}

}  // namespace engine
