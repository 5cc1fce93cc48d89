#pragma once

#include <GL/glew.h>

#include <string>

// OpenGL diagnostics: each reports into the log and returns nothing; callers
// that must react to a failure decide by other means (object names, status values).
// Every function takes the caller's source file, its qualified name ("Device::clear")
// and the line of the check.

// "file function  +line" (two blanks before the plus sign).
std::string FormatErrorLocation(const char* file, const char* function, int line);

// Reads glGetError once; logs the location with the error's name when one is
// pending, then extra (when not null) as a second entry.
void CheckGLError(const char* file, const char* function, int line, const char* extra);

// Logs the location with the name of an incomplete framebuffer status.
void CheckFramebufferError(const char* file, const char* function, int line, GLenum status);

// Logs a program's info log with the program's name when it has one.
void CheckObjectError(const char* file, const char* function, int line, GLuint program, const std::string& name);

// Logs a shader's info log with the shader's name when it has one.
void CheckShaderError(const char* file, const char* function, int line, GLuint shader, const std::string& name);

// The usual check after an OpenGL call, naming the calling operation.
#define QV_CHECK_GL(function) CheckGLError(__FILE__, function, __LINE__, nullptr)
