/*
 * Drains the pending GL errors after a call and logs each with its hex code, name and call site.
 */
#include "render/gl_check.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <string>

#include "platform/engine/log.h"

namespace render {

namespace {

const char* gl_error_name(GLenum error) {
    switch (error) {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
        default: return "unknown";
    }
}

}  // namespace

bool report_gl_errors(std::string_view call, std::string_view file, int line) {
    bool any = false;
    // glGetError keeps one flag per error kind; a lost context would answer forever, so cap it.
    for (int i = 0; i < 8; ++i) {
        // Reading an error also clears its flag, so repeated reads reach GL_NO_ERROR once all are
        // reported. An error left pending would be blamed on a later checked call.
        GLenum error = glGetError();
        if (error == GL_NO_ERROR) break;
        any = true;
        // Room for "0x", up to eight hex digits of a 32-bit code and the terminator: 11
        // characters.
        char code[16];
        std::snprintf(code, sizeof code, "0x%04x", error);
        engine::log_error("GL error " + std::string(code) + " (" + gl_error_name(error) + ") in " + std::string(call) +
                          " at " + std::string(file) + ":" + std::to_string(line));
    }
    return any;
}

}  // namespace render
