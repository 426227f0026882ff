// The demo gameplay's script commands: `player throw`.
#pragma once

namespace brickyard {

void register_demo_script_commands();

}  // namespace brickyard
