#include "../../render/gl_window.h"
#include "render/gl_window.h"
