// A linked GLSL program with its uniform locations looked up once.
#pragma once

#include <epoxy/gl.h>

#include <stdexcept>
#include <string>

namespace render {

class ShaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GlProgram {
public:
    // Compiles and links; throws ShaderError with the driver's log naming `name`.
    GlProgram(const std::string& name, const char* vertex_source, const char* fragment_source);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    GLuint id() const { return program_; }
    // -1 when the program has no such active uniform (GL ignores writes to -1).
    GLint uniform(const char* name) const { return glGetUniformLocation(program_, name); }

private:
    GLuint program_ = 0;
};

}  // namespace render
