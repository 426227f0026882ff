// run_one_script SCRIPT: runs the script headless on a fresh data directory; the exit code is
// the script's (0 when every line passed).
#include <iostream>

#include "main/headless.h"
#include "platform/engine/version.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: run_one_script SCRIPT\n";
        return 2;
    }
    brickyard::GameOptions options;
    options.assets_dir = GAME_ASSETS;
    options.console_log = false;
    const int code = brickyard::run_headless_script(options, argv[1]);
    std::cout << "brickyard " << engine::app_version() << ": " << (code == 0 ? "passed" : "failed") << "\n";
    return code;
}
