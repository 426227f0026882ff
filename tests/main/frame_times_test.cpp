/*
 * Checks the frame time figures and the parser for planned pad input, both with fixed inputs and
 * no real clock or device. Times are passed in by the test, so the one-second window moves only
 * when it says so. Plans are parsed from text into steps ordered by time.
 */
#include "main/frame_times.h"

#include <gtest/gtest.h>

#include "main/planned_pad.h"

namespace brickyard {

TEST(FrameTimes, MedianAndNinetyNinthPercentileOfTheLastSecond) {
    FrameTimes times;
    EXPECT_EQ(times.figures().frames, 0u);
    // 99 frames of 10 ms and one hitch of 100 ms within one second.
    double now = 0;
    // Frames are stamped 5 ms apart, so all 100 span half a second and none drops out.
    for (int i = 0; i < 99; ++i) times.add(now += 0.005, 0.010);
    times.add(now += 0.005, 0.100);
    FrameTimeFigures f = times.figures();
    EXPECT_EQ(f.frames, 100u);
    EXPECT_DOUBLE_EQ(f.median_seconds, 0.010);
    EXPECT_DOUBLE_EQ(f.p99_seconds, 0.010) << "one frame in 100 is within the 99 %";
    // Now 99 of 101 frames took 10 ms, about 98 %, so the 99 % mark falls on a hitch.
    times.add(now += 0.005, 0.100);
    f = times.figures();
    EXPECT_DOUBLE_EQ(f.p99_seconds, 0.100) << "two in 101 are not";
    // A second later only the frames of that second count.
    times.add(now += 1.0, 0.020);
    f = times.figures();
    EXPECT_EQ(f.frames, 1u);
    EXPECT_DOUBLE_EQ(f.median_seconds, 0.020);
    EXPECT_DOUBLE_EQ(f.p99_seconds, 0.020);
    times.add(now += 0.01, 0.030);
    EXPECT_DOUBLE_EQ(times.figures().median_seconds, 0.025) << "an even count takes the middle two";
}

TEST(PadPlan, PressesHoldsAndRefusals) {
    // Three entries give four steps, as the plain press adds its own release.
    auto plan = parse_pad_plan("a@1,rt=1@1.1,leftx=-0.5@2");
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->size(), 4u);
    EXPECT_EQ((*plan)[0].control, "a");
    EXPECT_FLOAT_EQ((*plan)[0].value, 1);
    EXPECT_EQ((*plan)[1].control, "rt") << "the press's release comes after the hold that starts before it";
    EXPECT_EQ((*plan)[2].control, "a");
    EXPECT_FLOAT_EQ((*plan)[2].value, 0);
    EXPECT_DOUBLE_EQ((*plan)[2].after, 1 + kPadPressSeconds);
    EXPECT_FLOAT_EQ((*plan)[3].value, -0.5f);
    for (const char* bad : {"", "a", "a@", "@1", "a@2,b@1", "rt=2@1", "rt=@1", "A@1", "a@-1", "a@nan", "a=1"})
        EXPECT_FALSE(parse_pad_plan(bad)) << "'" << bad << "'";
}

}  // namespace brickyard
