/*
 * Turns a pair of GLSL sources into a linked program and sets uniforms by name. LinkProgram
 * compiles both stages, links them and hands the program to the caller, who owns it; a failure at
 * either step becomes an exception. A GL context must be current for every call here.
 */
#include "client/GlProgram.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <glm/gtc/type_ptr.hpp>

#include <stdexcept>

namespace scramble::client {

namespace {
unsigned Compile(GLenum kind, const char* source) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    // The log has to be read before the shader is deleted, and the deletion has to come before the
    // throw, which would otherwise lose the handle.
    glDeleteShader(shader);
    throw std::runtime_error(std::string("shader does not compile: ") + log);
  }
  return shader;
}
}  // namespace

unsigned LinkProgram(const char* vertexSource, const char* fragmentSource) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource);
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // A shader still attached is only marked for deletion; GL frees it together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    glDeleteProgram(program);
    throw std::runtime_error(std::string("shader program does not link: ") + log);
  }
  return program;
}

// The setters write to the program in use, so `p` must already be bound with glUseProgram. A name
// without an active uniform gives location -1, which GL silently ignores.
void SetUniform(unsigned p, const char* n, int v) { glUniform1i(glGetUniformLocation(p, n), v); }
void SetUniform(unsigned p, const char* n, float v) { glUniform1f(glGetUniformLocation(p, n), v); }
void SetUniform(unsigned p, const char* n, const glm::vec2& v) { glUniform2fv(glGetUniformLocation(p, n), 1, glm::value_ptr(v)); }
void SetUniform(unsigned p, const char* n, const glm::vec3& v) { glUniform3fv(glGetUniformLocation(p, n), 1, glm::value_ptr(v)); }
void SetUniform(unsigned p, const char* n, const glm::vec4& v) { glUniform4fv(glGetUniformLocation(p, n), 1, glm::value_ptr(v)); }
void SetUniform(unsigned p, const char* n, const glm::mat3& v) {
  // GL_FALSE means no transposing: glm already stores matrices by column, as GL expects.
  glUniformMatrix3fv(glGetUniformLocation(p, n), 1, GL_FALSE, glm::value_ptr(v));
}
void SetUniform(unsigned p, const char* n, const glm::mat4& v) {
  glUniformMatrix4fv(glGetUniformLocation(p, n), 1, GL_FALSE, glm::value_ptr(v));
}

}  // namespace scramble::client
