// The menu's choices that are not stored: weather, time of day and character. The menu's
// buttons hand them to SessionChoices beside MainMenuHandler's own handlers; they last for the
// game's run (one set per game) and the gameplay scenes read them when they load. A choice the
// player has not made this run reads as kNotChosen, and the scene keeps its own.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/registry.h"
#include "platform/game_local.h"

class SessionChoices : public engine::Component {
public:
    static constexpr int kNotChosen = -1;
    enum Weather { Sunny = 0, Rainy = 1, Snowy = 2 };
    enum TimeOfDay { Day = 0, Night = 1 };
    enum Character { Mason = 0, Scout = 1, Miner = 2 };

    // The class-wide fields, one set per game, with their first values (platform/game_local.h).
    struct ClassWide {
        int weather = kNotChosen;
        int timeOfDay = kNotChosen;
        int character = kNotChosen;
    };
    static int& weather() { return platform::game_local<ClassWide>().weather; }
    static int& timeOfDay() { return platform::game_local<ClassWide>().timeOfDay; }
    static int& character() { return platform::game_local<ClassWide>().character; }

    // Button targets; a value outside the choice's range is refused with a warning.
    void ChooseWeather(int choice);
    void ChooseTimeOfDay(int choice);
    void ChooseCharacter(int choice);

    static void bind(engine::TypeBinder<SessionChoices>& b);
};
