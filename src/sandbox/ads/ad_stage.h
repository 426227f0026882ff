// What the sandbox networks put on the screen: a stack of full-screen ads (an ad of another
// network may open on top of one already showing, as activities stack on a phone) and the
// banners and medium rectangles that are drawn. It moves the app's focus as a phone does and
// records every ad event for the simulator. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "sandbox/ads/ad_scheduler.h"
#include "sandbox/ads/behaviour_profile.h"

namespace sandbox {

enum class AdEventKind { Request, Loaded, LoadFailed, Shown, DisplayFailed, Impression, Clicked, Rewarded, Closed };
std::string_view event_kind_name(AdEventKind kind);

struct AdEventRecord {
    double time = 0;   // the networks' clock, seconds
    AdNetwork network = AdNetwork::Admob;
    AdFormat format = AdFormat::Banner;
    AdEventKind kind = AdEventKind::Request;
    std::string unit;
    std::string filler;
    double revenue = 0;   // impressions: what the network reports (USD for AppLovin)
    std::string cause;    // display failures: "not_ready", "already_showing", "already_shown"
};

struct FullScreenShow {
    AdNetwork network = AdNetwork::Admob;
    AdFormat format = AdFormat::Interstitial;
    std::string unit;
    std::string filler;
    double view_time = 5;
    // Posted when the ad has been watched to the end (the rewarded grant).
    std::function<void()> on_completed;
    // Posted two frames after the close, so the focus return is delivered first.
    std::function<void()> on_closed;
    std::function<void()> on_clicked;
};

// How a banner or rectangle is laid out: its network's position code (an AdMob anchor or an
// AppLovin position), its size in density-independent pixels (width -1 spans the screen, height
// 0 follows the width), the colour behind its creative when the app set one, and the network
// that filled the creative shown.
struct ViewLook {
    int position_code = 0;
    int width = 320;
    int height = 50;
    std::optional<engine::Color> background;
    std::string filler;
};

// A banner or rectangle that is drawn.
struct DrawnView {
    AdNetwork network = AdNetwork::Admob;
    AdFormat format = AdFormat::Banner;
    std::string unit;
    ViewLook look;
};

class AdStage {
public:
    AdStage(std::shared_ptr<AdScheduler> scheduler, std::function<void(bool)> set_focus);

    AdScheduler& scheduler() { return *scheduler_; }

    // Full-screen ads. open() takes focus when nothing else is on screen; the network posts its
    // shown events with after_focus() so that the focus change is delivered first.
    void open(FullScreenShow show);
    void after_focus(std::function<void()> work) { scheduler_->after_frames(2, std::move(work)); }
    bool full_screen_showing() const { return !stack_.empty(); }
    bool full_screen_showing(AdNetwork network) const;
    // The ad on top, if any.
    const FullScreenShow* top() const { return stack_.empty() ? nullptr : &stack_.back().show; }
    // Closes the ad on top; it counts as watched when its view time has passed.
    bool close();
    // Plays the ad on top to the end; it closes at the next frame step.
    bool watch();
    // Closes the ad on top at the next frame step, as its close button would.
    bool request_close();
    // Clicks the full-screen ad on top, else the banner or rectangle drawn last.
    bool click();
    // Frame step: the ad on top plays to its end after its view time (when self_close is on),
    // and an ad played to its end closes one step later, as a player taps its close button.
    void tick();
    bool self_close = true;
    // Seconds the ad on top has been on top.
    double top_elapsed() const;
    // Has the ad on top played to its end (a rewarded ad has granted its reward)?
    bool top_completed() const { return !stack_.empty() && stack_.back().completed; }

    // Banners and medium rectangles: `drawn` = shown and holding a loaded ad.
    void set_view(AdNetwork network, AdFormat format, const std::string& unit, bool drawn, ViewLook look,
                  std::function<void()> on_click = {});
    void remove_view(AdNetwork network, const std::string& unit);
    // The drawn views, the one drawn last at the end.
    std::vector<DrawnView> drawn_views() const;

    // Called on the main thread after an ad opened or closed or a view changed, for the views
    // that draw the stage.
    std::function<void()> on_screen_changed;

    // Is an ad of this network and format on screen (full-screen anywhere in the stack, or drawn)?
    bool showing(AdNetwork network, AdFormat format) const;

    // Event records; off unless a recorder asks for them.
    void record(AdNetwork network, AdFormat format, AdEventKind kind, const std::string& unit,
                const std::string& filler = {}, double revenue = 0);
    void record_display_failure(AdNetwork network, AdFormat format, const std::string& unit, std::string cause);
    std::function<void(const AdEventRecord&)> recorder;

private:
    struct OnScreen {
        FullScreenShow show;
        double on_top_since = 0;
        bool completed = false;
        bool close_next_tick = false;
    };
    struct View {
        AdNetwork network;
        AdFormat format;
        std::string unit;
        bool drawn = false;
        std::uint64_t drawn_order = 0;
        ViewLook look;
        std::function<void()> on_click;
    };
    void complete(OnScreen& ad);
    void changed() {
        if (on_screen_changed) on_screen_changed();
    }

    std::shared_ptr<AdScheduler> scheduler_;
    std::function<void(bool)> set_focus_;
    std::vector<OnScreen> stack_;
    std::vector<View> views_;
    std::uint64_t next_drawn_order_ = 0;
};

}  // namespace sandbox
