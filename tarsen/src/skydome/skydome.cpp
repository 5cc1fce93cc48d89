/*
 * Builds the sky's draw state from registered resources and draws it. initiate looks up the mesh,
 * the program and both textures, and fails with a log line at the first one missing. Only after
 * every check passes does it store the vertex array object, mesh, program and sampler set, so
 * m_vao stands for a complete set-up. terminate drops all four references, and draw uses them only
 * while m_vao is set.
 */
#include "skydome/skydome.h"

#include "core/logger.h"
#include "rend/meshregistry.h"
#include "rend/programregistry.h"
#include "rend/textureregistry.h"
#include "scenegraph/scene.h"

namespace
{
const char* MESH_NAME = "dome";
const char* PROGRAM_NAME = "terrain/dome";

struct SamplerBinding
{
    const char* sampler;
    const char* texture;
};
const char* DEFAULT_CLOUDS = "clouds";
}

SkyDome::SkyDome() {}

SkyDome::~SkyDome()
{
    terminate();
}

bool SkyDome::initiate()
{
    return initiate(DEFAULT_CLOUDS);
}

bool SkyDome::initiate(const char* cloudTexture)
{
    // Releasing first means a failed re-initiation leaves the dome empty rather than holding the
    // previous set-up.
    terminate();
    Logger* logger = Logger::getInstance();
    Reference<Mesh> mesh = MeshRegistry::get(MESH_NAME);
    if (mesh == nullptr || mesh->getIndexBinCount() < 1)
    {
        logger->logf("SkyDome: mesh %s is %s", MESH_NAME, mesh == nullptr ? "not registered" : "without index bins");
        return false;
    }
    Reference<Program> program = ProgramRegistry::get(PROGRAM_NAME);
    if (program == nullptr)
    {
        logger->logf("SkyDome: program %s is not registered", PROGRAM_NAME);
        return false;
    }
    SamplerSetBuilder samplers;
    samplers.setProgram(program);
    samplers.createSamplerSet();
    // A null picture name falls back to the default clouds.
    const SamplerBinding bindings[] = {{"diffuse", cloudTexture != nullptr ? cloudTexture : DEFAULT_CLOUDS},
                                       {"normal_depth", "normal_depth"}};
    for (const SamplerBinding& binding : bindings)
    {
        if (TextureRegistry::get(binding.texture) == nullptr)
        {
            logger->logf("SkyDome: texture %s is not registered", binding.texture);
            return false;
        }
        samplers.mapSampler(binding.sampler, binding.texture);
    }

    VertexArrayObjectBuilder arrays;
    arrays.setProgram(program);
    m_vao = arrays.buildVertexArrayObject(mesh);
    m_mesh = mesh;
    m_program = program;
    m_samplerSet = samplers.getSamplerSet();
    return true;
}

void SkyDome::terminate()
{
    m_vao = nullptr;
    m_samplerSet = nullptr;
    m_program = nullptr;
    m_mesh = nullptr;
}

void SkyDome::draw(const Reference<Device>& device, const Matrix4<float>& modelView, const float* viewport,
                   const float* projCoeffs, float intensity)
{
    // Only a successful initiate sets m_vao, so checking it also guards m_mesh and m_program.
    if (m_vao == nullptr || device == nullptr)
        return;
    Reference<Device> target = device;
    target->setProgram(m_program);
    loadModelViewMatrices(target, modelView, m_program->getStandardUniformMask());
    m_program->setUniform2fv("viewport", 1, viewport);
    m_program->setUniform1f("intensity", intensity);
    m_program->setUniform1fv("projCoeffs", 5, projCoeffs);
    target->setSamplerSet(m_samplerSet);
    target->setVertexArrayObject(m_vao);
    // Only the first index bin is drawn; initiate refuses a mesh that has none.
    const IndexBin& bin = m_mesh->getIndexBins()[0];
    target->drawElements(PrimitiveType(bin.primitiveType), bin.indexCount, bin.firstIndex);
    // The next caller starts with no vertex array object bound.
    target->setVertexArrayObject(Reference<VertexArrayObject>());
}
