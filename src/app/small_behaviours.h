// Small components the scenes attach to screen elements: a count-down from a random time, a
// steady rotation, and two switches that hide one object while another is enabled.
#pragma once

#include "platform/engine/engine.h"

// Counts down (scaled time) from a random 1 h 0 min to 24 h 59 min drawn on every enable.
class RandomTimeDisplay : public engine::Component {
public:
    engine::Ref<engine::Text> timeText;
    static void bind(engine::TypeBinder<RandomTimeDisplay>& b);
    float remaining() const { return remainingTime; }

protected:
    void on_enable() override;

private:
    engine::Routine count_down();
    float remainingTime = 0;
};

// Turns its object about its own axes, x then y then z, at `speed` degrees per second.
class Rotation : public engine::Component {
public:
    bool x = false;
    bool y = false;
    bool z = false;
    float speed = 5;
    static void bind(engine::TypeBinder<Rotation>& b);

protected:
    void update() override;
};

// Hides `obj` while this component is enabled, shows it again when disabled.
class onenableordisable : public engine::Component {
public:
    engine::Ref<engine::GameObject> obj;
    static void bind(engine::TypeBinder<onenableordisable>& b);

protected:
    void on_enable() override;
    void on_disable() override;
};

// Hides the gameplay select button while enabled; on disable shows it again, unless this is
// the resume button's cross-hair (`IsResumebtn`), which keeps it hidden.
class CrossHairOnEnable : public engine::Component {
public:
    engine::Ref<engine::GameObject> SelectButton;
    bool IsResumebtn = false;
    static void bind(engine::TypeBinder<CrossHairOnEnable>& b);

protected:
    void on_enable() override;
    void on_disable() override;
};

// Marks its object to survive scene changes (for watchers that must see every screen).
class KeepAcrossScenes : public engine::Component {
public:
    static void bind(engine::TypeBinder<KeepAcrossScenes>&) {}

protected:
    void awake() override { game_object().dont_destroy_on_load(); }
};
