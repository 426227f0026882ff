// Quests: a fixed list, each counting one kind of event up to its target; a complete quest can
// be claimed once, which shows its reward and pays it as coins through the main menu. Progress
// and claims are stored settings; the game reports its events through `report_quest_goal`.
#pragma once

#include <string>
#include <vector>

#include "engagement/list_view.h"
#include "platform/engine/engine.h"
#include "platform/game_local.h"

namespace Quillon {

class QuestManager : public engine::Component {
public:
    // goal_name covers these four values and gives "" for others, so a new goal needs a name there
    // too.
    enum class QuestGoals : std::int32_t { COMPLETE_MISSION = 0, DESTROY_ENEMY = 1, UPGRADE_HERO = 2, COLLECT_DAILY_REWARDS = 3 };

    struct RewardItem {
        enum class Type : std::int32_t { COIN = 0, GEM = 1, BLUE_STONE = 2, KEY = 3 };
        Type type = Type::COIN;
        std::string icon;
        int count = 0;
    };

    struct Quest {
        // Inserting or reordering quests means renumbering this field to keep the two equal.
        int index = 0;   // equals the quest's position in `quests`
        QuestGoals goal = QuestGoals::COMPLETE_MISSION;
        // A quest that sets no target has a target of 1, a single event.
        int maxValue = 1;
        std::string description;
        RewardItem rewards;
    };

    // The class-wide fields, one set per game, with their first values (platform/game_local.h).
    struct ClassWide {
        engine::Ref<QuestManager> instance;
    };
    static engine::Ref<QuestManager>& instance() { return platform::game_local<ClassWide>().instance; }
    std::vector<Quest> quests;

    int GetQuestValue(int index) const;
    void SetQuestValue(int index, int value);
    bool IsQuestClaimed(int index) const;
    void ClaimQuest(int index, bool isTrue);
    void OnAchieveQuestGoal(QuestGoals goal);
    void ResetAllDailyQuests();

    static void bind(engine::TypeBinder<QuestManager>& b);

protected:
    void awake() override;
};

// "COMPLETE_MISSION" ... ; "" for a value outside the four.
std::string goal_name(QuestManager::QuestGoals goal);

// One event of `goal` for the scene's quest store (a level completed, a foe destroyed, ...);
// nothing when the scene has none.
void report_quest_goal(QuestManager::QuestGoals goal);

void read_setting(const engine::SettingValue& v, QuestManager::RewardItem& out);
void read_setting(const engine::SettingValue& v, QuestManager::Quest& out);

class ProgressBar : public engine::Component {
public:
    engine::Ref<engine::Slider> slider;
    engine::Ref<engine::Image> filler;
    engine::Ref<engine::Text> progressText;
    bool showPercentage = false;
    // Starts at 0, so a ratio against it makes sense only after a maximum has been set.
    int _maxVal = 0;
    float _currentVal = 0;

    void SetProgress(int val);
    void SetMaxValue(int maxValue);

    static void bind(engine::TypeBinder<ProgressBar>& b);

protected:
    void update() override;
};

class QuestItem;

class QuestWindow : public engine::Component {
public:
    // The class-wide fields, one set per game, with their first values (platform/game_local.h).
    struct ClassWide {
        engine::Ref<QuestWindow> instance;
    };
    static engine::Ref<QuestWindow>& instance() { return platform::game_local<ClassWide>().instance; }

    engine::Ref<QuestItem> QuestItemTemplate;
    // The type is qualified because the member has the same name, and inside the class the plain
    // name would mean the member.
    engine::Ref<Quillon::DataList> DataList;
    engine::Ref<engine::GameObject> RewardClaimingPanel;
    engine::Ref<engine::Image> RewardClaimingIcon;
    engine::Ref<engine::Text> RewardClaimingCount;

    // Init and Refresh do the same full rebuild of the list, so neither depends on the other
    // having run.
    void Init() { _LoadItemsList(); }
    void Refresh() { _LoadItemsList(); }
    void ClaimQuest(QuestItem& questItem);
    void GoQuest(QuestItem& questItem);
    void HideRewardClaiming();
    void Close();

    static void bind(engine::TypeBinder<QuestWindow>& b);

protected:
    void awake() override;

private:
    void _LoadItemsList();
    // The reward is taken by value so that a coroutine keeps its own copy across waits; a
    // reference could outlive what it refers to.
    engine::Routine _ShowRewardClaiming(std::optional<QuestManager::RewardItem> reward);
    DataListOptions options_;   // kept between rebuilds so a rebuild re-uses its storage
};

class QuestItem : public UIBehaviour {
public:
    engine::Ref<engine::Image> BG;
    engine::Ref<engine::GameObject> ClaimedLabel;
    engine::Ref<engine::Text> DescriptionText;
    engine::Ref<engine::Text> ProgressText;
    engine::Ref<Quillon::ProgressBar> ProgressBar;
    engine::Ref<engine::Image> RewardIcon;
    engine::Ref<engine::Text> RewardCountText;
    engine::Ref<engine::GameObject> GoButton;
    engine::Ref<engine::GameObject> ClaimButton;
    engine::Color ClaimedColor{0.55f, 0.85f, 0.55f, 1};
    // The item's own copy, empty until a quest is assigned; later edits to the manager's list do
    // not show in it.
    std::optional<QuestManager::Quest> _quest;

    void SetData(const UIBehaviourOptions& data) override;
    void _Refresh();
    void OnClickGoButton();
    void OnClickClaimButton();
    // Refers to the item's own field, so check that it holds a quest before reading it and do not
    // keep it longer than the item.
    const std::optional<QuestManager::Quest>& GetQuest() const { return _quest; }

    static void bind(engine::TypeBinder<QuestItem>& b);
};

}  // namespace Quillon
