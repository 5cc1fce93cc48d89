/*
 * Keeps the particles in an array and in a vertex buffer of the same capacity, with each particle
 * drawn as one 48-byte vertex made of four 3-float attributes. setCount and readFromStream size
 * both of them, updateVBO copies the array into the buffer, and clear drops both. The stream form
 * is a "PSYS" tag, an int32 count and 12 floats per particle. Reading goes through readRecord into
 * a staging vector, so a failed read leaves the current particles and buffer as they were.
 */
#include "particlesystem.h"

#include "core/streamhelpers.h"
#include "core/logger.h"
#include "math/mathutil.h"
#include "rend/bufferiterator.h"

#include <cstring>
#include <vector>

// updateVBO writes whole Particle records through a BufferIterator, so a Particle must be exactly
// one vertex of the stride.
static_assert(sizeof(ParticleSystem::Particle) == ParticleSystem::PARTICLE_STRIDE,
              "a particle is one 48-byte vertex");

namespace
{
const char PSYS_TAG[4] = {'P', 'S', 'Y', 'S'};
// This limits only the up-front reserve; larger counts are still read, with the vector growing as
// data arrives.
const int32_t MAX_RESERVED_PARTICLES = 4096;

void zeroParticle(ParticleSystem::Particle& particle)
{
    particle.position.set(0.0f, 0.0f, 0.0f);
    particle.vector1.set(0.0f, 0.0f, 0.0f);
    particle.vector2.set(0.0f, 0.0f, 0.0f);
    particle.value0 = particle.value1 = particle.value2 = 0.0f;
}
}

ParticleSystem::ParticleSystem() : m_bufferCapacity(0) {}

ParticleSystem::~ParticleSystem() {}

// A count <= 0 leaves the array empty and returns false. Otherwise every particle starts zeroed
// and a buffer for exactly count vertices is made.
bool ParticleSystem::setCount(int count)
{
    m_particles.clear();
    if (count <= 0)
        return false;
    m_particles.allocate(static_cast<unsigned int>(count), static_cast<unsigned int>(count));
    for (int i = 0; i < count; ++i)
        zeroParticle(m_particles[i]);
    return createVertexBuffer(count);
}

// The offsets 0, 12, 24 and 36 are those of four consecutive 3-float groups (36 = 3 × 12 bytes).
// Storage is allocated empty for stream drawing and filled by updateVBO. The member buffer and
// capacity are replaced only on success, so a failure keeps the previous ones.
bool ParticleSystem::createVertexBuffer(int count)
{
    if (count <= 0)
        return false;
    Reference<VertexBuffer> buffer = new VertexBuffer();
    buffer->setStride(PARTICLE_STRIDE);
    buffer->addAttribute(VS_POSITION, 0, 3);
    buffer->addAttribute(VS_NORMAL, 12, 3);
    buffer->addAttribute(VS_COLOR, 24, 3);
    buffer->addAttribute(VS_TANGENT, 36, 3);
    if (!buffer->create() || !buffer->bind())
        return false;
    bool allocated = buffer->bufferData(static_cast<size_t>(count) * PARTICLE_STRIDE, nullptr, BU_STREAM_DRAW);
    buffer->unbind();
    if (!allocated)
        return false;
    m_vertexBuffer = buffer;
    m_bufferCapacity = static_cast<unsigned int>(count);
    return true;
}

void ParticleSystem::updateVBO()
{
    // Never past the buffer, should the array have been resized behind its back.
    unsigned int count = min(m_particles.getSize(), m_bufferCapacity);
    // Returns at once after clear (no buffer) or when the array is empty.
    if (count == 0 || m_vertexBuffer == nullptr)
        return;
    if (!m_vertexBuffer->bind())
        return;
    // The buffer is unbound even when mapping fails; the particles are then not uploaded this
    // call.
    void* memory = m_vertexBuffer->map(BA_WRITE_ONLY);
    if (memory)
    {
        BufferIterator<Particle> out(memory);
        for (unsigned int i = 0; i < count; ++i, ++out)
        {
            const Particle& particle = m_particles[static_cast<int>(i)];
            out->position = particle.position;
            out->vector1 = particle.vector1;
            out->vector2 = particle.vector2;
            out->value0 = particle.value0;
            out->value1 = particle.value1;
            out->value2 = particle.value2;
        }
        m_vertexBuffer->unmap();
    }
    m_vertexBuffer->unbind();
}

void ParticleSystem::clear()
{
    m_particles.clear();
    m_vertexBuffer = nullptr;
    m_bufferCapacity = 0;
}

// The count is written as int32 and the floats in host byte order, in the same order readRecord
// expects. Returns true in every case, leaving any write error in the stream's state.
bool ParticleSystem::writeToStream(std::ostream& stream) const
{
    writeTag(stream, PSYS_TAG);
    int32_t count = static_cast<int32_t>(m_particles.getSize());
    writeRaw(stream, count);
    for (int32_t i = 0; i < count; ++i)
    {
        const Particle& particle = m_particles[i];
        const float values[12] = {particle.position.x, particle.position.y, particle.position.z,
                                  particle.vector1.x,  particle.vector1.y,  particle.vector1.z,
                                  particle.vector2.x,  particle.vector2.y,  particle.vector2.z,
                                  particle.value0,     particle.value1,     particle.value2};
        stream.write(reinterpret_cast<const char*>(values), sizeof(values));
    }
    return true;
}

// particles is emptied first and stays empty on every failure. A wrong tag returns false without a
// log entry here, and a negative count is rejected.
bool ParticleSystem::readRecord(std::istream& stream, std::vector<Particle>& particles)
{
    particles.clear();
    if (!readTag(stream, PSYS_TAG))
        return false;

    Logger* log = Logger::getInstance();
    int32_t count = 0;
    if (!readRaw(stream, count) || count < 0)
    {
        log->logf("ParticleSystem: bad particle count in \"PSYS\" record");
        return false;
    }

    // Staged until the whole record has arrived: a count larger than the data
    // costs no more memory than the data itself.
    std::vector<Particle> staged;
    // For example, a count of 1,000,000 reserves 4096 particles, and a count of 10 reserves 10.
    staged.reserve(static_cast<size_t>(count < MAX_RESERVED_PARTICLES ? count : MAX_RESERVED_PARTICLES));
    for (int32_t i = 0; i < count; ++i)
    {
        float values[12];
        // On a short record the staged particles are dropped and the log gives how many were read.
        if (!stream.read(reinterpret_cast<char*>(values), sizeof(values)))
        {
            log->logf("ParticleSystem: \"PSYS\" record ends after %d of %d particles", static_cast<int>(i),
                      static_cast<int>(count));
            return false;
        }
        Particle particle;
        particle.position.set(values[0], values[1], values[2]);
        particle.vector1.set(values[3], values[4], values[5]);
        particle.vector2.set(values[6], values[7], values[8]);
        particle.value0 = values[9];
        particle.value1 = values[10];
        particle.value2 = values[11];
        staged.push_back(particle);
    }
    // Handed over only after the whole record has been read.
    particles.swap(staged);
    return true;
}

// A failed read keeps the current particles and buffer. An empty record clears both and returns
// false. Otherwise the particles are replaced; if the new buffer cannot be made they remain loaded
// with no buffer and capacity 0, so updateVBO does nothing.
bool ParticleSystem::readFromStream(std::istream& stream)
{
    std::vector<Particle> staged;
    if (!readRecord(stream, staged))
        return false;
    if (staged.empty())
    {
        clear();
        return false;
    }

    const int count = static_cast<int>(staged.size());
    // Clearing drops the old buffer before the array is reallocated for the new count.
    clear();
    m_particles.allocate(static_cast<unsigned int>(count), static_cast<unsigned int>(count));
    for (int32_t i = 0; i < count; ++i)
        m_particles[i] = staged[static_cast<size_t>(i)];
    return createVertexBuffer(count);
}
