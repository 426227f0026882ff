/*
 * Turns the text of a pad plan into a list of timed control changes. Each item is split at its
 * last '@' into control and time, a bare name becomes a press and a release, and one bad item
 * rejects the whole plan.
 */
#include "main/planned_pad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace brickyard {

namespace {

std::optional<double> parse_number(const std::string& text, double low, double high) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The end check refuses trailing text such as "1.5x", and isfinite refuses "nan", which would
    // pass both range comparisons.
    if (!end || *end != '\0' || !std::isfinite(value) || value < low || value > high) return std::nullopt;
    return value;
}

bool plain_name(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

std::optional<std::vector<PlannedPadInput>> parse_pad_plan(const std::string& text) {
    std::vector<PlannedPadInput> plan;
    std::stringstream list(text);
    double last = 0;
    for (std::string item; std::getline(list, item, ',');) {
        const std::size_t at = item.rfind('@');
        if (at == std::string::npos) return std::nullopt;
        const std::optional<double> seconds = parse_number(item.substr(at + 1), 0, 1e6);
        // Compared with the time written in the item before, not with that item's release; equal
        // times are allowed.
        if (!seconds || *seconds < last) return std::nullopt;
        last = *seconds;
        const std::string control = item.substr(0, at);
        const std::size_t equals = control.find('=');
        if (equals == std::string::npos) {
            if (!plain_name(control)) return std::nullopt;
            plan.push_back({control, 1, *seconds});
            plan.push_back({control, 0, *seconds + kPadPressSeconds});
            continue;
        }
        const std::string name = control.substr(0, equals);
        const std::optional<double> value = parse_number(control.substr(equals + 1), -1, 1);
        if (!plain_name(name) || !value) return std::nullopt;
        plan.push_back({name, float(*value), *seconds});
    }
    if (plan.empty()) return std::nullopt;
    std::stable_sort(plan.begin(), plan.end(),
                     [](const PlannedPadInput& a, const PlannedPadInput& b) { return a.after < b.after; });
    return plan;
}

}  // namespace brickyard
