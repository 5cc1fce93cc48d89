/*
 * Builds and draws the sentinel's lights. setupMeshLights walks a scene record's children: spot
 * and point lights become scene lights, and object layers become disabled submodels of the
 * "sentinel" mesh's second bin, optionally wobbled by SentinelLightRotator controllers.
 * setupParticleLights scatters seeded particles and wraps them in point sprites. drawForward draws
 * each mesh light with the meshlight program and its own flicker value, taking each light's world
 * matrix as cached in its transform, then draws the sprites with culling off.
 * setMeshLightParameters supplies the NormalOffset and Params uniforms; until it is called they
 * stay zero.
 */
#include "thesentinel/sentinellights.h"

#include "particlesystem.h"

#include "core/logger.h"
#include "math/randomgenerator.h"
#include "rend/device.h"
#include "rend/drawstate.h"
#include "rend/mesh.h"
#include "rend/meshregistry.h"
#include "rend/program.h"
#include "rend/programregistry.h"
#include "rend/samplerset.h"
#include "rend/vertexarrayobject.h"
#include "scenegraph/lights.h"
#include "scenegraph/model.h"
#include "scenegraph/nodeutils.h"
#include "scenegraph/scene.h"
#include "scenegraph/transform.h"

#include <cmath>

namespace
{
// LightWave light type codes; children of any other type are skipped.
const int LIGHTWAVE_POINT_LIGHT = 1;
const int LIGHTWAVE_SPOT_LIGHT = 2;
const float ROTATOR_AMPLITUDE = 0.3f;
// Fixed seeds, so light placement, wobble and flicker repeat identically on every run.
const unsigned LIGHT_SEED = 0x12345678u;
const unsigned FLICKER_SEED = 0xDEADBEEFu;
}

SentinelLightRotator::SentinelLightRotator(float headingFrequency, float headingPhase, float pitchFrequency,
                                           float pitchPhase)
    : m_headingOscillator(ROTATOR_AMPLITUDE, headingFrequency, headingPhase),
      m_pitchOscillator(ROTATOR_AMPLITUDE, pitchFrequency, pitchPhase), m_base(0.0f, 0.0f, 0.0f),
      m_lastRotation(0.0f, 0.0f, 0.0f), m_applied(false)
{
}

SentinelLightRotator::~SentinelLightRotator() {}

// Adds heading and pitch wobble on top of whatever rotation the node already has, without letting
// the offsets pile up from frame to frame.
void SentinelLightRotator::update(Node* node, float time)
{
    if (node == nullptr)
        return;
    Transform& transform = node->getTransform();
    // A frozen local matrix would never show the rotation.
    if ((transform.m_flags & TF_ROTATION) == 0 || (transform.m_flags & TF_LOCAL_CACHED) != 0)
    {
        transform.m_flags &= ~uint32_t(TF_LOCAL_CACHED | TF_WORLD_CACHED);
        transform.m_flags |= TF_ROTATION | TF_ANIMATED;
    }
    // Unchanged since the last update: the offsets are ours, the base stays.
    Vector3<float>& rotation = transform.m_rotation;
    // If the rotation still equals what this rotator wrote last time, nothing else changed it, so
    // the stored base is reused. Take base 1.0: the rotator writes 1.0 plus its offset. If another
    // controller then resets the rotation to 1.1, the values differ and 1.1 becomes the new base.
    bool ours = m_applied && rotation.x == m_lastRotation.x && rotation.y == m_lastRotation.y &&
                rotation.z == m_lastRotation.z;
    if (!ours)
        m_base = rotation;
    // Time runs at a quarter speed. At time 4, t = 1, and heading becomes base.x +
    // 0.3·sin(frequency + phase).
    float t = time * 0.25f;
    rotation.set(m_base.x + m_headingOscillator.evaluate(t), m_base.y + m_pitchOscillator.evaluate(t), m_base.z);
    m_lastRotation = rotation;
    m_applied = true;
}

// Does nothing if either reference is null.
void SentinelLightRotator::attach(const Reference<Node>& node, const Reference<SentinelLightRotator>& rotator)
{
    if (node == nullptr || rotator == nullptr)
        return;
    node->addController(Reference<Controller>(rotator.get()));
    node->getTransform().m_flags |= TF_ROTATION | TF_ANIMATED;
}

SentinelLights::SentinelLights() : m_normalOffset(0.0f, 0.0f, 0.0f), m_params(0.0f, 0.0f, 0.0f, 0.0f) {}

SentinelLights::~SentinelLights() {}

// Every check runs before any member is touched, so a false return leaves earlier mesh-light state
// as it was.
bool SentinelLights::setupMeshLights(Reference<Node>& parent, LightwaveSceneLoader& loader,
                                     const LightwaveSceneLoader::Node& item, MeshLightMotion motion)
{
    Logger* log = Logger::getInstance();
    Reference<Mesh> mesh = MeshRegistry::get("sentinel");
    // Object layers draw index bin 1, so the mesh needs at least two bins.
    if (!mesh || mesh->getIndexBinCount() < 2)
    {
        log->log("SentinelLights::setupMeshLights() needs the mesh \"sentinel\" with two index bins");
        return false;
    }
    Reference<Program> program = ProgramRegistry::get("deferred/meshlight");
    if (!program)
    {
        log->log("SentinelLights::setupMeshLights() unable to find program: deferred/meshlight");
        return false;
    }
    if (parent == nullptr)
    {
        log->log("SentinelLights::setupMeshLights() has no node to hang the lights on");
        return false;
    }
    m_meshLightProgram = program;
    VertexArrayObjectBuilder vaos;
    vaos.setProgram(m_meshLightProgram);
    m_meshLightVertexArray = vaos.buildVertexArrayObject(mesh);
    SamplerSetBuilder samplers;
    samplers.setProgram(m_meshLightProgram);
    samplers.mapSampler("lightcolor", "red");
    samplers.mapSampler("diffuse_specular", "diffuse_specular");
    samplers.mapSampler("normal_depth", "normal_depth");
    m_meshLightSamplers = samplers.getSamplerSet();

    // Reseeded on every call, so each object layer gets the same four random values in child order
    // every time.
    RandomGenerator rng(LIGHT_SEED);
    for (const LightwaveSceneLoader::Node* child = item.firstChild; child != nullptr; child = child->nextSibling)
    {
        if (child->kind == LightwaveSceneLoader::NK_LIGHT)
        {
            Reference<Node> light;
            if (child->lightType == LIGHTWAVE_SPOT_LIGHT)
                light = new SpotLight(child->lightColor, child->lightIntensity, child->lightRange, child->coneAngle,
                                      child->edgeAngle);
            else if (child->lightType == LIGHTWAVE_POINT_LIGHT)
                light = new PointLight(child->lightColor, child->lightIntensity, child->lightRange);
            else
                continue;
            loader.setupNodeTransformControllers(light, *child, true);
            NodeConnector::insertChildSibling(parent, light, true);
            m_lights.push_back(light);
        }
        else if (child->kind == LightwaveSceneLoader::NK_OBJECT_LAYER)
        {
            Reference<Drawable> sub(new SubModel(mesh->getIndexBins()[1]));
            Reference<Node> node(sub.get());
            loader.setupNodeTransformControllers(node, *child, true);
            if (motion == MLM_ROTATORS)
            {
                // Frequencies are |d|·1.5 + 1, so never below 1. A value of 0.5 gives 1.75. The
                // phases use the raw values.
                float d1 = rng.nextFloat(), d2 = rng.nextFloat(), d3 = rng.nextFloat(), d4 = rng.nextFloat();
                SentinelLightRotator::attach(node, Reference<SentinelLightRotator>(new SentinelLightRotator(
                                                       std::fabs(d4) * 1.5f + 1.0f, d3, std::fabs(d2) * 1.5f + 1.0f, d1)));
            }
            // Kept disabled in the graph; drawMeshLights draws these nodes itself through
            // m_meshLights.
            node->setEnabled(false);
            NodeConnector::insertChildSibling(parent, node, true);
            m_meshLights.push_back(sub);
        }
    }
    return true;
}

// A count the particle system rejects is logged and returns false before any member changes.
bool SentinelLights::setupParticleLights(int count, ParticleLayout layout)
{
    Reference<ParticleSystem> particles(new ParticleSystem());
    if (!particles->setCount(count))
    {
        Logger::getInstance()->logf("SentinelLights::setupParticleLights() cannot hold %d particles", count);
        return false;
    }
    // Uses the same seed as the mesh lights, so each call scatters the particles identically.
    RandomGenerator rng(LIGHT_SEED);
    Array<ParticleSystem::Particle>& records = particles->getParticles();
    for (int i = 0; i < count; ++i)
    {
        ParticleSystem::Particle& particle = records[i];
        float dx = rng.nextFloat();
        if (layout == PL_ALONG_TUNNEL)
            particle.position.x = dx - (float(i) / 3071.0f) * 44.0f;
        else
            particle.position.x = dx * 10.0f - 50.0f;
        particle.position.y = rng.nextFloat() * 10.0f;
        particle.position.z = rng.nextFloat() * 10.0f;
        // The absolute value keeps value0 at 0.05 or more.
        particle.value0 = std::fabs(rng.nextFloat()) * 0.025f + 0.05f;
        // Kind 1 for the point program: an ember, not a star or desert dust.
        particle.value1 = 1.0f;
    }
    // The buffer is filled only after every record is written, before the sprites are created from
    // it.
    particles->updateVBO();

    // If the sprites fail, m_particleLights keeps its earlier value.
    if (!m_particleSprites.create("sentinel/particle", particles, "SentinelLights::setupParticleLights()"))
        return false;
    m_particleLights = particles;
    return true;
}

void SentinelLights::setMeshLightParameters(const Vector3<float>& normalOffset, const Vector4<float>& params)
{
    m_normalOffset = normalOffset;
    m_params = params;
}

// Reseeding each call gives every light the same phase and rate on every frame, so only time
// changes its value, which stays between 0 and 1. Light 0 always has phase 0. Example: rate 0.5 at
// time 0.25 gives |sin(0.5·0.25·8π)| = |sin π| = 0. A count of zero or less yields an empty
// vector.
void SentinelLights::computeFlicker(float time, int count, std::vector<float>& flicker)
{
    flicker.resize(size_t(count > 0 ? count : 0));
    RandomGenerator rng(FLICKER_SEED);
    for (int i = 0; i < count; ++i)
    {
        float phase = rng.nextFloat() * float(i) * 6.2831855f;
        float rate = rng.nextFloat();
        flicker[size_t(i)] = std::fabs(std::sin(rate * time * 3.1415927f * 8.0f + phase));
    }
}

// Returns without drawing until setupMeshLights has succeeded and created at least one mesh light.
void SentinelLights::drawMeshLights(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time,
                                    const Vector2<float>& invViewport, const float projCoeffs[5])
{
    if (m_meshLightProgram == nullptr || m_meshLightVertexArray == nullptr || m_meshLights.empty())
        return;
    RasterizerState rasterizer;
    setDefaultRasterizerState(rasterizer);
    rasterizer.cullEnabled = true;
    device->setRasterizerState(rasterizer);

    // The mask is read once and reused for every light's matrices.
    unsigned mask = m_meshLightProgram->getStandardUniformMask();
    device->setProgram(m_meshLightProgram);
    m_meshLightProgram->setUniform2f("viewport", invViewport.x, invViewport.y);
    m_meshLightProgram->setUniform1fv("projCoeffs", 5, projCoeffs);
    m_meshLightProgram->setUniform1f("NormalOffset", m_normalOffset.x);
    m_meshLightProgram->setUniform4fv("Params", 1, &m_params.x);
    device->setVertexArrayObject(m_meshLightVertexArray);
    if (m_meshLightSamplers != nullptr)
        device->setSamplerSet(m_meshLightSamplers);

    // Sizes m_flicker to the light count, so the index below stays in range.
    computeFlicker(time, int(m_meshLights.size()), m_flicker);
    for (size_t i = 0; i < m_meshLights.size(); ++i)
    {
        Reference<Drawable>& light = m_meshLights[i];
        m_meshLightProgram->setUniform1f("flicker", m_flicker[i]);
        // Uses each light's cached world matrix, so transforms must be updated before drawing.
        loadModelViewMatrices(device, viewMatrix * light->getTransform().m_worldMatrix, mask);
        light->onDraw(device, time);
    }
    // Unbinds the vertex array so later draws don't inherit it.
    device->setVertexArrayObject(Reference<VertexArrayObject>());
}

void SentinelLights::drawForward(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time,
                                 const Vector2<float>& invViewport, const float projCoeffs[5])
{
    // Mesh lights draw with culling on; culling is then switched off for the sprites.
    drawMeshLights(device, viewMatrix, time, invViewport, projCoeffs);
    RasterizerState rasterizer;
    setDefaultRasterizerState(rasterizer);
    rasterizer.cullEnabled = false;
    device->setRasterizerState(rasterizer);
    m_particleSprites.draw(device, viewMatrix, &invViewport.x, projCoeffs, time);
}
