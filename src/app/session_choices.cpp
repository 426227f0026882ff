/*
 * Checks a menu choice against its range before writing it to the slot shared by the whole game.
 */
#include "app/session_choices.h"

#include <string>

#include "platform/engine/log.h"

namespace {

// Accepts 0 up to choices - 1: with three choices, 2 is stored, while 3 or -1 leaves the slot as
// it was, even if that is kNotChosen.
void choose(int& slot, int choice, int choices, const char* what, const engine::Component& by) {
    if (choice < 0 || choice >= choices) {
        engine::log_warning(std::string("no ") + what + " " + std::to_string(choice) + ": the choice is kept",
                            &by.game_object());
        return;
    }
    slot = choice;
}

}  // namespace

// These counts must match the enums in the header; a new enumerator is refused until its count is
// raised.
void SessionChoices::ChooseWeather(int choice) { choose(weather(), choice, 3, "weather", *this); }
void SessionChoices::ChooseTimeOfDay(int choice) { choose(timeOfDay(), choice, 2, "time of day", *this); }
void SessionChoices::ChooseCharacter(int choice) { choose(character(), choice, 3, "character", *this); }

void SessionChoices::bind(engine::TypeBinder<SessionChoices>& b) {
    b.handler("ChooseWeather", &SessionChoices::ChooseWeather)
        .handler("ChooseTimeOfDay", &SessionChoices::ChooseTimeOfDay)
        .handler("ChooseCharacter", &SessionChoices::ChooseCharacter);
}
