/*
 * Reads and parses JSON under fixed limits on file size and nesting, and reports failures as a
 * Problem with a position, a path and a reason. `parse_file` takes the text from `read_file` and
 * hands it to `parse`; `parse` and `parse_ordered` share `parse_as`, which scans the raw text
 * first and calls the library only if the scan passes. Failures come back as an empty optional,
 * with the Problem or the `why` string filled in.
 */
#include "json/bounded_json.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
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

// One open container during the scan. `index` counts the commas passed and so is the current
// element's position in an array; `key` is the last key read in an object. `expect_key` tells a
// key from a string value and has no effect in arrays.
struct Frame {
    bool object;
    bool expect_key = true;
    std::size_t index = 0;
    std::string key;
};

// In {"a":[1,{"b":1e999}]} the open frames at the number give "/a/1/b". Long keys are cut to 40
// bytes to keep messages short.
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
    auto fail = [&](std::size_t at, std::string reason) {
        locate(text, at, problem);
        problem.reason = std::move(reason);
        problem.path = path_of(frames);
        return false;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            // A backslash skips two bytes, so an escaped quote does not end the string. That step
            // can carry `i` past the end of an unterminated string, hence the `std::min` when the
            // key is taken. Keys keep their escapes as written.
            std::size_t start = ++i;
            while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
            if (!frames.empty() && frames.back().object && frames.back().expect_key)
                frames.back().key.assign(text.substr(start, std::min(i, text.size()) - start));
            ++i;
        } else if (c == '{' || c == '[') {
            // Checked before the push, so exactly `max_depth` levels are allowed: with a bound of
            // 2, "[[" passes and a third bracket fails, with the path of the two containers around
            // it.
            if (static_cast<int>(frames.size()) >= max_depth)
                return fail(i, "nesting deeper than " + std::to_string(max_depth) + " levels");
            frames.push_back(Frame{c == '{', true, 0, {}});
            ++i;
        } else if (c == '}' || c == ']') {
            // A stray closing bracket is ignored here, and brackets are not matched by kind; the
            // library reports both.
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
            while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '-' ||
                                       text[i] == '+' || text[i] == '.' || text[i] == 'e' || text[i] == 'E'))
                ++i;
            std::string number(text.substr(start, i - start));
            // Overflow in either direction gives an infinity, so 1e999 and -1e999 are refused. A
            // number too small for a double comes out as zero or nearly so and passes.
            if (std::isinf(std::strtod(number.c_str(), nullptr))) return fail(start, "number out of range");
        } else {
            ++i;
        }
    }
    return true;
}

// The library's message without its "[json.exception.parse_error.101] parse error at ...: " lead.
std::string reason_of(const nlohmann::json::exception& e) {
    // Each cut works on what the one before it left: the bracketed tag must go first, or the text
    // would not start with "parse error" for the second test.
    std::string what = e.what();
    if (auto close = what.find("] "); what.starts_with("[json.exception") && close != std::string::npos) what.erase(0, close + 2);
    if (auto colon = what.find(": "); what.starts_with("parse error") && colon != std::string::npos) what.erase(0, colon + 2);
    // The text read is never echoed: an installation file holds account values.
    if (auto echo = what.find("; last read"); echo != std::string::npos) what.erase(echo);
    return what;
}

template <class Json>
std::optional<Json> parse_as(std::string_view text, Problem& problem, int max_depth) {
    // Clears what an earlier call may have left in a reused Problem.
    problem = {};
    if (!prescan(text, max_depth, problem)) return std::nullopt;
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The library counts bytes from 1, so byte 5 is offset 4; byte 0 stays at the start of the
        // text.
        locate(text, e.byte == 0 ? 0 : e.byte - 1, problem);
        problem.reason = reason_of(e);
        // Set for text the library cannot parse, but not for the scan's depth and range failures.
        problem.syntax = true;
    } catch (const nlohmann::json::exception& e) {
        locate(text, 0, problem);
        problem.reason = reason_of(e);
    }
    return std::nullopt;
}

// Uses `errno`, so it must be called right after the failed call, before another one can change
// it.
std::string cannot_read() { return std::string("cannot be read (") + std::strerror(errno) + ")"; }

// Reads to the end, at most one byte past `max_bytes`: the file may grow while it is read.
std::optional<std::string> read_to_end(int fd, std::size_t expected, std::size_t max_bytes, std::string& why) {
    // The extra byte leaves room for the read that finds the end: a file of 100 bytes gets a
    // buffer of 101, and the next read returns 0 without growing it.
    std::string out(std::min(expected, max_bytes) + 1, '\0');
    std::size_t done = 0;
    for (;;) {
        if (done == out.size()) {
            // The limit must be tested before growing, because the buffer stops at `max_bytes +
            // 1`. With a limit of 10 and an expected size of 4 it goes from 5 to 10 to 11 bytes,
            // and filling the eleventh proves the file too large.
            if (done > max_bytes) {
                why = "is larger than " + std::to_string(max_bytes) + " bytes";
                return std::nullopt;
            }
            out.resize(std::min(max_bytes + 1, out.size() * 2));
        }
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        // A signal interrupted the read before any data came, so it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = cannot_read();
            return std::nullopt;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return out;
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

std::optional<std::string> read_file(const std::filesystem::path& file, std::size_t max_bytes, std::string& why) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = cannot_read();
        return std::nullopt;
    }
    struct ::stat st{};
    std::optional<std::string> text;
    // The check is made on the open descriptor, not the path, so it describes the very file that
    // is read even if the name is pointed elsewhere meanwhile.
    if (::fstat(fd, &st) != 0) {
        why = cannot_read();
    } else if (S_ISDIR(st.st_mode)) {
        why = "is a directory";
    } else if (!S_ISREG(st.st_mode)) {
        why = std::string("is not a regular file (") +
              (S_ISFIFO(st.st_mode) ? "a FIFO" : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device" : "a socket") + ")";
    } else if (static_cast<uintmax_t>(st.st_size) > max_bytes) {
        why = "is larger than " + std::to_string(max_bytes) + " bytes (" + std::to_string(st.st_size) + ")";
    } else {
        // The size from `fstat` is only a starting guess for the buffer; `read_to_end` enforces
        // the limit again on the bytes that arrive.
        text = read_to_end(fd, static_cast<std::size_t>(st.st_size), max_bytes, why);
    }
    ::close(fd);
    return text;
}

std::optional<nlohmann::json> parse_file(const std::filesystem::path& file, Problem& problem, int max_depth) {
    std::string why;
    const std::optional<std::string> text = read_file(file, kMaxFileBytes, why);
    if (!text) {
        // A file that could not be read has no position, so only the reason is filled in.
        problem = {};
        problem.reason = why;
        return std::nullopt;
    }
    return parse(*text, problem, max_depth);
}

}  // namespace bounded_json
