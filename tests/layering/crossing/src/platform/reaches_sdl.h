#include <SDL.h>
#include <cstdint>
