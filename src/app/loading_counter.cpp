/*
 * Steps a percentage from its owner's frame update, then hands over to a routine for the final
 * pause and the scene load. begin() clears the earlier state, so a counter can be started again.
 */
#include "app/loading_counter.h"

#include <algorithm>
#include <cmath>

void LoadingCounter::begin(engine::Component& owner, Setup setup) {
    owner_ = &owner;
    setup_ = std::move(setup);
    count_ = 0;
    elapsed_ = 0;
    counting_done_ = false;
    started_frame_ = engine::frame_count();
    step();
}

void LoadingCounter::update() {
    if (!owner_ || counting_done_) return;
    if (auto* spinner = setup_.spinner.get())
        spinner->transform().rotate({0, 0, -(setup_.rotation_speed * engine::delta_time())});
    if (engine::frame_count() == started_frame_) return;   // the first step already ran this frame
    // Tested before step(), so 100% stays on screen for a frame before the done text.
    if (count_ >= 100) {
        finish();
        return;
    }
    step();
}

void LoadingCounter::step() {
    elapsed_ += engine::delta_time();
    // A duration of 0 or less completes in the first step. 1.26 s of 5 gives 0.252, shown as 25%.
    float progress = setup_.duration > 0 ? std::clamp(elapsed_ / setup_.duration, 0.0f, 1.0f) : 1.0f;
    int value = static_cast<int>(std::floor(progress * 100.0f));
    // Text and bar are written only when the whole percent changes.
    if (value == count_) return;
    count_ = value;
    if (auto* text = setup_.text.get()) text->text = std::to_string(count_) + "%";
    if (auto* fill = setup_.fill.get()) fill->set_fill_amount(progress);
}

void LoadingCounter::finish() {
    if (auto* text = setup_.text.get()) text->text = setup_.done_text;
    if (auto* fill = setup_.fill.get()) fill->set_fill_amount(1);
    counting_done_ = true;
    owner_->start_routine(load_after_pause());
}

engine::Routine LoadingCounter::load_after_pause() {
    co_await engine::WaitForSeconds{0.5f};
    engine::load_scene(setup_.next_scene ? setup_.next_scene() : std::string());
}
