// Per-game values: one of each type per game, made on first use from its defaults, any number
// of types, destroyed last-made first; threads of one game reach the same values.
#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/game_local.h"

namespace {

// Many distinct types, more than a fixed table of slots would hold.
template <int N>
struct Kind {
    int value = N;
};
constexpr int kKinds = 300;

template <int... N>
std::vector<int*> values_of(platform::GameLocals& locals, std::integer_sequence<int, N...>) {
    return {&locals.get<Kind<N>>().value...};
}
std::vector<int*> all_values(platform::GameLocals& locals) {
    return values_of(locals, std::make_integer_sequence<int, kKinds>{});
}

TEST(GameLocals, EachGameHasOneValueOfEachOfAnyNumberOfTypesMadeFromItsDefaults) {
    platform::GameLocals first, second;
    const std::vector<int*> a = all_values(first);
    const std::vector<int*> b = all_values(second);
    for (int n = 0; n < kKinds; ++n) {
        ASSERT_EQ(*a[n], n);
        ASSERT_EQ(*b[n], n);
        ASSERT_NE(a[n], b[n]) << n;
    }
    *a[7] = -1;
    EXPECT_EQ(all_values(first), a) << "asked again, the same values";
    EXPECT_EQ(*b[7], 7);

    // Entering a game makes its values the thread's; a new game's are its defaults again.
    {
        platform::GameScope scope(first);
        EXPECT_EQ(platform::game_local<Kind<7>>().value, -1);
        platform::OwnGameLocals next;
        EXPECT_EQ(platform::game_local<Kind<7>>().value, 7);
    }
    EXPECT_NE(&platform::game_local<Kind<7>>().value, a[7]) << "back in the thread's own values";
}

// Records its destruction, and may reach another value of the game while it goes.
struct Recorded {
    std::vector<std::string>* log = nullptr;
    std::string name;
    platform::GameLocals* reach = nullptr;
    ~Recorded();
};
struct First : Recorded {};
struct Second : Recorded {};
struct Third : Recorded {};
Recorded::~Recorded() {
    if (log) log->push_back(name);
    if (reach) {
        Third& late = reach->get<Third>();
        late.log = log;
        late.name = "third, made while second went";
    }
}

TEST(GameLocals, ClearDestroysTheLastMadeFirstAndValuesMadeMeanwhile) {
    std::vector<std::string> log;
    platform::GameLocals locals;
    First& first = locals.get<First>();
    first.log = &log;
    first.name = "first";
    Second& second = locals.get<Second>();
    second.log = &log;
    second.name = "second";
    second.reach = &locals;
    locals.clear();
    EXPECT_EQ(log, (std::vector<std::string>{"second", "third, made while second went", "first"}));
    EXPECT_EQ(locals.get<First>().log, nullptr) << "made again from its defaults";
}

TEST(GameLocals, ThreadsOfOneGameMakingNewTypesAtOnceGetTheSameValues) {
    platform::GameLocals game;
    std::barrier together(4);
    std::vector<std::vector<int*>> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            platform::GameScope scope(game);
            together.arrive_and_wait();
            seen[t] = all_values(platform::current_game_locals());
        });
    for (std::thread& t : threads) t.join();
    for (int t = 1; t < 4; ++t) EXPECT_EQ(seen[t], seen[0]);
    for (int n = 0; n < kKinds; ++n) EXPECT_EQ(*seen[0][n], n);
}

}  // namespace
