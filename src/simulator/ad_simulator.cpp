/*
 * Plays a simulated player's sessions against the real game on a scripted clock and returns what
 * happened as timed events and measures. The inputs are checked, overridden and written to disk
 * once; a session then starts a game on them and advances it frame by frame, choosing between
 * watching an ad, leaving the app and acting on the screen. Ad events arrive through the stage's
 * recorder, rewards through a log sink, and screen changes by comparing the current scene with the
 * last one seen. Random draws come from streams separated by purpose, so extra draws for one
 * purpose do not shift those of another.
 */
#include "simulator/ad_simulator.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "app/levels.h"
#include "engine/application_scripted.h"
#include "engine/installation.h"
#include "engine/wall_clocks.h"
#include "json/bounded_json.h"
#include "game/game.h"
#include "simulator/random_streams.h"
#include "simulator/screen_walk.h"
#include "simulator/session_events.h"
#include "simulator/session_measures.h"
#include "platform/analytics.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/ui.h"
#include "sandbox/ads/ad_sandbox.h"
#include "sandbox/ads/behaviour_profile.h"
#include "sandbox/analytics_local.h"

namespace brickyard {

namespace {

using nlohmann::json;
using sandbox::AdEventKind;
using sandbox::AdEventRecord;
using sim::Purpose;
using sim::SessionEvent;
namespace ev = sim::events;

// The inputs of every session of a configuration, checked and written once.
struct Prepared {
    // The installation and remote_config paths name the copies written by prepare(), with the
    // overrides already applied, not the files the setup pointed to.
    std::filesystem::path assets, installation, remote_config;
    sandbox::BehaviourProfile profile;
    sim::PlayerModel model;
};

json read_object(const std::filesystem::path& file) {
    bounded_json::Problem problem;
    auto j = bounded_json::parse_file(file, problem);
    // A problem with a line number is a syntax error and is described with its position; without
    // one the reason stands alone, since the text itself was not at fault.
    if (!j) throw sim::InputError(file.string() + ": " + (problem.line ? "not valid JSON (" + problem.describe() + ")" : problem.reason));
    if (!j->is_object()) throw sim::InputError(file.string() + ": not a JSON object");
    return std::move(*j);
}

// A key that is absent and one that holds something other than a string both give an empty string,
// which prepare() treats as not configured.
std::string text_setting(const json& installation, const char* key) {
    return installation.contains(key) && installation[key].is_string() ? installation[key].get<std::string>() : std::string();
}

void write_file(const std::filesystem::path& file, const json& j) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << j.dump(2);
    // If the file could not be opened, the stream is already in a failed state and the output
    // above does nothing, so this one test reports that case as well.
    if (!out) throw sim::InputError(file.string() + ": cannot be written");
}

// Resolves the installation's files, applies the configuration's overrides and writes what the
// game reads into the player's data directory ("sim-inputs").
Prepared prepare(const SessionSetup& setup) {
    Prepared p;
    p.assets = setup.assets_dir.empty() ? default_assets_dir() : setup.assets_dir;
    const std::filesystem::path installation_file =
        setup.installation.empty() ? p.assets / "installation" / "default.json" : setup.installation;
    json installation = read_object(installation_file);

    std::filesystem::path remote = setup.remote_config;
    if (remote.empty()) {
        const std::string source = text_setting(installation, "remote_config_source");
        if (source.empty()) throw sim::InputError(installation_file.string() + ": names no remote configuration");
        // A source named in the installation is resolved against the installation file's own
        // directory, whereas the ad profile below is resolved against the assets directory.
        remote = engine::resolve_asset_path(source, std::filesystem::absolute(installation_file).parent_path());
    }
    std::filesystem::path profile = setup.profile;
    if (profile.empty()) {
        const std::string configured = text_setting(installation, "ad_profile");
        profile = configured.empty() ? p.assets / "ads" / "default.json" : std::filesystem::path(engine::resolve_asset_path(configured, p.assets));
    }

    const json remote_json = sim::override_remote_config(read_object(remote), setup.remote_overrides, p.assets);
    const json profile_json = sim::override_profile(read_object(profile), setup.profile_overrides);
    p.profile = sandbox::parse_profile(profile_json.dump(), profile.string());
    // Checked here for all networks, before a game starts, because on_ad_event() dereferences the
    // rate without a test when it converts an impression's revenue.
    for (std::size_t n = 0; n < sandbox::kAdNetworkCount; ++n) {
        const std::string& currency = p.profile.networks[n].currency;
        if (!p.profile.usd_rate(currency))
            throw sim::InputError(profile.string() + ": $.usd_rates." + currency + ": missing (" +
                                  std::string(sandbox::network_name(static_cast<sandbox::AdNetwork>(n))) + " pays in " + currency + ")");
    }
    p.model = setup.model;
    sim::apply_player_overrides(p.model, setup.player_overrides);
    sim::check_setting_overrides(setup.setting_overrides);

    const std::filesystem::path dir = setup.data_dir / "sim-inputs";
    std::filesystem::create_directories(dir);
    p.remote_config = dir / "remote_config.json";
    write_file(p.remote_config, remote_json);
    write_file(dir / "ad_profile.json", profile_json);
    // The installation is written last because it has to name the two files written above.
    // Absolute paths keep them independent of the directory against which the game resolves
    // relative ones.
    installation["ad_profile"] = std::filesystem::absolute(dir / "ad_profile.json").string();
    installation["remote_config_source"] = std::filesystem::absolute(p.remote_config).string();
    p.installation = dir / "installation.json";
    write_file(p.installation, installation);
    return p;
}

// Maps one unit draw linearly onto the range: for 2 to 6, a draw of 0.25 gives 3.
double draw(sandbox::AdDice& dice, sim::Range r) { return r.min + (r.max - r.min) * dice.unit(); }

// Both draws are made whatever the model says, so a player keeps its device across configurations.
sim::PlayerDevice draw_device(const SessionSetup& setup, const sim::PlayerModel& model) {
    // The stream is taken for session 0 whichever session is running, so all sessions of a player
    // get the same device.
    sandbox::AdDice dice = sim::stream(setup.seed, setup.player, 0, Purpose::Device);
    sim::PlayerDevice device;
    device.offline = dice.unit() < model.offline;
    // Widening the range by one before rounding down gives the top value as large a share as the
    // others: for 2 to 4, a draw of 0.5 gives 2 + 3 * 0.5 = 3.5, so 3. The clamp on the next line
    // keeps a draw at the very top of the range from giving 5.
    device.memory_mb = static_cast<int>(std::floor(draw(dice, {model.memory_mb.min, model.memory_mb.max + 1})));
    device.memory_mb = std::min(device.memory_mb, static_cast<int>(model.memory_mb.max));
    return device;
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Reward hooks and grants as the game logs them: the router's completion hook writes
// "#TEMPFIX:" when the reward arrives, outside a request's own "rewardcall" ... "adcallllReward",
// "#TEMPFIX:"; a rewarded offer says when it pays. Lines of other threads (another game's) are
// not this session's.
class RewardWatcher : public engine::LogSink {
public:
    RewardWatcher(engine::Runtime& runtime, std::function<void(std::string_view, std::string)> emit)
        : runtime_(runtime), emit_(std::move(emit)) {}

    void write(const engine::LogEntry& entry) override {
        if (!runtime_.on_main_thread()) return;
        const std::string& m = entry.message;
        if (m == "rewardcall") {
            in_request_ = true;
        } else if (m == "adcallllReward") {
            closing_request_ = true;
        } else if (m == "#TEMPFIX:") {
            // The marker right after "adcallllReward" ends the request and is swallowed; one that
            // comes earlier in the request is ignored; one outside a request is reported as a
            // hook. So "rewardcall", "adcallllReward", "#TEMPFIX:", "#TEMPFIX:" emits one hook,
            // for the last line.
            if (closing_request_) closing_request_ = in_request_ = false;
            else if (!in_request_) emit_(ev::kHook, {});
        } else if (m.starts_with(kOfferPrefix) && ends_with(m, kOfferSuffix)) {
            // Cuts out the offer's name: "Rewarded offer 'Coins' grants its reward" has 40
            // characters, less 16 for the prefix and 19 for the suffix, which leaves the 5 of
            // "Coins".
            emit_(ev::kGrant, m.substr(kOfferPrefix.size(), m.size() - kOfferPrefix.size() - kOfferSuffix.size()));
        }
    }

private:
    static constexpr std::string_view kOfferPrefix = "Rewarded offer '";
    static constexpr std::string_view kOfferSuffix = "' grants its reward";
    engine::Runtime& runtime_;
    std::function<void(std::string_view, std::string)> emit_;
    bool in_request_ = false;
    bool closing_request_ = false;
};

// Removes the sink on every way out of the scope, exceptions included. In run() it is declared
// after the game and so destroyed before it, which matters because the watcher holds a reference
// to the game's runtime.
struct SinkGuard {
    std::shared_ptr<engine::LogSink> sink;
    ~SinkGuard() { engine::remove_log_sink(sink); }
};

bool carries(const engine::GameObject& object, std::string_view type_name) {
    for (auto& c : object.components())
        if (c->type_name() == type_name) return true;
    return false;
}

// One play session, good for a single run() because that moves the record out. The inputs and the
// setup are held by reference and must outlive it. The loop in run() owns the time; the callbacks
// from the stage, the log and the walk add to the same record, stamped with the current now_.
class Session {
public:
    Session(const Prepared& inputs, const SessionSetup& setup, std::size_t session, double start_day)
        : in_(inputs), setup_(setup), device_(draw_device(setup, inputs.model)), decide_(sim::stream(setup.seed, setup.player, session, Purpose::Decisions)),
          view_(sim::stream(setup.seed, setup.player, session, Purpose::AdViewing)),
          leave_(sim::stream(setup.seed, setup.player, session, Purpose::Leaving)),
          walk_(in_.model, decide_,
                {[this](const sim::ScreenButton& b) { press(b); }, [this](bool fail) { return end_level(fail); }}) {
        record_.configuration = setup.configuration;
        record_.player = setup.player;
        record_.session = session;
        record_.start_day = start_day;
    }

    sim::SessionRecord run(double seconds) {
        GameOptions options;
        options.assets_dir = in_.assets;
        options.data_dir = setup_.data_dir;
        options.installation = in_.installation;
        options.seed = sim::stream_seed(setup_.seed, setup_.player, record_.session, Purpose::Game);
        options.scripted_clock = true;
        options.console_log = false;
        options.shared_builds = setup_.shared_builds;
        options.draws_world = false;   // nothing draws a simulated session
        Game game(options);
        game.set_remote_config_source(in_.remote_config.string());
        engine::Runtime& rt = game.runtime();
        // The install's clock moves on by the days since the first session.
        game.manual_clock()->advance(record_.start_day * 86400);
        // Written for the first session only, so later sessions do not overwrite what the game has
        // since made of these settings. The cast drops fractions: 2.7 becomes 2.
        if (record_.session == 0)
            for (const auto& [key, value] : setup_.setting_overrides) rt.settings().set_int(key, static_cast<int>(value.get<double>()));
        // The player's device, through the same seams as the script commands `network none` and `memory MB`.
        if (engine::ScriptedApplication* app = game.scripted_application()) {
            if (device_.offline) app->set_reachability(engine::NetworkReachability::NotReachable);
            app->set_memory_mb(device_.memory_mb);
        }

        auto watcher = std::make_shared<RewardWatcher>(rt, [this](std::string_view name, std::string detail) {
            emit(ev::kReward, std::string(name), std::move(detail));
        });
        // Added before the game starts, so that rewards logged during start-up are caught as well.
        engine::add_log_sink(watcher);
        SinkGuard guard{watcher};

        game.start();
        sandbox::AdSandbox* ads = sandbox::AdSandbox::current();
        if (!ads) throw std::runtime_error("the game started no sandbox ad networks");
        // Both pointers must be set before the recorder is attached and before the first
        // observe_screens(), since those paths dereference them.
        stage_ = &ads->stage();
        rt_ = &rt;
        stage_->self_close = true;
        stage_->recorder = [this](const AdEventRecord& r) { on_ad_event(r); };

        const double dt = setup_.frame_seconds;
        next_action_ = draw(decide_, in_.model.think_seconds);
        // Records the opening screen at time 0; the initial scene index of -1 makes the first
        // scene count as a change.
        observe_screens();
        while (now_ < seconds) {
            if (stage_->full_screen_showing()) {
                watch_ad();
            } else if (now_ >= next_action_) {
                // The pause until the next action is drawn first, and the per-minute chance of
                // leaving is scaled to its length, so a long pause carries a larger risk than a
                // short one. A due action waits while a full-screen ad is showing.
                const double waited = draw(decide_, in_.model.think_seconds);
                next_action_ = now_ + waited;
                if (leave_.chance(sim::chance_within(in_.model.leave_per_minute, waited))) {
                    go_away(game, seconds);
                    // go_away() has already run a frame and moved the clock, so the session's end
                    // has to be tested again before another step.
                    continue;
                }
                act(rt, waited);
            }
            step(game, dt);
        }
        // Detached before the record is moved out, since the callback would otherwise write ad
        // events from the game's teardown into it.
        stage_->recorder = nullptr;
        record_.seconds = seconds;
        record_.measures = sim::session_measures(record_.events, seconds);
        // Stays 0 when there is no analytics service or it is not the local one, so the measure is
        // present in every record.
        int analytics_impressions = 0;
        if (analytics::has_service())
            if (auto* local = dynamic_cast<sandbox::LocalAnalytics*>(&analytics::service()))
                analytics_impressions = local->written_count("ad_impression");
        record_.measures.emplace_back("sinks.analytics_ad_impression", analytics_impressions);
        record_.measures.emplace_back("sinks.attribution_records", ads->attribution().record_count());
        record_.measures.emplace_back("device.offline", device_.offline ? 1 : 0);
        record_.measures.emplace_back("device.memory_mb", device_.memory_mb);
        return std::move(record_);
    }

private:
    void emit(std::string_view kind, std::string name, std::string detail = {}, double value = 0) {
        record_.events.push_back(SessionEvent{now_, std::string(kind), std::move(name), std::move(detail), value});
    }

    // Runs one frame. Background work first gets up to 30 seconds to finish, so its results do not
    // depend on how fast the machine is. Time moves before the game steps, so whatever happens in
    // the frame carries the frame's end time: with now_ at 10 and a dt of 0.5, events are stamped
    // 10.5.
    void step(Game& game, double dt) {
        engine::Runtime& rt = game.runtime();
        rt.queue()->wait_until_idle(std::chrono::seconds(30));
        now_ += dt;
        game.manual_clock()->advance(dt);
        rt.step(dt);
        observe_screens();
        if (setup_.after_frame) setup_.after_frame(game);
    }

    void on_ad_event(const AdEventRecord& r) {
        const bool full_screen = sandbox::is_full_screen(r.format);
        // What the screen shows at the moment the ad covers it (the consent notice may have
        // gone or come within this frame).
        if (full_screen && r.kind == AdEventKind::Shown) observe_screens();
        // The stage gives the app's focus to the first full-screen ad and takes it back from
        // the last; this runs before the stage changes its stack.
        if (full_screen && r.kind == AdEventKind::Shown && !stage_->full_screen_showing())
            emit(ev::kFocus, std::string(ev::kLost), std::string(ev::kByAd));
        const std::string name = std::string(sandbox::network_name(r.network)) + " " + std::string(sandbox::format_name(r.format)) +
                                 " " + std::string(sandbox::event_kind_name(r.kind));
        double value = 0;
        // Impressions are recorded in US dollars. Applovin's revenue is taken as it is, while
        // another network's is multiplied by its currency's rate: 0.02 at a rate of 1.5 becomes
        // 0.03.
        if (r.kind == AdEventKind::Impression) {
            const std::string& currency = in_.profile.network(r.network).currency;
            value = r.revenue * (r.network == sandbox::AdNetwork::Applovin ? 1.0 : *in_.profile.usd_rate(currency));
        }
        emit(ev::kAd, name, r.kind == AdEventKind::DisplayFailed ? r.cause : r.filler, value);
        // Closings count as well as openings, because closing an ad may uncover another one, about
        // which the player decides afresh.
        if (full_screen && (r.kind == AdEventKind::Shown || r.kind == AdEventKind::Closed)) ++top_changes_;
        if (full_screen && r.kind == AdEventKind::Closed && !stage_->full_screen_showing()) {
            emit(ev::kFocus, std::string(ev::kGained), std::string(ev::kByAd));
            // The player looks at the screen again before doing anything.
            next_action_ = std::max(next_action_, now_ + draw(view_, in_.model.reaction_seconds));
        }
    }

    // Records a scene or consent-notice change; called whenever the game may have made one (a
    // frame, a press, an ad about to cover the screen), so each is stamped when it happened.
    void observe_screens() {
        engine::Runtime& rt = *rt_;
        if (rt.active_scene_index() != scene_index_) {
            scene_index_ = rt.active_scene_index();
            scene_ = rt.active_scene_name();
            emit(ev::kScreen, scene_);
            walk_.new_scene();
        }
        // The panel is looked for in the launch scene alone, so leaving that scene while the
        // notice is up records it as gone, right after the new scene's own event.
        bool up = false;
        if (scene_ == "Launch")
            if (engine::GameObject* panel = rt.find_path("Canvas/ConsentPanel")) up = panel->active_in_hierarchy();
        if (up != consent_up_) {
            consent_up_ = up;
            emit(ev::kScreen, std::string(ev::kConsentNotice), std::string(up ? ev::kUp : ev::kGone));
        }
    }

    // A new ad on top: decide how this player treats it; then close or tap it when due. The
    // sandbox closes an ad that played to its end by itself.
    void watch_ad() {
        // Compares counters to notice a new top ad, and decides once per change instead of once
        // per frame. Both times are fixed here: at 40 seconds, a drawn delay of 5 closes at 45 and
        // a tap comes at 41, while -1 means the player will do neither.
        if (top_changes_ != seen_top_changes_) {
            seen_top_changes_ = top_changes_;
            close_at_ = view_.chance(in_.model.close_early) ? now_ + draw(view_, in_.model.close_early_after) : -1;
            tap_at_ = view_.chance(in_.model.tap_ad) ? now_ + 1 : -1;
        }
        if (tap_at_ >= 0 && now_ >= tap_at_) {
            tap_at_ = -1;
            if (stage_->click()) emit(ev::kPlayer, "tap ad");
        }
        if (close_at_ >= 0 && now_ >= close_at_) {
            // Cleared before the attempt, so a refused request is not repeated in the following
            // frames. An ad that has already completed is left to close by itself and does not
            // count as closed early.
            close_at_ = -1;
            if (!stage_->top_completed() && stage_->request_close()) emit(ev::kPlayer, "close early");
        }
    }

    // Takes the player out of the app and back. The focus is lost first and one frame runs, so the
    // game can react to it, perhaps with an ad, before the clocks jump.
    void go_away(Game& game, double session_end) {
        engine::Runtime& rt = game.runtime();
        emit(ev::kPlayer, std::string(ev::kLeave));
        emit(ev::kFocus, std::string(ev::kLost), std::string(ev::kByPlayer));
        rt.set_focus(false);
        step(game, setup_.frame_seconds);
        if (setup_.after_leaving) setup_.after_leaving(game);
        // The app does not run while it is away; only the clocks move on.
        const double away = std::min(draw(leave_, in_.model.away_seconds), std::max(0.0, session_end - now_));
        // The absence is cut at the session's end: at 295 of 300 seconds a drawn absence of 60
        // becomes 5, and the session then ends with the player away and no return event. The lower
        // bound of 0 covers the frame above having passed the end already.
        now_ += away;
        game.manual_clock()->advance(away);
        if (now_ >= session_end) return;
        emit(ev::kPlayer, std::string(ev::kReturn));
        // Back to a full-screen ad that opened as the player left: the ad is in front, and its
        // close gives the app its focus back.
        if (!stage_->full_screen_showing()) {
            emit(ev::kFocus, std::string(ev::kGained), std::string(ev::kByPlayer));
            rt.set_focus(true);
        }
        next_action_ = now_ + draw(decide_, in_.model.think_seconds);
    }

    // One action on the screen the player sees, `waited` seconds after the last.
    void act(engine::Runtime& rt, double waited) {
        // Success by either route below restarts the 30 seconds. After a press at 100, a screen
        // without a usable role gets no press at 125, but at 131 some button is tried.
        const std::vector<sim::ScreenButton> screen = sim::buttons_on_screen(rt);
        // A screen whose buttons carry no role the player acts on (a notice, a new panel):
        // after a while, any button not to be avoided.
        if (walk_.act(screen, now_, waited) || (now_ - stuck_since_ > 30 && walk_.press_anything(screen))) stuck_since_ = now_;
    }

    // The level's own rules end it through the in-game screen controller.
    bool end_level(bool fail) {
        // The result tells the walk whether a level was really ended: false outside a level scene,
        // or when no active controller is found.
        if (!levels::is_level_scene(scene_)) return false;
        for (engine::GameObject* root : rt_->roots())
            if (engine::Component* controller = find_controller(*root)) {
                emit(ev::kPlayer, fail ? "fail level" : "complete level");
                engine::call_handler(*controller, fail ? "FailGame" : "CompleteGame");
                return true;
            }
        return false;
    }

    // Searches depth first, an object's own components before its children. A disabled controller
    // is passed over, but the search still goes on below it. The pointer is borrowed from the
    // object that owns the component.
    static engine::Component* find_controller(engine::GameObject& object) {
        for (auto& c : object.components())
            if (c->type_name() == "UIManager" && c->is_active_and_enabled()) return c.get();
        for (engine::GameObject* child : object.children())
            if (engine::Component* found = find_controller(*child)) return found;
        return nullptr;
    }

    // Everything that needs the button is read before the click, because the click runs game code
    // that may change the screen. Recording the press first also puts it ahead of the events it
    // causes.
    void press(const sim::ScreenButton& b) {
        if (setup_.before_press) setup_.before_press(*b.button);
        const bool offer = carries(b.button->game_object(), "RewardedOffer");
        emit(ev::kPlayer, std::string(offer ? ev::kAcceptOffer : "press"), b.path);
        b.button->click();
        observe_screens();
    }

    const Prepared& in_;
    const SessionSetup& setup_;
    const sim::PlayerDevice device_;
    // Separate streams for choosing actions, for treating ads and for leaving. An additional ad
    // draws from view_ and leaves the sequence in decide_ untouched.
    sandbox::AdDice decide_, view_, leave_;
    sim::SessionRecord record_;
    sandbox::AdStage* stage_ = nullptr;
    engine::Runtime* rt_ = nullptr;
    // Seconds since this session began. It advances by the same amounts as the game's manual
    // clock, which also carries the days since the first session.
    double now_ = 0;
    double next_action_ = 0;
    // Declared after in_ and decide_, because members are initialised in this order and the walk
    // is constructed from both.
    sim::ScreenWalk walk_;
    int scene_index_ = -1;
    std::string scene_;
    bool consent_up_ = false;
    double stuck_since_ = 0;
    std::size_t top_changes_ = 0, seen_top_changes_ = 0;
    double close_at_ = -1, tap_at_ = -1;
};

double session_seconds(const SessionSetup& setup, const sim::PlayerModel& model, sandbox::AdDice& schedule) {
    // Drawn even when the setup fixes the minutes, so that the draws that follow, such as the days
    // between sessions, stay the same.
    const double minutes = draw(schedule, model.session_minutes);
    return 60 * (setup.minutes > 0 ? setup.minutes : minutes);
}

}  // namespace

// Plays all of a player's sessions in order on one data directory, so a session starts from the
// files its predecessors left there.
std::vector<sim::SessionRecord> run_player(const SessionSetup& setup) {
    const Prepared inputs = prepare(setup);
    // The schedule has its own stream, drawn in the same order whatever the configuration.
    sandbox::AdDice schedule = sim::stream(setup.seed, setup.player, 0, Purpose::Schedule);
    const sim::Range count = inputs.model.sessions;
    // The range includes both ends: for 2 to 4, a draw of 0.5 gives 2 + floor(1.5) = 3 sessions.
    // The loop bounds this by the maximum and plays at least one session.
    const auto sessions = static_cast<std::size_t>(count.min + std::floor((count.max - count.min + 1) * schedule.unit()));
    std::vector<sim::SessionRecord> records;
    double day = 0;
    for (std::size_t k = 0; k < std::max<std::size_t>(1, std::min(sessions, static_cast<std::size_t>(count.max))); ++k) {
        // Gaps add up: after gaps of 1.5 and 2 days the third session starts on day 3.5.
        if (k > 0) day += draw(schedule, inputs.model.days_apart);
        const double seconds = session_seconds(setup, inputs.model, schedule);
        records.push_back(Session(inputs, setup, k, day).run(seconds));
    }
    return records;
}

sim::SessionRecord run_session(const SessionSetup& setup, std::size_t session, double start_day) {
    const Prepared inputs = prepare(setup);
    // Adding 1 keeps session 0 off stream 0, which run_player() uses for the whole schedule. A
    // session's length may therefore differ from the one it gets there, while its device and its
    // other streams are the same.
    sandbox::AdDice schedule = sim::stream(setup.seed, setup.player, session + 1, Purpose::Schedule);
    return Session(inputs, setup, session, start_day).run(session_seconds(setup, inputs.model, schedule));
}

}  // namespace brickyard
