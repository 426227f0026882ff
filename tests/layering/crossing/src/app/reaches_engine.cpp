// Fixture of the layering test. Allowed: a contract, another game folder, the same folder, the
// standard library. Crossing: the engine itself and a library header.
#include "platform/engine/engine.h"
#include "config/remote_configuration_setting.h"
#include "loading_counter.h"
#include <vector>
#include "engine/runtime.h"
#include <sqlite3.h>
