#pragma once

namespace sandbox {

// Adds `touch button`, `touch key` and `touch axis` to the headless script driver.
void register_touch_script_commands();

}  // namespace sandbox
