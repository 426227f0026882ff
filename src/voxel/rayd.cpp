/*
 * Holds a ray as a double origin and a float direction in world coordinates, converts engine rays
 * into it, and tests it against boxes or passes it to the world's voxel raycast. Both constructors
 * here and the direction setter normalise, so the other methods get a direction of length one or
 * zero. The first half turns numbers into text with '.' as the decimal point whatever the locale:
 * format_invariant reads the format, fixed, general and significant work out the digits, and
 * ToString joins the results.
 */
#include "voxel/rayd.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace Brickwise {
namespace {

engine::Vector3 normalised(engine::Vector3 v) {
    const float m = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Too short a vector, or one whose length is NaN, fails this test and becomes all zero instead
    // of being divided by almost nothing.
    if (m > 0.00001f) return {v.x / m, v.y / m, v.z / m};
    return {0, 0, 0};
}

// Adds one unit in the last place of a string of decimal digits; answers true on overflow
// ("999" becomes "000").
bool increment(std::string& digits) {
    // A 9 turns to 0 and carries left; the first other digit absorbs the carry, so "1299" becomes
    // "1300".
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

// Significant digits (rounded half away from zero to `keep`, or shortest when keep < 0) and
// the decimal exponent of the first.
void significant(double a, bool is_single, int keep, std::string& digits, int& exponent) {
    char buf[128];
    std::to_chars_result r;
    if (keep < 0) {
        // The shortest form depends on the type: 0.1f must be cut as a float to give "1", since
        // its double value needs many more digits to round-trip.
        r = is_single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(a), std::chars_format::scientific)
                      : std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    } else {
        // The 25 spare digits keep to_chars from rounding at the wanted place, where an exact tie
        // would go to the even digit; the rounding is done below.
        r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, keep + 25);
    }
    const std::string s(buf, r.ptr);
    const size_t e = s.find('e');
    digits.clear();
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.') digits.push_back(s[i]);
    exponent = std::stoi(s.substr(e + 1));
    if (keep >= 0) {
        const bool up = static_cast<size_t>(keep) < digits.size() && digits[static_cast<size_t>(keep)] >= '5';
        digits.resize(static_cast<size_t>(std::max(keep, 1)), '0');
        if (keep == 0) digits = "0";
        // After a full carry the digits are all zero, so a leading 1 goes in and the length is
        // restored: 9.97 kept to 2 gives "99", then "00", then "10" with exponent 1, which is 10.
        if (up && increment(digits)) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        }
    }
    if (a == 0) exponent = 0;
}

// Expects a finite value that is not negative. 0.25 at precision 1 is cut to "0" and "2", and the
// dropped 5 rounds it up to "0.3".
std::string fixed(double a, int precision) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, precision + 25);
    const std::string s(buf, r.ptr);
    const size_t dot = s.find('.');
    std::string whole = s.substr(0, dot), frac = s.substr(dot + 1);
    const bool up = frac[static_cast<size_t>(precision)] >= '5';
    frac.resize(static_cast<size_t>(precision));
    // Whole and fraction are joined so a carry can cross the point: 9.96 at precision 1 goes "99",
    // "00", "100" and is split again as "10.0".
    std::string all = whole + frac;
    if (up && increment(all)) all.insert(all.begin(), '1');
    whole = all.substr(0, all.size() - frac.size());
    frac = all.substr(all.size() - frac.size());
    return precision > 0 ? whole + "." + frac : whole;
}

std::string exponent_text(int exponent, int min_digits) {
    std::string e = std::to_string(std::abs(exponent));
    while (static_cast<int>(e.size()) < min_digits) e.insert(e.begin(), '0');
    return (exponent < 0 ? "-" : "+") + e;
}

// Zero or negative precision means shortest digits. Trailing zeros are dropped, then the exponent
// picks the layout: 0.0001 stays plain, 0.00001 becomes "1E-05".
std::string general(double a, bool is_single, int precision) {
    std::string digits;
    int exponent;
    significant(a, is_single, precision > 0 ? precision : -1, digits, exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int limit = precision > 0 ? precision : (is_single ? 7 : 15);
    if (exponent >= limit || exponent < -4) {
        std::string m = digits.substr(0, 1);
        if (digits.size() > 1) m += "." + digits.substr(1);
        return m + "E" + exponent_text(exponent, 2);
    }
    if (exponent < 0) return "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    const size_t whole = static_cast<size_t>(exponent) + 1;
    // Puts back zeros trimmed above: 1200 arrives as "12" with exponent 3, needs 4 whole digits
    // and gets "00".
    if (digits.size() <= whole) return digits + std::string(whole - digits.size(), '0');
    return digits.substr(0, whole) + "." + digits.substr(whole);
}

}  // namespace

std::string format_invariant(double value, std::string_view format, bool is_single) {
    // NaN and the infinities have no digits to cut, so they must leave before the helpers run.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char kind = 'G';
    int precision = -1;
    if (!format.empty()) {
        // Accepts one letter and at most two digits. Anything else, such as "0.00", falls back to
        // the shortest G form.
        bool digits_ok = format.size() <= 3;
        for (size_t i = 1; i < format.size(); ++i) digits_ok = digits_ok && std::isdigit(static_cast<unsigned char>(format[i]));
        const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(format[0])));
        if (digits_ok && (k == 'F' || k == 'N' || k == 'E' || k == 'G' || k == 'R')) {
            kind = k;
            if (format.size() > 1) precision = std::stoi(std::string(format.substr(1)));
        }
    }
    // The helpers see only the magnitude, so rounding is symmetric. The sign comes from the sign
    // bit, so -0.04 as F1 gives "-0.0".
    const double a = std::fabs(value);
    const std::string sign = std::signbit(value) ? "-" : "";
    switch (kind) {
        case 'F': return sign + fixed(a, precision < 0 ? 2 : precision);
        case 'N': {
            std::string s = fixed(a, precision < 0 ? 2 : precision);
            const size_t dot = std::min(s.find('.'), s.size());
            // Works from the point leftwards, so an insertion never shifts a position still to
            // come: 1234567 becomes 1234,567 and then 1,234,567.
            for (size_t i = dot; i > 3; i -= 3) s.insert(i - 3, ",");
            return sign + s;
        }
        case 'E': {
            const int p = precision < 0 ? 6 : precision;
            std::string digits;
            int exponent;
            // One digit more than the precision, for the one before the point: 12345 as E2 keeps
            // "123" and gives "1.23E+004".
            significant(a, is_single, p + 1, digits, exponent);
            std::string m = digits.substr(0, 1);
            if (p > 0) m += "." + digits.substr(1);
            return sign + m + (format[0] == 'e' ? "e" : "E") + exponent_text(exponent, 3);
        }
        case 'R': return sign + general(a, is_single, -1);
        default: return sign + general(a, is_single, precision);
    }
}

Rayd::Rayd(world::Vector3d origin, engine::Vector3 direction) : m_Origin(origin), m_Direction(normalised(direction)) {}

Rayd::Rayd(const engine::Ray& ray) {
    // The pivot is read once, here; without a world it counts as zero.
    const world::VoxelWorld* env = world::VoxelWorld::instance();
    *this = FromEngineRay(ray, env ? env->world_pivot() : world::Vector3d{});
}

Rayd Rayd::FromEngineRay(const engine::Ray& ray, world::Vector3d pivot) {
    // Subtracts in double, so an engine x of 5 with a pivot x of -1000 gives 1005. The height
    // passes through unchanged.
    return Rayd({static_cast<double>(ray.origin.x) - pivot.x, static_cast<double>(ray.origin.y),
                 static_cast<double>(ray.origin.z) - pivot.z},
                ray.direction);
}

void Rayd::direction(engine::Vector3 value) { m_Direction = normalised(value); }

world::Vector3d Rayd::GetPoint(float distance) const {
    // Only the offset is computed in float; adding it in double keeps the precision of an origin
    // far from zero.
    return {m_Origin.x + static_cast<double>(m_Direction.x * distance), m_Origin.y + static_cast<double>(m_Direction.y * distance),
            m_Origin.z + static_cast<double>(m_Direction.z * distance)};
}

std::string Rayd::ToString() const { return ToString({}); }

std::string Rayd::ToString(std::string_view format) const {
    if (format.empty()) format = "F1";
    const std::string origin = "(" + format_invariant(m_Origin.x, format, false) + ", " +
                               format_invariant(m_Origin.y, format, false) + ", " +
                               format_invariant(m_Origin.z, format, false) + ")";
    const std::string dir = "(" + format_invariant(m_Direction.x, format, true) + ", " +
                            format_invariant(m_Direction.y, format, true) + ", " +
                            format_invariant(m_Direction.z, format, true) + ")";
    return "Origin: " + origin + ", Dir: " + dir;
}

// Finds the distances at which the ray's line enters and leaves the box on each axis; it hits when
// the three ranges share a point. Touching counts, as the comparisons are strict.
bool Rayd::Intersects(const world::Bounds& bounds) const {
    // A zero component gives an infinity, which makes the range unbounded if the origin lies
    // between the planes and impossible to meet if it lies outside them.
    const double inv_x = 1.0 / static_cast<double>(m_Direction.x);
    const double inv_y = 1.0 / static_cast<double>(m_Direction.y);
    const double inv_z = 1.0 / static_cast<double>(m_Direction.z);
    const engine::Vector3 c = bounds.center, e = bounds.extents;
    auto slab = [](double inv, float centre, float extent, double origin, double& tmin, double& tmax) {
        // Swapping the planes for a negative direction keeps tmin the entry and tmax the exit.
        const float near_side = inv < 0 ? centre + extent : centre - extent;
        const float far_side = inv < 0 ? centre - extent : centre + extent;
        tmin = inv * (static_cast<double>(near_side) - origin);
        tmax = inv * (static_cast<double>(far_side) - origin);
        // A ray parallel to the slab that starts on one of its planes gives 0 x infinity, a NaN:
        // that axis bounds nothing, so it must not decide the answer of the other axes either.
        if (std::isnan(tmin)) tmin = -std::numeric_limits<double>::infinity();
        if (std::isnan(tmax)) tmax = std::numeric_limits<double>::infinity();
    };
    double tmin_x, tmax_x, tmin_y, tmax_y, tmin_z, tmax_z;
    slab(inv_x, c.x, e.x, m_Origin.x, tmin_x, tmax_x);
    slab(inv_y, c.y, e.y, m_Origin.y, tmin_y, tmax_y);
    slab(inv_z, c.z, e.z, m_Origin.z, tmin_z, tmax_z);
    // An x range of 2 to 4 and a y range of 5 to 6 miss each other, since 5 is beyond 4. Otherwise
    // their common part is what z must meet.
    if (tmin_x > tmax_y || tmin_y > tmax_x) return false;
    const double tmin = tmin_y > tmin_x ? tmin_y : tmin_x;
    const double tmax = tmax_y < tmax_x ? tmax_y : tmax_x;
    if (tmin > tmax_z) return false;
    if (tmin_z > tmax) return false;
    return true;
}

std::optional<world::VoxelHit> Raycast(const world::VoxelWorld& world, const Rayd& ray, float maxDistance) {
    const engine::Vector3 d = ray.direction();
    return world.raycast(ray.origin(), {d.x, d.y, d.z}, maxDistance);
}

}  // namespace Brickwise
