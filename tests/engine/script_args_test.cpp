// The one number syntax of script arguments, and the typed helpers' bounds and messages.
#include <gtest/gtest.h>

#include <optional>

#include "platform/script_commands.h"

namespace {

// Each word goes through both parsers. Words such as "5.", "3.0" and "1e3" are numbers but not
// ints, because an int must be written with digits alone and fit the type: 2147483648 is one too
// many.
TEST(ScriptNumbers, DecimalWordsOnlyTheSameInEveryLocale) {
    struct Case {
        const char* word;
        std::optional<double> number;
        std::optional<int> whole;
    };
    // The lowest int is spelled -2147483647 - 1 because the literal 2147483648 does not fit an
    // int. For "-0" the comparison cannot tell -0.0 from 0, so the sign of zero is not checked.
    const Case cases[] = {
        {"2", 2, 2},
        {"-3", -3, -3},
        {"007", 7, 7},
        {"-0", -0.0, 0},
        {"0.5", 0.5, std::nullopt},
        {".5", 0.5, std::nullopt},
        {"5.", 5, std::nullopt},
        {"3.0", 3, std::nullopt},
        {"1e3", 1000, std::nullopt},
        {"2.5E-1", 0.25, std::nullopt},
        {"2147483647", 2147483647, 2147483647},
        {"-2147483648", -2147483648.0, -2147483647 - 1},
        {"2147483648", 2147483648.0, std::nullopt},
        // Not numbers: signs, blanks, hexadecimal, a decimal comma, text after the number.
        {"+1", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt},
        {"1 ", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"1,5", std::nullopt, std::nullopt},
        {"1e", std::nullopt, std::nullopt},
        {"12s", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        // Not finite, or beyond a double.
        {"inf", std::nullopt, std::nullopt},
        {"-infinity", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"1e400", std::nullopt, std::nullopt},
    };
    // An empty optional equals only another empty one, so a refused word cannot pass as 0. The
    // quotes in the output make blanks and the empty word visible.
    for (const Case& c : cases) {
        EXPECT_EQ(engine::parse_script_number(c.word), c.number) << "'" << c.word << "'";
        EXPECT_EQ(engine::parse_script_int(c.word), c.whole) << "'" << c.word << "'";
    }
}

TEST(ScriptNumbers, ArgumentsOutsideTheirBoundsFailWithTheCommandsWordsAndTheWord) {
    // Both bounds are inclusive: 0 and 86400 are themselves accepted.
    EXPECT_EQ(engine::number_arg("0", "expected seconds, seen", 0, 86400), 0);
    EXPECT_EQ(engine::number_arg("86400", "expected seconds, seen", 0, 86400), 86400);
    EXPECT_EQ(engine::int_arg("1", "expected damage points above 0, seen", 1), 1);
    struct Case {
        const char* word;
        const char* message;
    };
    // The message is the caller's text followed by the word in quotes, the same whether the word
    // is out of range or no number at all.
    for (const Case& c : {Case{"-0.5", "expected seconds, seen '-0.5'"},
                          Case{"86400.5", "expected seconds, seen '86400.5'"},
                          Case{"nan", "expected seconds, seen 'nan'"},
                          Case{"soon", "expected seconds, seen 'soon'"}}) {
        try {
            engine::number_arg(c.word, "expected seconds, seen", 0, 86400);
            ADD_FAILURE() << c.word << " was taken";
        } catch (const engine::ScriptFailure& failure) {
            EXPECT_STREQ(failure.what(), c.message);
        }
    }
    // Three ways to fail with one wording: 0 is below the minimum of 1, 2.0 is not written as a
    // whole number, and 99999999999 does not fit an int.
    for (const Case& c : {Case{"0", "expected damage points above 0, got '0'"},
                          Case{"2.0", "expected damage points above 0, got '2.0'"},
                          Case{"99999999999", "expected damage points above 0, got '99999999999'"}}) {
        try {
            engine::int_arg(c.word, "expected damage points above 0, got", 1);
            ADD_FAILURE() << c.word << " was taken";
        } catch (const engine::ScriptFailure& failure) {
            EXPECT_STREQ(failure.what(), c.message);
        }
    }
}

TEST(ScriptArgs, AWrongWordCountFailsWithTheRegisteredUsage) {
    // The second argument is the usage text, which need puts after "usage: " when the count is
    // wrong.
    const engine::ScriptArgs args({"admob", "banner"}, "ads fill admob|applovin FORMAT yes|no");
    EXPECT_NO_THROW(args.need(2));
    try {
        args.need(3);
        ADD_FAILURE() << "two words were taken for three";
    } catch (const engine::ScriptFailure& failure) {
        EXPECT_STREQ(failure.what(), "usage: ads fill admob|applovin FORMAT yes|no");
    }
    // The free function takes its own usage text. Two words where one is wanted also fail, so the
    // count must match exactly and is not just a minimum.
    EXPECT_THROW(engine::need(args, 1, "expect log|no-log \"TEXT\""), engine::ScriptFailure);
}

}  // namespace
