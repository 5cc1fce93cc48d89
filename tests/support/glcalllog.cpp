/*
 * Records the names of OpenGL state calls in one process-wide vector while a GLCallLog exists. The
 * 1.x entry points are replaced by extern "C" definitions linked into the test program, each
 * recording its name and then forwarding to the next definition of that symbol. The later entry
 * points are reached through GLEW's function pointers: the constructor saves these pointers and
 * aims them at recording wrappers, and the destructor puts them back. The constructor must run
 * after glewInit has filled the pointers, and the destructor before the context is gone.
 */
#include "glcalllog.h"

#include <GL/glew.h>

#include <dlfcn.h>

namespace
{
// Null while no log exists. record checks it, so forwarded calls made outside a log pass straight
// through unrecorded.
std::vector<std::string>* s_calls = nullptr;

void record(const char* name)
{
    if (s_calls)
        s_calls->push_back(name);
}

// RTLD_NEXT searches only the objects loaded after this one. The lookup therefore skips the
// forwarding definition itself and finds the OpenGL library's function instead of recursing.
template <class F>
F realFunction(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// GLEW entry points wrapped while a log records.
PFNGLBLENDEQUATIONPROC s_blendEquation = nullptr;
PFNGLBLENDFUNCSEPARATEPROC s_blendFuncSeparate = nullptr;
PFNGLENABLEIPROC s_enablei = nullptr;
PFNGLDISABLEIPROC s_disablei = nullptr;
PFNGLCLAMPCOLORPROC s_clampColor = nullptr;

// Each wrapper records and then calls the saved GLEW pointer, which the constructor fills before
// installing the wrapper.
void GLAPIENTRY wrapBlendEquation(GLenum mode)
{
    record("glBlendEquation");
    s_blendEquation(mode);
}
void GLAPIENTRY wrapBlendFuncSeparate(GLenum a, GLenum b, GLenum c, GLenum d)
{
    record("glBlendFuncSeparate");
    s_blendFuncSeparate(a, b, c, d);
}
void GLAPIENTRY wrapEnablei(GLenum cap, GLuint index)
{
    record("glEnablei");
    s_enablei(cap, index);
}
void GLAPIENTRY wrapDisablei(GLenum cap, GLuint index)
{
    record("glDisablei");
    s_disablei(cap, index);
}
void GLAPIENTRY wrapClampColor(GLenum target, GLenum clamp)
{
    record("glClampColor");
    s_clampColor(target, clamp);
}
}

// Forwarding definitions of the OpenGL 1.x state entry points.
#define QV_FORWARD(name, params, args)                                                                          \
    extern "C" void name params                                                                                \
    {                                                                                                          \
        typedef void(*Real) params;                                                                            \
        static Real real = realFunction<Real>(#name);                                                          \
        record(#name);                                                                                         \
        real args;                                                                                             \
    }

// Each forwarding definition resolves its real function once, on its first call, into a
// function-local static. It records on every call, but record drops the name when no log exists.
QV_FORWARD(glEnable, (GLenum cap), (cap))
QV_FORWARD(glDisable, (GLenum cap), (cap))
QV_FORWARD(glBlendFunc, (GLenum s, GLenum d), (s, d))
QV_FORWARD(glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))
QV_FORWARD(glCullFace, (GLenum mode), (mode))
QV_FORWARD(glFrontFace, (GLenum mode), (mode))
QV_FORWARD(glDepthFunc, (GLenum func), (func))
QV_FORWARD(glDepthMask, (GLboolean flag), (flag))
QV_FORWARD(glDepthRange, (GLclampd n, GLclampd f), (n, f))
QV_FORWARD(glLineWidth, (GLfloat width), (width))
QV_FORWARD(glPointSize, (GLfloat size), (size))
QV_FORWARD(glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))
QV_FORWARD(glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))
QV_FORWARD(glStencilMask, (GLuint mask), (mask))
QV_FORWARD(glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))

namespace testsupport
{
GLCallLog::GLCallLog()
{
    // Only one log at a time: a second constructor would replace the shared vector and save the
    // wrappers themselves as the originals to restore.
    s_calls = new std::vector<std::string>();
    s_blendEquation = glBlendEquation;
    s_blendFuncSeparate = glBlendFuncSeparate;
    s_enablei = glEnablei;
    s_disablei = glDisablei;
    s_clampColor = glClampColor;
    // The __glew variables are what GLEW's glBlendEquation-style macros read, so assigning them
    // redirects every later call in the process.
    __glewBlendEquation = wrapBlendEquation;
    __glewBlendFuncSeparate = wrapBlendFuncSeparate;
    __glewEnablei = wrapEnablei;
    __glewDisablei = wrapDisablei;
    __glewClampColor = wrapClampColor;
}

GLCallLog::~GLCallLog()
{
    // The pointers are restored before the vector is deleted and s_calls is nulled, after which
    // record ignores calls again.
    __glewBlendEquation = s_blendEquation;
    __glewBlendFuncSeparate = s_blendFuncSeparate;
    __glewEnablei = s_enablei;
    __glewDisablei = s_disablei;
    __glewClampColor = s_clampColor;
    delete s_calls;
    s_calls = nullptr;
}

std::vector<std::string> GLCallLog::take()
{
    std::vector<std::string> calls;
    // Swapping moves the recorded names out and leaves the shared vector empty, so the next take
    // returns only calls made after this one.
    calls.swap(*s_calls);
    return calls;
}

const std::vector<std::string>& GLCallLog::calls() const
{
    // The reference points into the shared vector and changes as more calls are recorded, or on
    // take or clear.
    return *s_calls;
}

void GLCallLog::clear()
{
    s_calls->clear();
}
}
