#pragma once

#include "core/array.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/reference.h"
#include "math/vector3.h"
#include "rend/vertexbuffer.h"

#include <istream>
#include <ostream>
#include <vector>

// A CPU array of particle records mirrored into a vertex buffer, one vertex
// per particle, drawn as points by the effect's own program. The meaning of
// everything but the position is the effect's.
class ParticleSystem : public Object
{
public:
    // 48 bytes, the vertex layout: POSITION at 0, NORMAL (vector1) at 12,
    // COLOR (vector2) at 24, TANGENT (value0, value1, value2) at 36.
    struct Particle
    {
        Vector3<float> position;
        Vector3<float> vector1;
        Vector3<float> vector2;
        float value0;
        float value1;
        float value2;
    };

    static constexpr int PARTICLE_STRIDE = 48;

    ParticleSystem();
    ~ParticleSystem() override;

    // Discards the particles, allocates count zeroed ones and a new vertex
    // buffer for them (main thread). False for a count of 0 or less: the array
    // is left empty and the previous vertex buffer kept.
    bool setCount(int count);
    int getCount() const { return static_cast<int>(m_particles.getSize()); }

    Array<Particle>& getParticles() { return m_particles; }
    const Array<Particle>& getParticles() const { return m_particles; }
    Reference<VertexBuffer>& getVertexBuffer() { return m_vertexBuffer; }

    // Copies every particle into the vertex buffer (main thread).
    void updateVBO();
    // Discards the particles and releases the vertex buffer.
    void clear();

    // The "PSYS" record. Reading fails (false) on a wrong tag, a negative count
    // or a record cut short, leaving the system as it was; a count of 0 leaves
    // it empty without a vertex buffer and also reads as false.
    bool readFromStream(std::istream& stream);
    bool writeToStream(std::ostream& stream) const;
    // The particles of a "PSYS" record, read without a system or a vertex
    // buffer: false (logged) on a wrong tag, a negative count or a record cut
    // short, with particles left empty; a count of 0 reads as true and empty.
    static bool readRecord(std::istream& stream, std::vector<Particle>& particles);

private:
    bool createVertexBuffer(int count);

    Array<Particle> m_particles;
    Reference<VertexBuffer> m_vertexBuffer;
    // Particles the vertex buffer has room for.
    unsigned int m_bufferCapacity;
};
