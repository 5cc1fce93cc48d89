/*
 * Holds one particle system with the program, vertex array and samplers needed to draw it as point
 * sprites. create looks up the program and builds the arrays once, and draw then binds these, sets
 * the program's uniforms and view matrices, and draws one point per particle.
 */
#include "partsetup/pointsprites.h"

#include "particlesystem.h"

#include "core/logger.h"
#include "rend/device.h"
#include "rend/program.h"
#include "rend/programregistry.h"
#include "rend/samplerset.h"
#include "rend/vertexarrayobject.h"
#include "scenegraph/scene.h"

PointSprites::PointSprites() {}

PointSprites::~PointSprites() {}

bool PointSprites::create(const char* programName, const Reference<ParticleSystem>& particles, const char* owner)
{
    // Every member is reset before the program check, so a failed or particle-less create leaves
    // no arrays from an earlier call, and draw then does nothing.
    m_particles = particles;
    m_program = ProgramRegistry::get(programName);
    m_vertexArray = nullptr;
    m_samplers = nullptr;
    if (!m_program)
    {
        Logger::getInstance()->logf("%s unable to find program: %s", owner, programName);
        return false;
    }
    if (!m_particles)
        return true;
    VertexArrayObjectBuilder vaos;
    vaos.setProgram(m_program);
    m_vertexArray = vaos.buildVertexArrayObject(m_particles->getVertexBuffer());
    SamplerSetBuilder samplers;
    samplers.setProgram(m_program);
    // The sprite texture is "pointlight", while the two G-buffer samplers read textures of their
    // own names.
    samplers.mapSampler("particle", "pointlight");
    samplers.mapSampler("normal_depth", "normal_depth");
    samplers.mapSampler("diffuse_specular", "diffuse_specular");
    m_samplers = samplers.getSamplerSet();
    return true;
}

void PointSprites::draw(Reference<Device>& device, const Matrix4<float>& viewMatrix, const float* viewport,
                        const float* projCoeffs, float time) const
{
    if (m_program == nullptr || m_vertexArray == nullptr || m_particles == nullptr)
        return;
    // The count is read at each draw rather than stored at create.
    int count = m_particles->getCount();
    if (count <= 0)
        return;
    Reference<Program> program = m_program;
    device->setProgram(program);
    program->setUniform2f("viewport", viewport[0], viewport[1]);
    program->setUniform1fv("projCoeffs", 5, projCoeffs);
    program->setUniform1f("time", time);
    Reference<VertexArrayObject> vertexArray = m_vertexArray;
    device->setVertexArrayObject(vertexArray);
    // The sampler set is bound only when create built one.
    if (m_samplers != nullptr)
    {
        Reference<SamplerSet> samplers = m_samplers;
        device->setSamplerSet(samplers);
    }
    // Loads only the standard matrices named in the program's uniform mask.
    loadModelViewMatrices(device, viewMatrix, program->getStandardUniformMask());
    device->drawArrays(PT_POINTS, 0, count);
    // Unbinding afterwards keeps the particle arrays from staying bound for later draws.
    device->setVertexArrayObject(Reference<VertexArrayObject>());
}
