// The number syntax of script arguments (platform/script_commands.h). from_chars reads the same
// digits in every locale and takes neither a '+' nor blanks nor hexadecimal, so a number means
// one thing on every machine.
#include <charconv>

#include "platform/script_commands.h"

namespace engine {

namespace {

template <typename Number>
std::optional<Number> parse_whole_word(std::string_view word) {
    Number value{};
    const char* end = word.data() + word.size();
    auto [stop, error] = std::from_chars(word.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

[[noreturn]] void fail(std::string_view failure, const std::string& word) {
    throw ScriptFailure(std::string(failure) + " '" + word + "'");
}

}  // namespace

std::optional<double> parse_script_number(std::string_view word) {
    std::optional<double> value = parse_whole_word<double>(word);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<int> parse_script_int(std::string_view word) { return parse_whole_word<int>(word); }

double number_arg(const std::string& word, std::string_view failure, double min, double max) {
    std::optional<double> value = parse_script_number(word);
    if (!value || *value < min || *value > max) fail(failure, word);
    return *value;
}

int int_arg(const std::string& word, std::string_view failure, int min, int max) {
    std::optional<int> value = parse_script_int(word);
    if (!value || *value < min || *value > max) fail(failure, word);
    return *value;
}

}  // namespace engine
