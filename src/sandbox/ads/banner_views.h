// The banners and medium rectangles on the stage, drawn through the engine's UI model as the
// phone SDKs draw their views. A surviving root object, built at the first drawn view:
//   AdBanners                  Canvas, sortingOrder kBannerSortingOrder (below the overlay)
//   AdBanners/AdMobBanner      the AdMob banner
//   AdBanners/AppLovinBanner   AppLovin banner 1; AppLovinBanner2 banner 2; AppLovinMRec the
//                              medium rectangle
// Each view is an Image of its size at its network's position (pivot and anchors at that corner,
// edge centre or centre of the screen), coloured with the background the app set for it, with a
// child "Creative" Image (the ad itself, centred, at most 320 dp wide for a banner) and a child
// "Label" Text naming the ad and its filler ("AppLovin banner — Quarry Ads"). It is hidden while its ad is hidden, unloaded or destroyed.
// The image takes presses over its area as a phone's banner does; `ads click` clicks the view
// drawn last.
//
// Sizes: the 1920×1080 reference canvas stands for a landscape phone screen 1080 pixels high at
// a density of 2 (xhdpi), so a density-independent pixel is kReferencePixelsPerDp reference
// pixels: a 320×50 banner is 640×100, a 300×250 rectangle 600×500. A full-width banner spans
// the canvas; a banner whose height follows its width is 50 dp high.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/ref.h"
#include "sandbox/ads/ad_overlay.h"
#include "sandbox/ads/ad_stage.h"

namespace sandbox {

constexpr int kBannerSortingOrder = kOverlaySortingOrder - 1000;
constexpr float kReferencePixelsPerDp = 2;
// A banner creative's width; a wider or full-width banner shows its background beside it.
constexpr float kStandardBannerDp = 320;

// The point of the screen a view is pinned to, as 0..1 of the screen from its bottom left, for
// a network's position code (AdMob anchor or AppLovin position; unknown codes: bottom centre).
engine::Vector2 view_spot(AdNetwork network, int position_code);

class BannerViews {
public:
    explicit BannerViews(std::shared_ptr<AdStage> stage);
    // Destroys the views' objects when they are still alive.
    ~BannerViews();
    BannerViews(const BannerViews&) = delete;
    BannerViews& operator=(const BannerViews&) = delete;

    // Brings the views in line with the stage's drawn views. Called on the main thread after
    // every stage change; builds objects when an engine runtime exists.
    void draw();

private:
    engine::GameObject* view_object(const DrawnView& view);

    std::shared_ptr<AdStage> stage_;
    engine::Ref<engine::GameObject> root_;
    std::map<std::pair<AdNetwork, std::string>, engine::Ref<engine::GameObject>> views_;
};

}  // namespace sandbox
