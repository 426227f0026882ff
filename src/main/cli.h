#pragma once

namespace brickyard {

// brickyard play | headless | simulate ...; returns the process exit code.
int run_cli(int argc, char** argv);

}  // namespace brickyard
