/*
 * Leads the player through the story panels and types their text. The OK handlers hide one panel
 * and, up to panel 5, show the next; InroPanal6OkFun opens the loading panel and starts counter_,
 * which update then steps. SkipIntro closes the earlier panels and joins at that same point.
 * AutoType works apart from this: on_enable empties the text and starts type_text, a routine that
 * refills it on a time schedule and reveals the OK button at the end.
 */
#include "app/intro_script.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// show is a pointer so that nullptr can say that no panel follows. Unset Refs are passed over on
// both sides, so a scene may leave panels out.
void panels(engine::Ref<engine::GameObject>& hide, engine::Ref<engine::GameObject>* show) {
    if (hide) hide->set_active(false);
    if (show && *show) (*show)->set_active(true);
}

}  // namespace

// The stored key that says the player has seen the intro once.
constexpr const char* kIntroSeen = "IntroSeen";

void IntroScript::start() {
    // Must read the key before the next line writes 1, or the skip button would already show on
    // the first run.
    if (skipButton) skipButton->set_active(engine::settings().get_int(kIntroSeen) == 1);
    engine::settings().set_int(kIntroSeen, 1);
}

void IntroScript::update() { counter_.update(); }

void IntroScript::SkipIntro() {
    // Once loading has begun, another skip would start the counter a second time.
    if (counter_.running()) return;
    if (skipButton) skipButton->set_active(false);
    // Panel 6 is left out because InroPanal6OkFun, called below, hides it itself.
    for (engine::Ref<engine::GameObject>* panel : {&IntroPanal, &IntroPanal1, &IntroPanal2, &IntroPanal3, &IntroPanal4, &IntroPanal5})
        panels(*panel, nullptr);
    InroPanal6OkFun();
}

void IntroScript::InroPanalOkFun() { panels(IntroPanal, &IntroPanal1); }
void IntroScript::InroPanal1OkFun() { panels(IntroPanal1, &IntroPanal2); }
void IntroScript::InroPanal2OkFun() { panels(IntroPanal2, &IntroPanal3); }
void IntroScript::InroPanal3OkFun() { panels(IntroPanal3, &IntroPanal4); }
void IntroScript::InroPanal4OkFun() { panels(IntroPanal4, &IntroPanal5); }
void IntroScript::InroPanal5OkFun() { panels(IntroPanal5, nullptr); }

void IntroScript::InroPanal6OkFun() {
    // This method is also reached from panel 6's own OK button, without SkipIntro, so the skip
    // button has to be hidden here too.
    if (skipButton) skipButton->set_active(false);
    panels(IntroPanal6, &LoadingPanal);
    LoadingCounter::Setup setup;
    setup.duration = countDuration;
    setup.done_text = "Loading Done!";
    setup.next_scene = [] { return std::string("MainMenu"); };
    setup.text = loadingText;
    setup.fill = fillBar;
    setup.spinner = rotatingImage;
    setup.rotation_speed = rotationSpeed;
    counter_.begin(*this, std::move(setup));
}

void IntroScript::bind(engine::TypeBinder<IntroScript>& b) {
    b.setting("IntroPanal", &IntroScript::IntroPanal)
        .setting("IntroPanal1", &IntroScript::IntroPanal1)
        .setting("IntroPanal2", &IntroScript::IntroPanal2)
        .setting("IntroPanal3", &IntroScript::IntroPanal3)
        .setting("IntroPanal4", &IntroScript::IntroPanal4)
        .setting("IntroPanal5", &IntroScript::IntroPanal5)
        .setting("IntroPanal6", &IntroScript::IntroPanal6)
        .setting("LoadingPanal", &IntroScript::LoadingPanal)
        .setting("rotatingImage", &IntroScript::rotatingImage)
        .setting("fillBar", &IntroScript::fillBar)
        .setting("loadingText", &IntroScript::loadingText)
        .setting("rotationSpeed", &IntroScript::rotationSpeed)
        .setting("skipButton", &IntroScript::skipButton)
        .setting("countDuration", &IntroScript::countDuration);
    b.handler("InroPanalOkFun", &IntroScript::InroPanalOkFun)
        .handler("InroPanal1OkFun", &IntroScript::InroPanal1OkFun)
        .handler("InroPanal2OkFun", &IntroScript::InroPanal2OkFun)
        .handler("InroPanal3OkFun", &IntroScript::InroPanal3OkFun)
        .handler("InroPanal4OkFun", &IntroScript::InroPanal4OkFun)
        .handler("InroPanal5OkFun", &IntroScript::InroPanal5OkFun)
        .handler("InroPanal6OkFun", &IntroScript::InroPanal6OkFun)
        .handler("SkipIntro", &IntroScript::SkipIntro);
}

// A missing Text is only reported. on_enable and type_text test for it again, and the OK button
// still appears once the schedule for the current message has run out.
void AutoType::awake() {
    if (!game_object().get_component<engine::Text>())
        engine::log_warning("AutoType on '" + game_object().path() + "' has no Text to type", this);
    if (!sound.empty())
        if (std::string problem = engine::clip_problem(sound); !problem.empty())
            engine::log_warning("AutoType on '" + game_object().path() + "': " + problem, this);
}

void AutoType::on_enable() {
    if (okButton) okButton->set_active(false);
    if (auto* text = game_object().get_component<engine::Text>()) {
        // Saved before the text is cleared, since type_text takes what it types from message.
        message = text->text;
        text->text.clear();
    }
    audioSource = game_object().get_component<engine::AudioSource>();
    if (!audioSource) audioSource = game_object().add_component<engine::AudioSource>();
    start_routine(type_text());
}

// Characters follow a schedule of scaled time (the k-th at k × letterPause from the start), so
// the typing takes the same time whatever the frame rate: several characters may land in one
// frame when the pause is shorter than a frame.
engine::Routine AutoType::type_text() {
    if (!sound.empty() && audioSource) {
        audioSource->clip = sound;
        audioSource->loop = false;
        audioSource->play();
    }
    // A copy: the message is taken afresh on the next enable.
    const std::string typing = message;
    std::vector<std::size_t> ends;   // one character is one UTF-8 sequence, never a part of one
    // A character ends where the next byte is not a UTF-8 continuation byte (binary 10xxxxxx). The
    // bytes 61 C3 A9 of "aé" give the ends 1 and 3, so a cut never falls inside the é.
    for (std::size_t i = 0; i < typing.size(); ++i)
        if (i + 1 == typing.size() || (static_cast<unsigned char>(typing[i + 1]) & 0xC0) != 0x80) ends.push_back(i + 1);
    const double started = engine::game_time();
    // A negative pause counts as 0, and a pause of 0 makes the whole text due in the first pass,
    // which also avoids dividing by zero below.
    const double pause = std::max(0.0f, letterPause);
    std::size_t shown = 0;
    while (shown < ends.size()) {
        const double elapsed = engine::game_time() - started;
        // The + 1 makes the first character due at once: with a pause of 0.02 and 0.05 s elapsed,
        // floor(2.5) + 1 = 3 characters. The 1e-6 keeps a time that rounding left just short of a
        // multiple from losing a character.
        std::size_t due = pause > 0 ? static_cast<std::size_t>(std::floor(elapsed / pause + 1e-6)) + 1 : ends.size();
        due = std::min(due, ends.size());
        if (due > shown) {
            // Looked up again for each write, because the component may have gone while the
            // routine was waiting for a frame.
            if (auto* text = game_object().get_component<engine::Text>())
                text->text = typing.substr(0, ends[due - 1]);
            shown = due;
        }
        if (shown < ends.size()) co_await engine::NextFrame{};
    }
    // Reckoned from the start and not from the frame that showed the last character: 10 characters
    // at 0.02 s end at 0.2 + 0.5 = 0.7 s. An empty message skips the loop and waits just the 0.5
    // s.
    const double done_at = started + pause * static_cast<double>(ends.size()) + 0.5;
    co_await engine::WaitUntil{[done_at] { return engine::game_time() + 1e-6 >= done_at; }};
    // Cuts off a clip that outlasts the typing; a shorter one has ended by itself, as loop is
    // false.
    if (audioSource && audioSource->is_playing()) audioSource->stop();
    if (okButton) okButton->set_active(true);
}

void AutoType::bind(engine::TypeBinder<AutoType>& b) {
    // A message set in the scene is typed only if the object has no Text to read from; otherwise
    // on_enable replaces it.
    b.setting("letterPause", &AutoType::letterPause)
        .setting("sound", &AutoType::sound)
        .setting("message", &AutoType::message)
        .setting("okButton", &AutoType::okButton);
}
