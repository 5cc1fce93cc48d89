#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "rend/texture.h"

#include <GL/glew.h>

// Attachment slots of a framebuffer; indexes the table of OpenGL attachment points.
enum AttachmentType
{
    AT_COLOR0 = 0,
    AT_COLOR1,
    AT_COLOR2,
    AT_COLOR3,
    AT_COLOR4,
    AT_COLOR5,
    AT_COLOR6,
    AT_COLOR7,
    AT_DEPTH,
    AT_STENCIL,
    AT_DEPTH_STENCIL,
    // Slots; the table has two more entries that select no buffer.
    MAX_ATTACHMENTS
};

// Table entries: the slots plus the two values that select no buffer.
const int MAX_ATTACHMENT_TYPES = MAX_ATTACHMENTS + 2;
const int MAX_COLOR_ATTACHMENTS = 8;

// An off-screen render target with up to eleven attachments (eight colour,
// depth, stencil, depth-stencil). Attach first, then create once.
class Framebuffer : public Object
{
public:
    struct Attachment
    {
        AttachmentType type;       // the slot index
        Reference<Texture> texture; // null when the slot is empty
        int level;                  // mip level rendered into
        int layer;                  // 3D slice, or cube face (a negative value: all faces, layered)
    };

    Framebuffer();
    ~Framebuffer() override;

    // Slot numbers of MAX_ATTACHMENTS and above are ignored.
    void addAttachment(AttachmentType index, const Reference<Texture>& texture, int level, int layer);
    void removeAttachment(AttachmentType index);
    const Attachment& getAttachment(AttachmentType index) const { return m_attachments[index]; }

    // Makes the OpenGL framebuffer from the slots; false, with the status in
    // the log and no OpenGL object left, when it is incomplete.
    bool create();
    void destroy();
    // Binds for drawing with every colour attachment as a draw buffer.
    void bind();
    // Draws into the window again, into the colour buffer its drawable has
    // (the back one when double-buffered, else the front one), and reads from
    // it too when the window is bound for reading.
    void unbind();
    // Narrows the draw buffers of the bound framebuffer until the next bind.
    void setDrawBuffers(const GLenum* drawBuffers, int count);
    // Slot numbers to OpenGL attachments, in place; false at the first entry
    // above 11 (the entries before it are converted).
    static bool convertDrawBuffersToNativeFormat(unsigned* drawBuffers, int count);

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getNumDrawBuffers() const { return m_numDrawBuffers; }
    const GLenum* getDrawBuffers() const { return m_drawBuffers; }
    unsigned int getID() const { return m_ID; }

private:
    Attachment m_attachments[MAX_ATTACHMENTS];
    unsigned int m_ID;
    int m_width;
    int m_height;
    GLenum m_drawBuffers[MAX_COLOR_ATTACHMENTS];
    int m_numDrawBuffers;
};
