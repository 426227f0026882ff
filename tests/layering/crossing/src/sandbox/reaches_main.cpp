#include "game/game.h"
#include <httplib.h>
