// Script commands a recorded window session needs (session_recorder.h writes them): `frame` with
// the frame's time step and inputs, `slider`, and the environment before the first frame (`seed`,
// `installation`, `remote-config asset|inline`, `clock start`).
#pragma once

namespace brickyard {

void register_recording_script_commands();

// The file a `remote-config inline` payload is written to in the run's data directory.
inline constexpr const char* kInlineRemoteConfigFile = "recorded-remote-config.json";

}  // namespace brickyard
