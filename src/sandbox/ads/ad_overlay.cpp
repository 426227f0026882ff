#include "sandbox/ads/ad_overlay.h"

#include <cmath>
#include <utility>

#include "platform/engine/scene.h"
#include "sandbox/ads/ad_view_parts.h"

namespace sandbox {

namespace {

std::string countdown_text(const FullScreenShow& ad, double elapsed, bool completed) {
    const bool rewarded = ad.format == AdFormat::Rewarded;
    const double left = ad.view_time - elapsed;
    if (completed || left <= 0) return rewarded ? "Reward earned" : "Ad ended";
    // Whole seconds, rounded up: "1 s" until the very end. The tolerance keeps an exact step
    // of engine time from showing a second too many.
    const long seconds = static_cast<long>(std::ceil(left - 1e-6));
    return (rewarded ? "Reward in " : "Ad ends in ") + std::to_string(seconds < 1 ? 1 : seconds) + " s";
}

}  // namespace

AdOverlay::AdOverlay(std::shared_ptr<AdStage> stage) : stage_(std::move(stage)) {}

AdOverlay::~AdOverlay() {
    if (engine::GameObject* root = root_.get()) engine::destroy(root);
}

void AdOverlay::draw() {
    const FullScreenShow* top = stage_->top();
    engine::GameObject* root = root_.get();
    if (!top) {
        if (root) root->set_active(false);
        return;
    }
    if (!root) {
        if (!engine::game_running()) return;
        build();
        root = root_.get();
    }
    set_text(title_, ad_title(top->network, top->format, top->filler));
    set_text(countdown_, countdown_text(*top, stage_->top_elapsed(), stage_->top_completed()));
    root->set_active(true);
}

void AdOverlay::build() {
    engine::GameObject* root = make_canvas_root("AdOverlay", kOverlaySortingOrder);
    // The listeners hold the stage weakly: the objects may outlive the sandbox until the end of
    // the frame that destroys them.
    std::weak_ptr<AdStage> stage = stage_;

    // The dark screen is its own image, so the body's button has no picture to light up when the
    // pointer rests on the ad: a phone's ad does not change its look under a finger.
    auto* backdrop = make_rect("Backdrop", *root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0})->add_component<engine::Image>();
    backdrop->color = {0.05f, 0.06f, 0.08f, 1};
    backdrop->raycastTarget = false;
    engine::GameObject* body = make_rect("Body", *root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
    body->add_component<engine::Button>()->add_listener([stage] {
        if (auto s = stage.lock()) s->click();
    });

    engine::GameObject* title = make_rect("Title", *root, {0, 1}, {1, 1}, {0.5f, 1}, {-480, 140});
    title->get_component<engine::RectTransform>()->anchoredPosition = {0, -160};
    auto* title_text = title->add_component<engine::Text>();
    title_text->fontSize = 60;
    title_text->color = {1, 1, 1, 1};

    engine::GameObject* countdown = make_rect("Countdown", *root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {960, 100});
    auto* countdown_text = countdown->add_component<engine::Text>();
    countdown_text->fontSize = 44;
    countdown_text->color = {0.8f, 0.82f, 0.86f, 1};

    engine::GameObject* close = make_rect("Close", *root, {1, 1}, {1, 1}, {1, 1}, {96, 96});
    close->get_component<engine::RectTransform>()->anchoredPosition = {-32, -32};
    close->add_component<engine::Image>()->color = {0.9f, 0.9f, 0.9f, 1};
    close->add_component<engine::Button>()->add_listener([stage] {
        if (auto s = stage.lock()) s->close();
    });
    make_label("Label", *close, 64, {0.1f, 0.1f, 0.12f, 1})->text = "×";

    root_ = root;
    title_ = title_text;
    countdown_ = countdown_text;
}

}  // namespace sandbox
