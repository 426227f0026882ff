// The simulator's progress: one line rewritten in place on a terminal, plain lines otherwise,
// both with the time left and the rate.
#include <gtest/gtest.h>

#include <sstream>

#include "game/progress.h"

using brickyard::ProgressLine;

// The clock is a variable moved by hand, and it starts at 100 so that elapsed time must be counted
// from construction. One session in 10 s gives 0.1 per second and 3 × 10 = 30 s left; three in 300
// s leave one at 100 s, or 1 min 40 s.
TEST(Progress, OnATerminalOneLineIsRewrittenInPlaceWithTheTimeLeft) {
    std::ostringstream out;
    double now = 100;
    ProgressLine line(out, true, 4, "sessions", [&] { return now; });
    now += 10;
    line.update(1);
    EXPECT_EQ(out.str().find('\n'), std::string::npos);
    EXPECT_EQ(out.str().rfind('\r', 0), 0u);
    EXPECT_NE(out.str().find("1/4 sessions, 30 s left, 0.1 sessions/s"), std::string::npos) << out.str();
    now += 290;
    line.update(3);
    EXPECT_NE(out.str().find("3/4 sessions, 1 min 40 s left"), std::string::npos) << out.str();
    line.update(4);
    const std::string text = out.str();
    // The first newline found is also the last character, so there is exactly one.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "only the last update ends the line";
    EXPECT_NE(text.find("4/4 sessions, done in 5 min 00 s"), std::string::npos) << text;
}

// A tenth of 20 is 2, so updates 2, 4 and on to 20 print, giving 10 lines.
TEST(Progress, IntoAFileATenthOfTheWorkIsOnePlainLine) {
    std::ostringstream out;
    double now = 0;
    ProgressLine line(out, false, 20, "sessions", [&] { return now; });
    for (int done = 1; done <= 20; ++done) {
        now += 1;
        line.update(done);
    }
    const std::string text = out.str();
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find("\x1b"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
    EXPECT_NE(text.find("2/20 sessions, 18 s left, 1 sessions/s\n"), std::string::npos) << text;
    EXPECT_NE(text.find("20/20 sessions, done in 20 s, 1 sessions/s\n"), std::string::npos) << text;
}

TEST(Progress, DurationsReadAsAPersonWouldSayThem) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Fractions are cut or rounded down, 7620 is 2 × 3600 + 7 × 60, and a negative time reads as
    // zero.
    for (const Case& c : {Case{0, "0 s"}, Case{59.4, "59 s"}, Case{60, "1 min 00 s"}, Case{3599, "59 min 59 s"},
                          Case{7620, "2 h 07 min"}, Case{-3, "0 s"}})
        EXPECT_EQ(brickyard::describe_duration(c.seconds), c.text) << c.seconds;
}
