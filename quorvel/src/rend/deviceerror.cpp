/*
 * Turns OpenGL failures into log entries made of a location followed by a description.
 * CheckGLError and CheckFramebufferError map an error code or framebuffer status to text through
 * the two lookup functions in the anonymous namespace. CheckObjectError and CheckShaderError fetch
 * an object's info log and log it after the location and the object's name, sending their own log
 * fetch through CheckGLError.
 */
#include "rend/deviceerror.h"

#include "core/logger.h"

#include <vector>

// Example: ("device.cpp", "Device::clear", 42) gives "device.cpp Device::clear  +42". A null file
// or function leaves that part empty but keeps the blanks around it.
std::string FormatErrorLocation(const char* file, const char* function, int line)
{
    std::string text(file ? file : "");
    text += " ";
    text += function ? function : "";
    text += " ";
    text += " +";
    text += std::to_string(line);
    return text;
}

namespace
{
// Each returned text starts with " : " so it can be appended straight after the location.
const char* glErrorText(GLenum code)
{
    switch (code)
    {
    case GL_INVALID_ENUM:
        return " : GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return " : GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return " : GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW:
        return " : GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW:
        return " : GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY:
        return " : GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return " : GL_INVALID_FRAMEBUFFER_OPERATION";
    default:
        return " : UNKNOWN GL ERROR\n";
    }
}

const char* framebufferStatusText(GLenum status)
{
    switch (status)
    {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return " : GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return " : GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
        return " : GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
        return " : GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return " : GL_FRAMEBUFFER_UNSUPPORTED";
    default:
        return " : UNKNOWN FRAMEBUFFER ERROR";
    }
}
}

void CheckGLError(const char* file, const char* function, int line, const char* extra)
{
    // glGetError returns and clears one error flag, so when several are pending only one is logged
    // per call and the rest wait for later checks.
    GLenum code = glGetError();
    if (code == GL_NO_ERROR)
        return;
    Logger* logger = Logger::getInstance();
    logger->log(FormatErrorLocation(file, function, line) + glErrorText(code));
    if (extra)
        logger->log(extra);
}

void CheckFramebufferError(const char* file, const char* function, int line, GLenum status)
{
    if (status == GL_FRAMEBUFFER_COMPLETE)
        return;
    Logger::getInstance()->log(FormatErrorLocation(file, function, line) + framebufferStatusText(status));
}

void CheckObjectError(const char* file, const char* function, int line, GLuint program, const std::string& name)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    // A failure of this query is logged under this file and "CheckObjectError", not under the
    // caller's location.
    CheckGLError(__FILE__, "CheckObjectError", __LINE__, nullptr);
    // The reported length counts the terminating null, so 0 or 1 means an empty log and nothing is
    // logged.
    if (length < 2)
        return;
    // One zeroed byte beyond the length keeps data() null-terminated whatever the driver writes.
    std::vector<char> buffer(size_t(length) + 1, '\0');
    glGetProgramInfoLog(program, length, nullptr, buffer.data());
    CheckGLError(__FILE__, "CheckObjectError", __LINE__, nullptr);
    Logger::getInstance()->log(FormatErrorLocation(file, function, line) + " : " + name + " " + buffer.data());
}

void CheckShaderError(const char* file, const char* function, int line, GLuint shader, const std::string& name)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length < 2)
        return;
    std::vector<char> buffer(size_t(length) + 1, '\0');
    glGetShaderInfoLog(shader, length, nullptr, buffer.data());
    CheckGLError(__FILE__, "CheckShaderError", __LINE__, nullptr);
    Logger::getInstance()->log(FormatErrorLocation(file, function, line) + " : " + name + " " + buffer.data());
}
