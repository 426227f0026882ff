// Script commands a recorded window session needs (session_recorder.h writes them): `frame` with
// the frame's time step and inputs, `slider`, and the environment before the first frame (`seed`,
// `installation`, `remote-config asset|inline`, `clock start`).
#pragma once

#include <optional>
#include <string>

#include "platform/engine/time.h"

namespace brickyard {

void register_recording_script_commands();

// A moment as `clock start` writes it: whole seconds since 1970 (UTC) and up to nine decimals,
// exact to the nanosecond both ways.
std::string wall_time_text(engine::WallTime time);
std::optional<engine::WallTime> parse_wall_time(const std::string& text);

// The file a `remote-config inline` payload is written to in the run's data directory.
inline constexpr const char* kInlineRemoteConfigFile = "recorded-remote-config.json";

}  // namespace brickyard
