// The gameplay level's rules. The level fails when the player falls out of the world (the feet
// sink below fallOutHeight: through the bedrock, to the world's floor) or when the player's
// health runs out: a live foe (a component of type "BrickwiseDemos.FoeController") that comes
// within foeReach of the player's box costs foeDamage health, at most once every hitCooldown
// seconds, shown on healthText with a red flash (hurtFlash, for flashSeconds) and the hurtSound
// clip. It is complete once the player has placed goalPlacements voxels (0: the level has no
// goal, as in the build mode, and never completes). Either end calls the
// scene's UIManager (FailGame or CompleteGame, by name) once; while game time is frozen (a panel
// is up) the rules wait. goalText, when set, shows the progress. Called on the main thread.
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
    engine::Ref<engine::GameObject> healthText;  // an object with a Text
    engine::Ref<engine::GameObject> hurtFlash;   // shown for flashSeconds after each hit
    float fallOutHeight = 0.5f;
    float foeReach = 1.0f;
    int goalPlacements = 10;
    int health = 100;            // the player's health left; the level fails at 0
    int foeDamage = 25;          // health one contact costs
    float hitCooldown = 1.5f;    // seconds of game time after a hit in which contact costs nothing
    float flashSeconds = 0.3f;
    std::string hurtSound = "hurt";   // clip under assets/sounds/; empty: none
    std::string foeType = "BrickwiseDemos.FoeController";   // registered type name of the foes

    bool level_over() const { return over_; }

    static void bind(engine::TypeBinder<LevelRules>& b);

protected:
    void update() override;

private:
    void end_level(const char* handler, const std::string& why);
    bool foe_within_reach(const PlayerController& p);
    void take_hit();
    void show_health();

    bool over_ = false;
    int shown_placements_ = -1;
    int shown_health_ = -1;
    double next_hit_at_ = 0;      // game time from which a contact costs health again
    double flash_until_ = 0;
    // The registered type named foeType, kept while foeType is foe_type_name_ (registered
    // entries never change).
    const engine::TypeInfo* foe_type_ = nullptr;
    std::string foe_type_name_;
};

}  // namespace player
