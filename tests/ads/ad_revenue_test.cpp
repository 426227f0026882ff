/*
 * Checks what ad_revenue makes of one ad impression: the analytics parameters, the attribution
 * record and the text line for an AdMob paid event. The AppLovin cases share one banner impression
 * in which just the revenue varies, so each expected text can be traced to a field set in that
 * helper or to a constant of the code under test.
 */
#include "ads/ad_revenue.h"

#include <gtest/gtest.h>

namespace {

applovin::AdInfo banner2_impression(double revenue) {
    applovin::AdInfo info;
    info.ad_unit_identifier = "unit-banner-2";
    info.ad_format = "BANNER";
    info.network_name = "Pangle";
    info.revenue = revenue;
    return info;
}

TEST(AdRevenue, ImpressionEventCarriesSixParametersInOrder) {
    const auto params = ad_revenue::impression_parameters(banner2_impression(0.0123));
    ASSERT_EQ(params.size(), 6u);
    // The text for "value" is blank because the loop checks that entry as a double; its row is
    // there to keep the positions aligned.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"ad_platform", "AppLovin"}, {"ad_source", "Pangle"}, {"ad_unit_name", "unit-banner-2"},
        {"ad_format", "BANNER"},     {"value", ""},           {"currency", "USD"}};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(params[i].name, texts[i].first) << "parameter " << i;
        if (params[i].name == "value") {
            ASSERT_TRUE(std::holds_alternative<double>(params[i].value));
            EXPECT_DOUBLE_EQ(std::get<double>(params[i].value), 0.0123);
        } else {
            // Asserted first, because std::get throws when the variant holds another type.
            ASSERT_TRUE(std::holds_alternative<std::string>(params[i].value)) << params[i].name;
            EXPECT_EQ(std::get<std::string>(params[i].value), texts[i].second);
        }
    }
}

TEST(AdRevenue, ZeroRevenueIsStillReportedAsADouble) {
    const auto params = ad_revenue::impression_parameters(banner2_impression(0.0));
    // Index 4 is the place of "value" in the order checked above. A zero stored as text or as an
    // integer would make std::get throw and fail the test.
    EXPECT_DOUBLE_EQ(std::get<double>(params[4].value), 0.0);
    EXPECT_DOUBLE_EQ(ad_revenue::attribution_record(banner2_impression(0.0)).revenue, 0.0);
}

TEST(AdRevenue, AttributionRecordNamesFillerMediationAndUnit) {
    const auto record = ad_revenue::attribution_record(banner2_impression(0.5));
    EXPECT_EQ(record.monetization_network, "Pangle");
    EXPECT_EQ(record.mediation_network, attribution::MediationNetwork::ApplovinMax);
    EXPECT_EQ(record.currency, "USD");
    const std::vector<std::pair<std::string, std::string>> expected = {{"ad_unit", "unit-banner-2"}, {"ad_type", "BANNER"}};
    // Comparing vectors checks the order of the pairs as well as their content.
    EXPECT_EQ(record.additional_parameters, expected);
}

TEST(AdRevenue, AdmobPaidLineHasNoClosingParenthesis) {
    admob::AdValue value;
    value.currency_code = "EUR";
    value.value = 1500;
    EXPECT_EQ(ad_revenue::paid_event_line("Banner ad received a paid event.", value),
              "Banner ad received a paid event. (currency: EUR, value: 1500");
    // The largest value must print digit for digit; a detour through double would round it up to
    // 9223372036854775808.
    value.value = INT64_MAX;
    EXPECT_EQ(ad_revenue::paid_event_line("App open ad received a paid event.", value),
              "App open ad received a paid event. (currency: EUR, value: 9223372036854775807");
}

}  // namespace
