/*
 * Parses JSON within a depth and number range and reports parse failures as a Problem instead of
 * an exception. The entry points meet in parse_as(): prescan() walks the raw text first, then the
 * library parses it, and what it throws is turned into a reason and a position. An empty result
 * always comes with the problem filled in.
 */
#include "json/bounded_json.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace bounded_json {
namespace {

void locate(std::string_view text, std::size_t offset, Problem& problem) {
    problem.line = 1;
    problem.column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++problem.line;
            problem.column = 1;
        } else {
            ++problem.column;
        }
    }
}

// One open container. index counts the commas passed and serves arrays; key is the latest key seen
// and serves objects.
struct Frame {
    bool object;
    bool expect_key = true;
    std::size_t index = 0;
    std::string key;
};

// Joins the open containers from the outside in: a fault at the value of b in {"a":[1,{"b":...}]}
// gives /a/1/b. Keys appear as written, escapes included, and long ones are cut.
std::string path_of(const std::vector<Frame>& frames) {
    std::string path;
    for (const Frame& f : frames) {
        path += '/';
        if (!f.object) path += std::to_string(f.index);
        else if (f.key.size() > 40) path += f.key.substr(0, 40) + "...";
        else path += f.key;
    }
    return path;
}

// One pass over the raw text, before the library builds anything: containers nested deeper
// than the bound, and numbers that do not fit a double, are reported with their position and
// path. Text that is not JSON is left for the library to report.
bool prescan(std::string_view text, int max_depth, Problem& problem) {
    std::vector<Frame> frames;
    std::size_t i = 0;
    // Called while frames still holds the containers open at the fault, since the path is built
    // from them.
    auto fail = [&](std::size_t at, std::string reason) {
        locate(text, at, problem);
        problem.reason = std::move(reason);
        problem.path = path_of(frames);
        return false;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            // The whole string is skipped, so brackets and digits inside it do not count. A
            // backslash takes the next character with it, which keeps an escaped quote from ending
            // the string; in unfinished text i can pass the end, hence the min below.
            std::size_t start = ++i;
            while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
            if (!frames.empty() && frames.back().object && frames.back().expect_key)
                frames.back().key.assign(text.substr(start, std::min(i, text.size()) - start));
            ++i;
        } else if (c == '{' || c == '[') {
            // Checked before the push: with a bound of 2, "[[[" fails at the third bracket.
            if (static_cast<int>(frames.size()) >= max_depth)
                return fail(i, "nesting deeper than " + std::to_string(max_depth) + " levels");
            frames.push_back(Frame{c == '{', true, 0, {}});
            ++i;
        } else if (c == '}' || c == ']') {
            // A stray closing bracket is ignored here, and the library reports it later.
            if (!frames.empty()) frames.pop_back();
            ++i;
        } else if (c == ':') {
            if (!frames.empty()) frames.back().expect_key = false;
            ++i;
        } else if (c == ',') {
            if (!frames.empty()) {
                frames.back().expect_key = true;
                ++frames.back().index;
            }
            ++i;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t start = i;
            // Accepts any run of number characters, even a malformed one such as "1-2"; only the
            // range matters here, and the library judges the form.
            while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '-' ||
                                       text[i] == '+' || text[i] == '.' || text[i] == 'e' || text[i] == 'E'))
                ++i;
            std::string number(text.substr(start, i - start));
            // 1e999 becomes infinity and is refused; 1e-999 merely rounds to zero and passes.
            if (std::isinf(std::strtod(number.c_str(), nullptr))) return fail(start, "number out of range");
        } else {
            ++i;
        }
    }
    return true;
}

// The library's message without its "[json.exception.parse_error.101] parse error at ...: " lead.
std::string reason_of(const nlohmann::json::exception& e) {
    std::string what = e.what();
    // This lead has to go first, because the next test expects "parse error" at the very start.
    if (auto close = what.find("] "); what.starts_with("[json.exception") && close != std::string::npos) what.erase(0, close + 2);
    if (auto colon = what.find(": "); what.starts_with("parse error") && colon != std::string::npos) what.erase(0, colon + 2);
    // The text read is never echoed: an installation file holds account values.
    if (auto echo = what.find("; last read"); echo != std::string::npos) what.erase(echo);
    return what;
}

template <class Json>
std::optional<Json> parse_as(std::string_view text, Problem& problem, int max_depth) {
    problem = {};
    if (!prescan(text, max_depth, problem)) return std::nullopt;
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The library counts bytes from 1 and locate() counts from 0; a byte of 0 stays at the
        // start.
        locate(text, e.byte == 0 ? 0 : e.byte - 1, problem);
        problem.reason = reason_of(e);
        // Set for the library's parse errors only, so callers can tell broken JSON from a broken
        // limit or an unreadable file.
        problem.syntax = true;
    } catch (const nlohmann::json::exception& e) {
        locate(text, 0, problem);
        problem.reason = reason_of(e);
    }
    return std::nullopt;
}

}  // namespace

std::string Problem::describe() const {
    std::string out;
    if (line > 0) out = "line " + std::to_string(line) + ", column " + std::to_string(column);
    if (!path.empty()) out += (out.empty() ? "at " : " (at ") + path + (out.empty() ? "" : ")");
    return out.empty() ? reason : out + ": " + reason;
}

std::optional<nlohmann::json> parse(std::string_view text, Problem& problem, int max_depth) {
    return parse_as<nlohmann::json>(text, problem, max_depth);
}

std::optional<nlohmann::ordered_json> parse_ordered(std::string_view text, Problem& problem, int max_depth) {
    return parse_as<nlohmann::ordered_json>(text, problem, max_depth);
}

std::optional<nlohmann::json> parse_file(const std::filesystem::path& file, Problem& problem, int max_depth) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    // An empty file sets the failure flag on text, not on in, so it passes here and the parser
    // reports it.
    if (!in || in.bad()) {
        problem = {};
        problem.reason = "cannot be read";
        return std::nullopt;
    }
    return parse(text.str(), problem, max_depth);
}

}  // namespace bounded_json
