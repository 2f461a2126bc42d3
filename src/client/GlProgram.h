#pragma once
/// Small OpenGL helpers: compiling and linking a shader program, uniform setters by name.

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include <string>

namespace scramble::client {

/// Compiles and links a program from GLSL sources; throws std::runtime_error with the
/// compiler's log on failure.
unsigned LinkProgram(const char* vertexSource, const char* fragmentSource);

void SetUniform(unsigned program, const char* name, int value);
void SetUniform(unsigned program, const char* name, float value);
void SetUniform(unsigned program, const char* name, const glm::vec2& value);
void SetUniform(unsigned program, const char* name, const glm::vec3& value);
void SetUniform(unsigned program, const char* name, const glm::vec4& value);
void SetUniform(unsigned program, const char* name, const glm::mat3& value);
void SetUniform(unsigned program, const char* name, const glm::mat4& value);

}  // namespace scramble::client
