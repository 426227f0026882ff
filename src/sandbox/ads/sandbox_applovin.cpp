/*
 * Plays a simulated ad network: a load's outcome is drawn when it is requested and delivered later
 * through the stage's scheduler, while requests, results and impressions are recorded on the
 * stage. Full-screen units go from Idle through Loading to Ready in load(), and show() takes them
 * back to Idle; their loads fail until initialize_sdk has completed with a key set. Views start
 * loading when created, reload on a timer, and are redrawn through update_stage. Delayed results
 * find their unit again by name and compare a generation number, so one that has been overtaken is
 * dropped.
 */
#include "sandbox/ads/sandbox_applovin.h"

#include <utility>

namespace sandbox {

using applovin::ErrorCode;
using applovin::ErrorInfo;

SandboxAppLovin::SandboxAppLovin(NetworkBehaviour behaviour, std::shared_ptr<AdStage> stage, std::uint64_t seed,
                                 std::function<bool()> online)
    : behaviour_(std::move(behaviour)), stage_(std::move(stage)), dice_(seed), online_(std::move(online)) {}

// The task holds a weak pointer, so work still queued when this object is destroyed does nothing.
// The object must be owned by a shared_ptr: without one weak_from_this() is empty and the work
// would be skipped silently. The same goes for after().
void SandboxAppLovin::post(std::function<void(SandboxAppLovin&)> work) {
    stage_->scheduler().post([self = weak_from_this(), work = std::move(work)] {
        if (auto s = self.lock()) work(*s);
    });
}

void SandboxAppLovin::after(double delay, std::function<void(SandboxAppLovin&)> work) {
    stage_->scheduler().after(delay, [self = weak_from_this(), work = std::move(work)] {
        if (auto s = self.lock()) work(*s);
    });
}

void SandboxAppLovin::set_unit_format(const std::string& ad_unit_id, AdFormat format) { unit_formats_[ad_unit_id] = format; }

void SandboxAppLovin::initialize_sdk() {
    after(behaviour_.init_latency, [](SandboxAppLovin& s) {
        // Read when the delay ends, so a key set after the call but before then still counts.
        // Without a key the event is raised too, carrying false.
        s.initialized_ = !s.sdk_key_.empty();
        applovin::SdkConfiguration config{s.initialized_, "ZZ"};
        s.events_.on_sdk_initialized.raise(config);
    });
}

// Fixes filler and revenue at load time, so an ad shown later reports the values its loaded event
// announced. Loads that will not fill call it as well, so the same draws are asked for either way.
applovin::AdInfo SandboxAppLovin::draw_info(AdFormat format, const std::string& unit) {
    const FormatBehaviour& b = behaviour_.format(format);
    applovin::AdInfo info;
    info.ad_unit_identifier = unit;
    info.ad_format = std::string(applovin::format_code(format));
    info.network_name = dice_[format].pick(b.fillers, "AppLovin");
    info.revenue = dice_[format].in(b.revenue_usd);
    return info;
}

void SandboxAppLovin::load(AdFormat format, const std::string& unit) {
    stage_->record(AdNetwork::Applovin, format, AdEventKind::Request, unit);
    // The failure is recorded at once, but its event goes through post() so that the app's handler
    // does not run inside its own call. The slot is left as it was, so a later call can try again.
    auto fail_soon = [this, format, unit](ErrorCode code, std::string message) {
        stage_->record(AdNetwork::Applovin, format, AdEventKind::LoadFailed, unit);
        post([format, unit, error = ErrorInfo{code, std::move(message)}](SandboxAppLovin& s) {
            s.full_screen_events(format).on_load_failed.raise(unit, error);
        });
    };
    if (unit.empty()) return fail_soon(ErrorCode::InvalidAdUnit, "The ad unit id is empty");
    if (!initialized_) return fail_soon(ErrorCode::InternalError, "The SDK is not initialised");
    FullScreenUnit& slot = full_screen_units(format)[unit];
    // No event answers this call: a load in flight will report for itself, and a waiting ad is
    // kept with its info.
    if (slot.state != FullScreenUnit::State::Idle) return;   // a load in flight or an ad waiting
    if (!online_()) return fail_soon(ErrorCode::NoNetwork, "No network connection");
    slot.state = FullScreenUnit::State::Loading;
    const std::uint64_t generation = ++slot.generation;
    // The outcome is settled here and the delay only postpones the news, so losing the connection
    // during the wait changes nothing.
    const bool fills = dice_[format].chance(behaviour_.format(format).fill_rate);
    applovin::AdInfo info = draw_info(format, unit);
    after(latency(format), [format, unit, generation, fills, info](SandboxAppLovin& s) {
        FullScreenUnit& slot = s.full_screen_units(format)[unit];
        if (slot.generation != generation || slot.state != FullScreenUnit::State::Loading) return;
        if (fills) {
            // The state changes before the event is raised, so a handler can call show() from
            // on_loaded or, in the other branch, load() from on_load_failed. The slot is not
            // touched after the handler has run.
            slot.state = FullScreenUnit::State::Ready;
            slot.info = info;
            s.stage_->record(AdNetwork::Applovin, format, AdEventKind::Loaded, unit, info.network_name);
            s.full_screen_events(format).on_loaded.raise(unit, info);
        } else {
            slot.state = FullScreenUnit::State::Idle;
            s.stage_->record(AdNetwork::Applovin, format, AdEventKind::LoadFailed, unit);
            s.full_screen_events(format).on_load_failed.raise(unit, ErrorInfo{ErrorCode::NoFill, "No fill"});
        }
    });
}

bool SandboxAppLovin::ready(AdFormat format, const std::string& unit) const {
    const auto& units = full_screen_units(format);
    auto it = units.find(unit);
    return it != units.end() && it->second.state == FullScreenUnit::State::Ready;
}

void SandboxAppLovin::show(AdFormat format, const std::string& unit) {
    auto& units = full_screen_units(format);
    auto it = units.find(unit);
    auto display_failed = [this, format, unit](ErrorCode code, std::string message) {
        stage_->record_display_failure(AdNetwork::Applovin, format, unit,
                                       code == ErrorCode::AlreadyShowing ? "already_showing" : "not_ready");
        applovin::AdInfo info;
        info.ad_unit_identifier = unit;
        info.ad_format = std::string(applovin::format_code(format));
        post([format, unit, info, error = ErrorInfo{code, std::move(message)}](SandboxAppLovin& s) {
            s.full_screen_events(format).on_display_failed.raise(unit, error, info);
        });
    };
    if (it == units.end() || it->second.state != FullScreenUnit::State::Ready)
        return display_failed(ErrorCode::AdNotReady, "The ad is not ready");
    // Tested before the state changes, so the refused ad stays Ready and can be shown later.
    if (stage_->full_screen_showing(AdNetwork::Applovin))
        return display_failed(ErrorCode::AlreadyShowing, "Another full-screen ad of this SDK is showing");

    // A copy, since the callbacks below outlive this call and a new load of the unit may overwrite
    // the slot's info while this ad is on screen.
    const applovin::AdInfo info = it->second.info;
    it->second.state = FullScreenUnit::State::Idle;   // an ad is shown once
    FullScreenShow on_screen;
    on_screen.network = AdNetwork::Applovin;
    on_screen.format = format;
    on_screen.unit = unit;
    on_screen.filler = info.network_name;
    on_screen.view_time = behaviour_.format(format).view_time;
    // A strong pointer in these callbacks could form a cycle, as this object already shares
    // ownership of the stage they are handed to.
    auto self = weak_from_this();
    if (format == AdFormat::Rewarded)
        on_screen.on_completed = [self, unit, info] {
            if (auto s = self.lock()) s->events_.rewarded.on_received_reward.raise(unit, applovin::Reward{"coins", 1}, info);
        };
    on_screen.on_closed = [self, format, unit, info] {
        if (auto s = self.lock()) s->full_screen_events(format).on_hidden.raise(unit, info);
    };
    on_screen.on_clicked = [self, format, unit, info] {
        if (auto s = self.lock()) s->full_screen_events(format).on_clicked.raise(unit, info);
    };
    stage_->open(std::move(on_screen));
    stage_->record(AdNetwork::Applovin, format, AdEventKind::Impression, unit, info.network_name, info.revenue);
    // The impression is recorded above, while the app hears of it here, displayed first and
    // revenue second. The local shared_ptr keeps this object alive through both handlers.
    stage_->after_focus([self, format, unit, info] {
        auto s = self.lock();
        if (!s) return;
        s->full_screen_events(format).on_displayed.raise(unit, info);
        s->full_screen_events(format).on_revenue_paid.raise(unit, info);
    });
}

void SandboxAppLovin::create_banner(const std::string& ad_unit_id, int position_code) {
    auto it = unit_formats_.find(ad_unit_id);
    create_view(it != unit_formats_.end() ? it->second : AdFormat::Banner, ad_unit_id, position_code);
}

void SandboxAppLovin::create_mrec(const std::string& ad_unit_id, int position_code) {
    create_view(AdFormat::Mrec, ad_unit_id, position_code);
}

void SandboxAppLovin::create_view(AdFormat format, const std::string& unit, int position_code) {
    ViewUnit& view = views_[unit];
    // The number survives the reset so that results and timers of the replaced view stay out of
    // date: from 4 it goes to 5, and load_view makes it 6. Starting over could let a pending
    // result match the new view.
    const std::uint64_t generation = view.generation;
    view = ViewUnit{};
    view.generation = generation + 1;
    view.format = format;
    view.position = applovin::is_ad_view_position_code(position_code) ? position_code : 0;
    update_stage(unit, view);
    load_view(unit);
}

void SandboxAppLovin::set_banner_extra_parameter(const std::string& ad_unit_id, const std::string& key, const std::string& value) {
    auto it = views_.find(ad_unit_id);
    if (it == views_.end() || key != "adaptive_banner") return;
    it->second.adaptive = value == "true";
    update_stage(ad_unit_id, it->second);
}

void SandboxAppLovin::set_banner_background_color(const std::string& ad_unit_id, applovin::Color color) {
    auto it = views_.find(ad_unit_id);
    if (it == views_.end()) return;
    it->second.background = color;
    update_stage(ad_unit_id, it->second);
}

void SandboxAppLovin::set_banner_width(const std::string& ad_unit_id, float width) {
    auto it = views_.find(ad_unit_id);
    // The negated test also refuses NaN, and a refused width leaves the earlier one in place. The
    // upper limit keeps the cast to int in update_stage within range.
    if (it == views_.end() || !(width > 0) || width > 10000) return;
    it->second.width = width;
    update_stage(ad_unit_id, it->second);
}
void SandboxAppLovin::show_banner(const std::string& ad_unit_id) { show_view(ad_unit_id, true); }
void SandboxAppLovin::hide_banner(const std::string& ad_unit_id) { show_view(ad_unit_id, false); }

void SandboxAppLovin::update_banner_position(const std::string& ad_unit_id, int position_code) {
    auto it = views_.find(ad_unit_id);
    // An unknown code keeps the current position, whereas create_view falls back to 0.
    if (it == views_.end() || !applovin::is_ad_view_position_code(position_code)) return;
    it->second.position = position_code;
    update_stage(ad_unit_id, it->second);
}

void SandboxAppLovin::update_mrec_position(const std::string& ad_unit_id, int position_code) {
    update_banner_position(ad_unit_id, position_code);
}

int SandboxAppLovin::view_position(const std::string& ad_unit_id) const {
    auto it = views_.find(ad_unit_id);
    return it == views_.end() ? -1 : it->second.position;
}

void SandboxAppLovin::load_view(const std::string& unit) {
    ViewUnit& view = views_[unit];
    const AdFormat format = view.format;
    view.loading = true;
    view.refresh_due = false;
    // Taking a new number cancels whatever is pending for the view, be it an unfinished load or a
    // refresh timer.
    const std::uint64_t generation = ++view.generation;
    stage_->record(AdNetwork::Applovin, format, AdEventKind::Request, unit);
    const bool online = online_() && !unit.empty();
    const bool fills = online && dice_[format].chance(behaviour_.format(format).fill_rate);
    applovin::AdInfo info = draw_info(format, unit);
    after(online ? latency(format) : 0, [unit, generation, online, fills, info](SandboxAppLovin& s) {
        auto it = s.views_.find(unit);
        if (it == s.views_.end() || it->second.generation != generation) return;
        ViewUnit& view = it->second;
        view.loading = false;
        if (fills) {
            view.loaded = true;
            // Marks an ad not yet counted, which show_view checks when a view that loaded while
            // hidden appears. A failed reload leaves loaded and info alone, so the previous ad
            // stays.
            view.fresh = true;
            view.info = info;
            s.stage_->record(AdNetwork::Applovin, view.format, AdEventKind::Loaded, unit, info.network_name);
            s.view_events(view.format).on_loaded.raise(unit, info);
            // The handler may have shown or hidden the view; look it up again.
            auto again = s.views_.find(unit);
            // A different number means a newer load has started, which brings its own result and
            // timer, so this one stops.
            if (again == s.views_.end() || again->second.generation != generation) return;
            if (again->second.visible) s.view_impression(unit, again->second);
            s.update_stage(unit, again->second);
        } else {
            s.stage_->record(AdNetwork::Applovin, view.format, AdEventKind::LoadFailed, unit);
            const ErrorInfo error = online ? ErrorInfo{ErrorCode::NoFill, "No fill"}
                                           : ErrorInfo{ErrorCode::NoNetwork, "No network connection"};
            s.view_events(view.format).on_load_failed.raise(unit, error);
        }
        // Reached after a failure too, so an unfilled view tries again. The wait starts at the
        // result: with a latency of 2 and a refresh of 30, loads start at 0, 32 and 64 seconds
        // while the view is shown.
        auto again = s.views_.find(unit);
        const double refresh = s.behaviour_.format(again == s.views_.end() ? AdFormat::Banner : again->second.format).refresh;
        if (again == s.views_.end() || again->second.generation != generation || refresh <= 0) return;
        s.after(refresh, [unit, generation](SandboxAppLovin& s2) {
            auto it2 = s2.views_.find(unit);
            if (it2 == s2.views_.end() || it2->second.generation != generation) return;
            // A hidden view does not reload; the mark makes show_view do it when the view next
            // appears.
            if (it2->second.visible) s2.load_view(unit);
            else it2->second.refresh_due = true;
        });
    });
}

void SandboxAppLovin::show_view(const std::string& unit, bool visible) {
    auto it = views_.find(unit);
    if (it == views_.end()) return;
    ViewUnit& view = it->second;
    view.visible = visible;
    if (visible && view.loaded && view.fresh) view_impression(unit, view);
    update_stage(unit, view);
    if (visible && view.refresh_due && !view.loading) load_view(unit);
}

void SandboxAppLovin::view_impression(const std::string& unit, ViewUnit& view) {
    // Cleared so that hiding and showing the same ad again does not count it twice.
    view.fresh = false;
    stage_->record(AdNetwork::Applovin, view.format, AdEventKind::Impression, unit, view.info.network_name, view.info.revenue);
    post([unit, format = view.format, info = view.info](SandboxAppLovin& s) { s.view_events(format).on_revenue_paid.raise(unit, info); });
}

void SandboxAppLovin::update_stage(const std::string& unit, const ViewUnit& view) {
    auto self = weak_from_this();
    const AdFormat format = view.format;
    ViewLook look;
    look.position_code = view.position;
    if (format == AdFormat::Mrec) {
        look.width = 300;
        look.height = 250;
    } else {
        // A width the app set wins; an adaptive banner otherwise spans the screen.
        look.width = view.width > 0 ? static_cast<int>(view.width) : view.adaptive ? -1 : 320;
        // Zero lets the height follow the width. A plain banner is thus 320 by 50, an adaptive one
        // -1 by 0, and an adaptive one with a width of 400.7 is 400 by 0, as the cast drops the
        // fraction.
        look.height = view.adaptive ? 0 : 50;
    }
    if (view.background) look.background = engine::Color{view.background->r, view.background->g, view.background->b, view.background->a};
    look.filler = view.loaded ? view.info.network_name : "";
    // The click handler looks the view up when the click happens, so after a refresh it reports
    // the ad then loaded, not the one present at this call.
    stage_->set_view(AdNetwork::Applovin, format, unit, view.visible && view.loaded, look, [self, unit, format] {
        auto s = self.lock();
        if (!s) return;
        auto it = s->views_.find(unit);
        if (it != s->views_.end()) s->view_events(format).on_clicked.raise(unit, it->second.info);
    });
}

}  // namespace sandbox
