// Sets off an explosion of particles at its object's position now and then, so the window's
// particle drawing can be seen (and photographed) without playing: the "EffectsPreview" scene
// carries one. Called on the main thread.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/registry.h"
#include "platform/engine/routine.h"

class ParticleBurstPreview : public engine::Component {
public:
    float firstDelay = 1;   // seconds of game time before the first burst
    float interval = 2;     // seconds between bursts; 0 or less bursts once
    int count = 50;
    float intensity = 10;

    static void bind(engine::TypeBinder<ParticleBurstPreview>& b);

protected:
    void start() override;

private:
    engine::Routine burst_now_and_then();
};
