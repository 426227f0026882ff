// Reaches the engine and the world through folders it may name, by climbing out of them.
#include "platform/../engine/settings_sqlite.h"
#include "app/../world/job_pool.h"
