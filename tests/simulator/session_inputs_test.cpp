// The player model's data file and the configuration inputs of a session: the bundled file
// loads, every fault names the file and its JSON path, and overrides are checked like the file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "simulator/player_model.h"
#include "simulator/session_inputs.h"

namespace {

namespace sim = brickyard::sim;
using nlohmann::json;

// The build defines this directory. The tests here only read from it: the files they change are
// parsed copies in memory.
const std::filesystem::path kAssets = BRICKYARD_ASSETS_DIR;

// Reads and parses the file again on each call, so a caller may edit what it gets without touching
// another caller's copy. If the file cannot be opened, the parse of an empty stream throws and the
// test fails there.
json bundled() {
    std::ifstream in(sim::default_player_model_path(kAssets));
    return json::parse(in);
}

// Dumps the edited model back to text, so that the parser meets it as it would a file. An accepted
// model gives an empty string, which matches no expected message, and an exception of another type
// escapes and fails the test.
std::string error_of(const json& model) {
    try {
        sim::parse_player_model(model.dump(), "player.json");
    } catch (const sim::PlayerModelError& e) {
        return e.what();
    }
    return "";
}

TEST(SimSessionPlayerModel, TheBundledFileLoadsWithEveryField) {
    const sim::PlayerModel m = sim::load_player_model(sim::default_player_model_path(kAssets));
    EXPECT_GE(m.sessions.min, 1);
    EXPECT_GT(m.session_minutes.min, 0);
    // Pins the size of the field list: adding or removing a field fails here until the number is
    // changed with it.
    EXPECT_EQ(sim::player_fields().size(), 23u);
}

TEST(SimSessionPlayerModel, EveryFaultNamesTheFileAndThePath) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        // Compared as the start of the error text, so the real message may go on after it.
        const char* message;
    };
    // The two faulty ranges show the order of the checks. In {9, 3} both items are valid alone, so
    // the pair is reported. In {3, -1} the max is below the min too, but the bad item is named
    // first, with its index. A bare 0 stands for both ends of a range, so its path has no index.
    const std::vector<Case> cases = {
        {"missing field", [](json& j) { j["ads"].erase("close_early"); }, "player.json: $.ads.close_early: missing"},
        {"unknown field", [](json& j) { j["ads"]["close_erly"] = 0.1; }, "player.json: $.ads.close_erly: unknown key"},
        {"unknown group", [](json& j) { j["menus"] = json::object(); }, "player.json: $.menus: unknown key"},
        {"probability above 1", [](json& j) { j["ads"]["close_early"] = 1.5; }, "player.json: $.ads.close_early: out of range"},
        {"text for a number", [](json& j) { j["leaving"]["per_minute"] = "often"; }, "player.json: $.leaving.per_minute: expected a number"},
        {"range upside down", [](json& j) { j["sessions"]["minutes"] = {9, 3}; }, "player.json: $.sessions.minutes: max is below min"},
        {"range item", [](json& j) { j["sessions"]["minutes"] = {3, -1}; }, "player.json: $.sessions.minutes[1]: out of range"},
        {"half a session", [](json& j) { j["sessions"]["count"] = {1, 2.5}; }, "player.json: $.sessions.count[1]: expected a whole number"},
        {"no session", [](json& j) { j["sessions"]["count"] = 0; }, "player.json: $.sessions.count: a player has at least one session"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row, or the faults would pile up and an earlier one could be
        // reported in place of the row's own.
        json j = bundled();
        c.change(j);
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        EXPECT_EQ(error_of(j).rfind(c.message, 0), 0u) << c.name << ": " << error_of(j);
    }
    // With a root of the wrong type there is no key to name, so the path is the bare "$".
    EXPECT_NE(error_of(json::array()).find("$: expected an object"), std::string::npos);
}

TEST(SimSessionPlayerModel, OverridesAreCheckedLikeTheFile) {
    sim::PlayerModel m;
    // The 7 is given where a range is expected and becomes both of its ends, min 7 and max 7.
    sim::apply_player_overrides(m, {{"ads.close_early", 0.5}, {"sessions.minutes", 7}});
    EXPECT_EQ(m.close_early, 0.5);
    EXPECT_EQ(m.session_minutes.min, 7);
    EXPECT_EQ(m.session_minutes.max, 7);
    EXPECT_THROW(sim::apply_player_overrides(m, {{"ads.close_erly", 0.5}}), sim::PlayerModelError);
    // 2 is a valid number but above 1, so this shows that the range check runs on overrides as
    // well as the key check.
    EXPECT_THROW(sim::apply_player_overrides(m, {{"ads.close_early", 2}}), sim::PlayerModelError);
}

TEST(SimSessionInputs, SweepableKeysOfEachKindWithTheirTypes) {
    const auto keys = sim::sweepable_keys(kAssets);
    // Kind and key must both match. A missing key comes back as "absent", so a failed comparison
    // shows that instead of an empty string.
    auto find = [&](sim::InputKind kind, const std::string& key) -> std::string {
        for (const auto& k : keys)
            if (k.kind == kind && k.key == key) return k.type;
        return "absent";
    };
    EXPECT_EQ(find(sim::InputKind::Remote, "AdInter"), "bool");
    EXPECT_EQ(find(sim::InputKind::Remote, "GamePlayAdTime"), "number");
    // One letter more than the key found above: a near miss must not be listed.
    EXPECT_EQ(find(sim::InputKind::Remote, "AdInters"), "absent");
    EXPECT_EQ(find(sim::InputKind::Profile, "/applovin/formats/interstitial/fill"), "number");
    EXPECT_EQ(find(sim::InputKind::Profile, "/admob/formats/appopen/latency"), "[min, max] or number");
    EXPECT_EQ(find(sim::InputKind::Player, "ads.close_early"), "probability");
    EXPECT_EQ(find(sim::InputKind::Player, "gameplay.pause_per_minute"), "rate per minute");
    EXPECT_EQ(find(sim::InputKind::Setting, "InterInterval"), "int");
}

TEST(SimSessionInputs, OverridesRefuseUnknownKeysAndWrongTypes) {
    const json remote = {{"AdInter", true}, {"GamePlayAdTime", 90}};
    // The base object is const, so the changed configuration is the returned one; 0 replaces the
    // 90.
    EXPECT_EQ(sim::override_remote_config(remote, {{"GamePlayAdTime", 0}}, kAssets)["GamePlayAdTime"], 0);
    // Gives the text of an InputError, or an empty string if nothing was thrown, which then fails
    // the comparison with the expected message.
    auto message = [](auto&& f) -> std::string {
        try {
            f();
        } catch (const sim::InputError& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(message([&] { sim::override_remote_config(remote, {{"AdInters", true}}, kAssets); }),
              "remote configuration override \"AdInters\": unknown key");
    // A number is not converted to a truth value, so 1 is refused where the base holds true.
    EXPECT_EQ(message([&] { sim::override_remote_config(remote, {{"AdInter", 1}}, kAssets); }),
              "remote configuration override \"AdInter\": expected true or false, got 1");
    EXPECT_EQ(message([&] { sim::override_remote_config(remote, {{"GamePlayAdTime", "soon"}}, kAssets); }),
              "remote configuration override \"GamePlayAdTime\": expected a number, got \"soon\"");

    const json profile = {{"applovin", {{"formats", {{"interstitial", {{"fill", 0.9}}}}}}}};
    // Both spellings of a path, dotted and with slashes, reach the same value.
    for (const char* path : {"applovin.formats.interstitial.fill", "/applovin/formats/interstitial/fill"})
        EXPECT_EQ(sim::override_profile(profile, {{path, 0.5}})["applovin"]["formats"]["interstitial"]["fill"], 0.5) << path;
    EXPECT_EQ(message([&] { sim::override_profile(profile, {{"/applovin/formats/inter/fill", 0.5}}); }),
              "behaviour profile override: /applovin/formats/inter/fill: unknown key");
    // This path exists but leads to an object, so it gets a different message from an unknown key.
    // The message repeats the path as the caller spelled it.
    EXPECT_EQ(message([&] { sim::override_profile(profile, {{"applovin.formats", 0.5}}); }),
              "behaviour profile override: applovin.formats: not a number");

    EXPECT_NO_THROW(sim::check_setting_overrides({{"InterInterval", 1}}));
    EXPECT_EQ(message([] { sim::check_setting_overrides({{"InterIntervall", 1}}); }),
              "stored setting override \"InterIntervall\": not a setting the game reads");
    EXPECT_EQ(message([] { sim::check_setting_overrides({{"Coins", 1.5}}); }),
              "stored setting override \"Coins\": expected a 32-bit whole number, got 1.5");
}

}  // namespace
