/*
 * Checks the rule that decides whether an address may be used: only http and https with a host
 * pass. The function under test returns no value for an accepted address and otherwise one reason
 * as text, so the table compares whole optionals, and a wrong reason fails just like a wrong
 * verdict.
 */
#include "engine/url_check.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlCheck, OnlyHttpAddressesWithAHostPass) {
    struct Case {
        std::string address;
        std::optional<std::string> refusal;
    };
    // The last address is given its length, 20 characters plus the NUL, because a string built
    // from the bare literal would end before the NUL and pass as a valid address.
    const Case cases[] = {
        {"https://example.org/privacy", std::nullopt},
        {"http://example.org", std::nullopt},
        {"HTTPS://Example.org:8443/a?b=c#d", std::nullopt},
        {"https://user@example.org/", std::nullopt},
        {"http://[::1]:8080/", std::nullopt},
        {"", "the address is empty"},
        {"file:///etc/passwd", "scheme 'file' is not http or https"},
        {"javascript:alert(1)", "scheme 'javascript' is not http or https"},
        {"market://details?id=x", "scheme 'market' is not http or https"},
        {"example.org/privacy", "the address has no scheme"},
        {"/relative/path", "the address has no scheme"},
        {"://example.org", "the address has no scheme"},
        {"https:example.org", "the address has no host"},
        {"https://", "the address has no host"},
        {"https:///path", "the address has no host"},
        {"http://:80/", "the address has no host"},
        {"https://user@/", "the address has no host"},
        {"https://example.org/a b", "the address contains whitespace or control characters"},
        {"https://example.org/\n--flag", "the address contains whitespace or control characters"},
        {std::string("https://example.org/\0x", 21), "the address contains whitespace or control characters"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::url_refusal(c.address), c.refusal) << c.address;
}

TEST(UrlCheck, ALongSchemeIsCutInTheReason) {
    // The reason quotes the scheme. With 200 letters quoted in full it would exceed 200
    // characters, so a size under 60 proves the cut.
    auto reason = engine::url_refusal(std::string(200, 'a') + ":x");
    ASSERT_TRUE(reason);
    EXPECT_LT(reason->size(), 60u);
}

}  // namespace
