// The gameplay level's rules. The level fails when the player falls out of the world (the feet
// sink below fallOutHeight: through the bedrock, to the world's floor) or when a live foe (a
// component of type "BrickwiseDemos.FoeController") comes within foeReach of the player's box;
// it is complete once the player has placed goalPlacements voxels. Either end calls the scene's
// UIManager (FailGame or CompleteGame, by name) once; while game time is frozen (a panel is up)
// the rules wait. goalText, when set, shows the progress.
// Called on the main thread.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"

namespace player {

class PlayerController;

class LevelRules : public engine::Component {
public:
    engine::Ref<PlayerController> player;
    engine::Ref<engine::GameObject> uiManager;   // the object carrying the scene's UIManager
    engine::Ref<engine::GameObject> goalText;    // an object with a Text
    float fallOutHeight = 0.5f;
    float foeReach = 1.0f;
    int goalPlacements = 10;
    std::string foeType = "BrickwiseDemos.FoeController";   // registered type name of the foes

    bool level_over() const { return over_; }

    static void bind(engine::TypeBinder<LevelRules>& b);

protected:
    void update() override;

private:
    void end_level(const char* handler, const std::string& why);
    bool foe_within_reach(const PlayerController& p) const;

    bool over_ = false;
    int shown_placements_ = -1;
};

}  // namespace player
