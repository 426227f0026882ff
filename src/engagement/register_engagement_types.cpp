/*
 * Ties the kit's component classes to the text names the engine knows them by, in one call.
 */
#include "engagement/register_engagement_types.h"

#include "engagement/daily_rewards.h"
#include "engagement/list_view.h"
#include "engagement/main.h"
#include "engagement/quests.h"
#include "engagement/sound_controller.h"
#include "engagement/spin_wheel.h"

namespace Quillon {

// The names are plain strings, independent of the C++ identifiers: renaming a class leaves its
// registered name as it was, and editing a string changes the name that anything referring to the
// type must use. A new component needs its own line here.
void register_engagement_types() {
    engine::register_type<UIBehaviour>("Quillon.UIBehaviour");
    engine::register_type<DataList>("Quillon.DataList");
    engine::register_type<Main>("Quillon.Main");
    engine::register_type<SoundController>("Quillon.SoundController");
    engine::register_type<DailyRewardsWindow>("Quillon.DailyRewardsWindow");
    engine::register_type<DailyRewardItem>("Quillon.DailyRewardItem");
    engine::register_type<QuestManager>("Quillon.QuestManager");
    engine::register_type<QuestWindow>("Quillon.QuestWindow");
    engine::register_type<QuestItem>("Quillon.QuestItem");
    engine::register_type<ProgressBar>("Quillon.ProgressBar");
    engine::register_type<SpinWheelController>("Quillon.SpinWheelController");
    engine::register_type<RewardItemComponent>("Quillon.RewardItemComponent");
    engine::register_type<Needle>("Quillon.Needle");
}

}  // namespace Quillon
