/*
 * Converts wall times to and from text in a replaceable time locale, and makes file name stamps in
 * UTC. Formatting and parsing build their form from the same locale, so they agree as long as it
 * stays the same. One mutex covers each use and each replacement of the locale, because replacing
 * it frees the old one.
 */
#include "platform/engine/date_time.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <chrono>
#include <cstring>
#include <mutex>

namespace engine {

namespace {

// A locale_t for the time forms; freed at exit.
class TimeLocale {
public:
    TimeLocale() { set(""); }
    ~TimeLocale() {
        if (locale_) freelocale(locale_);
    }
    bool set(const std::string& name) {
        // The new locale is made before the old one is freed, so an unknown name returns false and
        // leaves the current one in use. Only when there is none yet does "C" step in, and the
        // result is then true.
        locale_t next = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(0));
        if (!next) {
            if (locale_) return false;
            next = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
        }
        if (locale_) freelocale(locale_);
        locale_ = next;
        return true;
    }
    locale_t get() const { return locale_; }

private:
    locale_t locale_ = static_cast<locale_t>(0);
};

TimeLocale& time_locale() {
    static TimeLocale locale;
    return locale;
}
std::mutex& locale_mutex() {
    static std::mutex m;
    return m;
}

std::tm broken_down(WallTime t) {
    using namespace std::chrono;
    // floor rounds down for times before 1970 too, so the time of day is never negative.
    auto secs = floor<seconds>(t);
    auto day = floor<days>(secs);
    year_month_day ymd{day};
    hh_mm_ss hms{secs - day};
    std::tm tm{};
    // tm counts years from 1900, and months and days of the year from 0: 5 March 2024 becomes year
    // 124, month 2, day 5, year day 64.
    tm.tm_year = int(ymd.year()) - 1900;
    tm.tm_mon = int(unsigned(ymd.month())) - 1;
    tm.tm_mday = int(unsigned(ymd.day()));
    tm.tm_hour = int(hms.hours().count());
    tm.tm_min = int(hms.minutes().count());
    tm.tm_sec = int(hms.seconds().count());
    tm.tm_wday = int(weekday{day}.c_encoding());
    tm.tm_yday = int((day - sys_days{ymd.year() / 1 / 1}).count());
    return tm;
}

std::optional<WallTime> from_broken_down(const std::tm& tm) {
    using namespace std::chrono;
    year_month_day ymd{year{tm.tm_year + 1900}, month{unsigned(tm.tm_mon + 1)}, day{unsigned(tm.tm_mday)}};
    // Impossible dates such as 30 February are refused. Second 60, a leap second, is accepted and
    // lands on the next minute.
    if (!ymd.ok() || tm.tm_hour < 0 || tm.tm_hour > 23 || tm.tm_min < 0 || tm.tm_min > 59 || tm.tm_sec < 0 ||
        tm.tm_sec > 60)
        return std::nullopt;
    return WallTime(sys_days{ymd} + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec});
}

// The whole text must match the form (trailing spaces aside).
std::optional<WallTime> parse_with(const std::string& text, const char* form, locale_t locale) {
    std::tm tm{};
    // strptime leaves fields that the form doesn't mention alone, and day 0 would fail the date
    // check.
    tm.tm_mday = 1;
    const char* end = strptime_l(text.c_str(), form, &tm, locale);
    if (!end) return std::nullopt;
    while (*end == ' ') ++end;
    if (*end != '\0') return std::nullopt;
    return from_broken_down(tm);
}

// The general form: the locale's date, a space, its time to the second.
std::string general_form(locale_t locale) {
    std::string form = nl_langinfo_l(D_FMT, locale);
    form += ' ';
    form += nl_langinfo_l(T_FMT, locale);
    return form;
}

}  // namespace

std::string format_date_time(WallTime local) {
    std::lock_guard lock(locale_mutex());
    locale_t locale = time_locale().get();
    std::tm tm = broken_down(local);
    char buffer[128];
    // strftime returns 0 when the text does not fit, which gives an empty string.
    std::size_t n = strftime_l(buffer, sizeof buffer, general_form(locale).c_str(), &tm, locale);
    return std::string(buffer, n);
}

std::optional<WallTime> parse_date_time(std::string_view view) {
    std::string text(view);
    if (text.empty()) return std::nullopt;
    std::lock_guard lock(locale_mutex());
    locale_t locale = time_locale().get();
    // The current locale goes first, so a date readable in two orders is taken the way
    // format_date_time writes it. The ISO forms and the "C" form follow.
    if (auto t = parse_with(text, general_form(locale).c_str(), locale)) return t;
    static locale_t posix = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    // The trailing Z is matched as a plain letter; no offset is applied to the time.
    for (const char* iso : {"%Y-%m-%dT%H:%M:%S", "%Y-%m-%d %H:%M:%S", "%Y-%m-%dT%H:%M:%SZ"})
        if (auto t = parse_with(text, iso, posix)) return t;
    return parse_with(text, general_form(posix).c_str(), posix);
}

bool set_date_time_locale(const std::string& name) {
    std::lock_guard lock(locale_mutex());
    return time_locale().set(name);
}

std::string utc_file_stamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    // gmtime_r fills the caller's struct instead of a buffer shared between threads. The
    // fixed-width result, such as 20240305T070809Z, sorts in time order.
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

}  // namespace engine
