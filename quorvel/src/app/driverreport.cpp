/*
 * Writes a report on the current OpenGL driver to the log and tells initiate whether the requested
 * version is present. checkExtensions needs a current context and GLEW already initialised. It
 * logs the driver strings, then the limits from the tables below group by group, then the
 * extension names and the version check, and last the window system's extensions, each block in a
 * named logger section. Only the version check decides the return value.
 */
#include "app/driverreport.h"

#include "app/applicationproperties.h"
#include "app/windowsystem.h"
#include "core/assert.h"
#include "core/logger.h"

#include <GL/glew.h>
#include <GL/glxew.h>

namespace
{
// One queried limit: the printf format for its log line, and whether to read it as a float, which
// must agree with the format's %d or %f.
struct Limit
{
    const char* format;
    GLenum name;
    bool isFloat;
};

// A logger section of limits; the open and close names go to beginSection and endSection
// separately and differ only for the texture group.
struct LimitGroup
{
    const char* openName;
    const char* closeName;
    const Limit* limits;
    int count;
};

const Limit BUFFER_LIMITS[] = {
    {"GL_MAX_DRAW_BUFFERS: %d", 0x8824, false},
    {"GL_MAX_COLOR_ATTACHMENTS: %d", 0x8CDF, false},
};
const Limit ELEMENT_LIMITS[] = {
    {"GL_MAX_ELEMENTS_INDICES: %d", 0x80E9, false},
    {"GL_MAX_ELEMENTS_VERTICES: %d", 0x80E8, false},
};
const Limit VERTEX_LIMITS[] = {
    {"GL_MAX_VERTEX_ATTRIBS: %d", 0x8869, false},
    {"GL_MAX_VERTEX_UNIFORM_COMPONENTS: %d", 0x8B4A, false},
    {"GL_MAX_VERTEX_OUTPUT_COMPONENTS: %d", 0x9122, false},
    {"GL_MAX_VERTEX_UNIFORM_BLOCKS: %d", 0x8A2B, false},
    {"GL_MAX_COMBINED_VERTEX_UNIFORM_COMPONENTS: %d", 0x8A31, false},
    {"GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS: %d", 0x8B4C, false},
};
const Limit GEOMETRY_LIMITS[] = {
    {"GL_MAX_GEOMETRY_UNIFORM_COMPONENTS: %d", 0x8DDF, false},
    {"GL_MAX_GEOMETRY_OUTPUT_VERTICES: %d", 0x8DE0, false},
    {"GL_MAX_GEOMETRY_TOTAL_OUTPUT_COMPONENTS: %d", 0x8DE1, false},
    {"GL_MAX_GEOMETRY_INPUT_COMPONENTS: %d", 0x9123, false},
    {"GL_MAX_GEOMETRY_OUTPUT_COMPONENTS: %d", 0x9124, false},
    {"GL_MAX_GEOMETRY_UNIFORM_BLOCKS: %d", 0x8A2C, false},
    {"GL_MAX_COMBINED_GEOMETRY_UNIFORM_COMPONENTS: %d", 0x8A32, false},
    {"GL_MAX_GEOMETRY_TEXTURE_IMAGE_UNITS: %d", 0x8C29, false},
};
const Limit FRAGMENT_LIMITS[] = {
    {"GL_MAX_FRAGMENT_UNIFORM_BLOCKS: %d", 0x8A2D, false},
    {"GL_MAX_COMBINED_FRAGMENT_UNIFORM_COMPONENTS: %d", 0x8A33, false},
    {"GL_MAX_FRAGMENT_INPUT_COMPONENTS: %d", 0x9125, false},
    {"GL_MAX_FRAGMENT_UNIFORM_COMPONENTS: %d", 0x8B49, false},
    {"GL_MAX_TEXTURE_IMAGE_UNITS: %d", 0x8872, false},
};
const Limit UNIFORM_LIMITS[] = {
    {"GL_MAX_UNIFORM_BLOCK_SIZE: %d", 0x8A30, false},
    {"GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT: %d", 0x8A34, false},
    {"GL_MAX_COMBINED_UNIFORM_BLOCKS: %d", 0x8A2E, false},
};
const Limit TRANSFORM_FEEDBACK_LIMITS[] = {
    {"GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_COMPONENTS: %d", 0x8C80, false},
    {"GL_MAX_TRANSFORM_FEEDBACK_INTERLEAVED_COMPONENTS: %d", 0x8C8A, false},
    {"GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_ATTRIBS: %d", 0x8C8B, false},
};
const Limit TEXTURE_LIMITS[] = {
    {"GL_MAX_TEXTURE_COORDS: %d", 0x8871, false},
    {"GL_MAX_ARRAY_TEXTURE_LAYERS: %d", 0x88FF, false},
    {"GL_MAX_TEXTURE_SIZE: %d", 0x0D33, false},
    {"GL_MAX_CUBE_MAP_TEXTURE_SIZE: %d", 0x851C, false},
    {"GL_MAX_3D_TEXTURE_SIZE: %d", 0x8073, false},
    {"GL_MAX_RECTANGLE_TEXTURE_SIZE: %d", 0x84F8, false},
    {"GL_MAX_TEXTURE_BUFFER_SIZE: %d", 0x8C2B, false},
    {"GL_MIN_PROGRAM_TEXEL_OFFSET: %f", 0x8904, true},
    {"GL_MAX_PROGRAM_TEXEL_OFFSET: %f", 0x8905, true},
    {"GL_MAX_TEXTURE_LOD_BIAS: %f", 0x84FD, true},
    {"GL_NUM_COMPRESSED_TEXTURE_FORMATS: %d", 0x86A2, false},
};
const Limit MISC_LIMITS[] = {
    {"GL_MAX_VARYING_COMPONENTS: %d", 0x8B4B, false},
    {"GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS: %d", 0x8B4D, false},
};

// Expands to an array and its element count, so it works only on true arrays, not on pointers.
#define QV_LIMITS(table) table, static_cast<int>(sizeof(table) / sizeof(table[0]))

const LimitGroup LIMIT_GROUPS[] = {
    {"buffers", "buffers", QV_LIMITS(BUFFER_LIMITS)},
    {"elements", "elements", QV_LIMITS(ELEMENT_LIMITS)},
    {"vertex", "vertex", QV_LIMITS(VERTEX_LIMITS)},
    {"geometry", "geometry", QV_LIMITS(GEOMETRY_LIMITS)},
    {"fragment", "fragment", QV_LIMITS(FRAGMENT_LIMITS)},
    {"uniforms", "uniforms", QV_LIMITS(UNIFORM_LIMITS)},
    {"transform feedback", "transform feedback", QV_LIMITS(TRANSFORM_FEEDBACK_LIMITS)},
    {"texture", "textures", QV_LIMITS(TEXTURE_LIMITS)},
    {"misc", "misc", QV_LIMITS(MISC_LIMITS)},
};

#undef QV_LIMITS

void logDriverString(const char* label, GLenum name)
{
    const GLubyte* value = glGetString(name);
    // A null string from the driver logs the label alone.
    Logger::getInstance()->log(std::string(label) + (value ? reinterpret_cast<const char*>(value) : ""));
}

void logLimits()
{
    Logger* logger = Logger::getInstance();
    logger->beginSection("limits");
    for (const LimitGroup& group : LIMIT_GROUPS)
    {
        logger->beginSection(group.openName);
        for (int i = 0; i < group.count; ++i)
        {
            const Limit& limit = group.limits[i];
            if (limit.isFloat)
            {
                GLfloat value = 0.0f;
                // When a name raises a GL error the zero-initialised value is left as it is, so
                // that limit logs 0 and leaves an error queued for initiate to drain.
                glGetFloatv(limit.name, &value);
                // The float is widened to double to match %f through the variadic call.
                logger->logf(limit.format, static_cast<double>(value));
            }
            else
            {
                GLint value = 0;
                glGetIntegerv(limit.name, &value);
                logger->logf(limit.format, value);
            }
        }
        logger->endSection(group.closeName);
    }
    logger->endSection("limits");
}

// Returns 1 when the requested version is missing.
int logRequiredVersion(int OpenGLVersion)
{
    static const char* const NAMES[] = {"GLEW_VERSION_3_3", "GLEW_VERSION_4_0", "GLEW_VERSION_4_1",
                                        "GLEW_VERSION_4_2"};
    // An out-of-range version is checked as 3.3.
    if (OpenGLVersion < OPENGL_VERSION_3_3 || OpenGLVersion > OPENGL_VERSION_4_2)
        OpenGLVersion = OPENGL_VERSION_3_3;
    bool present = false;
    switch (OpenGLVersion)
    {
    case OPENGL_VERSION_3_3: present = GLEW_VERSION_3_3; break;
    case OPENGL_VERSION_4_0: present = GLEW_VERSION_4_0; break;
    case OPENGL_VERSION_4_1: present = GLEW_VERSION_4_1; break;
    default: present = GLEW_VERSION_4_2; break;
    }
    // The log line names the GLEW flag that was tested, prefixed with "Missing " when that flag is
    // false.
    const char* name = NAMES[OpenGLVersion];
    if (present)
    {
        Logger::getInstance()->log(name);
        return 0;
    }
    Logger::getInstance()->log(std::string("Missing ") + name);
    return 1;
}

void logExtensions()
{
    // A core-profile context, which is what createGLContext makes, does not accept this query and
    // returns null, so the indexed queries below list the names one at a time.
    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    if (extensions)
    {
        logExtensionString(reinterpret_cast<const char*>(extensions));
        return;
    }
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const GLubyte* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        // A null name logs an empty line, keeping one line per index.
        Logger::getInstance()->log(name ? reinterpret_cast<const char*>(name) : "");
    }
}
}

void logExtensionString(const std::string& extensions)
{
    Logger* logger = Logger::getInstance();
    std::string::size_type start = 0;
    for (;;)
    {
        // Splits on single spaces: each name before a space gets its own line, and doubled spaces
        // give empty lines.
        std::string::size_type space = extensions.find(' ', start);
        if (space == std::string::npos)
            break;
        logger->log(extensions.substr(start, space - start));
        start = space + 1;
    }
    std::string last = extensions.substr(start);
    // A trailing space leaves an empty remainder, which is not logged.
    if (last.size() >= 2)
        logger->log(last);
}

int checkExtensions(int OpenGLVersion, SDL_Window* deviceContext)
{
    QV_ASSERT(OPENGL_VERSION_3_3 == OpenGLVersion);
    Logger* logger = Logger::getInstance();

    logger->beginSection("driver");
    logDriverString("GL_VENDOR: ", GL_VENDOR);
    logDriverString("GL_RENDERER: ", GL_RENDERER);
    logDriverString("GL_VERSION: ", GL_VERSION);
    logDriverString("GL_SHADING_LANGUAGE_VERSION: ", GL_SHADING_LANGUAGE_VERSION);
    logger->endSection("driver");

    logLimits();

    logger->beginSection("extensions");
    logExtensions();
    // Runs after the listing so the verdict ends the extensions section; it alone sets the return
    // value.
    int missing = logRequiredVersion(OpenGLVersion);
    logger->endSection("extensions");

    // The window system's own extensions; the section keeps its customary name.
    const char* windowSystemExtensions = GLXEW_VERSION_1_1 ? queryWindowSystemExtensions(deviceContext) : nullptr;
    // Logged only when GLXEW reports GLX 1.1 and the window system returns a list.
    if (windowSystemExtensions)
    {
        logger->beginSection("wgl");
        logExtensionString(windowSystemExtensions);
        logger->endSection("wgl");
    }
    // 0 when the version is present and 1 when it is missing; initiate treats any nonzero value as
    // failure.
    return missing;
}
