/*
 * Allocates a renderbuffer's storage at a checked size in the format's internal format, then hands
 * the GL name to the Texture base.
 */
#include "rend/renderbuffer.h"

#include "core/assert.h"
#include "core/logger.h"
#include "rend/deviceerror.h"

RenderBuffer::RenderBuffer() : Texture(TEXTURE_RENDER_BUFFER), m_width(0), m_height(0) {}

bool RenderBuffer::create(int width, int height, PixelFormat format)
{
    // A size the driver cannot hold is refused before any storage is asked for.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    // largest stays 0 if the limit query fails, and then only the lower bound of 1 applies. With a
    // limit of 16384, 16384x100 passes and 16385x100 is refused.
    if (width < 1 || height < 1 || (largest > 0 && (width > largest || height > largest)))
    {
        Logger::getInstance()->logf("RenderBuffer::create: size %dx%d outside 1..%d", width, height, largest);
        return false;
    }
    m_width = width;
    m_height = height;
    setPixelFormat(format);
    GLenum inputFormat, internalFormat, dataType;
    getNativePixelFormatInfo(format, inputFormat, internalFormat, dataType);
    GLuint ID = 0;
    glGenRenderbuffers(1, &ID);
    QV_CHECK_GL("RenderBuffer::create");
    QV_ASSERT(0 != ID);
    glBindRenderbuffer(GL_RENDERBUFFER, ID);
    QV_CHECK_GL("RenderBuffer::create");
    glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    QV_CHECK_GL("RenderBuffer::create");
    // Leaves binding 0 bound instead of the previous renderbuffer.
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    QV_CHECK_GL("RenderBuffer::create");
    setID(ID);
    return true;
}
