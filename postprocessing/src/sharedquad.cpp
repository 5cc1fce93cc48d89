/*
 * Keeps one full-screen quad buffer that is made on first use. acquire creates and fills it once
 * and adds the slot's own reference. releaseUnused drops it when no other holder remains, and
 * destroy frees the buffer at once.
 */
#include "sharedquad.h"

#include "core/reference.h"

namespace
{
// Four 2D vertices of a triangle strip over the unit square.
const float quadVertices[8] = {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
}

VertexBuffer* SharedQuad::acquire()
{
    if (m_quad != nullptr)
        return m_quad;
    Reference<VertexBuffer> quad(new VertexBuffer());
    quad->setStride(8);
    quad->addAttribute(VS_POSITION, 0, 2);
    // When create or the upload fails, m_quad stays null, so the next acquire tries again from
    // scratch.
    if (!quad->create())
        return nullptr;
    quad->bind();
    bool filled = quad->bufferData(sizeof(quadVertices), quadVertices, BU_STATIC_DRAW);
    quad->unbind();
    if (!filled)
        return nullptr;
    m_quad = quad.get();
    m_quad->retain();
    return m_quad;
}

void SharedQuad::releaseUnused()
{
    if (m_quad != nullptr && m_quad->getReferenceCount() == 1)
    {
        VertexBuffer* quad = m_quad;
        m_quad = nullptr;
        quad->release();
    }
}

void SharedQuad::destroy()
{
    if (m_quad == nullptr)
        return;
    VertexBuffer* quad = m_quad;
    m_quad = nullptr;
    quad->destroy();
    quad->release();
}
