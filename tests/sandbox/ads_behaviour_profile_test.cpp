/*
 * Checks that ad behaviour profiles are read from JSON and that bad ones are refused with a
 * ProfileError naming the place. One test loads the bundled file; the others parse text, mostly
 * made from complete_profile, whose empty format objects show that the settings inside a format
 * are optional while the formats themselves are not. The refusal tests look for a fragment of the
 * message, so its other wording may change.
 */
#include "sandbox/ads/behaviour_profile.h"

#include <string>

#include <gtest/gtest.h>

using namespace sandbox;

namespace {

// The smallest profile that is accepted, with `mrec` as AppLovin's rectangle behaviour.
std::string complete_profile(const std::string& mrec = "{}") {
    // The argument is pasted in as raw JSON and must itself be a valid object. AdMob is listed
    // with three formats and at least one adapter, AppLovin with six formats and no adapters.
    return R"({"admob": {"adapters": [{"name": "sandbox.ads.MobileAds"}],
                         "formats": {"banner": {}, "interstitial": {}, "appopen": {}}},
               "applovin": {"formats": {"banner": {}, "banner2": {}, "mrec": )" +
           mrec + R"(, "interstitial": {}, "rewarded": {}, "appopen": {}}}})";
}

}  // namespace

TEST(BehaviourProfile, BundledProfileHasTheOwnAdapterAndEveryFullScreenFormat) {
    const BehaviourProfile p = load_profile(std::string(BRICKYARD_ASSETS_DIR) + "/ads/default.json");
    bool own_adapter = false;
    // One ready adapter with a matching name is enough, hence the running "or" over the whole
    // list.
    for (auto& a : p.network(AdNetwork::Admob).adapters)
        own_adapter |= a.ready && a.name.find("MobileAds") != std::string::npos;
    EXPECT_TRUE(own_adapter);
    for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen}) {
        const FormatBehaviour& b = p.network(AdNetwork::Applovin).format(f);
        // With a zero fill rate or no fillers, this format could never produce an ad from the
        // bundled profile.
        EXPECT_GT(b.fill_rate, 0) << format_name(f);
        EXPECT_FALSE(b.fillers.empty()) << format_name(f);
    }
}

TEST(BehaviourProfile, ReadsRangesSingleNumbersAndWeightedFillers) {
    const BehaviourProfile p = parse_profile(complete_profile(R"({
        "fill": 0.5, "latency": 2, "revenue": [0.001, 0.002],
        "networks": ["A", {"name": "B", "weight": 3}]})"));
    const FormatBehaviour& m = p.network(AdNetwork::Applovin).format(AdFormat::Mrec);
    EXPECT_DOUBLE_EQ(m.fill_rate, 0.5);
    EXPECT_DOUBLE_EQ(m.latency.min, 2);
    // A single number stands for a range whose two ends are equal, here 2 to 2.
    EXPECT_DOUBLE_EQ(m.latency.max, 2);
    EXPECT_DOUBLE_EQ(m.revenue_usd.max, 0.002);
    // A filler may be a bare name or an object with a weight; both kinds can share a list, and
    // their order is kept.
    ASSERT_EQ(m.fillers.size(), 2u);
    EXPECT_EQ(m.fillers[1].name, "B");
    EXPECT_DOUBLE_EQ(m.fillers[1].weight, 3);
}

TEST(BehaviourProfile, BadInputNamesWhereItIsWrong) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // These documents are incomplete as well as wrong. The second has no adapters and no AppLovin,
    // yet the error expected is the fill of 1.5, so values are checked before completeness.
    const Case cases[] = {
        {"{", "not valid JSON"},
        {R"({"admob": {"formats": {"banner": {"fill": 1.5}}}})", "$.admob.formats.banner.fill: out of range"},
        {R"({"admob": {"formats": {"poster": {}}}})", "$.admob.formats.poster: unknown format"},
        {R"({"applovin": {"formats": {"rewarded": {"latency": [3, 1]}}}})", "max is below min"},
        {R"({"admob": {"adapters": [{"ready": true}]}})", "$.admob.adapters[0]"},
        {R"({"unity": {}})", "$.unity: unknown key"},
    };
    for (const Case& c : cases) {
        try {
            parse_profile(c.json, "p.json");
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const ProfileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

TEST(BehaviourProfile, ANetworkThatCouldNeverStartOrAMissingFormatIsRefusedWithItsPath) {
    // The unedited text must pass first, otherwise a refusal below could not be put down to the
    // edit.
    EXPECT_NO_THROW(parse_profile(complete_profile()));
    struct Case {
        std::string from, to;   // an edit of the complete profile
        const char* expected;
    };
    // Only the first match is replaced. The trailing comma in the two "appopen" patterns picks out
    // AdMob's entry, since AppLovin's closes with another brace. Replacing it with "rewarded"
    // leaves a format missing too, but the unsupported one is what gets reported.
    const Case cases[] = {
        {R"("adapters": [{"name": "sandbox.ads.MobileAds"}],)", "", "$.admob.adapters: no adapters"},
        {R"([{"name": "sandbox.ads.MobileAds"}])", "[]", "$.admob.adapters: no adapters"},
        {"sandbox.ads.MobileAds", "sandbox.mediation.Quarry", "$.admob.adapters: no adapter has \"MobileAds\""},
        {R"("appopen": {}}},)", R"("rewarded": {}}},)", "$.admob.formats.rewarded: not a format this network serves"},
        {R"(, "appopen": {}}},)", "}},", "$.admob.formats.appopen: missing"},
        {R"("banner2": {}, )", "", "$.applovin.formats.banner2: missing"},
        {R"("applovin": {"formats")", R"("applovin": {"adapters": [], "formats")", "$.applovin.adapters"},
    };
    for (const Case& c : cases) {
        std::string text = complete_profile();
        const auto at = text.find(c.from);
        // Stops an edit that no longer matches complete_profile from passing the text on
        // unchanged.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        try {
            parse_profile(text, "p.json");
            ADD_FAILURE() << "accepted " << text;
        } catch (const ProfileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    // Removing a whole network is easier to write out in full than as a replacement.
    try {
        parse_profile(R"({"admob": {"adapters": [{"name": "sandbox.ads.MobileAds"}],
                                    "formats": {"banner": {}, "interstitial": {}, "appopen": {}}}})", "p.json");
        ADD_FAILURE() << "accepted a profile without AppLovin";
    } catch (const ProfileError& e) {
        EXPECT_NE(std::string(e.what()).find("$.applovin: missing"), std::string::npos) << e.what();
    }
}
