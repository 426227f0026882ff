#pragma once

namespace brickyard {

// Adds `expect audio PATH playing|stopped|muted|unmuted` and `expect clip PATH NAME` to the
// headless script driver.
void register_screen_script_commands();

}  // namespace brickyard
