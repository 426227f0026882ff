// Real simulated sessions of the game: the player walks the scenes through buttons it can see,
// asks for rewarded videos only through offers, keeps its install across sessions; the same
// seed repeats every record, a change no scene reads repeats them too, and every "never"
// counter fires once its guard is taken away.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/ads_manager.h"
#include "simulator/ad_simulator.h"
#include "game/game.h"
#include "platform/ad_consent.h"
#include "platform/engine/ui.h"
#include "sandbox/ads/ad_sandbox.h"

namespace {

namespace sim = brickyard::sim;
using brickyard::Game;
using brickyard::SessionSetup;

// The tests never write here. One that needs a changed scene or profile writes its own version
// under the fixture's work directory.
const std::filesystem::path kAssets = BRICKYARD_ASSETS_DIR;

// Gives each test a directory of its own for installs and edited files, and a common setup that
// the test then adjusts. The directory is not created here, so a test that writes into it directly
// must create it first.
class SimSession : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time in separate
        // processes out of each other's directories.
        work_ = std::filesystem::temp_directory_path() /
                ("brickyard-sim-session-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that crashed never reached its TearDown, and a reused process id could then find
        // the old install here. Stored coins or an answered consent notice would change the
        // session.
        std::filesystem::remove_all(work_);
    }
    void TearDown() override { std::filesystem::remove_all(work_); }

    // A quick player: two short sessions, little thinking, in a game with every ad switched on
    // (the bundled configuration paces them), so each path of the broker is met.
    SessionSetup setup(const std::string& name, std::uint64_t seed = 3) const {
        SessionSetup s;
        s.assets_dir = kAssets;
        // Replaces the bundled remote configuration with the tests' own file.
        s.remote_config = std::filesystem::path(BRICKYARD_TESTS_DIR) / "scripts" / "data" / "every_ad_on.json";
        // Each name is a separate install, so two runs in one test must use different names if
        // both are to start fresh.
        s.data_dir = work_ / name;
        s.seed = seed;
        s.model = sim::load_player_model(sim::default_player_model_path(kAssets));
        // A single number fixes a range, so there are exactly two sessions of two minutes. Tests
        // that want one session append another "sessions.count" behind this one and count on the
        // later pair winning.
        s.player_overrides = {{"sessions.count", 2}, {"sessions.minutes", 2}, {"screens.think_seconds", {0.5, 1.5}}};
        return s;
    }

    std::filesystem::path work_;
};

// A detail of "*" matches whatever the event holds, while an empty detail matches only events
// without one.
std::size_t count(const sim::SessionRecord& r, const std::string& kind, const std::string& name, const std::string& detail = "*") {
    std::size_t n = 0;
    for (const auto& e : r.events) n += e.kind == kind && e.name == name && (detail == "*" || e.detail == detail);
    return n;
}

double measure(const sim::SessionRecord& r, const std::string& name) {
    for (auto& [k, v] : r.measures)
        if (k == name) return v;
    // Reports the unknown name and lets the test go on; the -1 also fails checks for a count above
    // 0.
    ADD_FAILURE() << "no measure " << name;
    return -1;
}

// Adds one measure over all sessions of a player. This fits counts and not shares of time, which
// do not add up across sessions.
double total(const std::vector<sim::SessionRecord>& records, const std::string& name) {
    double sum = 0;
    for (const auto& r : records) sum += measure(r, name);
    return sum;
}

// Compares doubles exactly, since a repeated run has to repeat each value and not merely come
// close. A failed ASSERT leaves only this helper; the calling test goes on.
void expect_same(const std::vector<sim::SessionRecord>& a, const std::vector<sim::SessionRecord>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t s = 0; s < a.size(); ++s) {
        EXPECT_EQ(a[s].seconds, b[s].seconds);
        EXPECT_EQ(a[s].start_day, b[s].start_day);
        EXPECT_EQ(a[s].measures, b[s].measures);
        // Must hold before the loop below, which uses one index for both lists.
        ASSERT_EQ(a[s].events.size(), b[s].events.size()) << "session " << s;
        for (std::size_t i = 0; i < a[s].events.size(); ++i) {
            const auto &x = a[s].events[i], &y = b[s].events[i];
            // Stops at the first event that differs. Those after it usually differ as a
            // consequence, so the first is the one that tells where the runs parted.
            ASSERT_TRUE(x.time == y.time && x.kind == y.kind && x.name == y.name && x.detail == y.detail && x.value == y.value)
                << "session " << s << " event " << i << ": " << x.kind << " " << x.name << " at " << x.time << " vs " << y.kind
                << " " << y.name << " at " << y.time;
        }
    }
}

TEST_F(SimSession, APlayerWalksTheScenesThroughVisibleButtonsAndKeepsItsInstall) {
    SessionSetup s = setup("walk");
    // Half of the offers are accepted, so that the checks on rewarded videos further down have
    // some to look at.
    s.player_overrides.push_back({"screens.accept_offer", 0.5});
    s.setting_overrides = {{"Coins", 500}};
    int presses = 0;
    // Called with the button before it is pressed, while its state is still what the player saw.
    // Afterwards the press may have hidden it.
    s.before_press = [&](const engine::Button& b) {
        ++presses;
        EXPECT_TRUE(b.game_object().active_in_hierarchy()) << b.game_object().path();
        EXPECT_TRUE(b.interactable && b.is_active_and_enabled()) << b.game_object().path();
    };
    // The stored coins as each session starts and ends.
    std::vector<std::pair<int, int>> coins;
    s.after_frame = [&](Game& game) {
        const int c = game.runtime().settings().get_int("Coins");
        // The frame count starts again with each session, so frame 1 opens a new pair. That must
        // come before the next line, which needs a pair to write to.
        if (game.runtime().frame_count() == 1) coins.push_back({c, c});
        // Overwritten in each frame, so what remains is the value of the session's last frame.
        coins.back().second = c;
    };
    const auto records = brickyard::run_player(s);

    ASSERT_EQ(records.size(), 2u);
    EXPECT_GT(presses, 10);
    const sim::SessionRecord &first = records[0], &second = records[1];
    EXPECT_EQ(first.session, 0u);
    EXPECT_EQ(first.start_day, 0);
    EXPECT_EQ(second.session, 1u);
    EXPECT_GT(second.start_day, 0);
    // The fixed two minutes, in seconds.
    EXPECT_EQ(first.seconds, 120);

    // The install answers the consent notice once; the intro and the menu path lead into play.
    EXPECT_EQ(count(first, "screen", "consent notice", "up"), 1u);
    EXPECT_EQ(count(first, "player", "press", "Canvas/ConsentPanel/OkButton"), 1u);
    // The answer was stored by the first session, so the notice does not come up again.
    EXPECT_EQ(count(second, "screen", "consent notice", "up"), 0u);
    for (const char* scene : {"Launch", "Loading", "GameIntro", "MainMenu", "GamePlay"})
        EXPECT_GE(count(first, "screen", scene) + count(second, "screen", scene), 1u) << scene;

    // Every rewarded video follows an offer the player accepted.
    for (const auto& r : records) {
        // Accepted offers not yet used by a video. One offer makes it 1, the video checks that and
        // sets it back to 0, and a second video without a new offer then fails.
        int offers = 0;
        for (const auto& e : r.events) {
            if (e.kind == "player" && e.name == "accept offer") ++offers;
            if (e.kind == "ad" && e.name == "applovin rewarded shown") {
                EXPECT_GT(offers, 0) << "a rewarded video nobody asked for at " << e.time;
                offers = 0;
            }
        }
    }
    // Without at least one watched video the equality below would hold as 0 = 0.
    EXPECT_GE(total(records, "rewards.watched"), 1);
    EXPECT_EQ(total(records, "rewards.granted"), total(records, "rewards.watched"));
    // Every paid AppLovin impression reached analytics and attribution once.
    for (const auto& r : records) {
        // Likewise, the two equalities after this say something only if the session had paid
        // impressions.
        EXPECT_GT(measure(r, "paid_impressions.applovin"), 0);
        EXPECT_EQ(measure(r, "sinks.analytics_ad_impression"), measure(r, "paid_impressions.applovin"));
        EXPECT_EQ(measure(r, "sinks.attribution_records"), measure(r, "paid_impressions.applovin"));
    }

    // Coins carry over: the second session starts with what the first ended with.
    ASSERT_EQ(coins.size(), 2u);
    EXPECT_EQ(coins[0].first, 500);   // the install's stored settings as the configuration set them
    // The player gained coins, so the carry-over check below cannot pass merely because the second
    // install started from the same 500.
    EXPECT_GT(coins[0].second, 500);
    EXPECT_EQ(coins[1].first, coins[0].second);
    // The counterpart of the seam test further down: with the guards in place these counters stay
    // 0.
    for (const auto& r : records)
        for (const char* never : {"never.reward_granted_twice", "never.reward_without_watch", "never.two_full_screen_ads",
                                  "never.app_open_after_ad", "never.ad_over_consent"})
            EXPECT_EQ(measure(r, never), 0) << never << " in session " << r.session;
}

// A copy of the bundled assets whose main menu opens with one more panel, of buttons named
// `buttons` with the roles `roles`; each press hides the panel.
std::filesystem::path assets_with_new_panel(const std::filesystem::path& dir, const std::vector<std::pair<std::string, std::string>>& buttons) {
    std::filesystem::create_directories(dir);
    // Copies the contents of the assets directory, with its subdirectories, straight into dir, so
    // dir can serve as the assets directory itself.
    std::filesystem::copy(kAssets, dir, std::filesystem::copy_options::recursive);
    const std::filesystem::path scene = dir / "scenes" / "MainMenu.json";
    nlohmann::json j = nlohmann::json::parse(std::ifstream(scene));
    // Anchors at opposite corners and no size of its own stretch the panel over its whole parent.
    nlohmann::json panel = {{"name", "WhatsNewPanel"},
                            {"components", {{{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}}}},
                            {"children", nlohmann::json::array()}};
    for (const auto& [name, role] : buttons)
        panel["children"].push_back(
            {{"name", name},
             {"components",
              {{{"type", "RectTransform"}, {"sizeDelta", {300, 100}}},
               {{"type", "Button"}, {"role", role}, {"onClick", {{{"target", "Canvas/WhatsNewPanel"}, {"call", "GameObject.SetActive"}, {"arg", 0}}}}}}}});
    for (auto& object : j["objects"])
        if (object["name"] == "Canvas") {
            auto& children = object["children"];
            // The panel goes in just before the coin bar among the canvas's children. If there
            // were no coin bar, the search would give the end and the panel would be added last.
            auto coin_bar = std::find_if(children.begin(), children.end(), [](const nlohmann::json& c) { return c["name"] == "CoinBar"; });
            children.insert(coin_bar, panel);
        }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a session loads it.
    std::ofstream(scene) << j.dump();
    return dir;
}

TEST_F(SimSession, APanelTheSimulatorWasNeverToldAboutIsWalkedThroughItsButtonsRoles) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> buttons;
        std::vector<std::string> pressable;   // the presses the roles allow
    };
    // In the second case either "choose" button is a right answer, so both are listed, and the
    // button to avoid is left out.
    const Case cases[] = {
        {"a window to close", {{"Later", "close"}}, {"Canvas/WhatsNewPanel/Later"}},
        {"a choice beside a button to avoid",
         {{"Shop", "avoid"}, {"Red", "choose"}, {"Blue", "choose"}},
         {"Canvas/WhatsNewPanel/Red", "Canvas/WhatsNewPanel/Blue"}},
    };
    for (const Case& c : cases) {
        // The last button's name, "Later" or "Blue", keeps the installs and asset copies of the
        // two cases apart.
        SessionSetup s = setup(std::string("new-panel-") + c.buttons.back().first);
        s.assets_dir = assets_with_new_panel(work_ / ("assets-" + c.buttons.back().first), c.buttons);
        s.player_overrides.push_back({"sessions.count", 1});
        const sim::SessionRecord r = brickyard::run_player(s).at(0);

        // -1 means not seen yet, and event times are never below 0.
        double menu_at = -1, panel_pressed_at = -1, played_at = -1;
        for (const auto& e : r.events) {
            // Only the first arrival counts; the player may come back to the menu later in the
            // session.
            if (e.kind == "screen" && e.name == "MainMenu" && menu_at < 0) menu_at = e.time;
            if (e.kind != "player" || e.name != "press") continue;
            if (e.detail.starts_with("Canvas/WhatsNewPanel/")) {
                // Passes on the first press, when the time is still -1, and fails on a second one.
                // The press hides the panel, so there should be nothing left to press.
                EXPECT_LT(panel_pressed_at, 0) << c.what << ": the panel was pressed again at " << e.time;
                EXPECT_NE(std::find(c.pressable.begin(), c.pressable.end(), e.detail), c.pressable.end()) << c.what << ": " << e.detail;
                panel_pressed_at = e.time;
            }
            if (e.detail == "Canvas/MainMenuPanel/PlayButton" && played_at < 0) played_at = e.time;
        }
        ASSERT_GE(menu_at, 0) << c.what;
        // Answered as the menu's own windows are, long before the player would press anything
        // on a screen it cannot read, and before it goes on to play.
        ASSERT_GE(panel_pressed_at, menu_at) << c.what;
        EXPECT_LT(panel_pressed_at - menu_at, 20) << c.what;
        // Also fails if the play button was never pressed, since -1 is below any press time.
        EXPECT_GT(played_at, panel_pressed_at) << c.what;
        EXPECT_GE(count(r, "screen", "GamePlay"), 1u) << c.what;
    }
}

TEST_F(SimSession, TheSameSeedRepeatsEveryRecordAndAChangeNoSceneReadsRepeatsThemToo) {
    // Two separate installs with the same default seed. Under one name the second run would find
    // what the first had stored.
    const auto once = brickyard::run_player(setup("once"));
    const auto again = brickyard::run_player(setup("again"));
    expect_same(once, again);

    SessionSetup unread = setup("unread");
    // Both keys are set explicitly, yet the records must equal those of the run without them.
    unread.remote_overrides = {{"IsSkipButtonAd", false}, {"AppOpenInterClose", false}};
    expect_same(once, brickyard::run_player(unread));

    const auto other = brickyard::run_player(setup("other", 4));
    // Compares only the number of events over both sessions. The seeds are fixed, so the outcome
    // does not vary from run to run.
    EXPECT_NE(other[0].events.size() + other[1].events.size(), once[0].events.size() + once[1].events.size());
}

// The records without the events of one format, for changes that touch only that format.
std::vector<sim::SessionRecord> without_format(std::vector<sim::SessionRecord> records, const std::string& format) {
    // The records come in by value, so erasing here leaves the caller's own untouched.
    for (auto& r : records) {
        // The spaces around the format make it match the middle word of a name such as "applovin
        // mrec request", and not a part of another word.
        std::erase_if(r.events, [&](const sim::SessionEvent& e) { return e.kind == "ad" && e.name.find(" " + format + " ") != std::string::npos; });
        // The sink measures carry no format in their names, so the dropped format's share could
        // not be taken out of them; they go altogether.
        std::erase_if(r.measures, [&](const auto& m) { return m.first.find(format) != std::string::npos || m.first.starts_with("sinks."); });
    }
    return records;
}

TEST_F(SimSession, AFormatNoScreenShowsLeavesEveryOtherDrawAsItWas) {
    // The player never opens the exit question, where the rectangle is shown: turning it on
    // or changing its fill moves nothing but the rectangle's own loads.
    auto base = [&](const std::string& name) {
        SessionSetup s = setup(name);
        // With a chance of 0 the player never opens the question that shows the rectangle.
        s.player_overrides.push_back({"screens.exit_and_stay", 0});
        return s;
    };
    SessionSetup off = base("mrec-off");
    off.remote_overrides = {{"AdMrec", false}};
    SessionSetup on = base("mrec-on");
    on.remote_overrides = {{"AdMrec", true}};
    on.profile_overrides = {{"/applovin/formats/mrec/fill", 0.3}};
    const auto with = brickyard::run_player(on);
    std::size_t mrec_loads = 0;
    for (const auto& r : with) mrec_loads += count(r, "ad", "applovin mrec request");
    // Shows that the format really was loading in one of the runs. If it were not, the comparison
    // below would prove nothing.
    EXPECT_GT(mrec_loads, 0u);
    expect_same(without_format(brickyard::run_player(off), "mrec"), without_format(with, "mrec"));
}

TEST_F(SimSession, RevenueOfANetworkPayingInAnotherCurrencyIsConvertedWithTheProfilesRate) {
    nlohmann::json profile;
    std::ifstream(kAssets / "ads" / "default.json") >> profile;
    // The fixture only clears this directory, and an output stream does not create the directories
    // of its path.
    std::filesystem::create_directories(work_);
    auto with_currency = [&](const std::string& name, const std::string& currency) {
        // Each call edits its own copy, so one currency does not leak into the next run.
        nlohmann::json p = profile;
        p["admob"]["currency"] = currency;
        // A rate far from 1 makes a missed conversion plain: the revenue would stay the same
        // instead of doubling.
        p["usd_rates"] = {{"EUR", 2.0}};
        const auto file = work_ / (name + ".json");
        std::ofstream(file) << p.dump();
        SessionSetup s = setup(name);
        s.profile = file;
        s.player_overrides.push_back({"sessions.count", 1});
        return s;
    };
    const auto usd = brickyard::run_player(with_currency("usd", "USD"));
    const auto eur = brickyard::run_player(with_currency("eur", "EUR"));
    // Stops here if AdMob earned nothing, because then 2 × 0 = 0 would pass below.
    ASSERT_GT(measure(usd[0], "revenue.admob.interstitial"), 0);
    // Same seed and same ads, so only the conversion differs. Rounding may differ a little between
    // the two sums, hence the tolerance.
    EXPECT_NEAR(measure(eur[0], "revenue.admob.interstitial"), 2 * measure(usd[0], "revenue.admob.interstitial"), 1e-12);
    // AppLovin's currency was not changed, so its revenue must be equal to the last bit.
    EXPECT_EQ(measure(eur[0], "revenue.applovin.interstitial"), measure(usd[0], "revenue.applovin.interstitial"));

    // Caught by hand because the text matters: it has to name the missing rate's path and the
    // network that needs it. Reaching the line after the call is itself a failure.
    try {
        brickyard::run_player(with_currency("jpy", "JPY"));
        ADD_FAILURE() << "a currency without a rate ran";
    } catch (const sim::InputError& e) {
        EXPECT_NE(std::string(e.what()).find("$.usd_rates.JPY: missing (admob pays in JPY)"), std::string::npos) << e.what();
    }
}

// A guard taken away through a test seam, in real sessions.
struct Seam {
    // The full name of the measure that must rise above 0.
    const char* counter;
    // Overrides that make the situation likely enough to occur within a single session.
    std::vector<std::pair<std::string, nlohmann::json>> player;
    // Used as the after_frame hook, so it runs once per frame and has to decide for itself when to
    // act.
    std::function<void(Game&)> remove_guard;
};

TEST_F(SimSession, EveryNeverCounterFiresOnceItsGuardIsTakenAway) {
    // The network reports a watched video's reward a second time, after it closed.
    auto duplicate_reward = [](bool guard_off) -> std::function<void(Game&)> {
        // What is remembered from one frame to the next: the reward to report again, and whether
        // that report is still to come.
        struct Pending {
            Ads_Manager::RewardUserDelegate reward;
            bool due = false;
        };
        // Shared, because std::function copies its lambda and the state has to outlive this call.
        auto pending = std::make_shared<Pending>();
        return [pending, guard_off](Game&) {
            sandbox::AdStage& stage = sandbox::AdSandbox::current()->stage();
            // The delegate may be empty, hence the check. Repeating the call each frame also
            // covers a delegate that is assigned later.
            if (guard_off && Ads_Manager::NotifyReward()) Ads_Manager::NotifyReward().pay_every_call_for_tests();
            // True from the frame the video completes until it leaves the screen. The delegate is
            // kept now, while it can still be had, and the report waits for the close.
            if (stage.top_completed() && stage.top()->format == sandbox::AdFormat::Rewarded) {
                pending->reward = Ads_Manager::NotifyReward();
                pending->due = true;
            } else if (pending->due && !stage.full_screen_showing()) {
                // Cleared before the call, so each video is reported again only once.
                pending->due = false;
                pending->reward();
            }
        };
    };
    // The broker pays a rewarded video the player closed early.
    auto pay_on_early_close = [](Game&) {
        sandbox::AdStage& stage = sandbox::AdSandbox::current()->stage();
        // Acts only after half a second on screen and before completion, so the payment cannot
        // belong to a watched video. The player settings for this seam make each video close
        // early.
        if (stage.top() && stage.top()->format == sandbox::AdFormat::Rewarded && !stage.top_completed() &&
            stage.top_elapsed() > 0.5 && Ads_Manager::NotifyReward())
            Ads_Manager::NotifyReward()();
    };
    // A network opens its ad over the one on screen.
    auto open_over = [](Game&) {
        sandbox::AdStage& stage = sandbox::AdSandbox::current()->stage();
        // A short window one second in. Once the app-open is on top, the format test keeps this
        // from opening another one over it.
        if (stage.top() && stage.top()->format == sandbox::AdFormat::Interstitial && stage.top_elapsed() > 1 &&
            stage.top_elapsed() < 1.15) {
            sandbox::FullScreenShow over;
            over.network = sandbox::AdNetwork::Admob;
            over.format = sandbox::AdFormat::AppOpen;
            over.unit = "over";
            stage.open(std::move(over));
        }
    };
    // A network opens an app-open in the frame another full-screen ad closes (the broker shows
    // none then, whatever its mark says).
    auto open_on_close = [was_up = std::make_shared<bool>(false)](Game&) {
        sandbox::AdStage& stage = sandbox::AdSandbox::current()->stage();
        const bool up = stage.top() != nullptr;
        // Up in the last frame and gone in this one means an ad has just closed. The ad opened
        // here is followed in the same way, so its own closing opens the next one.
        if (*was_up && !up) {
            sandbox::FullScreenShow after;
            after.network = sandbox::AdNetwork::Applovin;
            after.format = sandbox::AdFormat::AppOpen;
            after.unit = "after";
            stage.open(std::move(after));
        }
        *was_up = stage.top() != nullptr;
    };
    // The notice is never up and the question counts as answered.
    auto no_consent = [](Game&) {
        // Set again after each frame, since the game may set these marks itself while the notice
        // is up.
        ad_consent::set_notice_showing(false);
        ad_consent::set_question_not_asked(true);
    };
    // Most offers are accepted and no video is closed early, so rewards are properly earned and a
    // second payment is the only fault.
    const std::vector<std::pair<std::string, nlohmann::json>> offers = {{"screens.accept_offer", 0.9}, {"ads.close_early", 0}};
    // The consent row slows the player to 6 to 8 seconds of thought per screen, which leaves the
    // notice up long enough for an ad to come over it.
    const std::vector<Seam> seams = {
        {"never.app_open_after_ad", {}, open_on_close},
        {"never.reward_granted_twice", offers, duplicate_reward(true)},
        {"never.reward_without_watch", {{"screens.accept_offer", 0.9}, {"ads.close_early", 1}}, pay_on_early_close},
        {"never.ad_over_consent", {{"screens.think_seconds", {6, 8}}}, no_consent},
        {"never.two_full_screen_ads", {}, open_over},
    };
    for (const Seam& seam : seams) {
        SessionSetup s = setup(std::string("seam-") + seam.counter);
        // The seam's own settings go behind the common ones, as some repeat a key that is already
        // there.
        s.player_overrides.insert(s.player_overrides.end(), seam.player.begin(), seam.player.end());
        s.player_overrides.push_back({"sessions.count", 1});
        s.after_frame = seam.remove_guard;
        // How often the counter fires depends on the session, so only more than 0 is required.
        EXPECT_GT(total(brickyard::run_player(s), seam.counter), 0) << seam.counter;
    }
    // With the one-shot reward in place, the duplicate report pays nothing.
    SessionSetup kept = setup("guard-kept");
    kept.player_overrides.insert(kept.player_overrides.end(), offers.begin(), offers.end());
    kept.player_overrides.push_back({"sessions.count", 1});
    // The same duplicate report as in the seam, but the delegate keeps its one-shot behaviour.
    kept.after_frame = duplicate_reward(false);
    const auto records = brickyard::run_player(kept);
    // At least one video was completed, so there was a reward to report a second time.
    EXPECT_GE(total(records, "rewards.watched"), 1);
    EXPECT_EQ(total(records, "never.reward_granted_twice"), 0);
}

}  // namespace

namespace {

// The ad events of a record in order, with the consent notice's changes between them.
std::vector<std::string> consent_and_ads(const sim::SessionRecord& r) {
    std::vector<std::string> out;
    // An entry is name, space, detail. Ads shown without a detail therefore end in a space, which
    // the comparison in the test below includes.
    for (const auto& e : r.events)
        if ((e.kind == "screen" && e.name == "consent notice") || (e.kind == "ad" && e.name.ends_with(" shown")))
            out.push_back(e.name + " " + e.detail);
    return out;
}

sandbox::FullScreenShow seam_interstitial() {
    // Only these three fields are set; the others keep the defaults of the type.
    sandbox::FullScreenShow show;
    show.network = sandbox::AdNetwork::Applovin;
    show.format = sandbox::AdFormat::Interstitial;
    show.unit = "seam";
    return show;
}

// Reads the scene itself and not the consent mark, so the test does not rest on the state it is
// checking. The path may not exist, hence the null test before the panel is used.
bool consent_panel_up(Game& game) {
    engine::GameObject* panel = game.runtime().find_path("Canvas/ConsentPanel");
    return game.runtime().active_scene_name() == "Launch" && panel && panel->active_in_hierarchy();
}

}  // namespace

TEST_F(SimSession, AnAdCountsOverTheConsentNoticeOnlyWhenTheNoticeIsOnScreenAsItShows) {
    struct Case {
        const char* what;
        bool over_notice;   // the seam's ad covers the notice
    };
    for (const Case c : {Case{"an ad the frame after OK", false}, Case{"an ad the frame the notice comes up", true}}) {
        SessionSetup s = setup(std::string("consent-") + (c.over_notice ? "over" : "after"));
        s.player_overrides.push_back({"sessions.count", 1});
        // Shared with the hooks, which are copied into the setup; the test reads the result after
        // the run.
        auto answered = std::make_shared<bool>(false);
        auto opened = std::make_shared<bool>(false);
        // Notes the press on OK, which the frame hook then waits for in the case without overlap.
        s.before_press = [answered](const engine::Button& b) {
            if (b.game_object().path().ends_with("ConsentPanel/OkButton")) *answered = true;
        };
        s.after_frame = [c, answered, opened](Game& game) {
            // Opens one ad per run: as soon as the panel is up in one case, once OK has been
            // pressed in the other.
            if (*opened || (c.over_notice ? !consent_panel_up(game) : !*answered)) return;
            *opened = true;
            sandbox::AdSandbox::current()->stage().open(seam_interstitial());
        };
        const auto records = brickyard::run_player(s);
        // If the ad never opened, the count of 0 expected in the first case would pass for
        // nothing.
        ASSERT_TRUE(*opened) << c.what;
        EXPECT_EQ(measure(records[0], "never.ad_over_consent"), c.over_notice ? 1 : 0) << c.what;
        const auto order = consent_and_ads(records[0]);
        // The notice up, the notice gone and at least one ad; the indexes below need the first
        // two.
        ASSERT_GE(order.size(), 3u) << c.what;
        EXPECT_EQ(order[0], "consent notice up") << c.what;
        // The order of the second entry is what separates the cases: the ad comes before the
        // notice goes, or the notice is gone first.
        EXPECT_EQ(order[1], c.over_notice ? "applovin interstitial shown " : "consent notice gone") << c.what;
    }
}

TEST_F(SimSession, APlayerBackToAnAdThatOpenedAsItLeftGetsNoAppOpenAfterTheAd) {
    // The game shows an interstitial in the frame the player leaves; the player stays away
    // longer than the ad plays, and comes back to it.
    SessionSetup s = setup("back-to-an-ad");
    // Two leaves a minute over four minutes give several returns, and 40 to 60 seconds away
    // outlast the ad.
    s.player_overrides.insert(s.player_overrides.end(),
                              {{"sessions.count", 1}, {"sessions.minutes", 4}, {"leaving.per_minute", 2}, {"leaving.away_seconds", {40, 60}}});
    // Turns the app-open during play on, so that one could follow a return if nothing held it
    // back.
    s.remote_overrides = {{"InGameAppOpen", true}};
    // Leaves out the launch scene, and does nothing while there is no manager to ask.
    s.after_leaving = [](Game& game) {
        if (game.runtime().active_scene_name() != "Launch" && Ads_Manager::instance()) Ads_Manager::instance()->ShowInterstitial();
    };
    const auto records = brickyard::run_player(s);
    const sim::SessionRecord& r = records[0];
    // Returns to an ad on screen, and returns to the game itself.
    std::size_t back_to_ad = 0, back_to_game = 0;
    // Both describe the current absence: covered is cleared at each leave and set by an ad that is
    // shown before the return.
    bool away = false, covered = false;
    for (std::size_t i = 0; i < r.events.size(); ++i) {
        const auto& e = r.events[i];
        if (e.kind == "player" && e.name == "leave") away = true, covered = false;
        if (away && e.kind == "ad" && e.name.ends_with(" shown")) covered = true;
        if (e.kind == "player" && e.name == "return") {
            away = false;
            // The focus must come back in the event right after the return. The index test covers
            // a return that ends the record.
            const bool gave_focus = i + 1 < r.events.size() && r.events[i + 1].kind == "focus" && r.events[i + 1].name == "gained";
            // Exactly one of the two must hold: a return to an ad gives no focus, and a return to
            // the game does.
            EXPECT_NE(covered, gave_focus) << "a return at " << e.time << (covered ? " to an ad gave the game its focus" : " took no focus");
            // The conditional yields the counter itself, so the increment lands on the one that
            // was chosen.
            ++(covered ? back_to_ad : back_to_game);
        }
    }
    EXPECT_GE(back_to_ad, 1u);
    // The ad's time on screen while the player was away counts apart.
    EXPECT_GT(measure(r, "time_in_ads_away"), 0);
    // Satisfied by a return to the game itself or by any app-open shown during the session.
    EXPECT_GE(back_to_game + count(r, "ad", "applovin appopen shown") + count(r, "ad", "admob appopen shown"), 1u);
    EXPECT_EQ(measure(r, "never.app_open_after_ad"), 0);
    EXPECT_EQ(measure(r, "never.two_full_screen_ads"), 0);
}

TEST_F(SimSession, APlayersDeviceIsDrawnOnceAndChangesWhatAdsShow) {
    auto with_device = [&](const std::string& name, double offline, nlohmann::json memory) {
        SessionSetup s = setup(name);
        // A chance of 0 or 1 and a single memory size leave nothing to the draw, so the device is
        // exactly the one asked for.
        s.player_overrides.insert(s.player_overrides.end(), {{"sessions.count", 1}, {"device.offline", offline}, {"device.memory_mb", memory}});
        return brickyard::run_player(s);
    };
    auto admob = [](const sim::SessionRecord& r) {
        // The interstitial, app-open and banner impressions of AdMob, added up.
        return measure(r, "impressions.admob.interstitial") + measure(r, "impressions.admob.appopen") + measure(r, "impressions.admob.banner");
    };
    // At 1,024 MB the game turns its AdMob ads off; above, it shows them.
    const auto small = with_device("small", 0, 1024), large = with_device("large", 0, 4096);
    EXPECT_EQ(measure(small[0], "device.memory_mb"), 1024);
    EXPECT_EQ(measure(large[0], "device.memory_mb"), 4096);
    EXPECT_EQ(admob(small[0]), 0);
    EXPECT_GT(admob(large[0]), 0);
    // Offline: nothing loads, nothing is paid.
    const auto offline = with_device("offline", 1, 4096);
    EXPECT_EQ(measure(offline[0], "device.offline"), 1);
    EXPECT_EQ(measure(offline[0], "full_screen_ads"), 0);
    EXPECT_EQ(measure(offline[0], "revenue"), 0);
    // The same device online does earn, so the zeros above come from being offline and not from a
    // session without ads.
    EXPECT_GT(measure(large[0], "revenue"), 0);

    // Drawn per player: the same in every session and configuration, different between players.
    std::map<std::size_t, double> memory_of;
    for (const char* adinter : {"true", "false"}) {
        for (std::size_t player : {0u, 1u, 2u}) {
            // A fresh install for each configuration and player, so equal devices across
            // configurations cannot come from stored data.
            SessionSetup s = setup(std::string("draw-") + adinter + std::to_string(player));
            s.player = player;
            // Replaces the common overrides instead of adding to them. Two sessions of 0.2
            // minutes, 12 seconds each, are enough, since only the device is read.
            s.player_overrides = {{"sessions.count", 2}, {"sessions.minutes", 0.2}};
            s.remote_overrides = {{"AdInter", std::string(adinter) == "true"}};
            for (const auto& r : brickyard::run_player(s)) {
                const double mb = measure(r, "device.memory_mb");
                EXPECT_GE(mb, 768);
                EXPECT_LE(mb, 8192);
                // Memory is drawn in whole megabytes.
                EXPECT_EQ(mb, std::floor(mb));
                // Stores the value only for the player's first record and otherwise leaves it
                // alone. Two configurations of two sessions give four records per player, and the
                // later three are compared with the first.
                const auto [it, first] = memory_of.emplace(player, mb);
                EXPECT_EQ(it->second, mb) << "player " << player << " changed its device";
            }
        }
    }
    EXPECT_EQ(memory_of.size(), 3u);
    // Two of the three players may draw the same size; only all three being equal fails.
    EXPECT_TRUE(memory_of[0] != memory_of[1] || memory_of[1] != memory_of[2]);
}
