// What the menu chose, applied to a level scene as it loads. Its object comes first in the
// scene, so its awake runs before the world's and the foes' own:
// - the mode ("Modes", stored by the menu): Creative and Explore play the build mode (no foes,
//   no goal, the world's edits kept in the data directory), Survival the level mode (the
//   scene's foes and goal, and a world that starts from its seed on every load, so a retry
//   starts the level fresh). With no mode stored the scene plays as written;
// - the time of day: night darkens the sky and the sunlit world to nightDarkness, so the
//   torches and other point lights carry the light;
// - the weather: rain or snow over the view (a WeatherOverlay);
// - the character: the colour of the player's hand at the bottom of the view.
// It also hides "Next level" on the last level, where there is no level to go to.
// The choices it applied are its settings `mode`, `weather`, `timeOfDay` and `character`
// (-1: none chosen, the scene's own). Called on the main thread.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"

class WorldPreview;
class WeatherOverlay;

namespace BrickwiseDemos {
class Demo;
}

namespace player {

class LevelRules;

class LevelSetup : public engine::Component {
public:
    enum Mode { AsWritten = -1, Build = 0, Level = 1 };

    engine::Ref<WorldPreview> world;
    engine::Ref<LevelRules> rules;
    engine::Ref<BrickwiseDemos::Demo> demo;
    engine::Ref<WeatherOverlay> weatherOverlay;
    engine::Ref<engine::GameObject> goal;             // the HUD's goal read-out, hidden without a goal
    engine::Ref<engine::GameObject> hand;             // an object with an Image
    engine::Ref<engine::GameObject> nextLevelButton;  // hidden on the last level
    float nightDarkness = 1;
    engine::Color masonColor{0.78f, 0.36f, 0.22f, 1};
    engine::Color scoutColor{0.3f, 0.62f, 0.3f, 1};
    engine::Color minerColor{0.92f, 0.75f, 0.2f, 1};

    int mode = AsWritten;
    int weather = -1;
    int timeOfDay = -1;
    int character = -1;

    static void bind(engine::TypeBinder<LevelSetup>& b);

protected:
    void awake() override;
    void start() override;
};

}  // namespace player
