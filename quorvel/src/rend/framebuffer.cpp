/*
 * Builds an OpenGL framebuffer object from textures and renderbuffers recorded in attachment
 * slots, then switches drawing between it and the window. Slots are filled with addAttachment or
 * emptied with removeAttachment before create runs. create attaches each filled slot, collects the
 * colour slots into the draw-buffer list and keeps the object only when OpenGL reports it
 * complete. bind and unbind change only the draw binding, and the window's read buffer is reset
 * whenever both bindings are the window. destroy deletes the object and releases every attached
 * reference.
 */
#include "rend/framebuffer.h"

#include "core/assert.h"
#include "rend/deviceerror.h"
#include "rend/renderbuffer.h"
#include "rend/texture1d.h"
#include "rend/texture2d.h"
#include "rend/texture3d.h"
#include "rend/texturecube.h"

namespace
{
// Indexed by attachment slot: slots 0 to 7 are colour attachments, followed by depth, stencil and
// combined depth-stencil, and the last two entries are GL_NONE.
const GLenum attachmentTypes[] = {
    GL_COLOR_ATTACHMENT0,
    GL_COLOR_ATTACHMENT1,
    GL_COLOR_ATTACHMENT2,
    GL_COLOR_ATTACHMENT3,
    GL_COLOR_ATTACHMENT4,
    GL_COLOR_ATTACHMENT5,
    GL_COLOR_ATTACHMENT6,
    GL_COLOR_ATTACHMENT7,
    GL_DEPTH_ATTACHMENT,
    GL_STENCIL_ATTACHMENT,
    GL_DEPTH_STENCIL_ATTACHMENT,
    GL_NONE,
    GL_NONE,
};
QV_STATIC_ASSERT_TABLE_SIZE(MAX_ATTACHMENT_TYPES, attachmentTypes);

// The colour buffer of the window's drawable: the back buffer when it is
// double-buffered, the front one otherwise. GL_DOUBLEBUFFER describes the
// framebuffer bound for drawing, so this is asked while the window is.
GLenum windowColorBuffer()
{
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    return doubleBuffered ? GL_BACK : GL_FRONT;
}

// Points reading from the window at a colour buffer its drawable has, while
// the window is bound for drawing and for reading. A framebuffer object bound
// for reading belongs to whoever bound it and keeps its own read buffer.
void readFromWindowBuffer()
{
    GLint drawFramebuffer = 0, readFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    if (drawFramebuffer == 0 && readFramebuffer == 0)
        glReadBuffer(windowColorBuffer());
}

// Gives a texture's width and height, ignoring depth for 3D textures; a 1D texture reports height
// 1. Any other type reports 0 by 0, which create treats as having no size yet.
void getTextureSize(Texture* texture, int& width, int& height)
{
    width = 0;
    height = 0;
    switch (texture->getType())
    {
    case TEXTURE_1D:
        width = static_cast<Texture1D*>(texture)->getWidth();
        height = 1;
        break;
    case TEXTURE_2D:
    case TEXTURE_RECTANGLE:
        width = static_cast<Texture2D*>(texture)->getWidth();
        height = static_cast<Texture2D*>(texture)->getHeight();
        break;
    case TEXTURE_3D:
        width = static_cast<Texture3D*>(texture)->getWidth();
        height = static_cast<Texture3D*>(texture)->getHeight();
        break;
    case TEXTURE_CUBE:
        width = static_cast<TextureCube*>(texture)->getWidth();
        height = static_cast<TextureCube*>(texture)->getHeight();
        break;
    case TEXTURE_RENDER_BUFFER:
        width = static_cast<RenderBuffer*>(texture)->getWidth();
        height = static_cast<RenderBuffer*>(texture)->getHeight();
        break;
    default:
        break;
    }
}
}

// Slot i always records AttachmentType i, so m_attachments is indexed by attachment type. The
// draw-buffer list starts as all GL_NONE.
Framebuffer::Framebuffer() : m_ID(0), m_width(0), m_height(0), m_numDrawBuffers(0)
{
    for (int i = 0; i < MAX_ATTACHMENTS; ++i)
    {
        m_attachments[i].type = static_cast<AttachmentType>(i);
        m_attachments[i].level = 0;
        m_attachments[i].layer = 0;
    }
    for (GLenum& drawBuffer : m_drawBuffers)
        drawBuffer = GL_NONE;
}

Framebuffer::~Framebuffer()
{
    // A failed create and destroy both reset m_ID to 0, so the object is deleted at most once.
    if (m_ID != 0)
        destroy();
}

void Framebuffer::addAttachment(AttachmentType index, const Reference<Texture>& texture, int level, int layer)
{
    // Out-of-range slots are ignored, including negative ones, which become large values when cast
    // to unsigned.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(MAX_ATTACHMENTS))
        return;
    QV_ASSERT(texture != nullptr);
    Attachment& attachment = m_attachments[index];
    // Only the slot is recorded here; the OpenGL object reads the slots only inside create.
    attachment.texture = texture;
    attachment.level = level;
    attachment.layer = layer;
}

void Framebuffer::removeAttachment(AttachmentType index)
{
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(MAX_ATTACHMENTS))
        return;
    Attachment& attachment = m_attachments[index];
    attachment.texture = nullptr;
    attachment.level = 0;
    attachment.layer = 0;
}

bool Framebuffer::create()
{
    // create must not run on an object that already exists; call destroy first.
    QV_ASSERT(0 == m_ID);
    glGenFramebuffers(1, &m_ID);
    QV_CHECK_GL("Framebuffer::create");
    QV_ASSERT(0 != m_ID);
    // Binding GL_FRAMEBUFFER sets both the draw and read bindings, so the GL_DRAW_FRAMEBUFFER
    // attachments and the status check below all act on this object.
    glBindFramebuffer(GL_FRAMEBUFFER, m_ID);
    QV_CHECK_GL("Framebuffer::create");

    m_numDrawBuffers = 0;
    int numDepthStencilBuffers = 0;
    m_width = 0;
    m_height = 0;
    for (int slot = 0; slot < MAX_ATTACHMENTS; ++slot)
    {
        const Attachment& attachment = m_attachments[slot];
        Texture* texture = attachment.texture.get();
        if (!texture)
            continue;
        // The size comes from the first slot whose texture reports a nonzero size. For example, a
        // 512×256 texture in slot 0 plus a depth renderbuffer gives 512×256, whatever the
        // renderbuffer's size.
        if (m_width == 0 || m_height == 0)
            getTextureSize(texture, m_width, m_height);

        GLenum point = attachmentTypes[slot];
        GLuint name = texture->getID();
        switch (texture->getType())
        {
        case TEXTURE_1D:
            glFramebufferTexture1D(GL_DRAW_FRAMEBUFFER, point, GL_TEXTURE_1D, name, attachment.level);
            break;
        case TEXTURE_2D:
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, point, GL_TEXTURE_2D, name, attachment.level);
            break;
        case TEXTURE_RECTANGLE:
            // Rectangle textures have only level 0, so attachment.level is not used.
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, point, GL_TEXTURE_RECTANGLE, name, 0);
            break;
        case TEXTURE_3D:
            glFramebufferTexture3D(GL_DRAW_FRAMEBUFFER, point, GL_TEXTURE_3D, name, attachment.level, attachment.layer);
            break;
        case TEXTURE_CUBE:
            // A layer below 0 attaches the whole cube as a layered target, while layers 0 to
            // MAX_CUBE_SIDES-1 attach the single face that getNativeCubeSide returns. Other layers
            // attach nothing.
            if (attachment.layer < 0)
                glFramebufferTexture(GL_DRAW_FRAMEBUFFER, point, name, attachment.level);
            else if (attachment.layer < MAX_CUBE_SIDES)
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, point, getNativeCubeSide(CubeSide(attachment.layer)),
                                       name, attachment.level);
            break;
        case TEXTURE_RENDER_BUFFER:
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, point, GL_RENDERBUFFER, name);
            break;
        default:
            break;
        }
        QV_CHECK_GL("Framebuffer::create");

        // Colour slots are appended in slot order without gaps. For example, slots 0 and 2 give
        // {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT2} and m_numDrawBuffers 2.
        if (slot < MAX_COLOR_ATTACHMENTS)
            m_drawBuffers[m_numDrawBuffers++] = point;
        else
            ++numDepthStencilBuffers;
    }
    QV_ASSERT(m_numDrawBuffers > 0 || numDepthStencilBuffers > 0);

    // With no colour attachment, the draw and read buffers become GL_NONE, because a buffer that
    // names a missing attachment can make the framebuffer incomplete.
    if (m_numDrawBuffers == 0)
    {
        glDrawBuffer(GL_NONE);
        QV_CHECK_GL("Framebuffer::create");
        glReadBuffer(GL_NONE);
        QV_CHECK_GL("Framebuffer::create");
    }

    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    QV_CHECK_GL("Framebuffer::create");
    // The window is bound again for drawing and reading whatever the status, so create leaves no
    // framebuffer object bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    QV_CHECK_GL("Framebuffer::create");
    if (status == GL_FRAMEBUFFER_COMPLETE)
        return true;

    // The attachment slots are kept, so a caller can change them and call create again; m_ID 0
    // makes bind assert and makes the destructor skip deletion.
    glDeleteFramebuffers(1, &m_ID);
    QV_CHECK_GL("Framebuffer::create");
    m_ID = 0;
    m_numDrawBuffers = 0;
    CheckFramebufferError(__FILE__, "Framebuffer::create", __LINE__, status);
    return false;
}

void Framebuffer::destroy()
{
    glDeleteFramebuffers(1, &m_ID);
    QV_CHECK_GL("Framebuffer::destroy");
    m_ID = 0;
    m_numDrawBuffers = 0;
    // The attachment references are dropped as well, so every slot must be filled again before
    // another create.
    for (Attachment& attachment : m_attachments)
    {
        attachment.texture = nullptr;
        attachment.level = 0;
        attachment.layer = 0;
    }
}

void Framebuffer::bind()
{
    QV_ASSERT(0 != m_ID);
    if (m_numDrawBuffers == 0)
    {
        // Reads go on from the window's colour, asked before this is bound.
        readFromWindowBuffer();
        QV_CHECK_GL("Framebuffer::bind");
    }
    // Only the draw binding changes; whatever is bound for reading stays bound.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_ID);
    QV_CHECK_GL("Framebuffer::bind");
    if (m_numDrawBuffers > 0)
    {
        // Sends the full list from create again, undoing any narrower list set by setDrawBuffers.
        glDrawBuffers(m_numDrawBuffers, m_drawBuffers);
        QV_CHECK_GL("Framebuffer::bind");
    }
    else
    {
        glDrawBuffer(GL_NONE);
        QV_CHECK_GL("Framebuffer::bind");
    }
}

void Framebuffer::unbind()
{
    QV_ASSERT(0 != m_ID);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    QV_CHECK_GL("Framebuffer::unbind");
    // With the window now bound for drawing, GL_DOUBLEBUFFER describes the window, so drawing goes
    // to its back buffer when it has one.
    glDrawBuffer(windowColorBuffer());
    QV_CHECK_GL("Framebuffer::unbind");
    readFromWindowBuffer();
    QV_CHECK_GL("Framebuffer::unbind");
}

void Framebuffer::setDrawBuffers(const GLenum* drawBuffers, int count)
{
    QV_ASSERT(0 != m_ID);
    QV_ASSERT(drawBuffers != 0);
    QV_ASSERT(count > 0);
    QV_ASSERT(count <= m_numDrawBuffers);
    // A count above m_numDrawBuffers is only asserted; a null list or a count of zero or less
    // returns without any OpenGL call.
    if (!drawBuffers || count <= 0)
        return;
    glDrawBuffers(count, drawBuffers);
    QV_CHECK_GL("Framebuffer::setDrawBuffers");
}

bool Framebuffer::convertDrawBuffersToNativeFormat(unsigned* drawBuffers, int count)
{
    QV_ASSERT(drawBuffers != 0);
    QV_ASSERT(count > 0);
    if (!drawBuffers)
        return false;
    for (int i = 0; i < count; ++i)
    {
        // Converts slot numbers to attachment names in place, so {0, 8} becomes
        // {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT}. A value above 11 returns false, and entries
        // before it are left already converted.
        if (drawBuffers[i] > 11u)
            return false;
        drawBuffers[i] = attachmentTypes[drawBuffers[i]];
    }
    return true;
}
