// The pooled list: rows by key, reuse after Clear, the height refit and its layout condition.
#include "kit_fixture.h"

namespace {

using kit_test::KitTest;
using Quillon::DataList;
using Quillon::DataListOptions;
using Quillon::UIBehaviourOptions;

// Each test starts with the scene loaded and the quest window open, so the list already holds its
// six quest rows before the test body runs. The two raw pointers are borrowed from that window and
// are good only while the loaded scene keeps it.
class ListTest : public KitTest {
protected:
    void SetUp() override {
        load();
        Quillon::Main::instance()->OnClickQuestButton();
        quest_list_ = Quillon::QuestWindow::instance();
        list_ = Quillon::QuestWindow::instance()->DataList.get();
        row_template_ = Quillon::QuestWindow::instance()->QuestItemTemplate.get();
    }
    // Builds one record per key and keeps order and duplicates as given, so {2, 2} yields two
    // records with the same key.
    DataListOptions options(std::initializer_list<int> keys) {
        DataListOptions o;
        o.template_ = row_template_;
        for (int k : keys) o.list.push_back(UIBehaviourOptions{k, {}});
        return o;
    }
    // Names come in child order, not in the order of the last data, and pooled rows that are
    // hidden are skipped.
    std::vector<std::string> visible_rows() const {
        std::vector<std::string> names;
        for (engine::GameObject* child : list_->game_object().children())
            if (child->active_self()) names.push_back(child->name());
        return names;
    }

    engine::Ref<Quillon::QuestWindow> quest_list_;
    DataList* list_ = nullptr;
    Quillon::QuestItem* row_template_ = nullptr;
};

TEST_F(ListTest, RowsAreKeptByKeyAndReusedAfterClear) {
    ASSERT_EQ(list_->created_rows(), 6);
    std::vector<engine::GameObject*> first;
    // Object addresses are kept so that the check after Clear can tell a reused row from a new one
    // with the same name.
    for (int k = 0; k < 6; ++k) first.push_back(&list_->GetItem(k)->game_object());

    list_->Clear();
    EXPECT_TRUE(visible_rows().empty());
    DataListOptions again = options({0, 1, 2, 3, 4, 5});
    list_->SetData(&again);
    EXPECT_EQ(list_->created_rows(), 6);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(&list_->GetItem(k)->game_object(), first[static_cast<std::size_t>(k)]);
    EXPECT_EQ(visible_rows(), (std::vector<std::string>{"Row0", "Row1", "Row2", "Row3", "Row4", "Row5"}));

    // Same key twice: one row, showing the later record (quest 2's row shows quest 2).
    list_->Clear();
    DataListOptions twice = options({2, 2});
    list_->SetData(&twice);
    EXPECT_EQ(visible_rows(), std::vector<std::string>{"Row2"});

    // A shorter list without Clear leaves the other rows shown; a new key appends a row.
    DataListOptions shorter = options({1, 7});
    list_->SetData(&shorter);
    // Row2 is still shown from the step before, Row1 comes back from the pool, and key 7 has no
    // row yet, which raises the created count from 6 to 7.
    EXPECT_EQ(visible_rows(), (std::vector<std::string>{"Row1", "Row2", "Row7"}));
    EXPECT_EQ(list_->created_rows(), 7);

    // An unknown key is ignored, and the lookup below shows that removing it created no row.
    list_->Remove(42);
    list_->Remove(1);
    EXPECT_EQ(visible_rows(), (std::vector<std::string>{"Row2", "Row7"}));
    EXPECT_EQ(list_->GetItem(42), nullptr);
    // Null data drops the stored options but, unlike Clear, hides no row.
    list_->SetData(nullptr);
    EXPECT_FALSE(list_->_data.has_value());
    EXPECT_EQ(visible_rows(), (std::vector<std::string>{"Row2", "Row7"}));
}

TEST_F(ListTest, HeightFollowsTheContentAfterTheRefitDelay) {
    auto* rect = list_->rectTransform.get();
    // One frame is 1/60 s, well inside the delay.
    frames(1);
    EXPECT_FLOAT_EQ(rect->sizeDelta.y, 0) << "the refit waits 0.1 s";
    seconds(0.2);
    // Six rows of 120 with 14 between.
    EXPECT_FLOAT_EQ(rect->sizeDelta.y, 6 * 120 + 5 * 14);
    EXPECT_FLOAT_EQ(rect->sizeDelta.x, 1220);

    list_->Clear();
    DataListOptions two = options({0, 1});
    list_->SetData(&two);
    seconds(0.2);
    // The four pooled rows that stay hidden add nothing: 2 * 120 + 14 = 254.
    EXPECT_FLOAT_EQ(rect->sizeDelta.y, 2 * 120 + 14);

    // Without a layout group the list never changes its height.
    list_->game_object().get_component<engine::VerticalLayoutGroup>()->set_enabled(false);
    engine::destroy(list_->game_object().get_component<engine::VerticalLayoutGroup>());
    frames(1);
    // 33 is a marker no refit would give: four rows would make 4 * 120 + 3 * 14 = 522.
    rect->sizeDelta.y = 33;
    DataListOptions more = options({0, 1, 2, 3});
    list_->SetData(&more);
    // The wait runs past the 0.1 s delay, so an unchanged height cannot be a refit still pending.
    seconds(0.3);
    EXPECT_FLOAT_EQ(rect->sizeDelta.y, 33);
}

TEST_F(ListTest, UpFindsTheNearestAncestorAndDownTheFirstDescendant) {
    Quillon::UIBehaviour* row = list_->GetItem(0);
    EXPECT_EQ(row->Up<Quillon::QuestWindow>(), quest_list_.get());
    // The search begins at the row itself, which already is a UIBehaviour, and gives null when no
    // ancestor matches.
    EXPECT_EQ(row->Up<Quillon::UIBehaviour>(), row);
    EXPECT_EQ(row->Up<Quillon::SpinWheelController>(), nullptr);
    EXPECT_EQ(row->Down<Quillon::ProgressBar>(), row->game_object().find_child("Progress")->get_component<Quillon::ProgressBar>());
    EXPECT_EQ(list_->Down<Quillon::QuestItem>(), list_->GetItem(0));
    EXPECT_EQ(row->GetItemId(), "");
}

}  // namespace
