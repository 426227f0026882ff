// Pieces the ad views build their objects from: surviving canvas roots, rectangles, texts, and
// the name an ad goes by on screen. Main thread; an engine runtime must exist.
#pragma once

#include <string>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/ref.h"
#include "platform/engine/ui.h"
#include "sandbox/ads/behaviour_profile.h"

namespace sandbox {

// How the views name an ad: "AppLovin rewarded — Quarry Ads", or "AdMob banner" without a filler
// or with the network's own ("AdMob Network").
std::string ad_title(AdNetwork network, AdFormat format, const std::string& filler);

// A root object that survives scene loads, holding a canvas with this sorting order.
engine::GameObject* make_canvas_root(const std::string& name, int sorting_order);

// A child with a RectTransform: anchors, pivot and size in reference pixels (the size is added
// to the anchors' span, so anchors {0,0}–{1,1} with size {0,0} fill the parent).
engine::GameObject* make_rect(const std::string& name, engine::GameObject& parent, engine::Vector2 anchor_min,
                              engine::Vector2 anchor_max, engine::Vector2 pivot, engine::Vector2 size);

// A child filling its parent with a Text.
engine::Text* make_label(const std::string& name, engine::GameObject& parent, float font_size, engine::Color color);

// Sets the text only when it differs, so a frame that changes nothing writes nothing.
void set_text(const engine::Ref<engine::Text>& text, const std::string& value);

}  // namespace sandbox
