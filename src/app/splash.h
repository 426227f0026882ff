// The timed loader: 3 s after it starts, loads the scene at build index `scene`.
#pragma once

#include "app/loading_counter.h"
#include "platform/engine/engine.h"

class Splash : public engine::Component {
public:
    int scene = 0;
    static void bind(engine::TypeBinder<Splash>& b);

protected:
    void start() override;

private:
    engine::Routine wait_and_load();
};

// The first loading screen: counts 0 % to 100 %, then goes to "GameIntro" when the remote flag
// `GameIntroScene` is on, else to "MainMenu".
class Splashscene : public engine::Component {
public:
    engine::Ref<engine::Text> loadingText;
    engine::Ref<engine::Image> fillBar;
    float countDuration = 5;

    static void bind(engine::TypeBinder<Splashscene>& b);
    bool countingDone() const { return counter_.counting_done(); }

protected:
    void start() override;
    void update() override;

private:
    LoadingCounter counter_;
};
