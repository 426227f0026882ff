// Rain or snow over the gameplay view: a tint over the whole screen and drops (thin fast streaks
// for rain, slow drifting flakes for snow) falling across it on game time, so they stop behind
// a panel that freezes the game. It sits under the HUD in the canvas and takes no clicks. Its
// own random sequence places the drops, so weather never shifts the game's randoms. Called on
// the main thread.
#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"

namespace engine {
class RectTransform;
}

class WeatherOverlay : public engine::Component {
public:
    enum Kind { None = 0, Rain = 1, Snow = 2 };
    int kind = None;
    int drops = 90;
    // The tints, drawn over the world under the HUD.
    engine::Color rainTint{0.25f, 0.3f, 0.42f, 0.35f};
    engine::Color snowTint{0.85f, 0.9f, 1.0f, 0.22f};

    // Shows this kind of weather from now on (None hides the overlay).
    void set_kind(int weather);
    // The drops on screen now (0 while the overlay is hidden).
    int drops_shown() const;

    static void bind(engine::TypeBinder<WeatherOverlay>& b);

protected:
    void start() override;
    void update() override;

private:
    struct Drop {
        engine::Ref<engine::RectTransform> rect;
        float speed = 0;  // canvas units a second, downwards
        float sway = 0;   // phase of a flake's side drift
    };

    void build();
    void place(Drop& drop, bool anywhere);
    float next_unit();

    engine::Ref<engine::GameObject> tint_;
    std::vector<Drop> drops_;
    bool built_ = false;
    float width_ = 1920, height_ = 1080;
    unsigned long long random_state_ = 0x2545F4914F6CDD1Dull;
};
