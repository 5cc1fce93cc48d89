// The "SSYS" record of a spring system: the particles (52 bytes each) and the
// edges (12 bytes each), each list after its 32-bit count.
#include "springsystem.h"

#include "core/logger.h"
#include "core/streamhelpers.h"

#include <cstring>

namespace
{
const char SSYS_TAG[4] = {'S', 'S', 'Y', 'S'};
// Four vectors of three floats (48 bytes with 4-byte floats), two flag bytes, then two padding
// bytes that are written as zero.
const int SPRING_RECORD_SIZE = 52;
// Two 32-bit particle indices and one float rest length.
const int EDGE_RECORD_SIZE = 12;

// Element counts from a file are believed only as far as records arrive;
// storage is reserved for at most this many up front.
const int32_t MAX_RESERVED_RECORDS = 4096;

// Copies x, y, z in host byte order and advances the cursor. memcpy needs no alignment of the char
// record.
void putVector(char*& out, const Vector3<float>& v)
{
    const float values[3] = {v.x, v.y, v.z};
    std::memcpy(out, values, sizeof(values));
    out += sizeof(values);
}

void getVector(const char*& in, Vector3<float>& v)
{
    float values[3];
    std::memcpy(values, in, sizeof(values));
    in += sizeof(values);
    v.set(values[0], values[1], values[2]);
}

// False on a failed read or on a negative count. The count itself is not bounded here.
bool readCount(std::istream& stream, int32_t& count)
{
    return static_cast<bool>(readRaw(stream, count)) && count >= 0;
}
}

// Returns true whatever the stream's state, so a failed write shows only in the stream.
bool SpringSystem::writeToStream(std::ostream& stream) const
{
    writeTag(stream, SSYS_TAG);
    int32_t springCount = static_cast<int32_t>(m_springs.size());
    writeRaw(stream, springCount);
    for (const Spring& spring : m_springs)
    {
        // Field by field into a zeroed record: the padding is written as zeros.
        char record[SPRING_RECORD_SIZE] = {};
        char* out = record;
        putVector(out, spring.restPosition);
        putVector(out, spring.position);
        putVector(out, spring.previousPosition);
        putVector(out, spring.acceleration);
        *out++ = spring.fixed ? 1 : 0;
        *out++ = spring.initiallyFixed ? 1 : 0;
        stream.write(record, SPRING_RECORD_SIZE);
    }
    int32_t edgeCount = static_cast<int32_t>(m_edges.size());
    writeRaw(stream, edgeCount);
    for (const Edge& edge : m_edges)
    {
        writeRaw(stream, edge.particleA);
        writeRaw(stream, edge.particleB);
        writeRaw(stream, edge.restLength);
    }
    return true;
}

bool SpringSystem::readFromStream(std::istream& stream)
{
    if (!readTag(stream, SSYS_TAG))
        return false;

    Logger* log = Logger::getInstance();
    int32_t springCount = 0;
    if (!readCount(stream, springCount))
    {
        log->logf("SpringSystem: bad particle count in \"SSYS\" record");
        return false;
    }
    std::vector<Spring> springs;
    // For example, a count of 1,000,000 reserves only 4096 and the vector grows as records arrive.
    // A large count in a short record then fails on the read below instead of on the allocation.
    springs.reserve(static_cast<size_t>(springCount < MAX_RESERVED_RECORDS ? springCount : MAX_RESERVED_RECORDS));
    for (int32_t i = 0; i < springCount; ++i)
    {
        char record[SPRING_RECORD_SIZE];
        if (!stream.read(record, SPRING_RECORD_SIZE))
        {
            log->logf("SpringSystem: \"SSYS\" record ends after %d of %d particles", static_cast<int>(i),
                      static_cast<int>(springCount));
            return false;
        }
        const char* in = record;
        Spring spring;
        getVector(in, spring.restPosition);
        getVector(in, spring.position);
        getVector(in, spring.previousPosition);
        getVector(in, spring.acceleration);
        // The flags follow the 48 bytes of vectors. The stored fixed flag is kept as written, not
        // reset to initiallyFixed.
        spring.fixed = in[0] != 0;
        spring.initiallyFixed = in[1] != 0;
        // The stored position and previous position are read but replaced by the rest position, so
        // the loaded system starts at rest. The stored acceleration is kept.
        spring.position = spring.restPosition;
        spring.previousPosition = spring.restPosition;
        springs.push_back(spring);
    }

    int32_t edgeCount = 0;
    if (!readCount(stream, edgeCount))
    {
        log->logf("SpringSystem: bad edge count in \"SSYS\" record");
        return false;
    }
    std::vector<Edge> edges;
    edges.reserve(static_cast<size_t>(edgeCount < MAX_RESERVED_RECORDS ? edgeCount : MAX_RESERVED_RECORDS));
    for (int32_t i = 0; i < edgeCount; ++i)
    {
        Edge edge;
        if (!readRaw(stream, edge.particleA) || !readRaw(stream, edge.particleB) ||
            !readRaw(stream, edge.restLength))
        {
            log->logf("SpringSystem: \"SSYS\" record ends after %d of %d edges", static_cast<int>(i),
                      static_cast<int>(edgeCount));
            return false;
        }
        // Checked against this record's particle count because step indexes particles without a
        // check.
        if (edge.particleA < 0 || edge.particleA >= springCount || edge.particleB < 0 ||
            edge.particleB >= springCount)
        {
            log->logf("SpringSystem: \"SSYS\" edge %d joins particles %d and %d of %d", static_cast<int>(i),
                      static_cast<int>(edge.particleA), static_cast<int>(edge.particleB),
                      static_cast<int>(springCount));
            return false;
        }
        edges.push_back(edge);
    }

    // Swapped in only after both lists have been read in full, so every earlier return leaves
    // particles and edges as they were. The functors are not touched.
    m_springs.swap(springs);
    m_edges.swap(edges);
    return true;
}
