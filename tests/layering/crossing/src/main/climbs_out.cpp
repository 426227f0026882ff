// The command line may include anything, but by its folder's name only.
#include "game/../world/job_pool.h"
