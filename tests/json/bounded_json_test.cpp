/*
 * Checks which JSON texts and files are refused, and what the caller learns from a refusal. parse
 * answers a result that tests false when it refuses and fills a Problem with a reason, a position,
 * a path and a syntax flag; parse_file reports through the same Problem, while read_file fills a
 * plain string. The small builders make inputs of known depth, so the expected columns and paths
 * can be worked out by hand.
 */
#include "json/bounded_json.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The innermost pair is empty, so the depth is exactly `levels`: nested(3) is [[[]]].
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
    struct Case {
        std::string text;
        std::string reason;
        std::size_t line, column;
        std::string path;
        bool syntax;
    };
    // The column is where the offending token starts: 64 brackets pass and the 65th, at column 65,
    // is refused. In the second case the root, a, b and element 1 take four levels, so the 61st
    // object under c is the 65th level and its path has 60 "/d". An empty reason or path and a
    // column of 0 mean "not compared".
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
    // 1e-400 is too small for a double and becomes zero; only overflow is refused.
    EXPECT_EQ((*doc)["n"].get<double>(), 0.0);
    // The third argument replaces the bound of 64, so here the ninth bracket is the one refused.
    EXPECT_FALSE(bounded_json::parse(nested(9), problem, 8));
    EXPECT_EQ(problem.describe().substr(0, 45), "line 1, column 9 (at /0/0/0/0/0/0/0/0): nesti");
}

TEST(BoundedJsonTest, FilesThatCannotBeReadSayWhy) {
    bounded_json::Problem problem;
    EXPECT_FALSE(bounded_json::parse_file("/nonexistent/brickyard.json", problem));
    EXPECT_EQ(problem.reason, "cannot be read (No such file or directory)");
    // The failure comes before there is any text, so there is no position to give.
    EXPECT_EQ(problem.line, 0u);
}

// Outside files are read only when they are regular files within the bound: a device that never
// ends (/dev/zero grew a game to 23.6 GB), a FIFO (which blocked the game forever) and a directory
// are refused by what they are, at once; a file one byte over the bound is refused, one at the
// bound is read whole.
TEST(BoundedJsonTest, OnlyRegularFilesWithinTheBoundAreRead) {
    const auto dir = std::filesystem::temp_directory_path() / ("brickyard-bounded-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto fifo = dir / "fifo";
    // Nobody opens this FIFO for writing, so a plain blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::size_t bound = 1000;
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read.
    std::ofstream(dir / "at.json") << std::string(bound, ' ');
    std::ofstream(dir / "over.json") << std::string(bound + 1, ' ');
    struct Case {
        std::filesystem::path file;
        const char* why;   // empty: read
    };
    const Case cases[] = {
        {"/dev/zero", "is not a regular file (a device)"},
        {fifo, "is not a regular file (a FIFO)"},
        {dir, "is a directory"},
        {dir / "over.json", "is larger than 1000 bytes (1001)"},
        {dir / "at.json", ""},
    };
    for (const Case& c : cases) {
        std::string why;
        const auto text = bounded_json::read_file(c.file, bound, why);
        EXPECT_EQ(why, c.why) << c.file;
        EXPECT_EQ(text.has_value(), std::string(c.why).empty()) << c.file;
        // A refused file has no text and compares bound with itself; only at.json has its size
        // checked.
        EXPECT_EQ(text ? text->size() : bound, bound);
    }
    bounded_json::Problem problem;
    EXPECT_FALSE(bounded_json::parse_file("/dev/zero", problem));
    EXPECT_EQ(problem.reason, "is not a regular file (a device)");
    std::filesystem::remove_all(dir);
}

}  // namespace
