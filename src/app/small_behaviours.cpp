/*
 * Components here act from the engine's enable, disable and frame callbacks. The count-down draws
 * a time on enable and leaves a routine to lower it and rewrite the text frame by frame; the rest
 * turn their own transform or switch a referenced object's active flag. An unset reference is
 * skipped, and the count-down still runs without its text.
 */
#include "app/small_behaviours.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void RandomTimeDisplay::on_enable() {
    // The upper bounds are exclusive, so the largest draw is 24 and 59: 24 * 3600 + 59 * 60 =
    // 89940 seconds.
    const int hours = engine::random_range(1, 25);
    const int minutes = engine::random_range(0, 60);
    remainingTime = static_cast<float>(hours * 3600 + minutes * 60);
    start_routine(count_down());
}

engine::Routine RandomTimeDisplay::count_down() {
    for (;;) {
        co_await engine::NextFrame{};
        if (remainingTime <= 0) {
            if (timeText) timeText->text = "00:00:00";
            co_return;
        }
        // Clamping at zero keeps the shown time from going negative after a long frame; 3725.8
        // seconds left is floored to 3725 and shown as 01:02:05.
        remainingTime = std::max(0.0f, remainingTime - engine::delta_time());
        const int left = static_cast<int>(std::floor(remainingTime));
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", left / 3600, left % 3600 / 60, left % 60);
        if (timeText) timeText->text = text;
    }
}

void RandomTimeDisplay::bind(engine::TypeBinder<RandomTimeDisplay>& b) {
    b.setting("timeText", &RandomTimeDisplay::timeText);
}

void Rotation::update() {
    const float step = speed * engine::delta_time();
    if (x) transform().rotate({step, 0, 0});
    if (y) transform().rotate({0, step, 0});
    if (z) transform().rotate({0, 0, step});
}

void Rotation::bind(engine::TypeBinder<Rotation>& b) {
    b.setting("x", &Rotation::x).setting("y", &Rotation::y).setting("z", &Rotation::z).setting("speed", &Rotation::speed);
}

void onenableordisable::on_enable() {
    if (obj) obj->set_active(false);
}

void onenableordisable::on_disable() {
    if (obj) obj->set_active(true);
}

void onenableordisable::bind(engine::TypeBinder<onenableordisable>& b) { b.setting("obj", &onenableordisable::obj); }

void CrossHairOnEnable::on_enable() {
    if (SelectButton) SelectButton->set_active(false);
}

void CrossHairOnEnable::on_disable() {
    if (SelectButton) SelectButton->set_active(!IsResumebtn);
}

void CrossHairOnEnable::bind(engine::TypeBinder<CrossHairOnEnable>& b) {
    b.setting("SelectButton", &CrossHairOnEnable::SelectButton).setting("IsResumebtn", &CrossHairOnEnable::IsResumebtn);
}
