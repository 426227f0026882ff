#include "app/intro_script.h"

namespace {

void panels(engine::Ref<engine::GameObject>& hide, engine::Ref<engine::GameObject>* show) {
    if (hide) hide->set_active(false);
    if (show && *show) (*show)->set_active(true);
}

}  // namespace

void IntroScript::update() { counter_.update(); }

void IntroScript::InroPanalOkFun() { panels(IntroPanal, &IntroPanal1); }
void IntroScript::InroPanal1OkFun() { panels(IntroPanal1, &IntroPanal2); }
void IntroScript::InroPanal2OkFun() { panels(IntroPanal2, &IntroPanal3); }
void IntroScript::InroPanal3OkFun() { panels(IntroPanal3, &IntroPanal4); }
void IntroScript::InroPanal4OkFun() { panels(IntroPanal4, &IntroPanal5); }
void IntroScript::InroPanal5OkFun() { panels(IntroPanal5, nullptr); }

void IntroScript::InroPanal6OkFun() {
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
        .setting("countDuration", &IntroScript::countDuration);
    b.handler("InroPanalOkFun", &IntroScript::InroPanalOkFun)
        .handler("InroPanal1OkFun", &IntroScript::InroPanal1OkFun)
        .handler("InroPanal2OkFun", &IntroScript::InroPanal2OkFun)
        .handler("InroPanal3OkFun", &IntroScript::InroPanal3OkFun)
        .handler("InroPanal4OkFun", &IntroScript::InroPanal4OkFun)
        .handler("InroPanal5OkFun", &IntroScript::InroPanal5OkFun)
        .handler("InroPanal6OkFun", &IntroScript::InroPanal6OkFun);
}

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
        message = text->text;
        text->text.clear();
    }
    audioSource = game_object().get_component<engine::AudioSource>();
    if (!audioSource) audioSource = game_object().add_component<engine::AudioSource>();
    start_routine(type_text());
}

engine::Routine AutoType::type_text() {
    if (!sound.empty() && audioSource) {
        audioSource->clip = sound;
        audioSource->loop = false;
        audioSource->play();
    }
    // A copy: the message is taken afresh on the next enable.
    const std::string typing = message;
    for (std::size_t i = 0; i < typing.size();) {
        // One character is one UTF-8 sequence, never a part of one.
        std::size_t end = i + 1;
        while (end < typing.size() && (static_cast<unsigned char>(typing[end]) & 0xC0) == 0x80) ++end;
        if (auto* text = game_object().get_component<engine::Text>()) text->text.append(typing, i, end - i);
        i = end;
        co_await engine::WaitForSeconds{letterPause};
    }
    co_await engine::WaitForSeconds{0.5f};
    if (audioSource && audioSource->is_playing()) audioSource->stop();
    if (okButton) okButton->set_active(true);
}

void AutoType::bind(engine::TypeBinder<AutoType>& b) {
    b.setting("letterPause", &AutoType::letterPause)
        .setting("sound", &AutoType::sound)
        .setting("message", &AutoType::message)
        .setting("okButton", &AutoType::okButton);
}
