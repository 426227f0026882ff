/*
 * Reads the graphics options out of the engine's settings store, correcting bad values on the way,
 * and runs the panel that changes them. The functions in the graphics namespace keep no state:
 * each call looks its key up again. A button reads the corrected current value, writes the new one
 * and calls Refresh, which reads the store once more, so the labels show what other readers of
 * these functions get.
 */
#include "voxel/graphics_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace graphics {

namespace {

bool stored(const std::string& key) { return engine::settings().has_key(key); }

// A stored float that is not a number reads as the fallback: NaN would pass any clamp.
float stored_float(const std::string& key, float fallback, float low, float high) {
    // The fallback goes back as the caller gave it, not clamped to the range.
    if (!stored(key)) return fallback;
    const float value = engine::settings().get_float(key, fallback);
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

// A stored number above 0 is on; 0 and negative numbers are off.
bool stored_switch(const std::string& key, bool fallback) {
    return stored(key) ? engine::settings().get_int(key) > 0 : fallback;
}

}  // namespace

int view_distance(int fallback) {
    if (!stored(GraphicsKeys::viewDistance)) return fallback;
    // A stored 40 reads as 16 and a stored 1 as 4; the store itself keeps the old number until a
    // button writes a new one.
    return std::clamp(engine::settings().get_int(GraphicsKeys::viewDistance), kMinViewDistance, kMaxViewDistance);
}

float field_of_view(float fallback) {
    return stored_float(GraphicsKeys::fieldOfView, fallback, kMinFieldOfView, kMaxFieldOfView);
}

float mouse_sensitivity() { return stored_float(GraphicsKeys::mouseSensitivity, 1, kMinSensitivity, kMaxSensitivity); }

bool invert_look() { return stored_switch(GraphicsKeys::invertLook, false); }
bool fullscreen() { return stored_switch(GraphicsKeys::fullscreen, false); }
bool vsync() { return stored_switch(GraphicsKeys::vsync, true); }

// Snaps the stored number to the closest entry of kFrameCaps: 100 is 40 from 60 and 20 from 120,
// so it reads as 120. The strict comparison keeps the earlier entry on a tie, so 45 reads as 30,
// and 15 reads as 0, no cap.
int frame_cap() {
    if (!stored(GraphicsKeys::frameCap)) return 0;
    const int value = engine::settings().get_int(GraphicsKeys::frameCap);
    int nearest = kFrameCaps[0];
    for (int cap : kFrameCaps)
        if (std::abs(cap - value) < std::abs(nearest - value)) nearest = cap;
    return nearest;
}

int next_frame_cap(int cap, int step) {
    const int count = int(kFrameCaps.size());
    // A cap that is not in the list steps as if it were the first entry.
    int at = 0;
    for (int i = 0; i < count; ++i)
        if (kFrameCaps[std::size_t(i)] == cap) at = i;
    // The remainder of a negative number is negative in C++, so count is added before the second
    // remainder. From 0 with step -1: -1 % 5 is -1, plus 5 is 4, which picks 144. From 144 with
    // step +1: 5 % 5 is 0, back to no cap.
    return kFrameCaps[std::size_t(((at + step) % count + count) % count)];
}

}  // namespace graphics

namespace {

// A label that is not set, or whose object is gone, is skipped, so a panel may show just some of
// the values.
void show(engine::Ref<engine::Text>& text, const std::string& value) {
    if (engine::Text* t = text.get()) t->text = value;
}

std::string on_off(bool on) { return on ? "On" : "Off"; }

// The format must take exactly one double. Text past 31 characters would be cut off, still
// terminated.
std::string fixed(float value, const char* format) {
    char out[32];
    std::snprintf(out, sizeof out, format, double(value));
    return out;
}

}  // namespace

void GraphicsSettings::start() { Refresh(); }

void GraphicsSettings::Refresh() {
    show(viewDistanceText, std::to_string(graphics::view_distance(graphics::kDefaultViewDistance)));
    show(fieldOfViewText, fixed(graphics::field_of_view(graphics::kDefaultFieldOfView), "%.0f"));
    show(sensitivityText, fixed(graphics::mouse_sensitivity(), "%.2f"));
    show(invertLookText, on_off(graphics::invert_look()));
    show(fullscreenText, on_off(graphics::fullscreen()));
    show(vsyncText, on_off(graphics::vsync()));
    const int cap = graphics::frame_cap();
    show(frameCapText, cap == 0 ? std::string("Off") : std::to_string(cap));
}

// Steps from the value as read, already in range, and stops at the ends instead of wrapping as the
// frame cap does: 16 stepped up stays 16. With nothing stored, the first step up goes from 6 to 7.
void GraphicsSettings::step_view_distance(int step) {
    const int now = graphics::view_distance(graphics::kDefaultViewDistance);
    engine::settings().set_int(GraphicsKeys::viewDistance,
                               std::clamp(now + step, graphics::kMinViewDistance, graphics::kMaxViewDistance));
    Refresh();
}

// One step is kFieldOfViewStep degrees, so 70 stepped up becomes 75, and 110 stays 110.
void GraphicsSettings::step_field_of_view(int step) {
    const float now = graphics::field_of_view(graphics::kDefaultFieldOfView);
    engine::settings().set_float(GraphicsKeys::fieldOfView,
                                 std::clamp(now + float(step) * graphics::kFieldOfViewStep, graphics::kMinFieldOfView,
                                            graphics::kMaxFieldOfView));
    Refresh();
}

// Quarters are exact in a float, so from 1 a step up to 1.25 and one back down land on 1 again
// without drift.
void GraphicsSettings::step_sensitivity(int step) {
    const float now = graphics::mouse_sensitivity();
    engine::settings().set_float(GraphicsKeys::mouseSensitivity,
                                 std::clamp(now + float(step) * graphics::kSensitivityStep, graphics::kMinSensitivity,
                                            graphics::kMaxSensitivity));
    Refresh();
}

void GraphicsSettings::step_frame_cap(int step) {
    engine::settings().set_int(GraphicsKeys::frameCap, graphics::next_frame_cap(graphics::frame_cap(), step));
    Refresh();
}

// `now` is the switch as its reader reports it, default included. Vsync with nothing stored reads
// as on, so its first press stores 0; reading the raw key here would lose that default.
void GraphicsSettings::flip(const std::string& key, bool now) {
    engine::settings().set_int(key, now ? 0 : 1);
    Refresh();
}

void GraphicsSettings::InvertLookBtn() { flip(GraphicsKeys::invertLook, graphics::invert_look()); }
void GraphicsSettings::FullscreenBtn() { flip(GraphicsKeys::fullscreen, graphics::fullscreen()); }
void GraphicsSettings::VsyncBtn() { flip(GraphicsKeys::vsync, graphics::vsync()); }

void GraphicsSettings::bind(engine::TypeBinder<GraphicsSettings>& b) {
    b.setting("viewDistanceText", &GraphicsSettings::viewDistanceText)
        .setting("fieldOfViewText", &GraphicsSettings::fieldOfViewText)
        .setting("sensitivityText", &GraphicsSettings::sensitivityText)
        .setting("invertLookText", &GraphicsSettings::invertLookText)
        .setting("fullscreenText", &GraphicsSettings::fullscreenText)
        .setting("vsyncText", &GraphicsSettings::vsyncText)
        .setting("frameCapText", &GraphicsSettings::frameCapText)
        .handler("Refresh", &GraphicsSettings::Refresh)
        .handler("ViewDistanceDown", &GraphicsSettings::ViewDistanceDown)
        .handler("ViewDistanceUp", &GraphicsSettings::ViewDistanceUp)
        .handler("FieldOfViewDown", &GraphicsSettings::FieldOfViewDown)
        .handler("FieldOfViewUp", &GraphicsSettings::FieldOfViewUp)
        .handler("SensitivityDown", &GraphicsSettings::SensitivityDown)
        .handler("SensitivityUp", &GraphicsSettings::SensitivityUp)
        .handler("FrameCapDown", &GraphicsSettings::FrameCapDown)
        .handler("FrameCapUp", &GraphicsSettings::FrameCapUp)
        .handler("InvertLookBtn", &GraphicsSettings::InvertLookBtn)
        .handler("FullscreenBtn", &GraphicsSettings::FullscreenBtn)
        .handler("VsyncBtn", &GraphicsSettings::VsyncBtn);
}
