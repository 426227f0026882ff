/*
 * Polls the store's reason every frame but touches the text only when it changes.
 */
#include "app/save_status.h"

void SaveStatus::start() { show(engine::settings().not_saved_reason()); }

void SaveStatus::update() {
    std::string reason = engine::settings().not_saved_reason();
    if (reason != shown_) show(reason);
}

void SaveStatus::show(const std::string& reason) {
    // Recorded even without a statusText, so update() does not call show() every frame.
    shown_ = reason;
    if (!statusText) return;
    statusText->text = reason.empty() ? "" : "Progress will not be saved: " + reason;
    statusText->game_object().set_active(!reason.empty());
}

void SaveStatus::bind(engine::TypeBinder<SaveStatus>& b) { b.setting("statusText", &SaveStatus::statusText); }
