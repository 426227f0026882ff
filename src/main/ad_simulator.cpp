/*
 * Plays one headless game session in simulated time and tallies what the ads did. run_session
 * starts a Game and hangs two observers on it: a log sink that counts reward hooks and a stage
 * recorder that keeps the ad events. The recorder also reads and resets the sink's per-ad count.
 * Each pass of the frame loop lets the player model act, waits for queued work, then advances the
 * manual clock and steps the runtime. The player's random choices share one seeded dice, so adding
 * or reordering a draw changes the rest of the session.
 */
#include "main/ad_simulator.h"

#include <cmath>
#include <memory>

#include "engine/wall_clocks.h"
#include "main/game.h"
#include "platform/analytics.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/ui.h"
#include "sandbox/ads/ad_dice.h"
#include "sandbox/ads/ad_sandbox.h"
#include "sandbox/analytics_local.h"

namespace brickyard {

namespace {

using sandbox::AdEventKind;
using sandbox::AdEventRecord;
using sandbox::AdFormat;

// Counts reward hooks from the log: a hook of a rewarded request writes "#TEMPFIX:" when the
// reward arrives, outside the request's own "rewardcall" ... "adcallllReward", "#TEMPFIX:".
class RewardHookCounter : public engine::LogSink {
public:
    // A small state machine over exact message texts. The "#TEMPFIX:" that follows
    // "adcallllReward" only closes the request, and one inside a request that is not closing yet
    // is ignored. The sequence "rewardcall", "adcallllReward", "#TEMPFIX:", "#TEMPFIX:" therefore
    // counts one grant.
    void write(const engine::LogEntry& entry) override {
        const std::string& m = entry.message;
        if (m == "rewardcall") {
            in_request_ = true;
        } else if (m == "adcallllReward") {
            closing_request_ = true;
        } else if (m == "#TEMPFIX:") {
            if (closing_request_) {
                closing_request_ = in_request_ = false;
            } else if (!in_request_) {
                ++granted;
                ++granted_for_current_ad;
            }
        }
    }
    int granted = 0;
    // Reset from outside, by the stage recorder in run_session, whenever a rewarded ad is shown.
    int granted_for_current_ad = 0;

private:
    bool in_request_ = false;
    bool closing_request_ = false;
};

// Takes the sink out again on every way out of run_session, exceptions included. It is declared
// after the game there, so the sink is gone before the game is destroyed.
struct SinkGuard {
    std::shared_ptr<engine::LogSink> sink;
    ~SinkGuard() { engine::remove_log_sink(sink); }
};

// An inactive object ends the descent, so nothing below it is offered to the player.
void collect_buttons(engine::GameObject& object, std::vector<engine::Button*>& out) {
    if (!object.active_in_hierarchy()) return;
    if (auto* b = object.get_component<engine::Button>(); b && b->interactable && b->is_active_and_enabled()) out.push_back(b);
    for (engine::GameObject* child : object.children()) collect_buttons(*child, out);
}

// Depth first: an object's own components are tried before its children's, and the first match
// wins.
engine::Component* find_live_component(engine::GameObject& object, std::string_view type_name) {
    if (!object.active_in_hierarchy()) return nullptr;
    for (auto& c : object.components())
        if (c->is_active_and_enabled() && c->type_name() == type_name) return c.get();
    for (engine::GameObject* child : object.children())
        if (auto* c = find_live_component(*child, type_name)) return c;
    return nullptr;
}

double exponential(sandbox::AdDice& dice, double mean) { return -std::log(1.0 - dice.unit()) * mean; }

// Reward request codes the player presses: rewarded ones (1–4) more often than the
// interstitial-type ones (0, 9, 11, 13).
constexpr int kRewardedCodes[] = {1, 2, 3, 4};
// The picks below use `% 4`, so both tables must keep four entries or that number must change with
// them.
constexpr int kInterstitialCodes[] = {0, 9, 11, 13};

}  // namespace

SessionResult run_session(const SessionSetup& setup) {
    GameOptions options;
    options.assets_dir = setup.assets_dir;
    options.data_dir = setup.data_dir;
    options.installation = setup.installation;
    options.seed = setup.seed;
    options.headless = true;
    options.console_log = false;
    Game game(options);
    game.set_remote_config_source(setup.remote_config.string());

    auto hooks = std::make_shared<RewardHookCounter>();
    engine::add_log_sink(hooks);
    SinkGuard guard{hooks};

    // A returning player who accepted the consent notice, so that no notice holds ads back.
    game.runtime().settings().set_int("ConsentAd", 1);
    game.start();
    engine::Runtime& rt = game.runtime();
    sandbox::AdSandbox* ads = sandbox::AdSandbox::current();
    if (!ads) throw std::runtime_error("the game started no sandbox ad networks");
    sandbox::AdStage& stage = ads->stage();
    stage.self_close = true;

    SessionResult result;
    const double dt = setup.frame_seconds;
    // Far enough in the past that an app-open shown before any ad has closed is not taken for a
    // focus return.
    double last_focus_return = -1e9;   // when the last full-screen ad closed and gave focus back
    std::size_t top_changes = 0;   // Shown and Closed events: the ad on top may have changed
    stage.recorder = [&](const AdEventRecord& r) {
        result.events.push_back(r);
        // Only the close that leaves no full-screen ad counts. The half-frame margin below accepts
        // the same time stamp only: with frames of 0.1 s the limit is 0.05 s, and the next frame
        // is already too late.
        if (r.kind == AdEventKind::Closed && !stage.full_screen_showing()) last_focus_return = r.time;
        // Closes happen in the frame step, so the focus return is delivered in that same frame
        // (same time stamp) and the network's hidden event one frame later.
        if (r.kind == AdEventKind::Shown && r.format == AdFormat::AppOpen && r.time - last_focus_return < 0.5 * dt)
            ++result.focus_return_app_opens;
        // Grants are judged when the next rewarded ad is shown, because hooks may arrive after the
        // ad has closed. The last ad has no successor and is judged after the loop.
        if (r.kind == AdEventKind::Shown && r.format == AdFormat::Rewarded) {
            if (hooks->granted_for_current_ad > 1) ++result.rewards_granted_twice;
            hooks->granted_for_current_ad = 0;
        }
        if (r.kind == AdEventKind::Shown || r.kind == AdEventKind::Closed) ++top_changes;
        if (r.kind == AdEventKind::Rewarded) ++result.rewarded_watched;
    };

    sandbox::AdDice dice(sandbox::network_seed(setup.seed, sandbox::AdNetwork::Admob) ^ 0x5157u);
    const PlayerModel& p = setup.player;
    const double end = setup.minutes * 60;
    double next_button = exponential(dice, p.button_every);
    double next_reward = exponential(dice, p.reward_every);
    double next_leave = exponential(dice, p.leave_every);
    double come_back = -1;
    std::size_t seen_top_changes = 0;
    double close_top_at = -1, click_top_at = -1;
    std::vector<engine::Button*> buttons;

    // The branches are a priority order: ad on top, being away, leaving, reward press, button
    // press. Timers keep their due time while a higher branch holds the frame, so a button due at
    // 20 s under an ad that lasts until 30 s is pressed once the ad is gone.
    for (double t = 0; t < end; t += dt) {
        if (const sandbox::FullScreenShow* top = stage.top()) {
            // A new ad on top: decide how this player treats it.
            if (top_changes != seen_top_changes) {
                seen_top_changes = top_changes;
                // -1 means nothing is planned, which also drops plans made for the previous ad.
                close_top_at = click_top_at = -1;
                // A skipped ad is closed between 1 s and 80% of its view time: for 30 s that is 1
                // to 24 s after it came up. A very short ad gets exactly 1 s, since the span is
                // held at 0.
                if (top->format == AdFormat::Rewarded && !dice.chance(p.watch_rewarded))
                    close_top_at = t + 1 + dice.unit() * std::max(0.0, top->view_time * 0.8 - 1);
                if (dice.chance(p.click_ad)) click_top_at = t + 1;
            }
            if (click_top_at >= 0 && t >= click_top_at) {
                stage.click();
                click_top_at = -1;
            }
            if (close_top_at >= 0 && t >= close_top_at) {
                stage.request_close();
                close_top_at = -1;
            }
        } else if (come_back >= 0) {
            if (t >= come_back) {
                rt.set_focus(true);
                come_back = -1;
                next_leave = t + exponential(dice, p.leave_every);
            }
        } else if (t >= next_leave) {
            rt.set_focus(false);
            come_back = t + p.away_min + dice.unit() * (p.away_max - p.away_min);
        } else if (t >= next_reward) {
            // Drawn before the panel is looked for, so a press that finds no panel is spent and
            // not retried each frame.
            next_reward = t + exponential(dice, p.reward_every);
            for (engine::GameObject* root : rt.roots())
                if (engine::Component* panel = find_live_component(*root, "RewardedLoadingAds")) {
                    const bool rewarded = dice.chance(0.7);
                    const int code = rewarded ? kRewardedCodes[dice.next() % 4] : kInterstitialCodes[dice.next() % 4];
                    engine::call_handler(*panel, "setvalue", code);
                    break;
                }
        } else if (t >= next_button) {
            next_button = t + exponential(dice, p.button_every);
            // Gathered anew for each press, since the pointers may not outlive a frame step.
            buttons.clear();
            for (engine::GameObject* root : rt.roots()) collect_buttons(*root, buttons);
            if (!buttons.empty()) buttons[dice.next() % buttons.size()]->click();
        }

        // The limit is in real seconds, not simulated ones. Waiting here keeps the speed of queued
        // work from deciding which simulated frame sees its result.
        rt.queue()->wait_until_idle(std::chrono::seconds(30));
        // The clock moves by the same dt as the step, and before it, so code run in the step reads
        // the new time.
        game.manual_clock()->advance(dt);
        rt.step(dt);
        result.simulated_seconds = t + dt;
    }
    if (hooks->granted_for_current_ad > 1) ++result.rewards_granted_twice;
    result.rewards_granted = hooks->granted;
    // The count stays 0 when analytics has no service or one other than the local one.
    if (analytics::has_service())
        if (auto* local = dynamic_cast<sandbox::LocalAnalytics*>(&analytics::service()))
            result.analytics_impressions = local->written_count("ad_impression");
    result.attribution_records = ads->attribution().record_count();
    // The recorder refers to locals of this function, so it is detached before they go.
    stage.recorder = nullptr;
    return result;
}

}  // namespace brickyard
