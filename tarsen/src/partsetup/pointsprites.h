#pragma once

#include "core/reference.h"
#include "math/matrix4.h"

class Device;
class ParticleSystem;
class Program;
class SamplerSet;
class VertexArrayObject;

// A particle system drawn in the forward pass as point sprites by one of the
// particle programs: the vertex array over the particles' buffer and the
// light sprite ("pointlight"), depth and G-buffer samplers.
class PointSprites
{
public:
    PointSprites();
    ~PointSprites();
    PointSprites(const PointSprites&) = delete;
    PointSprites& operator=(const PointSprites&) = delete;

    // Looks up the program and, for a particle system, builds the vertex
    // array and samplers (with no particles there is nothing to draw). False,
    // with a log line under owner (the caller's name, e.g.
    // "Intro::createScene()"), when the program is not registered.
    bool create(const char* programName, const Reference<ParticleSystem>& particles, const char* owner);

    // Draws every particle as a point with the program's "viewport" (two
    // floats, 1 / width and 1 / height), "projCoeffs" (five floats, the
    // deferred scene's) and "time", and the view matrices. Nothing before a
    // successful create or without particles; leaves no vertex array bound.
    void draw(Reference<Device>& device, const Matrix4<float>& viewMatrix, const float* viewport,
              const float* projCoeffs, float time) const;

    const Reference<Program>& getProgram() const { return m_program; }

private:
    Reference<ParticleSystem> m_particles;
    Reference<Program> m_program;
    Reference<VertexArrayObject> m_vertexArray;
    Reference<SamplerSet> m_samplers;
};
