/*
 * Keeps one process-wide table of script commands, each under a name of one or more words, and
 * finds the one a script line calls. Commands written for the engine's context are first wrapped
 * into plain ones that cast the context when they run. Registering, finding and listing hold the
 * table's mutex, but lookups return copies, so a command runs unlocked and may use the table
 * itself, as help does.
 */
#include "engine/headless/script_commands.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/headless/builtin_script_commands.h"

namespace engine {

namespace {

struct Entry {
    std::vector<std::string> words;
    std::string usage;
    ScriptCommand command;
};

// The engine's commands reach the driver's engine objects; the driver is the one context.
ScriptCommand for_engine(EngineScriptCommand command) {
    return [command = std::move(command)](ScriptContext& context, const ScriptArgs& args) {
        auto* engine_context = dynamic_cast<EngineScriptContext*>(&context);
        if (!engine_context) throw ScriptFailure("this command needs the headless script driver");
        command(*engine_context, args);
    };
}

std::vector<std::string> name_words(const std::string& name) {
    std::istringstream in(name);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Games start on several threads at once (the simulator, parallel tests), and each start may
// register commands, so the table is guarded. It opens with the driver's own commands.
struct Table {
    std::mutex mutex;
    std::map<std::string, Entry> entries;

    // Adds without the lock: this runs while the static in table() is being initialised, which C++
    // leaves to one thread while others wait. Going through register_script_command here would
    // enter that initialisation again.
    Table() {
        add_builtin_script_commands([this](const std::string& name, std::string usage, EngineScriptCommand command) {
            add(name, std::move(usage), for_engine(std::move(command)));
        });
    }

    void add(const std::string& name, std::string usage, ScriptCommand command) {
        std::vector<std::string> words = name_words(name);
        if (words.empty()) throw std::invalid_argument("a script command needs a name");
        if (usage.empty()) throw std::invalid_argument("the script command '" + name + "' needs a usage");
        std::string key;
        // Joining the split words with single blanks makes `clock  back` and `clock back` the same
        // key, and registering a name again replaces its entry.
        for (const std::string& w : words) key += (key.empty() ? "" : " ") + w;
        entries[key] = Entry{std::move(words), std::move(usage), std::move(command)};
    }
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

void register_script_command(const std::string& words, std::string usage, ScriptCommand command) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.add(words, std::move(usage), std::move(command));
}

void register_engine_script_command(const std::string& words, std::string usage, EngineScriptCommand command) {
    register_script_command(words, std::move(usage), for_engine(std::move(command)));
}

std::optional<FoundScriptCommand> find_script_command(const std::vector<std::string>& words) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const Entry* best = nullptr;
    for (auto& [key, entry] : t.entries) {
        const std::size_t n = entry.words.size();
        // Skips names longer than the line or no longer than the best so far. For `expect scene
        // Menu`, `expect` matches first with one word, then `expect scene` replaces it with two.
        if (n > words.size() || (best && n <= best->words.size())) continue;
        if (std::equal(entry.words.begin(), entry.words.end(), words.begin())) best = &entry;
    }
    if (!best) return std::nullopt;
    return FoundScriptCommand{best->command, best->usage, best->words.size()};
}

std::vector<ScriptCommandInfo> script_commands() {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    std::vector<ScriptCommandInfo> all;
    for (auto& [key, entry] : t.entries) all.push_back({key, entry.usage});
    return all;
}

}  // namespace engine
