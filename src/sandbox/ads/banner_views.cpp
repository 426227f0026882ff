/*
 * Keeps one engine object per banner or rectangle in step with the stage. draw() takes the stage's
 * current list, gets or builds an object for each view through view_object(), lays it out with
 * place(), captions it and shows it, then hides the objects whose view is no longer in the list.
 * Objects are kept while hidden, so a view that returns reuses its own. The stage is only read
 * here, and draw() must run again after each stage change.
 */
#include "sandbox/ads/banner_views.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/admob.h"
#include "platform/applovin.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"
#include "sandbox/ads/ad_view_parts.h"

namespace sandbox {

namespace {

std::string object_name(AdNetwork network, AdFormat format) {
    if (network == AdNetwork::Admob) return "AdMobBanner";
    switch (format) {
        case AdFormat::Banner2: return "AppLovinBanner2";
        case AdFormat::Mrec: return "AppLovinMRec";
        default: return "AppLovinBanner";
    }
}

engine::Vector2 admob_spot(int anchor) {
    switch (static_cast<admob::AdPosition>(anchor)) {
        case admob::AdPosition::Top: return {0.5f, 1};
        case admob::AdPosition::Bottom: return {0.5f, 0};
        case admob::AdPosition::TopLeft: return {0, 1};
        case admob::AdPosition::TopRight: return {1, 1};
        case admob::AdPosition::BottomLeft: return {0, 0};
        case admob::AdPosition::BottomRight: return {1, 0};
    }
    return {0.5f, 0};
}

engine::Vector2 applovin_spot(int position) {
    using P = applovin::AdViewPosition;
    switch (static_cast<P>(position)) {
        case P::TopLeft: return {0, 1};
        case P::TopCenter: return {0.5f, 1};
        case P::TopRight: return {1, 1};
        case P::Centered: return {0.5f, 0.5f};
        case P::CenterLeft: return {0, 0.5f};
        case P::CenterRight: return {1, 0.5f};
        case P::BottomLeft: return {0, 0};
        case P::BottomCenter: return {0.5f, 0};
        case P::BottomRight: return {1, 0};
    }
    return {0.5f, 0};
}

constexpr engine::Color kCreativeColor{0.96f, 0.96f, 0.93f, 1};

// Lays the view's rectangle out at its spot; a full-width view stretches between the sides.
// The creative sits in its middle, at most a standard banner's width, and the view's own image
// is the background colour the app set (the creative's colour when it set none).
void place(engine::GameObject& object, const DrawnView& view) {
    auto& rect = *object.get_component<engine::RectTransform>();
    const engine::Vector2 spot = view_spot(view.network, view.look.position_code);
    const bool full_width = view.look.width < 0;
    const float height = static_cast<float>(view.look.height > 0 ? view.look.height : 50) * kReferencePixelsPerDp;
    const float width = static_cast<float>(view.look.width) * kReferencePixelsPerDp;
    // A full-width view spans the parent by its anchors, and sizeDelta adds to that span, so its
    // width there must be 0: at the bottom, with look.height 0, the anchors are {0,0} to {1,0} and
    // the size {0,100}. The width code -1 would otherwise narrow it by 2 pixels.
    rect.anchorMin = {full_width ? 0 : spot.x, spot.y};
    rect.anchorMax = {full_width ? 1 : spot.x, spot.y};
    // A pivot equal to the anchor keeps the view inside the screen: a top-right view hangs left
    // and down from its corner.
    rect.pivot = spot;
    rect.anchoredPosition = {0, 0};
    rect.sizeDelta = {full_width ? 0 : width, height};
    object.get_component<engine::Image>()->color = view.look.background.value_or(kCreativeColor);

    const bool mrec = view.format == AdFormat::Mrec;
    // A banner of 728 dp is 1456 pixels wide but its creative stays at 640; one of 200 dp keeps
    // 400. A rectangle is not capped.
    const float creative_width = mrec ? width : std::min(full_width ? kStandardBannerDp * kReferencePixelsPerDp : width,
                                                          kStandardBannerDp * kReferencePixelsPerDp);
    // The child names used here and in draw() must match those given in view_object().
    object.find_child("Creative")->get_component<engine::RectTransform>()->sizeDelta = {creative_width, height};
}

}  // namespace

// Each network has its own enumeration of positions, so a code is only meaningful together with
// its network.
engine::Vector2 view_spot(AdNetwork network, int position_code) {
    return network == AdNetwork::Admob ? admob_spot(position_code) : applovin_spot(position_code);
}

BannerViews::BannerViews(std::shared_ptr<AdStage> stage) : stage_(std::move(stage)) {}

BannerViews::~BannerViews() {
    // Only the root is destroyed; the view objects are its children and go with it.
    if (engine::GameObject* root = root_.get()) engine::destroy(root);
}

void BannerViews::draw() {
    const std::vector<DrawnView> drawn = stage_->drawn_views();
    std::set<std::pair<AdNetwork, std::string>> shown;
    for (const DrawnView& view : drawn) {
        engine::GameObject* object = view_object(view);
        // No engine is running yet; a later draw() builds the object.
        if (!object) continue;
        place(*object, view);
        set_text(object->find_child("Label")->get_component<engine::Text>(), ad_title(view.network, view.format, view.look.filler));
        object->set_active(true);
        shown.insert({view.network, view.unit});
    }
    for (auto& [key, ref] : views_)
        if (engine::GameObject* object = ref.get(); object && !shown.contains(key)) object->set_active(false);
}

engine::GameObject* BannerViews::view_object(const DrawnView& view) {
    const auto key = std::make_pair(view.network, view.unit);
    // Indexing adds an empty reference at the first look; that, or one whose object has been
    // destroyed, leads to building anew.
    if (engine::GameObject* object = views_[key].get()) return object;
    if (!engine::game_running()) return nullptr;
    if (!root_) root_ = make_canvas_root("AdBanners", kBannerSortingOrder);
    // Anchors and size here are placeholders, as place() sets them on every draw. The Creative's
    // centred anchors below are final, since place() changes only its size.
    engine::GameObject* object = make_rect(object_name(view.network, view.format), *root_, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 0});
    object->add_component<engine::Image>()->color = kCreativeColor;
    make_rect("Creative", *object, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0})->add_component<engine::Image>()->color =
        kCreativeColor;
    const float font_size = view.format == AdFormat::Mrec ? 40.0f : 32.0f;
    make_label("Label", *object, font_size, {0.15f, 0.15f, 0.18f, 1});
    views_[key] = object;
    return object;
}

}  // namespace sandbox
