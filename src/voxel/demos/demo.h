// BrickwiseDemos.Demo: once the voxel world has initialised, scatters 30 low walls near the
// world origin, then spawns `numberOfFoes` foes from `foeTemplate` on the line z = 70, each
// only where the chunk's navigation mesh is ready. With waitForTutorial set (the gameplay level),
// no foe comes before the first-run tutorial is finished: a player still in it spawns them the
// moment its last step is done, a player who had finished it before `returningPlayerDelay`
// seconds of game time into the level. Called on the main thread.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/registry.h"
#include "platform/engine/routine.h"

namespace world {
class VoxelWorld;
}

namespace BrickwiseDemos {

class Demo : public engine::Component {
public:
    std::string foeTemplate = "Foe";   // template under assets/templates/
    int numberOfFoes = 3;
    bool waitForTutorial = false;
    float returningPlayerDelay = 60;   // seconds of game time
    // Taken when first started; used only while it is still the live world.
    world::VoxelWorld* env = nullptr;

    void InitializeGame();

    static void bind(engine::TypeBinder<Demo>& b);

protected:
    void start() override;

private:
    engine::Routine CreateFoes();
    bool tutorial_done() const;
    world::VoxelWorld* live_env() const;
    // Checks a spawned foe for the parts a foe needs; warns (naming the foe and the template
    // file) for each missing one.
    void check_parts(const engine::GameObject& foe);
};

}  // namespace BrickwiseDemos
