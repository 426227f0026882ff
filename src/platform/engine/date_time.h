// Date-time text: a local wall-clock time (a WallTime from local_now()) written in the general
// date-and-time form of the regional settings, to the second, and read back.
//
// The regional settings are the environment's (LC_ALL, LC_TIME, LANG), read once per process
// unless set_date_time_locale() names another. Reading tries, in order: the current form,
// ISO 8601 ("2026-06-01T09:00:00", also with a space or a trailing "Z"), and the POSIX form
// ("06/01/26 09:00:00", as written where no regional settings are set). Called on the main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/time.h"

namespace engine {

// Fractions of a second are dropped.
std::string format_date_time(WallTime local);
std::optional<WallTime> parse_date_time(std::string_view text);

// The locale name whose forms are used ("" = the environment's); false, and the previous
// locale kept, when the system does not have it.
bool set_date_time_locale(const std::string& name);

// The system's UTC time to the second, as file names carry it ("20270104T091500Z"): the stores
// name a file they move aside with it. Any thread.
std::string utc_file_stamp();

}  // namespace engine
