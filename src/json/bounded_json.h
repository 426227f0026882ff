// The one way every loader turns outside text (asset files, the installation file, remote
// payloads and their cache) into JSON. It bounds nesting, so that no reader of the result (a
// dump, a tree walk, the scene builder) recurses without a bound, and it catches every error of
// the JSON library, numbers too large for a double included, reporting where it is.
// Used by engine/, world/, sandbox/ and main/; the game's own folders never see JSON.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace bounded_json {

// Deep enough for every shipped asset (a scene's object tree is two levels per generation);
// remote payloads are flat and get the same bound.
constexpr int kMaxDepth = 64;

struct Problem {
    std::string reason;     // "nesting deeper than 64 levels", "number out of range", ...
    std::size_t line = 0;   // 1-based; 0 when the file could not be read at all
    std::size_t column = 0;
    std::string path;       // JSON path of the value where the problem is ("/objects/0/children"), may be empty
    bool syntax = false;    // the text is not JSON at all (rather than JSON beyond a bound)

    // "line 2, column 5: <reason>" or "line 2, column 5 (at /a/0): <reason>"
    std::string describe() const;
};

// The document, or nullopt with the problem filled in.
std::optional<nlohmann::json> parse(std::string_view text, Problem& problem, int max_depth = kMaxDepth);
std::optional<nlohmann::ordered_json> parse_ordered(std::string_view text, Problem& problem, int max_depth = kMaxDepth);

// The most a JSON data file or payload may hold (scenes, templates, installation, voxel data,
// ad profile, touch kit, remote payloads and their cache): the largest shipped file is 140 kB.
constexpr std::size_t kMaxFileBytes = 4u << 20;

// The whole of a regular file of at most `max_bytes`, read without blocking on the open (a FIFO
// is refused, never waited for); else nullopt and `why`: "cannot be read (...)", "is a directory",
// "is not a regular file (a FIFO)", "is larger than 4194304 bytes". Used by every loader of
// outside files, JSON or not.
std::optional<std::string> read_file(const std::filesystem::path& file, std::size_t max_bytes, std::string& why);

// Reads the whole file first (see read_file, at most kMaxFileBytes); a file that cannot be read
// is the reason "cannot be read" or what read_file said.
std::optional<nlohmann::json> parse_file(const std::filesystem::path& file, Problem& problem, int max_depth = kMaxDepth);

}  // namespace bounded_json
