/*
 * Builds and draws the deferred light pass. Lights are gathered from the scene graph, sorted by
 * type with shadow casters last within each type, and written each frame as one point vertex per
 * light into a shared vertex buffer. initiateLights must succeed first: it looks up the programs,
 * builds one sampler set and one vertex array object per program slot, sizes the buffer for the
 * collected lights and computes each type's index range. updateLightBuffer then refreshes the
 * vertices from the camera's view, and drawLightPass accumulates them into m_lightAccumulation,
 * with one draw per type or per light where a light needs its own texture or shadow map.
 */
#include "deferredscene.h"

#include "core/assert.h"
#include "core/logger.h"
#include "math/matrix3.h"
#include "rend/bufferiterator.h"
#include "rend/device.h"
#include "rend/framebuffer.h"
#include "rend/indexbuffer.h"
#include "rend/program.h"
#include "rend/programregistry.h"
#include "rend/samplerset.h"
#include "rend/texture.h"
#include "rend/vertexarrayobject.h"
#include "rend/vertexbuffer.h"
#include "scenegraph/camera.h"
#include "scenegraph/light.h"
#include "scenegraph/lights.h"
#include "scenegraph/scene.h"

#include <algorithm>

namespace
{
// The first MAX_LIGHT_TYPES names are indexed by light type, and the shadow variants follow at
// type + MAX_LIGHT_TYPES; the last name is the particle program. m_lightPrograms keeps this order.
const char* const LIGHT_PROGRAM_NAMES[LIGHT_PROGRAM_COUNT] = {
    "deferred/dirlight",        "deferred/pointlight",        "deferred/spotlight",
    "deferred/arealight",       "deferred/linearlight",       "deferred/cubelight",
    "deferred/ambientlight",    "deferred/projectivelight",   "deferred/dirlight_shadow",
    "deferred/pointlight_shadow", "deferred/spotlight_shadow", "deferred/arealight_shadow",
    "deferred/linearlight_shadow", "deferred/cubelight_shadow", "deferred/ambientlight_shadow",
    "deferred/projectivelight_shadow", "deferred/light_particle"};

// Every light program gets the same textures; a program without one of these
// samplers only has the mapping reported and left out.
const char* const LIGHT_SAMPLERS[][2] = {{"diffuse_specular", "diffuse_specular"},
                                          {"normal_depth", "normal_depth"},
                                          {"depth", "backbuffer_depth"},
                                          {"cubemap", "cubemaps/viruslight"},
                                          {"proj_tex", "pointlight"},
                                          {"particle", "pointlight"}};

// The TYPE_ constants are the low byte of each node type. They are compared with lightType() and
// used as indices into m_firstLight, m_firstShadowLight and the program table.
const int TYPE_DIRECTIONAL = NT_DIRECTIONALLIGHT & 0xff;
const int TYPE_POINT = NT_POINTLIGHT & 0xff;
const int TYPE_SPOT = NT_SPOTLIGHT & 0xff;
const int TYPE_AREA = NT_AREALIGHT & 0xff;
const int TYPE_LINEAR = NT_LINEARLIGHT & 0xff;
const int TYPE_CUBE = NT_CUBELIGHT & 0xff;
const int TYPE_AMBIENT = NT_AMBIENTLIGHT & 0xff;
const int TYPE_PROJECTIVE = NT_PROJECTIVELIGHT & 0xff;

// Its fields map in order to the position, normal, color and texcoord attributes at byte offsets
// 0, 12, 24 and 36, so light i starts at LIGHT_VERTEX_SIZE * i.
struct LightVertex
{
    Vector3<float> position;
    Vector3<float> params;
    Vector3<float> color;
    Vector3<float> axis;
};
static_assert(sizeof(LightVertex) == LIGHT_VERTEX_SIZE, "a light vertex is four packed vectors");

int lightType(const Light* light)
{
    return getLightType(light->getType());
}

// The texture a light brings to its own draw, or null for none.
Reference<Texture>* ownTexture(Light* light)
{
    // Returns a pointer to the light's own reference, so a caller can tell a type with no texture
    // of its own (null) from one whose texture is unset (null reference).
    switch (lightType(light))
    {
    case TYPE_CUBE:
        return &static_cast<CubeLight*>(light)->getCubeMap();
    case TYPE_PROJECTIVE:
        return &static_cast<ProjectiveLight*>(light)->getProjectionTexture();
    default:
        return nullptr;
    }
}
}

const char* getLightProgramName(int index)
{
    // An index outside the table gives an empty string instead of reading past the array.
    return index >= 0 && index < LIGHT_PROGRAM_COUNT ? LIGHT_PROGRAM_NAMES[index] : "";
}

// Orders lights by full node type. Within one type, non-casters come before casters, and
// drawLightPass relies on this when it treats a type's lights from m_firstShadowLight on as
// casters.
bool compareLights(Light* a, Light* b)
{
    if (a->getType() == b->getType())
        return !a->getCastShadows() && b->getCastShadows();
    return a->getType() < b->getType();
}

// Depth-first walk: the loop follows siblings and the recursion descends into each node's
// children.
void DeferredScene::collectLights(Node* node)
{
    for (; node != nullptr; node = node->getSibling().get())
    {
        if (isLightType(node->getType()))
        {
            // Types at or beyond MAX_LIGHT_TYPES are left out because initiateLights uses the type
            // as an index into count[] and m_firstLight.
            if (getLightType(node->getType()) < MAX_LIGHT_TYPES)
                m_lights.push_back(static_cast<Light*>(node));
            else
                Logger::getInstance()->logf("DeferredScene::collectLights() light %s has an unknown type %x",
                                            node->getName().c_str(), unsigned(node->getType()));
        }
        collectLights(node->getChild().get());
    }
}

bool DeferredScene::initiateLights()
{
    Logger* log = Logger::getInstance();
    // Cleared so that a repeated call rebuilds the tables instead of appending to them.
    m_lightPrograms.clear();
    m_lightSamplerSets.clear();
    m_lightVAOs.clear();

    SamplerSetBuilder builder;
    for (int i = 0; i < LIGHT_PROGRAM_COUNT; ++i)
    {
        Reference<Program> program = ProgramRegistry::get(LIGHT_PROGRAM_NAMES[i]);
        // Only the per-type programs are required. A missing shadow variant or particle program is
        // stored as null, with a null sampler set and later a null VAO, so every slot stays
        // aligned with LIGHT_PROGRAM_NAMES.
        if (!program && i < MAX_LIGHT_TYPES)
        {
            log->logf("DeferredScene::initiateLights() unable to find shader: %s", LIGHT_PROGRAM_NAMES[i]);
            return false;
        }
        m_lightPrograms.push_back(program);
        if (!program)
        {
            m_lightSamplerSets.push_back(Reference<SamplerSet>());
            continue;
        }
        builder.setProgram(program);
        builder.createSamplerSet();
        for (const auto& mapping : LIGHT_SAMPLERS)
            builder.mapSampler(mapping[0], mapping[1]);
        m_lightSamplerSets.push_back(builder.getSamplerSet());
    }

    m_lights.clear();
    if (m_scene != nullptr)
        collectLights(m_scene->getRoot().get());
    if (m_lights.empty())
    {
        log->log("DeferredScene::initiateLights() no lights defined");
        return false;
    }
    // The ranges below assume this sort groups each type's lights together in ascending type
    // order; stable_sort keeps scene order among equal lights.
    std::stable_sort(m_lights.begin(), m_lights.end(), compareLights);

    // m_firstLight[t]: lights of a type below t; m_firstShadowLight[t]: the
    // first caster among the lights of type t, counted from m_firstLight[t].
    int count[MAX_LIGHT_TYPES] = {};
    // Example: if types 0, 1 and 2 have 2, 0 and 3 lights, count is {2, 0, 3, ...} and
    // m_firstLight is {0, 2, 2, 5, ...}. If only the last light of type 2 casts shadows,
    // m_firstShadowLight[2] is 2.
    for (Light* light : m_lights)
        ++count[lightType(light)];
    m_firstLight[0] = 0;
    for (int t = 0; t < MAX_LIGHT_TYPES; ++t)
        m_firstLight[t + 1] = m_firstLight[t] + count[t];
    // A value of -1 marks a type with no caster, and drawLightPass then draws all of that type's
    // lights with the plain program.
    for (int t = 0; t <= MAX_LIGHT_TYPES; ++t)
        m_firstShadowLight[t] = -1;
    for (int t = 0; t < MAX_LIGHT_TYPES; ++t)
        for (int i = m_firstLight[t]; i < m_firstLight[t + 1]; ++i)
            if (m_lights[i]->getCastShadows())
            {
                m_firstShadowLight[t] = i - m_firstLight[t];
                break;
            }

    // Shadow casters are drawn with the shadow variant of their program.
    const int shadowTypes[] = {TYPE_SPOT, TYPE_PROJECTIVE};
    // Only spot and projective lights use a shadow variant, so their variant becomes required only
    // when that type has a caster.
    for (int t : shadowTypes)
        if (m_firstShadowLight[t] >= 0 && !m_lightPrograms[t + MAX_LIGHT_TYPES])
        {
            log->logf("DeferredScene::initiateLights() unable to find shader: %s",
                      LIGHT_PROGRAM_NAMES[t + MAX_LIGHT_TYPES]);
            return false;
        }
    // Lights that need a texture of their own and lack it are left out of the
    // light pass; say so once here.
    for (Light* light : m_lights)
    {
        // This loop only reports; the draw loops skip these lights themselves each frame.
        Reference<Texture>* texture = ownTexture(light);
        if (texture != nullptr && !*texture)
            log->logf("DeferredScene::initiateLights() light %s has no %s texture and is not drawn",
                      light->getName().c_str(), lightType(light) == TYPE_CUBE ? "cube map" : "projection");
        int t = lightType(light);
        if ((t == TYPE_SPOT || t == TYPE_PROJECTIVE) && light->getCastShadows() && !light->getShadowMap())
            log->logf("DeferredScene::initiateLights() light %s casts shadows but has no shadow map; it is not drawn",
                      light->getName().c_str());
    }

    // The buffer holds one vertex per collected light, sized here, so m_lights must not grow
    // before updateLightBuffer writes into it.
    m_lightBuffer = new VertexBuffer();
    m_lightBuffer->setStride(LIGHT_VERTEX_SIZE);
    m_lightBuffer->addAttribute(VS_POSITION, 0, 3);
    m_lightBuffer->addAttribute(VS_NORMAL, 12, 3);
    m_lightBuffer->addAttribute(VS_COLOR, 24, 3);
    m_lightBuffer->addAttribute(VS_TEXCOORD, 36, 3);
    if (!m_lightBuffer->create() || !m_lightBuffer->bind())
    {
        log->log("DeferredScene::initiateLights() unable to create the light buffer");
        return false;
    }
    // Null data only allocates storage; updateLightBuffer fills it each frame by mapping it.
    bool filled = m_lightBuffer->bufferData(size_t(LIGHT_VERTEX_SIZE) * m_lights.size(), nullptr, BU_STREAM_DRAW);
    m_lightBuffer->unbind();
    if (!filled)
    {
        log->log("DeferredScene::initiateLights() unable to create the light buffer");
        return false;
    }

    QV_ASSERT((MAX_LIGHT_TYPES*2 + 1) == m_lightPrograms.size());
    // A VAO slot is pushed for every program slot, null ones included, so m_lightVAOs lines up
    // with m_lightPrograms and m_lightSamplerSets.
    VertexArrayObjectBuilder vaoBuilder;
    for (const Reference<Program>& program : m_lightPrograms)
    {
        if (!program)
        {
            m_lightVAOs.push_back(Reference<VertexArrayObject>());
            continue;
        }
        vaoBuilder.setProgram(program);
        m_lightVAOs.push_back(vaoBuilder.buildVertexArrayObject(m_lightBuffer, Reference<IndexBuffer>()));
    }
    return true;
}

// Does nothing without a camera or before initiateLights has built the buffer. If bind or map
// fails, the buffer keeps its earlier contents.
void DeferredScene::updateLightBuffer()
{
    Camera* camera = getCamera();
    if (camera == nullptr || !m_lightBuffer || m_lights.empty())
        return;
    const Matrix4<float>& view = camera->getViewMatrix();
    Matrix3<float> view3;
    getMatrix3(view3, view);
    // Directions and axes go to view space through this matrix; for a view made only of rotation
    // and translation, it equals the rotation part.
    Matrix3<float> normalMatrix = transpose(inverse(view3));

    if (!m_lightBuffer->bind())
        return;
    LightVertex* vertex = static_cast<LightVertex*>(m_lightBuffer->map(BA_WRITE_ONLY));
    if (vertex == nullptr)
    {
        m_lightBuffer->unbind();
        return;
    }
    const Vector3<float> zero(0.0f, 0.0f, 0.0f);
    for (Light* light : m_lights)
    {
        const Transform& transform = light->getTransform();
        const Matrix4<float>& world = transform.m_worldMatrix;
        const Vector3<float>& p = transform.m_worldPosition;
        vertex->position = transformPoint(view, p);
        // Every field is reset first, so types that set only some fields (ambient sets none) leave
        // zeros rather than whatever the mapped memory held.
        vertex->params = zero;
        // The color is premultiplied: color (1, 0.5, 0) at intensity 2 is stored as (2, 1, 0).
        vertex->color = light->getColor() * light->getIntensity();
        vertex->axis = zero;
        switch (lightType(light))
        {
        case TYPE_DIRECTIONAL:
        {
            // The world Z row is normalized only when it is nonzero, which avoids a division by
            // zero; it then takes the place of the position.
            Vector3<float> direction = transformVector(normalMatrix, transform.getZRow());
            if (direction.lengthSquared() > 0.0f)
                direction.normalize();
            vertex->position = direction;
            vertex->params = Vector3<float>(0.0f, 0.0f, 1.0f);
            break;
        }
        case TYPE_POINT:
        {
            float r = static_cast<PointLight*>(light)->getRadius();
            vertex->params = Vector3<float>(r, r, r);
            break;
        }
        case TYPE_SPOT:
        {
            SpotLight* spot = static_cast<SpotLight*>(light);
            vertex->params = Vector3<float>(spot->getCosConeAngle(), spot->getCosInnerAngle(), spot->getRange());
            // The axis is the view-space direction of the light's local +Z: the world point one
            // unit along it, minus the world position.
            vertex->axis = transformVector(normalMatrix, transformPoint(world, Vector3<float>(0.0f, 0.0f, 1.0f)) - p);
            break;
        }
        case TYPE_AREA:
        {
            float r = static_cast<AreaLight*>(light)->getRadius();
            vertex->params = Vector3<float>(r, r, r);
            break;
        }
        case TYPE_LINEAR:
        {
            LinearLight* linear = static_cast<LinearLight*>(light);
            vertex->params = Vector3<float>(linear->getLength(), linear->getRadius(), 0.0f);
            // A linear light stores the view-space position of its far end, at local z = length,
            // rather than a direction.
            vertex->axis =
                transformPoint(view, transformPoint(world, Vector3<float>(0.0f, 0.0f, linear->getLength())));
            break;
        }
        case TYPE_CUBE:
        {
            float r = static_cast<CubeLight*>(light)->getRadius();
            vertex->params = Vector3<float>(r, r, r);
            break;
        }
        case TYPE_AMBIENT:
            break;
        case TYPE_PROJECTIVE:
        {
            ProjectiveLight* projective = static_cast<ProjectiveLight*>(light);
            vertex->params = Vector3<float>(projective->getCosConeAngle(), projective->getCosInnerAngle(),
                                            projective->getRange());
            vertex->axis = transformVector(normalMatrix, transformPoint(world, Vector3<float>(0.0f, 0.0f, 1.0f)) - p);
            // drawLightPass loads the projection matrix refreshed here, so for that matrix to
            // follow the camera, this call must come before the light pass in a frame.
            projective->updateProjectionMatrix(view);
            break;
        }
        }
        ++vertex;
    }
    m_lightBuffer->unmap();
    m_lightBuffer->unbind();
}

// Binds the slot's program, sampler set and VAO, and sets the shared uniforms. m_invWidth and
// m_invHeight come from drawLightPass. It is called again when switching to a shadow variant,
// because that variant is a separate program.
void DeferredScene::prepareLightProgram(Reference<Device>& device, int index)
{
    Reference<Program>& program = m_lightPrograms[index];
    device->setProgram(program);
    program->setUniform2f("viewport", m_invWidth, m_invHeight);
    program->setUniform1fv("projCoeffs", 5, m_projCoeffs);
    program->setUniform3f("XAxis", 1.0f, 0.0f, 0.0f);
    program->setUniform3f("YAxis", 0.0f, 1.0f, 0.0f);
    device->setSamplerSet(m_lightSamplerSets[index]);
    device->setVertexArrayObject(m_lightVAOs[index]);
}

void DeferredScene::drawLightPass(Reference<Device>& device, float time)
{
    const Matrix4<float>& view = getCamera()->getViewMatrix();
    // The viewport uniform gets reciprocals: a 1280 x 720 target gives 1/1280 and 1/720.
    m_invWidth = 1.0f / float(m_lightAccumulation->getWidth());
    m_invHeight = 1.0f / float(m_lightAccumulation->getHeight());

    device->setFramebuffer(m_lightAccumulation);
    const float clear[4] = {m_clearColor.x, m_clearColor.y, m_clearColor.z, m_clearColor.w};
    device->clearColorBuffer(0, clear);

    BlendState additive;
    setPorterDuffBlendState(additive, 9);
    // Depth test, depth writes and face culling are off, so each light point is drawn whatever the
    // depth buffer holds.
    DepthStencilState noDepth;
    setDefaultDepthStencilState(noDepth);
    noDepth.depthTest = false;
    noDepth.depthWrite = false;
    RasterizerState noCulling;
    setDefaultRasterizerState(noCulling);
    noCulling.cullEnabled = false;
    device->setBlendState(additive);
    device->setDepthStencilState(noDepth);
    device->setRasterizerState(noCulling);

    // Each light is one point: vertex first + j is m_lights[first + j].
    for (int t = 0; t < MAX_LIGHT_TYPES; ++t)
    {
        int first = m_firstLight[t];
        int n = m_firstLight[t + 1] - first;
        if (n == 0)
            continue;
        prepareLightProgram(device, t);
        if (t == TYPE_SPOT)
        {
            // Non-casters come first, so offsets 0 to s - 1 go in one draw; with no caster, s is n
            // and every spot light is drawn here.
            int s = m_firstShadowLight[TYPE_SPOT] > -1 ? m_firstShadowLight[TYPE_SPOT] : n;
            if (s > 0)
                device->drawArrays(PT_POINTS, first, s);
            if (s < n)
            {
                prepareLightProgram(device, TYPE_SPOT + MAX_LIGHT_TYPES);
                for (int j = s; j < n; ++j)
                {
                    Light* light = m_lights[first + j];
                    // Casters are drawn one at a time because each binds its own shadow map and
                    // matrix; disabled casters and casters without a map are skipped.
                    if (!light->isEnabled() || !light->getShadowMap())
                        continue;
                    device->setSampler("shadowmap", light->getShadowMap());
                    device->loadMatrix(MT_SHADOW_MATRIX, light->getShadowMatrix(), true);
                    device->drawArrays(PT_POINTS, first + j, 1);
                }
            }
        }
        else if (t == TYPE_CUBE)
        {
            for (int j = 0; j < n; ++j)
            {
                CubeLight* light = static_cast<CubeLight*>(m_lights[first + j]);
                if (!light->getCubeMap())
                    continue;
                // The texture matrix is the inverse of view * world, which takes view-space
                // positions into the light's local space for the cube-map lookup.
                Matrix4<float> toLight = inverse(view * light->getTransform().m_worldMatrix);
                device->setSampler("cubemap", light->getCubeMap());
                device->loadMatrix(MT_TEXTURE_MATRIX, toLight, true);
                device->drawArrays(PT_POINTS, first + j, 1);
            }
        }
        else if (t == TYPE_PROJECTIVE)
        {
            int s = m_firstShadowLight[TYPE_PROJECTIVE] > -1 ? m_firstShadowLight[TYPE_PROJECTIVE] : n;
            // Projective non-casters are also drawn one by one, because each binds its own
            // projection texture.
            for (int j = 0; j < s; ++j)
            {
                ProjectiveLight* light = static_cast<ProjectiveLight*>(m_lights[first + j]);
                if (!light->getProjectionTexture())
                    continue;
                device->setSampler("proj_tex", light->getProjectionTexture());
                device->loadMatrix(MT_TEXTURE_MATRIX, light->getProjectionMatrix(), true);
                device->drawArrays(PT_POINTS, first + j, 1);
            }
            if (s < n)
            {
                prepareLightProgram(device, TYPE_PROJECTIVE + MAX_LIGHT_TYPES);
                for (int j = s; j < n; ++j)
                {
                    ProjectiveLight* light = static_cast<ProjectiveLight*>(m_lights[first + j]);
                    if (!light->getProjectionTexture() || !light->getShadowMap())
                        continue;
                    device->setSampler("proj_tex", light->getProjectionTexture());
                    device->setSampler("shadowmap", light->getShadowMap());
                    device->loadMatrix(MT_TEXTURE_MATRIX, light->getProjectionMatrix(), true);
                    device->loadMatrix(MT_SHADOW_MATRIX, light->getShadowMatrix(), true);
                    device->drawArrays(PT_POINTS, first + j, 1);
                }
            }
        }
        else
        {
            device->drawArrays(PT_POINTS, first, n);
        }
        device->setVertexArrayObject(Reference<VertexArrayObject>());
    }

    // Point and cube lights are drawn a second time with the particle program, from the same
    // vertices.
    if (m_drawLightParticles)
    {
        Reference<Program>& program = m_lightPrograms[LIGHT_PARTICLE_PROGRAM];
        if (!program)
        {
            // The flag limits the missing-program message to once per DeferredScene instead of
            // once per frame.
            if (!m_missingParticleProgramReported)
                Logger::getInstance()->logf("DeferredScene::drawLightPass() unable to find shader: %s",
                                            LIGHT_PROGRAM_NAMES[LIGHT_PARTICLE_PROGRAM]);
            m_missingParticleProgramReported = true;
        }
        else
        {
            prepareLightProgram(device, LIGHT_PARTICLE_PROGRAM);
            program->setUniform1f("radiusScale", m_radiusScale);
            for (int t : {TYPE_POINT, TYPE_CUBE})
            {
                int n = m_firstLight[t + 1] - m_firstLight[t];
                if (n > 0)
                    device->drawArrays(PT_POINTS, m_firstLight[t], n);
            }
            device->setVertexArrayObject(Reference<VertexArrayObject>());
        }
    }

    // Forward drawing runs after all light accumulation, with the same view matrix and time.
    onDrawForward(device, view, time);
}
