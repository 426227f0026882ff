// The loading counter shared by the first loading screen, the intro and the main menu: counts
// 0 % to 100 % over a duration of scaled time, shows the done text, waits 0.5 s and loads the
// next scene. It is stepped from its owner's update(), so it stands still at time scale 0.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/engine.h"

class LoadingCounter {
public:
    struct Setup {
        float duration = 5;
        std::string done_text;
        // Read when the scene is loaded, not when the counter starts.
        std::function<std::string()> next_scene;
        engine::Ref<engine::Text> text;
        engine::Ref<engine::Image> fill;
        // Turned clockwise while counting, when set.
        engine::Ref<engine::GameObject> spinner;
        float rotation_speed = 180;   // degrees per second
    };

    // Starts counting and runs the first step in this frame.
    void begin(engine::Component& owner, Setup setup);
    // Call once every frame from the owner's update().
    void update();

    bool running() const { return owner_ != nullptr; }
    bool counting_done() const { return counting_done_; }
    int count() const { return count_; }

private:
    void step();
    void finish();
    engine::Routine load_after_pause();

    engine::Component* owner_ = nullptr;   // the component that owns this counter
    Setup setup_;
    int count_ = 0;
    float elapsed_ = 0;
    bool counting_done_ = false;
    long started_frame_ = -1;
};
