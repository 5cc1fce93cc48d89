// The index list of ShapeExtrude: per path the side quads between consecutive
// rings (the outline is closed), then the front and back cap fans, as triangles.
#include "shapeextrude.h"

template <typename Index>
bool ShapeExtrude::writeIndexList(Index* begin, Index* end) const
{
    if (m_pipeInfo.empty() || begin == nullptr || end - begin != static_cast<ptrdiff_t>(m_indexCount))
        return false;
    // Narrow indices must be able to name every vertex.
    if (static_cast<uint64_t>(m_vertexCount) > static_cast<uint64_t>(static_cast<Index>(~Index(0))) + 1)
        return false;
    Index* iit = begin;
    for (size_t path = 0; path < m_pipeInfo.size(); ++path)
    {
        const ShapeExtrudeInfo& info = m_pipeInfo[path];
        const uint32_t p = static_cast<uint32_t>(m_outlines[path].size());
        const uint32_t c = info.vertexBase;
        const uint32_t f = info.frontCapBase;
        const uint32_t g = info.backCapBase;
        for (uint32_t i = 0; i + 1 < info.ringCount; ++i)
        {
            for (uint32_t j = 0; j < p; ++j)
            {
                uint32_t next = (j + 1) % p;
                uint32_t a = c + i * p + j;
                uint32_t b = c + i * p + next;
                uint32_t cc = c + (i + 1) * p + next;
                uint32_t d = c + (i + 1) * p + j;
                *iit++ = static_cast<Index>(a);
                *iit++ = static_cast<Index>(b);
                *iit++ = static_cast<Index>(cc);
                *iit++ = static_cast<Index>(a);
                *iit++ = static_cast<Index>(cc);
                *iit++ = static_cast<Index>(d);
            }
        }
        // Front cap around its centre (the vertex before the back cap).
        for (uint32_t k = p; k-- > 0;)
        {
            *iit++ = static_cast<Index>(c + g - 1);
            *iit++ = static_cast<Index>(c + f + k);
            *iit++ = static_cast<Index>(c + f + (k + 1) % p);
        }
        // Back cap around its centre (the block's last vertex).
        for (uint32_t k = 0; k < p; ++k)
        {
            *iit++ = static_cast<Index>(c + info.vertexCount - 1);
            *iit++ = static_cast<Index>(c + g + k);
            *iit++ = static_cast<Index>(c + g + (k + 1) % p);
        }
    }
    return iit == end;
}

bool ShapeExtrude::writeIndices(uint16_t* begin, uint16_t* end) const
{
    return writeIndexList(begin, end);
}

bool ShapeExtrude::writeIndices(uint32_t* begin, uint32_t* end) const
{
    return writeIndexList(begin, end);
}
