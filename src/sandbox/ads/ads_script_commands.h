// The headless script driver's ad commands:
//   ads fill NETWORK FORMAT yes|no      ads latency NETWORK FORMAT SECONDS
//   ads close | ads watch | ads click
//   expect ad-showing NETWORK FORMAT | expect no-ad-showing (no full-screen ad on screen)
//   expect event "NAME" N               expect attribution-records N
//   expect log-starts "TEXT"
//   wait-for log "TEXT" SECONDS         wait-for log-starts "TEXT" SECONDS
#pragma once

namespace sandbox {

// Registers the commands (register_script_commands in src/game calls it once per process).
void register_ads_script_commands();

}  // namespace sandbox
