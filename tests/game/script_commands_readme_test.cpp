// The README's script command lists ("Headless scripts") against the registry: every registered
// command is listed with its usage, and every listed command is registered with that usage.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/headless/script_commands.h"
#include "game/game.h"

namespace {

using engine::ScriptCommandInfo;

struct ListedUsage {
    int line = 0;
    std::string usage;
};

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The usages listed in the code blocks of the "## Headless scripts" section: a line that starts
// with a command gives its usage up to two blanks (a description follows them); an indented line
// goes on describing the command above.
std::vector<ListedUsage> listed_usages(std::istream& readme) {
    std::vector<ListedUsage> listed;
    bool in_section = false, in_block = false;
    int number = 0;
    for (std::string line; std::getline(readme, line);) {
        ++number;
        if (line.rfind("## ", 0) == 0) {
            in_section = line == "## Headless scripts";
            continue;
        }
        if (!in_section) continue;
        if (line.rfind("```", 0) == 0) {
            in_block = !in_block;
            continue;
        }
        if (!in_block || line.empty() || line[0] == ' ') continue;
        std::string usage = line.substr(0, line.find("  "));
        usage.erase(usage.find_last_not_of(' ') + 1);
        listed.push_back({number, usage});
    }
    return listed;
}

// What differs between the registry and the README, one line per fault; empty when they agree.
std::vector<std::string> differences(const std::vector<ScriptCommandInfo>& registered,
                                     const std::vector<ListedUsage>& listed) {
    std::vector<std::string> faults;
    std::vector<int> listed_on(registered.size(), 0);
    for (const ListedUsage& entry : listed) {
        const std::vector<std::string> words = words_of(entry.usage);
        // The command the line names: the registered name that is its longest prefix, as the
        // driver finds a script line's command.
        std::size_t best = registered.size(), best_words = 0;
        for (std::size_t i = 0; i < registered.size(); ++i) {
            const std::vector<std::string> name = words_of(registered[i].name);
            if (name.size() > words.size() || name.size() <= best_words) continue;
            if (std::equal(name.begin(), name.end(), words.begin())) best = i, best_words = name.size();
        }
        const std::string where = "README.md:" + std::to_string(entry.line) + ": ";
        if (best == registered.size()) {
            faults.push_back(where + "'" + entry.usage + "' is no registered command");
            continue;
        }
        const ScriptCommandInfo& command = registered[best];
        if (listed_on[best])
            faults.push_back(where + "'" + command.name + "' is listed again (first on line " +
                             std::to_string(listed_on[best]) + ")");
        listed_on[best] = entry.line;
        if (command.usage != entry.usage)
            faults.push_back(where + "'" + command.name + "' is registered with the usage '" + command.usage +
                             "', listed as '" + entry.usage + "'");
    }
    for (std::size_t i = 0; i < registered.size(); ++i)
        if (!listed_on[i]) faults.push_back("README.md: '" + registered[i].usage + "' is registered but not listed");
    return faults;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

TEST(ScriptCommandsReadme, ListsEveryRegisteredCommandWithItsUsage) {
    brickyard::register_script_commands();
    std::ifstream readme(std::string(BRICKYARD_TESTS_DIR) + "/../README.md");
    ASSERT_TRUE(readme) << "no README.md next to tests/";
    const std::vector<ListedUsage> listed = listed_usages(readme);
    const std::vector<ScriptCommandInfo> registered = engine::script_commands();
    ASSERT_GT(listed.size(), 50u) << "the Headless scripts section of README.md lists too few commands to be the list";
    EXPECT_EQ(joined(differences(registered, listed)), "");
}

// The check finds each fault: a command missing from the README, one listed that is not
// registered, a usage that differs, and a command listed twice.
TEST(ScriptCommandsReadme, TheCheckFindsEveryKindOfDifference) {
    std::istringstream readme(
        "## Headless scripts\n"
        "\n"
        "```\n"
        "wait SECONDS                      run frames\n"
        "                                  for that long (a continuation line)\n"
        "expect scene NAME\n"
        "expect scene-index INDEX          its build index\n"
        "jump HEIGHT                       not a command\n"
        "wait SECONDS                      again\n"
        "```\n"
        "## Layout\n"
        "```\n"
        "relaunch                          outside the section: not read\n"
        "```\n");
    const std::vector<ListedUsage> listed = listed_usages(readme);
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[0].usage, "wait SECONDS");
    EXPECT_EQ(listed[1].usage, "expect scene NAME");
    EXPECT_EQ(listed[1].line, 6);

    const std::vector<ScriptCommandInfo> registered = {
        {"expect scene", "expect scene NAME"},
        {"expect scene-index", "expect scene-index N"},
        {"relaunch", "relaunch"},
        {"wait", "wait SECONDS"},
    };
    EXPECT_EQ(joined(differences(registered, listed)),
              "README.md:7: 'expect scene-index' is registered with the usage 'expect scene-index N', "
              "listed as 'expect scene-index INDEX'\n"
              "README.md:8: 'jump HEIGHT' is no registered command\n"
              "README.md:9: 'wait' is listed again (first on line 4)\n"
              "README.md: 'relaunch' is registered but not listed\n");
}

}  // namespace
