// The full-screen ad on top of the stage, drawn through the engine's UI model as a phone SDK
// draws its own screen. A surviving root object, built at the first full-screen ad:
//   AdOverlay              Canvas, sortingOrder kOverlaySortingOrder
//   AdOverlay/Backdrop     full-screen dark Image
//   AdOverlay/Body         full-screen Button (no Image, so no hover look) that clicks the ad
//                          (as `ads click`)
//   AdOverlay/Title        Text naming network, format and filler: "AppLovin rewarded — Quarry Ads";
//                          a filler that is the network itself is not named twice ("AdMob app-open")
//   AdOverlay/Countdown    Text of the view time left: "Ad ends in N s", then "Ad ended";
//                          rewarded ads "Reward in N s", then "Reward earned"
//   AdOverlay/Close        Image and Button at the top right that close the ad (as `ads close`)
//   AdOverlay/Close/Label  Text "×"
// One overlay shows the ad on top: an ad beneath it is covered, and comes back into the overlay
// when the top one closes. The root is hidden while no full-screen ad is on the stage.
#pragma once

#include <memory>

#include "platform/engine/object.h"
#include "platform/engine/ref.h"
#include "platform/engine/ui.h"
#include "sandbox/ads/ad_stage.h"

namespace sandbox {

// Above every canvas of the game's scenes.
constexpr int kOverlaySortingOrder = 32000;

class AdOverlay {
public:
    explicit AdOverlay(std::shared_ptr<AdStage> stage);
    // Destroys the overlay's objects when they are still alive.
    ~AdOverlay();
    AdOverlay(const AdOverlay&) = delete;
    AdOverlay& operator=(const AdOverlay&) = delete;

    // Brings the overlay in line with the stage: shown with the top ad's title and countdown,
    // or hidden. Called on the main thread after every stage change and once a frame; builds
    // the objects at the first ad, when an engine runtime exists. Reads only engine time.
    void draw();

private:
    void build();

    std::shared_ptr<AdStage> stage_;
    engine::Ref<engine::GameObject> root_;
    engine::Ref<engine::Text> title_;
    engine::Ref<engine::Text> countdown_;
};

}  // namespace sandbox
