/*
 * Keeps a stack of full-screen ads and a list of views, and turns opens, clicks, closes and
 * passing time into recorded events and posted callbacks. Only the ad on top gathers view time,
 * and clicks go to it before any view. tick() drives the timed part: it completes an ad whose view
 * time is up and carries out closes requested earlier. Completion and click callbacks go through
 * the scheduler, while the recorder and the focus function are called on the spot.
 */
#include "sandbox/ads/ad_stage.h"

#include <algorithm>
#include <utility>

namespace sandbox {

std::string_view event_kind_name(AdEventKind kind) {
    switch (kind) {
        case AdEventKind::Request: return "request";
        case AdEventKind::Loaded: return "loaded";
        case AdEventKind::LoadFailed: return "load_failed";
        case AdEventKind::Shown: return "shown";
        case AdEventKind::DisplayFailed: return "display_failed";
        case AdEventKind::Impression: return "impression";
        case AdEventKind::Clicked: return "clicked";
        case AdEventKind::Rewarded: return "rewarded";
        case AdEventKind::Closed: return "closed";
    }
    return "?";
}

AdStage::AdStage(std::shared_ptr<AdScheduler> scheduler, std::function<void(bool)> set_focus)
    : scheduler_(std::move(scheduler)), set_focus_(std::move(set_focus)) {}

void AdStage::open(FullScreenShow show) {
    // Read before the push, so focus is taken only by the first ad; one opened over another leaves
    // it alone, and close() returns it with the last.
    const bool first = stack_.empty();
    record(show.network, show.format, AdEventKind::Shown, show.unit, show.filler);
    stack_.push_back({std::move(show), scheduler_->now(), false, false});
    if (first && set_focus_) set_focus_(false);
    changed();
}

bool AdStage::full_screen_showing(AdNetwork network) const {
    return std::any_of(stack_.begin(), stack_.end(), [&](const OnScreen& s) { return s.show.network == network; });
}

double AdStage::top_elapsed() const { return stack_.empty() ? 0 : scheduler_->now() - stack_.back().on_top_since; }

void AdStage::complete(OnScreen& ad) {
    // close(), watch() and tick() can all get here for the same ad; this check keeps the reward
    // and its callback to one.
    if (ad.completed) return;
    ad.completed = true;
    if (ad.show.format == AdFormat::Rewarded)
        record(ad.show.network, ad.show.format, AdEventKind::Rewarded, ad.show.unit, ad.show.filler);
    if (ad.show.on_completed) scheduler_->post(ad.show.on_completed);
}

bool AdStage::close() {
    if (stack_.empty()) return false;
    // Completes an ad whose time ran out before a tick noticed, so Rewarded is recorded ahead of
    // Closed. With a view time of 5, closing at 5.2 earns the reward; closing at 4.9 does not,
    // unless watch() completed it.
    if (top_elapsed() >= stack_.back().show.view_time) complete(stack_.back());
    OnScreen closing = std::move(stack_.back());
    stack_.pop_back();
    record(closing.show.network, closing.show.format, AdEventKind::Closed, closing.show.unit, closing.show.filler);
    if (stack_.empty()) {
        if (set_focus_) set_focus_(true);
    } else {
        // The uncovered ad counts from zero again: after 3 of its 5 seconds and then a cover, it
        // needs 5 more. Its completed flag is kept.
        stack_.back().on_top_since = scheduler_->now();
    }
    if (closing.show.on_closed) after_focus(std::move(closing.show.on_closed));
    changed();
    return true;
}

bool AdStage::watch() {
    if (stack_.empty()) return false;
    // Completes at once, however little time has passed; the close itself waits for tick().
    complete(stack_.back());
    stack_.back().close_next_tick = true;
    return true;
}

bool AdStage::request_close() {
    if (stack_.empty()) return false;
    stack_.back().close_next_tick = true;
    return true;
}

bool AdStage::click() {
    if (!stack_.empty()) {
        const FullScreenShow& s = stack_.back().show;
        record(s.network, s.format, AdEventKind::Clicked, s.unit, s.filler);
        if (s.on_clicked) scheduler_->post(s.on_clicked);
        return true;
    }
    // Without a full-screen ad the click goes to the view drawn most recently, and hidden views
    // are passed over.
    const View* last = nullptr;
    for (const View& v : views_)
        if (v.drawn && (!last || v.drawn_order > last->drawn_order)) last = &v;
    if (!last) return false;
    record(last->network, last->format, AdEventKind::Clicked, last->unit);
    if (last->on_click) scheduler_->post(last->on_click);
    return true;
}

void AdStage::tick() {
    if (stack_.empty()) return;
    OnScreen& top = stack_.back();
    // Tested before the time, so an ad completed in one tick stays up until the next. close() pops
    // the entry, so `top` must not be used after it.
    if (top.close_next_tick) {
        close();
    } else if (self_close && top_elapsed() >= top.show.view_time) {
        complete(top);
        top.close_next_tick = true;
    }
}

void AdStage::set_view(AdNetwork network, AdFormat format, const std::string& unit, bool drawn, ViewLook look,
                       std::function<void()> on_click) {
    auto it = std::find_if(views_.begin(), views_.end(), [&](const View& v) { return v.network == network && v.unit == unit; });
    // A view is identified by network and unit, not format. It starts as not drawn so that the
    // next line numbers its first showing.
    if (it == views_.end()) it = views_.insert(views_.end(), View{network, format, unit, false, 0, {}, {}});
    // Only a change from hidden to drawn takes a new number. If A has 1 and B has 2, hiding and
    // showing A gives it 3, while updating a drawn view keeps its place.
    if (drawn && !it->drawn) it->drawn_order = ++next_drawn_order_;
    it->format = format;
    it->drawn = drawn;
    it->look = std::move(look);
    // An empty on_click leaves the earlier handler in place.
    if (on_click) it->on_click = std::move(on_click);
    changed();
}

void AdStage::remove_view(AdNetwork network, const std::string& unit) {
    if (std::erase_if(views_, [&](const View& v) { return v.network == network && v.unit == unit; }) > 0) changed();
}

std::vector<DrawnView> AdStage::drawn_views() const {
    std::vector<const View*> drawn;
    for (const View& v : views_)
        if (v.drawn) drawn.push_back(&v);
    // Oldest showing first, so the last entry is the view click() would pick.
    std::sort(drawn.begin(), drawn.end(), [](const View* a, const View* b) { return a->drawn_order < b->drawn_order; });
    std::vector<DrawnView> out;
    out.reserve(drawn.size());
    for (const View* v : drawn) out.push_back({v->network, v->format, v->unit, v->look});
    return out;
}

bool AdStage::showing(AdNetwork network, AdFormat format) const {
    // Ads covered by another one count as showing too.
    for (const OnScreen& s : stack_)
        if (s.show.network == network && s.show.format == format) return true;
    for (const View& v : views_)
        if (v.drawn && v.network == network && v.format == format) return true;
    return false;
}

void AdStage::record(AdNetwork network, AdFormat format, AdEventKind kind, const std::string& unit,
                     const std::string& filler, double revenue) {
    if (recorder) recorder({scheduler_->now(), network, format, kind, unit, filler, revenue, {}});
}

void AdStage::record_display_failure(AdNetwork network, AdFormat format, const std::string& unit, std::string cause) {
    if (recorder) recorder({scheduler_->now(), network, format, AdEventKind::DisplayFailed, unit, {}, 0, std::move(cause)});
}

}  // namespace sandbox
