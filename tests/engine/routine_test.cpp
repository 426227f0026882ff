// Routines and delayed calls run on engine time and die with their component.
#include "engine_fixture.h"

using engine_test::EngineTest;
using engine_test::Recorder;

namespace {

class Waiter : public engine::Component {
public:
    std::vector<std::string> marks;
    float seconds = 0.5f;
    bool hide_self = false;

    engine::Routine wait_scaled() {
        marks.push_back("begin");
        // The wait counts scaled time, so it stands still at time scale 0.
        co_await engine::WaitForSeconds{seconds};
        marks.push_back("after " + std::to_string(engine::frame_count()));
        // Hiding the object stops its routines, but this one runs on to its next await before it
        // is left for good. The last mark is reached only when hide_self is false.
        if (hide_self) game_object().set_active(false);
        co_await engine::NextFrame{};
        marks.push_back("never after hiding");
    }
    engine::Routine wait_real() {
        co_await engine::WaitForSecondsRealtime{0.25f};
        marks.push_back("real " + std::to_string(engine::frame_count()));
    }
    engine::Routine throws() {
        // Waiting a frame first makes the error come up in the frame loop and not inside
        // start_routine.
        co_await engine::NextFrame{};
        throw std::runtime_error("boom");
    }
    static void bind(engine::TypeBinder<Waiter>&) {}
};

}  // namespace

TEST_F(EngineTest, WaitForSecondsRunsToFirstAwaitAtOnceAndResumesOnScaledTime) {
    auto* w = engine::create_object("A")->add_component<Waiter>();
    w->start_routine(w->wait_scaled());
    EXPECT_EQ(w->marks, (std::vector<std::string>{"begin"}));
    frames(29);
    EXPECT_EQ(w->marks.size(), 1u);
    frames(1);   // 30 frames of 1/60 s = 0.5 s
    // The count must stop here: one more frame would resume the routine again and put another mark
    // at the back.
    EXPECT_EQ(w->marks.back(), "after 30");
}

TEST_F(EngineTest, ScaledWaitsStandStillAtTimeScaleZeroButRealtimeWaitsDoNot) {
    auto* w = engine::create_object("A")->add_component<Waiter>();
    engine::set_time_scale(0);
    w->start_routine(w->wait_scaled());
    w->start_routine(w->wait_real());
    frames(120);
    // The frame count goes on while the game is paused: 0.25 s of real time is 15 frames, while
    // the scaled wait has not moved.
    EXPECT_EQ(w->marks, (std::vector<std::string>{"begin", "real 15"}));
    engine::set_time_scale(1);
    frames(30);
    // 120 paused frames and 30 running ones make 150; the paused ones counted nothing towards the
    // 0.5 s.
    EXPECT_EQ(w->marks.back(), "after 150");
}

TEST_F(EngineTest, RoutineThatHidesItsOwnObjectStopsSafely) {
    auto* w = engine::create_object("A")->add_component<Waiter>();
    w->seconds = 0.1f;
    w->hide_self = true;
    w->start_routine(w->wait_scaled());
    // The wait ends after 6 frames, so the remaining 14 would show a wrongly resumed routine.
    frames(20);
    ASSERT_EQ(w->marks.size(), 2u);
    w->game_object().set_active(true);
    frames(5);
    EXPECT_EQ(w->marks.size(), 2u);   // the stopped routine never resumes
}

TEST_F(EngineTest, RoutineErrorIsLoggedAndTheGameGoesOn) {
    auto* w = engine::create_object("A")->add_component<Waiter>();
    w->start_routine(w->throws());
    frames(2);
    EXPECT_TRUE(log_->contains("Unhandled error in a routine of 'A': boom"));
}

TEST_F(EngineTest, DelayedCallsByNameRunOnceOnScaledTimeAndCanBeCancelled) {
    auto* r = engine::create_object("A")->add_component<Recorder>();
    r->invoke("Ping", 1.0f);
    r->invoke("Ping", 2.0f);
    EXPECT_TRUE(r->is_invoking("Ping"));
    frames(59);
    EXPECT_EQ(r->handled, 0);
    frames(1);
    EXPECT_EQ(r->handled, 1);
    // The first call ran at 1 s; cancelling by name drops the one still due at 2 s, which the next
    // 120 frames pass.
    r->cancel_invoke("Ping");
    frames(120);
    EXPECT_EQ(r->handled, 1);
    EXPECT_FALSE(r->is_invoking("Ping"));

    r->invoke("Nope", 0.0f);
    // No frame has run since invoke, so an unknown name is reported at the call and not when the
    // delay ends.
    EXPECT_TRUE(log_->contains("'A' cannot invoke unknown handler 'Nope'"));
}
