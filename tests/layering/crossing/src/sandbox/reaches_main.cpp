#include "main/game.h"
#include <httplib.h>
