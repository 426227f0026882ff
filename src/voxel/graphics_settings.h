// The settings panel's graphics section: view distance, field of view, mouse sensitivity,
// invert look, fullscreen, vsync and a frame cap. Each is a stored key, read back clamped to its
// range, so a value written by hand (or by an older build) can never reach the world or the
// window out of range. The world reads the view distance, the player the field of view and the
// look, the window the rest, every frame: a change takes effect at once.
#pragma once

#include <array>
#include <string>

#include "platform/engine/engine.h"

struct GraphicsKeys {
    static inline const std::string viewDistance = "viewDistance";
    static inline const std::string fieldOfView = "fieldOfView";
    static inline const std::string mouseSensitivity = "mouseSensitivity";
    static inline const std::string invertLook = "invertLook";
    static inline const std::string fullscreen = "fullscreen";
    static inline const std::string vsync = "vsync";
    static inline const std::string frameCap = "frameCap";
};

namespace graphics {

constexpr int kMinViewDistance = 4, kMaxViewDistance = 16;
// Shown while nothing is stored: the gameplay scene's own distance.
constexpr int kDefaultViewDistance = 6;
constexpr float kMinFieldOfView = 50, kMaxFieldOfView = 110, kFieldOfViewStep = 5;
constexpr float kDefaultFieldOfView = 70;
constexpr float kMinSensitivity = 0.25f, kMaxSensitivity = 4, kSensitivityStep = 0.25f;
// Frames per second the cap steps through; 0 is no cap.
constexpr std::array<int, 5> kFrameCaps{0, 30, 60, 120, 144};

// The stored values, clamped; `fallback` where nothing is stored.
int view_distance(int fallback);
float field_of_view(float fallback);
float mouse_sensitivity();   // a factor on the look speed, 1 when nothing is stored
bool invert_look();          // off when nothing is stored
bool fullscreen();           // off when nothing is stored
bool vsync();                // on when nothing is stored
int frame_cap();             // one of kFrameCaps (the nearest), 0 when nothing is stored

// The cap after `cap` in kFrameCaps (step +1) or before it (-1), wrapping round.
int next_frame_cap(int cap, int step);

}  // namespace graphics

// The graphics section's buttons: arrows down and up for the stepped values, a toggle for each
// switch, and the texts that show the stored values. Refreshes its texts when it starts and
// after every change.
class GraphicsSettings : public engine::Component {
public:
    engine::Ref<engine::Text> viewDistanceText;
    engine::Ref<engine::Text> fieldOfViewText;
    engine::Ref<engine::Text> sensitivityText;
    engine::Ref<engine::Text> invertLookText;
    engine::Ref<engine::Text> fullscreenText;
    engine::Ref<engine::Text> vsyncText;
    engine::Ref<engine::Text> frameCapText;

    void Refresh();
    void ViewDistanceDown() { step_view_distance(-1); }
    void ViewDistanceUp() { step_view_distance(+1); }
    void FieldOfViewDown() { step_field_of_view(-1); }
    void FieldOfViewUp() { step_field_of_view(+1); }
    void SensitivityDown() { step_sensitivity(-1); }
    void SensitivityUp() { step_sensitivity(+1); }
    void FrameCapDown() { step_frame_cap(-1); }
    void FrameCapUp() { step_frame_cap(+1); }
    void InvertLookBtn();
    void FullscreenBtn();
    void VsyncBtn();

    static void bind(engine::TypeBinder<GraphicsSettings>& b);

protected:
    void start() override;

private:
    void step_view_distance(int step);
    void step_field_of_view(int step);
    void step_sensitivity(int step);
    void step_frame_cap(int step);
    void flip(const std::string& key, bool now);
};
