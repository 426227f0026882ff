/*
 * Simulates AdMob by drawing the outcome of a load from dice at the request and delivering it
 * later through the stage's scheduler. Interstitial and app-open ads share one load template that
 * hands out a new single-use ad for a filled load, while a banner view loads, refreshes and counts
 * impressions itself. Ads and views hold the SDK weakly, and scheduled work holds its target
 * weakly, so pending work does not extend a lifetime and is dropped once its target is gone. The
 * stage records requests, results and impressions beside the app's callbacks.
 */
#include "sandbox/ads/sandbox_admob.h"

#include <cmath>
#include <limits>
#include <utility>

namespace sandbox {

namespace {

const admob::AdError kNoFill{3, "No fill."};
const admob::AdError kNetworkError{2, "Network error."};

// An interstitial or app-open ad: shown once, then spent.
template <class Base>
class SandboxFullScreenAd : public Base, public std::enable_shared_from_this<SandboxFullScreenAd<Base>> {
public:
    SandboxFullScreenAd(std::weak_ptr<SandboxAdMob> sdk, AdFormat format, std::string unit, std::string filler)
        : sdk_(std::move(sdk)), format_(format), unit_(std::move(unit)), filler_(std::move(filler)) {}

    // Does not look at other ads: with another AdMob ad on screen this can be true and show()
    // still fails with error 4.
    bool can_show() const override { return !shown_ && !destroyed_; }

    // Does nothing, without an error callback, when the SDK is gone or the ad was destroyed.
    // Otherwise the app hears either one failure or the opened, impression and paid callbacks.
    void show() override {
        auto sdk = sdk_.lock();
        if (!sdk || destroyed_) return;
        AdStage& stage = sdk->stage();
        // When only the second condition holds, shown_ stays false, so the same ad can be shown
        // after the other one has closed.
        if (shown_ || stage.full_screen_showing(AdNetwork::Admob)) {
            stage.record_display_failure(AdNetwork::Admob, format_, unit_, shown_ ? "already_shown" : "already_showing");
            const admob::AdError error = shown_ ? admob::AdError{1, "The ad has already been shown."}
                                                : admob::AdError{4, "Another full-screen ad is showing."};
            fire([error](auto& c) { if (c.on_full_screen_failed) c.on_full_screen_failed(error); });
            return;
        }
        shown_ = true;
        // The value is rounded to micros once, and the record below divides the same number back,
        // so stage and app agree: 0.0123 becomes 12300 micros and is recorded as 0.0123.
        const std::int64_t micros = sdk->paid_micros(format_);
        const admob::AdValue value{sdk->currency(), micros, admob::AdValue::Precision::Precise};
        FullScreenShow on_screen;
        on_screen.network = AdNetwork::Admob;
        on_screen.format = format_;
        on_screen.unit = unit_;
        on_screen.filler = filler_;
        on_screen.view_time = sdk->behaviour(format_).view_time;
        // The stage keeps these closures while the ad is up. A strong pointer in them would keep
        // the ad alive after the app has released it.
        auto self = this->weak_from_this();
        on_screen.on_closed = [self] {
            if (auto s = self.lock()) s->call([](auto& c) { if (c.on_full_screen_closed) c.on_full_screen_closed(); });
        };
        on_screen.on_clicked = [self] {
            if (auto s = self.lock()) s->call([](auto& c) { if (c.on_clicked) c.on_clicked(); });
        };
        stage.open(std::move(on_screen));
        stage.record(AdNetwork::Admob, format_, AdEventKind::Impression, unit_, filler_, static_cast<double>(micros) / 1e6);
        // One piece of work runs all three callbacks, which fixes their order: opened, impression,
        // paid.
        fire_after_focus([value](auto& c) {
            if (c.on_full_screen_opened) c.on_full_screen_opened();
            if (c.on_impression_recorded) c.on_impression_recorded();
            if (c.on_paid_event) c.on_paid_event(value);
        });
    }

    void destroy() override { destroyed_ = true; }

private:
    // Runs a callback now unless the ad was destroyed; the callbacks are read at this moment.
    template <class Fn>
    void call(Fn&& fn) {
        if (!destroyed_) {
            // Works on a copy so that a handler may replace or clear the ad's callbacks while one
            // of them is still running.
            admob::FullScreenCallbacks callbacks = this->callbacks;
            fn(callbacks);
        }
    }
    // Defers a callback through the scheduler. The ad is locked and the destroyed flag checked
    // when the work runs, so a destroy() in between silences it.
    template <class Fn>
    void fire(Fn fn) {
        auto sdk = sdk_.lock();
        if (!sdk) return;
        sdk->stage().scheduler().post([self = this->weak_from_this(), fn] {
            if (auto s = self.lock()) s->call(fn);
        });
    }

    template <class Fn>
    void fire_after_focus(Fn fn) {
        auto sdk = sdk_.lock();
        if (!sdk) return;
        sdk->stage().after_focus([self = this->weak_from_this(), fn] {
            if (auto s = self.lock()) s->call(fn);
        });
    }

    std::weak_ptr<SandboxAdMob> sdk_;
    AdFormat format_;
    std::string unit_;
    std::string filler_;
    bool shown_ = false;
    bool destroyed_ = false;
};

// A banner that can be loaded repeatedly. loaded_ stays true from the first fill on, fresh_ marks
// an ad that has had no impression yet, and generation_ numbers the loads so that only the latest
// one may deliver a result or start a refresh.
class SandboxBannerView : public admob::BannerView, public std::enable_shared_from_this<SandboxBannerView> {
public:
    SandboxBannerView(std::weak_ptr<SandboxAdMob> sdk, std::string unit, admob::AdSize size, int anchor)
        : sdk_(std::move(sdk)), unit_(std::move(unit)), size_(size), anchor_(anchor) {}
    // Takes the view off the stage when the last reference goes without a destroy() call.
    ~SandboxBannerView() override {
        if (auto sdk = sdk_.lock()) sdk->stage().remove_view(AdNetwork::Admob, unit_);
    }

    void load(const admob::AdRequest&) override {
        auto sdk = sdk_.lock();
        if (!sdk || destroyed_) return;
        // Makes a load in flight and a pending refresh stale. If load 1 is still waiting when load
        // 2 starts, the result of load 1 finds generation 2 and is dropped.
        const std::uint64_t generation = ++generation_;
        sdk->stage().record(AdNetwork::Admob, AdFormat::Banner, AdEventKind::Request, unit_);
        const bool online = sdk->online();
        // Offline no fill chance is drawn, the load fails with the network error, and the delay
        // below is 0 instead of a latency.
        const bool fills = online && sdk->dice(AdFormat::Banner).chance(sdk->behaviour(AdFormat::Banner).fill_rate);
        const std::string filler = sdk->filler(AdFormat::Banner);
        const std::int64_t micros = sdk->paid_micros(AdFormat::Banner);
        const double delay = online ? sdk->latency(AdFormat::Banner) : 0;
        sdk->stage().scheduler().after(delay, [self = weak_from_this(), generation, online, fills, filler, micros] {
            auto s = self.lock();
            if (!s || s->destroyed_ || s->generation_ != generation) return;
            s->loaded(online, fills, filler, micros);
        });
    }
    void show() override {
        visible_ = true;
        // A banner that filled while hidden gets its impression here. Hiding and showing it again
        // does not count a second one, because impression() clears fresh_.
        if (loaded_ && fresh_) impression();
        update_stage();
    }
    void hide() override {
        visible_ = false;
        update_stage();
    }
    void set_position(int anchor_code) override {
        // A bad code leaves the view where it is, unlike at creation, where it falls back to 0.
        if (!admob::is_ad_position_code(anchor_code)) return;
        anchor_ = anchor_code;
        update_stage();
    }
    void destroy() override {
        destroyed_ = true;
        visible_ = false;
        if (auto sdk = sdk_.lock()) sdk->stage().remove_view(AdNetwork::Admob, unit_);
    }

    int anchor() const { return anchor_; }

private:
    void loaded(bool online, bool fills, const std::string& filler, std::int64_t micros) {
        auto sdk = sdk_.lock();
        if (!sdk) return;
        // A failed reload leaves loaded_ and the previous filler untouched, so an ad already on
        // screen stays there. No refresh is scheduled on this path.
        if (!fills) {
            sdk->stage().record(AdNetwork::Admob, AdFormat::Banner, AdEventKind::LoadFailed, unit_);
            if (on_load_failed) on_load_failed(online ? kNoFill : kNetworkError);
            return;
        }
        loaded_ = true;
        fresh_ = true;
        filler_ = filler;
        micros_ = micros;
        sdk->stage().record(AdNetwork::Admob, AdFormat::Banner, AdEventKind::Loaded, unit_, filler_);
        if (on_loaded) on_loaded();
        // The handler just called may have destroyed the view, which must not be put back on the
        // stage.
        if (destroyed_) return;
        // Both flags are read after the handler: if it called show(), that call counted the
        // impression and cleared fresh_, and if it called hide(), the impression waits for the
        // next show().
        if (visible_ && fresh_) impression();
        update_stage();
        const double refresh = sdk->behaviour(AdFormat::Banner).refresh;
        // Each filled load schedules the next one, so the chain runs until a load fails, a newer
        // load replaces it or the view is destroyed.
        if (refresh > 0)
            sdk->stage().scheduler().after(refresh, [self = weak_from_this(), generation = generation_] {
                auto s = self.lock();
                if (s && !s->destroyed_ && s->generation_ == generation) s->load({});
            });
    }
    void impression() {
        auto sdk = sdk_.lock();
        if (!sdk) return;
        fresh_ = false;
        sdk->stage().record(AdNetwork::Admob, AdFormat::Banner, AdEventKind::Impression, unit_, filler_,
                            static_cast<double>(micros_) / 1e6);
        const admob::AdValue value{sdk->currency(), micros_, admob::AdValue::Precision::Precise};
        // The value is captured now, so a reload before the callback runs cannot change what is
        // reported as paid.
        sdk->stage().scheduler().post([self = weak_from_this(), value] {
            auto s = self.lock();
            if (!s || s->destroyed_) return;
            if (s->on_impression_recorded) s->on_impression_recorded();
            // Checked again because the impression handler may have destroyed the view.
            if (!s->destroyed_ && s->on_paid_event) s->on_paid_event(value);
        });
    }
    // Sends the whole look to the stage after any change. The view is visible there only when it
    // is both wanted and filled, so an unfilled banner shows nothing.
    void update_stage() {
        auto sdk = sdk_.lock();
        if (!sdk || destroyed_) return;
        ViewLook look;
        look.position_code = anchor_;
        look.width = size_.width;
        look.height = size_.height;
        look.filler = filler_;
        sdk->stage().set_view(AdNetwork::Admob, AdFormat::Banner, unit_, visible_ && loaded_, look, [self = weak_from_this()] {
            auto s = self.lock();
            if (s && !s->destroyed_ && s->on_clicked) s->on_clicked();
        });
    }

    std::weak_ptr<SandboxAdMob> sdk_;
    std::string unit_;
    admob::AdSize size_;
    int anchor_;
    bool visible_ = true;   // a new view is on screen once it has an ad, until hidden
    bool loaded_ = false;
    bool fresh_ = false;
    bool destroyed_ = false;
    std::uint64_t generation_ = 0;
    std::string filler_;
    std::int64_t micros_ = 0;
};

}  // namespace

// For example 0.0123 gives 12300. The limit of 9.2e18 lies a little below 2^63, about 9.223e18, so
// whatever reaches the cast fits; amounts beyond the limit jump to the end of the range.
std::int64_t to_micros(double amount) {
    const double micros = std::round(amount * 1e6);
    if (std::isnan(micros)) return 0;
    if (micros <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    if (micros >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(micros);
}

SandboxAdMob::SandboxAdMob(NetworkBehaviour behaviour, std::shared_ptr<AdStage> stage, std::uint64_t seed,
                           std::function<bool()> online)
    : behaviour_(std::move(behaviour)), stage_(std::move(stage)), dice_(seed), online_(std::move(online)) {}

std::int64_t SandboxAdMob::paid_micros(AdFormat format) { return to_micros(dice_[format].in(behaviour_.format(format).revenue_usd)); }

std::string SandboxAdMob::filler(AdFormat format) { return dice_[format].pick(behaviour_.format(format).fillers, "AdMob Network"); }

// Builds the status at the call and delivers it after the init latency. Every adapter reports that
// same latency in milliseconds, so 0.5 seconds becomes 500. The callback is dropped if the SDK is
// released first.
void SandboxAdMob::initialize(std::function<void(const admob::InitializationStatus&)> done) {
    admob::InitializationStatus status;
    for (const AdapterBehaviour& a : behaviour_.adapters)
        status.adapters.push_back({a.name, admob::AdapterStatus{a.ready ? admob::AdapterState::Ready : admob::AdapterState::NotReady,
                                                                a.description, static_cast<int>(behaviour_.init_latency * 1000)}});
    stage_->scheduler().after(behaviour_.init_latency, [self = weak_from_this(), done = std::move(done), status] {
        if (self.lock() && done) done(status);
    });
}

std::shared_ptr<admob::BannerView> SandboxAdMob::create_banner_view(const std::string& ad_unit_id, admob::AdSize size,
                                                                     int anchor_code) {
    return std::make_shared<SandboxBannerView>(weak_from_this(), ad_unit_id, size,
                                               admob::is_ad_position_code(anchor_code) ? anchor_code : 0);
}

// Draws the outcome at the call and reports it after the latency. A filled load creates its ad
// object only at delivery, so the callback receives the first reference and must keep it for the
// ad to live on.
template <class Ad, class Callback>
void SandboxAdMob::load_full_screen(AdFormat format, const std::string& unit, Callback done) {
    stage_->record(AdNetwork::Admob, format, AdEventKind::Request, unit);
    const bool online = online_();
    // An empty unit id never fills. While online it waits out a latency and ends as "No fill."
    const bool fills = online && !unit.empty() && dice_[format].chance(behaviour_.format(format).fill_rate);
    const std::string who = filler(format);
    const double delay = online ? latency(format) : 0;
    stage_->scheduler().after(delay, [self = weak_from_this(), format, unit, online, fills, who, done = std::move(done)] {
        auto s = self.lock();
        // Without a callback nobody could receive the ad, so no result is recorded either.
        if (!s || !done) return;
        if (!fills) {
            s->stage_->record(AdNetwork::Admob, format, AdEventKind::LoadFailed, unit);
            done(nullptr, online ? kNoFill : kNetworkError);
            return;
        }
        s->stage_->record(AdNetwork::Admob, format, AdEventKind::Loaded, unit, who);
        done(std::make_shared<SandboxFullScreenAd<Ad>>(self, format, unit, who), std::nullopt);
    });
}

void SandboxAdMob::load_interstitial(const std::string& ad_unit_id, const admob::AdRequest&, admob::InterstitialLoadCallback done) {
    load_full_screen<admob::InterstitialAd>(AdFormat::Interstitial, ad_unit_id, std::move(done));
}

void SandboxAdMob::load_app_open(const std::string& ad_unit_id, const admob::AdRequest&, admob::AppOpenLoadCallback done) {
    load_full_screen<admob::AppOpenAd>(AdFormat::AppOpen, ad_unit_id, std::move(done));
}

}  // namespace sandbox
