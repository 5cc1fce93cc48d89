#pragma once

#include "rend/vertexbuffer.h"

// A process-wide full-screen quad: one vertex buffer of four 2D vertices in
// triangle-strip order over the unit square, held by a plain pointer with one
// reference of its own (nothing runs at static destruction, so the buffer is
// never deleted after the context is gone). Holders keep their own reference
// and call releaseUnused after dropping it.
class SharedQuad
{
public:
    constexpr SharedQuad() : m_quad(nullptr) {}

    VertexBuffer* get() const { return m_quad; }
    // The quad, made when there is none; null when it cannot be made.
    VertexBuffer* acquire();
    // Drops the quad when only this slot holds it any more.
    void releaseUnused();
    // Deletes the quad's buffer now and forgets it; holders keep an empty
    // object and the next acquire makes a new quad. Harmless when there is none.
    void destroy();

private:
    VertexBuffer* m_quad;
};
