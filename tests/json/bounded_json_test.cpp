/*
 * Checks a JSON reader that limits nesting and number size. A parse yields either a document or
 * nothing, and in the second case fills a Problem with the reason, the position and the path to
 * the value. The tests build texts just at, just over and far over the limits and compare those
 * fields.
 */
#include "json/bounded_json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The innermost pair stays empty, so nested(3) gives [[[]]], exactly three levels.
std::string nested(int levels, const std::string& open = "[", const std::string& close = "]") {
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
}

std::string repeat(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

// {"d": {"d": ... 1 ... }}
std::string objects(int levels) { return repeat("{\"d\": ", levels) + "1" + repeat("}", levels); }

TEST(BoundedJsonTest, RefusesWhatTheLibraryWouldNotReportWell) {
    // An empty reason, a column of 0 or an empty path means that the field is not compared. The
    // syntax flag separates malformed text from well-formed text that breaks a limit.
    struct Case {
        std::string text;
        std::string reason;
        std::size_t line, column;
        std::string path;
        bool syntax;
    };
    // The first 64 brackets are allowed and the 65th is reported, hence column 65. In the second
    // case four levels come before the repeated objects, so 60 of those fit and the 61st fails, at
    // 60 steps of /d.
    const Case cases[] = {
        {nested(100000), "nesting deeper than 64 levels", 1, 65, repeat("/0", 64), false},
        {R"({"a": {"b": [1, {"c": )" + objects(70) + "}]}}", "nesting deeper than 64 levels", 1, 0,
         "/a/b/1/c" + repeat("/d", 60), false},
        {"{\"a\": 1e999}", "number out of range", 1, 7, "/a", false},
        {"{\"a\": [0, -1e400]}", "number out of range", 1, 11, "/a/1", false},
        {"{\"a\":\n  tru}", "", 2, 0, "", true},
        {"", "", 1, 0, "", true},
    };
    for (const auto& c : cases) {
        bounded_json::Problem problem;
        EXPECT_FALSE(bounded_json::parse(c.text, problem)) << c.text.substr(0, 40);
        if (!c.reason.empty()) {
            EXPECT_EQ(problem.reason, c.reason);
        }
        EXPECT_EQ(problem.line, c.line) << c.text.substr(0, 40);
        if (c.column) {
            EXPECT_EQ(problem.column, c.column) << c.text.substr(0, 40);
        }
        if (!c.path.empty()) {
            EXPECT_EQ(problem.path, c.path);
        }
        EXPECT_EQ(problem.syntax, c.syntax) << c.text.substr(0, 40);
        EXPECT_EQ(problem.describe().find("tru"), std::string::npos) << "the text read is never echoed";
    }
}

TEST(BoundedJsonTest, AcceptsDocumentsWithinTheBound) {
    bounded_json::Problem problem;
    auto doc = bounded_json::parse(nested(64), problem);
    ASSERT_TRUE(doc) << problem.describe();
    // Brackets, numbers and escapes inside strings are text, not structure.
    doc = bounded_json::parse(R"({"k\"[[[": "1e999 [[[[ {{{{", "n": 1e-400, "big": 1.7e308})", problem);
    ASSERT_TRUE(doc) << problem.describe();
    EXPECT_EQ((*doc)["k\"[[["], "1e999 [[[[ {{{{");
    // Underflow is accepted and becomes 0, unlike overflow, which is refused.
    EXPECT_EQ((*doc)["n"].get<double>(), 0.0);
    // The optional last argument replaces the limit of 64: with 8 allowed, the ninth bracket
    // fails, at column 9 and below eight array steps.
    EXPECT_FALSE(bounded_json::parse(nested(9), problem, 8));
    EXPECT_EQ(problem.describe().substr(0, 45), "line 1, column 9 (at /0/0/0/0/0/0/0/0): nesti");
}

TEST(BoundedJsonTest, FilesThatCannotBeReadSayWhy) {
    bounded_json::Problem problem;
    EXPECT_FALSE(bounded_json::parse_file("/nonexistent/brickyard.json", problem));
    EXPECT_EQ(problem.reason, "cannot be read");
    EXPECT_EQ(problem.line, 0u);
}

}  // namespace
