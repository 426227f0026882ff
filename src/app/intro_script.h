// The intro: seven story panels, each closed by its OK button, then a loading screen that
// leads to "MainMenu". The first time the intro plays it cannot be skipped; from the next time
// on ("IntroSeen" stored as 1) skipButton shows, and SkipIntro goes straight to the loading screen. AutoType types a panel's text and reveals its OK button when done.
#pragma once

#include <string>

#include "app/loading_counter.h"
#include "platform/engine/engine.h"

class IntroScript : public engine::Component {
public:
    engine::Ref<engine::GameObject> IntroPanal;
    engine::Ref<engine::GameObject> IntroPanal1;
    engine::Ref<engine::GameObject> IntroPanal2;
    engine::Ref<engine::GameObject> IntroPanal3;
    engine::Ref<engine::GameObject> IntroPanal4;
    engine::Ref<engine::GameObject> IntroPanal5;
    engine::Ref<engine::GameObject> IntroPanal6;
    engine::Ref<engine::GameObject> LoadingPanal;
    engine::Ref<engine::GameObject> rotatingImage;
    engine::Ref<engine::Image> fillBar;
    engine::Ref<engine::Text> loadingText;
    float rotationSpeed = 180;
    float countDuration = 5;
    engine::Ref<engine::GameObject> skipButton;

    void InroPanalOkFun();
    void InroPanal1OkFun();
    void InroPanal2OkFun();
    void InroPanal3OkFun();
    void InroPanal4OkFun();
    // Only hides panel 5: the scene's panel-5 button shows panel 6 itself.
    void InroPanal5OkFun();
    void InroPanal6OkFun();
    void SkipIntro();

    bool countingDone() const { return counter_.counting_done(); }

    static void bind(engine::TypeBinder<IntroScript>& b);

protected:
    void start() override;
    void update() override;

private:
    LoadingCounter counter_;
};

// Types the text of its object one character every `letterPause` seconds (scaled time),
// starting over each time it is enabled, and shows `okButton` 0.5 s after the last pause.
class AutoType : public engine::Component {
public:
    float letterPause = 0.02f;
    std::string sound;   // typing clip, played once as typing starts
    std::string message;
    engine::Ref<engine::GameObject> okButton;

    static void bind(engine::TypeBinder<AutoType>& b);

protected:
    void awake() override;
    void on_enable() override;

private:
    engine::Routine type_text();

    engine::Ref<engine::AudioSource> audioSource;
};
