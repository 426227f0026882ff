// OpenGL error reports. In development builds every call wrapped in BY_GL is followed by a
// glGetError check that logs the call's text, file and line; release builds run the call only.
#pragma once

#include <string_view>

namespace render {

// Logs every pending GL error as "GL error 0x0502 (GL_INVALID_OPERATION) in <call> at file:line".
// Answers whether there was one. Called on the main thread, with the context current.
bool report_gl_errors(std::string_view call, std::string_view file, int line);

}  // namespace render

#ifdef BRICKYARD_GL_CHECKS
#define BY_GL(call)                                          \
    do {                                                     \
        call;                                                \
        ::render::report_gl_errors(#call, __FILE__, __LINE__); \
    } while (0)
#else
#define BY_GL(call) \
    do {            \
        call;       \
    } while (0)
#endif
