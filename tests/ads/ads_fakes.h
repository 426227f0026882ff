// Scripted stand-ins for the two ad SDKs: they record what the broker asked for, and the test
// raises their results and events itself (as the queue would deliver them, outside the call).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/admob.h"
#include "platform/applovin.h"

namespace ads_test {

// Writes each SDK call as one line of text and takes readiness from a set that the test fills. A
// load does not make a unit ready and no event is raised by itself; the test does both, raising
// events through events().
class FakeAppLovin : public applovin::Sdk {
public:
    std::vector<std::string> calls;   // "load_interstitial <unit>", "create_banner <unit> <pos>", ...
    std::set<std::string> ready;      // units whose full-screen ad is ready

    applovin::SdkEvents& events() override { return events_; }
    void set_has_user_consent(bool consent) override { record("consent", consent ? "true" : "false"); }
    void set_sdk_key(const std::string& key) override { record("sdk_key", key); }
    void initialize_sdk() override { record("initialize", ""); }
    void create_banner(const std::string& u, int pos) override { record("create_banner", u, pos); }
    void set_banner_extra_parameter(const std::string& u, const std::string& k, const std::string& v) override {
        record("banner_extra", u + " " + k + "=" + v);
    }
    void set_banner_background_color(const std::string& u, applovin::Color) override { record("banner_color", u); }
    // The width is cut to a whole number for the record: 320.7 is written as 320.
    void set_banner_width(const std::string& u, float w) override { record("banner_width", u, static_cast<int>(w)); }
    void show_banner(const std::string& u) override { record("show_banner", u); }
    void hide_banner(const std::string& u) override { record("hide_banner", u); }
    void update_banner_position(const std::string& u, int pos) override { record("banner_position", u, pos); }
    void create_mrec(const std::string& u, int pos) override { record("create_mrec", u, pos); }
    void show_mrec(const std::string& u) override { record("show_mrec", u); }
    void hide_mrec(const std::string& u) override { record("hide_mrec", u); }
    void update_mrec_position(const std::string& u, int pos) override { record("mrec_position", u, pos); }
    void load_interstitial(const std::string& u) override { record("load_interstitial", u); }
    // The three full-screen formats share one `ready` set, so tests need a different unit id for
    // each format.
    bool is_interstitial_ready(const std::string& u) const override { return ready.count(u) > 0; }
    void show_interstitial(const std::string& u) override { shown(u, "show_interstitial"); }
    void load_rewarded_ad(const std::string& u) override { record("load_rewarded", u); }
    bool is_rewarded_ad_ready(const std::string& u) const override { return ready.count(u) > 0; }
    void show_rewarded_ad(const std::string& u) override { shown(u, "show_rewarded"); }
    void load_app_open_ad(const std::string& u) override { record("load_app_open", u); }
    bool is_app_open_ad_ready(const std::string& u) const override { return ready.count(u) > 0; }
    void show_app_open_ad(const std::string& u) override { shown(u, "show_app_open"); }

    // Counts by prefix: "load_interstitial" matches that call for every unit, and
    // "load_interstitial a" also matches unit "ab". An empty string counts every call.
    std::size_t count(const std::string& call) const {
        std::size_t n = 0;
        for (const auto& c : calls) n += c.rfind(call, 0) == 0;
        return n;
    }

private:
    // The space is added even when the argument is empty, so the start call is recorded as
    // "initialize " with a trailing space.
    void record(const std::string& what, const std::string& arg) { calls.push_back(what + " " + arg); }
    // Puts the number last: "create_banner", "u" and 1 give "create_banner u 1".
    void record(const std::string& what, const std::string& arg, int n) { record(what, arg + " " + std::to_string(n)); }
    // Showing uses the ad up, so the unit must be made ready again before the next show. It does
    // not check that the unit was ready; the call is recorded either way.
    void shown(const std::string& u, const std::string& what) {
        ready.erase(u);
        record(what, u);
    }
    applovin::SdkEvents events_;
};

// One object plays both AdMob full-screen kinds, and each override serves both bases. A test can
// make it unshowable through `usable`, and destroying it has the same effect on can_show.
class FakeFullScreen : public admob::InterstitialAd, public admob::AppOpenAd {
public:
    bool usable = true;
    int shows = 0;
    bool destroyed = false;
    bool can_show() const override { return usable && !destroyed; }
    // Counts every call, even one made while can_show is false, so a test can catch a show that
    // should not have happened.
    void show() override { ++shows; }
    void destroy() override { destroyed = true; }
    // The SDK reports the ad closed.
    void close() {
        // Both bases have a member named `callbacks`, so each must be named through its base.
        // Whichever has a close handler set is called; an unset one is skipped.
        for (admob::FullScreenCallbacks* cb : {&this->admob::InterstitialAd::callbacks, &this->admob::AppOpenAd::callbacks})
            if (cb->on_full_screen_closed) cb->on_full_screen_closed();
    }
};

// Records the calls in order and keeps the latest anchor code, which is -1 until one is given.
// Loading reports no result.
class FakeBannerView : public admob::BannerView {
public:
    std::vector<std::string> calls;
    int anchor = -1;
    void load(const admob::AdRequest&) override { calls.push_back("load"); }
    void show() override { calls.push_back("show"); }
    void hide() override { calls.push_back("hide"); }
    void set_position(int code) override {
        anchor = code;
        calls.push_back("position " + std::to_string(code));
    }
    void destroy() override { calls.push_back("destroy"); }
};

// Answers nothing on its own: it keeps the callbacks it is given, so the test decides when a start
// or a load completes and can look at the state in between.
class FakeAdmob : public admob::MobileAds {
public:
    // Holds the latest callback; a second initialize would replace it.
    std::function<void(const admob::InitializationStatus&)> init_done;
    // Ownership is shared with the caller, so a test can still read a view's calls after the
    // broker has let go of it.
    std::vector<std::shared_ptr<FakeBannerView>> banners;
    struct PendingInterstitial { std::string unit; admob::InterstitialLoadCallback done; };
    struct PendingAppOpen { std::string unit; admob::AppOpenLoadCallback done; };
    std::vector<PendingInterstitial> interstitial_loads;
    std::vector<PendingAppOpen> app_open_loads;

    void initialize(std::function<void(const admob::InitializationStatus&)> done) override { init_done = std::move(done); }
    std::shared_ptr<admob::BannerView> create_banner_view(const std::string&, admob::AdSize, int anchor_code) override {
        auto view = std::make_shared<FakeBannerView>();
        // Set directly and not through set_position, so a new view starts with an empty call list.
        view->anchor = anchor_code;
        banners.push_back(view);
        return view;
    }
    void load_interstitial(const std::string& unit, const admob::AdRequest&, admob::InterstitialLoadCallback done) override {
        interstitial_loads.push_back({unit, std::move(done)});
    }
    void load_app_open(const std::string& unit, const admob::AdRequest&, admob::AppOpenLoadCallback done) override {
        app_open_loads.push_back({unit, std::move(done)});
    }

    // Completes the oldest pending app-open load with a fresh ad.
    std::shared_ptr<FakeFullScreen> fill_app_open() {
        // A load must be pending, since front() on an empty vector is undefined.
        auto ad = std::make_shared<FakeFullScreen>();
        auto pending = std::move(app_open_loads.front());
        // Removed before the callback runs, because the callback may ask for another load and so
        // add to this same vector.
        app_open_loads.erase(app_open_loads.begin());
        // The cast picks the app-open side of the fake and shares ownership, so the returned
        // pointer and the one handed over are the same ad. The empty optional stands for no error.
        pending.done(std::static_pointer_cast<admob::AppOpenAd>(ad), std::nullopt);
        return ad;
    }
    // Completes the oldest interstitial load in the same order of steps as fill_app_open, with the
    // same need for a pending one.
    std::shared_ptr<FakeFullScreen> fill_interstitial() {
        auto ad = std::make_shared<FakeFullScreen>();
        auto pending = std::move(interstitial_loads.front());
        interstitial_loads.erase(interstitial_loads.begin());
        pending.done(std::static_pointer_cast<admob::InterstitialAd>(ad), std::nullopt);
        return ad;
    }
};

}  // namespace ads_test
