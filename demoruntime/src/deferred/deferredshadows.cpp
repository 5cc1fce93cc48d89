/*
 * Renders scene depth from a light into that light's shadow framebuffer, using one method per
 * light type, each gated by canDrawShadowMap. Spot and projective lights share two steps.
 * setupLightShadowView builds a perspective frustum from the light's cone and stores on the light
 * a matrix from camera view space into the map's texture space. drawLightShadowPass then draws
 * with "shadows/spotlight" and front-face culling. Point lights cover all six cube faces in one
 * draw through a uniform array of face rotations, and directional lights use an orthographic
 * projection. Every pass resets the shared state set and switches program and sampler changes off
 * only while the scene draws.
 */
#include "deferredscene.h"

#include "core/assert.h"
#include "core/logger.h"
#include "math/mathutil.h"
#include "rend/device.h"
#include "rend/framebuffer.h"
#include "rend/program.h"
#include "rend/programregistry.h"
#include "scenegraph/light.h"
#include "scenegraph/lights.h"
#include "scenegraph/scene.h"
#include "scenegraph/state.h"

#include <cmath>

namespace
{
const float SPOT_SHADOW_CLEAR[4] = {0.0f, 0.0f, 0.0f, 0.0f};
const float PROJECTIVE_SHADOW_CLEAR[4] = {0.0f, 1.0f, 0.0f, 0.0f};

// Maps clip space to texture space: [-1, 1] to [0, 1] in x, y and depth.
Matrix4<float> biasMatrix()
{
    // For example, x = -1 in clip space lands at 0, x = 0 at 0.5 and x = 1 at 1, with w taken as
    // 1.
    return Matrix4<float>(0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f,
                          1.0f);
}

Reference<Program> findShadowProgram(const char* name)
{
    Reference<Program> program = ProgramRegistry::get(name);
    if (!program)
        Logger::getInstance()->logf("DeferredScene: unable to find shader: %s; no shadow map drawn", name);
    return program;
}

void depthOnlyBlendState(BlendState& blend)
{
    setDefaultBlendState(blend);
    // Only colour writes are masked; depth writes follow whatever depth-stencil state is current.
    for (bool& write : blend.colorMask)
        write = false;
}

// Binds and clears a shadow framebuffer and sets the light's projection.
void beginShadowMap(Reference<Device>& device, Reference<Framebuffer>& shadowBuffer,
                    const Matrix4<float>& projection, const float clearColor[4])
{
    device->setFramebuffer(shadowBuffer);
    device->clearColorBuffer(0, clearColor);
    device->clearDepthStencilBuffer(0, 1.0f, 0);
    device->setMatrix(MT_PROJECTION_MATRIX, projection);
}

// Resets the state stacks and stacks the named program for every program
// node below; null (reported) when the program is missing.
Reference<Program> pushShadowProgram(Reference<Device>& device, Reference<StateSet>& stateSet, const char* name)
{
    stateSet->setDevice(device);
    // The reset discards anything an earlier pass left on the stacks before the shadow program is
    // pushed.
    stateSet->reset();
    Reference<Program> program = findShadowProgram(name);
    if (!program)
        return program;
    stateSet->pushProgram(program);
    stateSet->setOverrideProgram(program);
    return program;
}

// Draws the scene from the light with program switching and samplers off,
// so no node can change what the shadow program draws.
void drawShadowCasters(Reference<Device>& device, Scene& scene, Reference<StateSet>& stateSet,
                       const Matrix4<float>& view, unsigned nodeMask, bool shadowPass)
{
    device->setProgramsEnabled(false);
    device->setSamplersEnabled(false);
    // The shadow-pass flag is raised only around this one draw, so later passes through the same
    // state set draw normally.
    if (shadowPass)
        stateSet->setShadowPass(true);
    scene.draw(view, stateSet, nodeMask);
    if (shadowPass)
        stateSet->setShadowPass(false);
    device->setProgramsEnabled(true);
    device->setSamplersEnabled(true);
}
}

Matrix4<float> DeferredScene::setupLightShadowView(Reference<Device>& device, Reference<Framebuffer>& shadowBuffer,
                                                   Node* light, float range, float cosConeAngle,
                                                   const float clearColor[4])
{
    float aspect = float(shadowBuffer->getWidth()) / float(shadowBuffer->getHeight());
    // The field of view is the cone angle plus a 5-degree margin: a cosConeAngle of 0.5 gives 60 +
    // 5 = 65 degrees. The far plane sits 5 units beyond the range.
    float fieldOfView = radToDeg(std::acos(cosConeAngle)) + 5.0f;
    Matrix4<float> projection;
    setPerspective(projection, fieldOfView, aspect, 0.1f, range + 5.0f);
    beginShadowMap(device, shadowBuffer, projection, clearColor);

    // The light looks down its local +z: its own placement turned half round.
    const Transform& transform = light->getTransform();
    Vector3<float> angles = transform.m_rotation * -1.0f;
    // The Euler angles are negated, then x is replaced by π minus x, which turns the light half
    // round about its x axis.
    angles.x = float(M_PI) - angles.x;
    Matrix4<float> rotation;
    fromEulerAngles(rotation, angles);
    // The translation goes into the last column, so the matrix takes the light's space to world
    // space, and its inverse is the light's view.
    rotation(0, 3) = transform.m_translation.x;
    rotation(1, 3) = transform.m_translation.y;
    rotation(2, 3) = transform.m_translation.z;
    Matrix4<float> lightView = inverse(rotation);

    const Matrix4<float>& cameraWorld = m_camera->getTransform().m_worldMatrix;
    // The product is applied right to left: camera space to world, world to the light's view, then
    // its clip space, then texture space. Both callers pass a Light, which this cast depends on.
    static_cast<Light*>(light)->setShadowMatrix(biasMatrix() * (projection * (lightView * cameraWorld)));
    return lightView;
}

bool DeferredScene::canDrawShadowMap(Reference<Framebuffer>& shadowBuffer, Reference<Node>& light, NodeType type)
{
    QV_ASSERT(shadowBuffer != 0);
    QV_ASSERT(light != 0 && light->getType() == type);
    QV_ASSERT(m_camera != 0);
    // The same conditions are checked again in the result, so the pass is skipped whenever an
    // assertion does not stop execution. The scene and the state set are also required here.
    return shadowBuffer != nullptr && light != nullptr && light->getType() == type && m_camera != nullptr &&
           m_scene != nullptr && m_stateSet != nullptr;
}

void DeferredScene::drawSpotLightShadowMap(Reference<Device>& device, Reference<Framebuffer>& shadowBuffer,
                                           Reference<Node>& light, unsigned nodeMask)
{
    if (!canDrawShadowMap(shadowBuffer, light, NT_SPOTLIGHT))
        return;
    SpotLight* spot = static_cast<SpotLight*>(light.get());
    Matrix4<float> lightView = setupLightShadowView(device, shadowBuffer, spot, spot->getRange(),
                                                    spot->getCosConeAngle(), SPOT_SHADOW_CLEAR);
    // Only spot lights raise the state set's shadow-pass flag; projective lights pass false at the
    // call below.
    drawLightShadowPass(device, lightView, nodeMask, true);
}

void DeferredScene::drawProjectiveLightShadowMap(Reference<Device>& device, Reference<Framebuffer>& shadowBuffer,
                                                 Reference<Node>& light, unsigned nodeMask)
{
    if (!canDrawShadowMap(shadowBuffer, light, NT_PROJECTIVELIGHT))
        return;
    ProjectiveLight* projective = static_cast<ProjectiveLight*>(light.get());
    Matrix4<float> lightView = setupLightShadowView(device, shadowBuffer, projective, projective->getRange(),
                                                    projective->getCosConeAngle(), PROJECTIVE_SHADOW_CLEAR);
    drawLightShadowPass(device, lightView, nodeMask, false);
}

void DeferredScene::drawLightShadowPass(Reference<Device>& device, const Matrix4<float>& lightView, unsigned nodeMask,
                                        bool shadowPass)
{
    // The override program is set for projective lights too: without it
    // every program node below would stack nothing while switching is off.
    if (!pushShadowProgram(device, m_stateSet, "shadows/spotlight"))
        return;

    BlendState blend;
    depthOnlyBlendState(blend);
    m_stateSet->pushBlendState(blend);
    RasterizerState rasterizer;
    setDefaultRasterizerState(rasterizer);
    // Front faces are culled, and a positive offset pushes the stored depth away from the light.
    rasterizer.cullFace = FACE_FRONT;
    rasterizer.polygonOffset = true;
    rasterizer.polygonOffsetMode = PO_FILL;
    rasterizer.polygonOffsetFactor = 2.0f;
    rasterizer.polygonOffsetUnits = 2.0f;
    m_stateSet->pushRasterizerState(rasterizer);

    drawShadowCasters(device, *m_scene, m_stateSet, lightView, nodeMask, shadowPass);

    // The pops match the program pushed by pushShadowProgram and the blend and rasterizer states
    // pushed above.
    m_stateSet->popProgram();
    m_stateSet->popBlendState();
    m_stateSet->popRasterizerState();
}

void DeferredScene::computeCubeFaceMatrices(Matrix4<float> faces[6])
{
    // Entries 0 and 1 turn ±90 degrees about Y for ±X, entries 2 and 3 turn ±90 about X for ±Y,
    // and entries 4 and 5 turn 0 and 180 about Y for ±Z.
    const float angles[6] = {90.0f, -90.0f, 90.0f, -90.0f, 0.0f, 180.0f};
    for (int i = 0; i < 6; ++i)
    {
        if (i == 2 || i == 3)
            setRotationX(faces[i], degToRad(angles[i]));
        else
            setRotationY(faces[i], degToRad(angles[i]));
    }
}

void DeferredScene::drawPointLightShadowMap(Reference<Device>& device, Reference<Framebuffer>& shadowBuffer,
                                            Reference<Node>& light, unsigned nodeMask)
{
    if (!canDrawShadowMap(shadowBuffer, light, NT_POINTLIGHT))
        return;
    PointLight* point = static_cast<PointLight*>(light.get());
    float aspect = float(shadowBuffer->getWidth()) / float(shadowBuffer->getHeight());
    Matrix4<float> projection;
    // A 90-degree field of view spans exactly one cube face, and the far plane is the light's
    // radius.
    setPerspective(projection, 90.0f, aspect, 0.25f, point->getRadius());
    Matrix4<float> faces[6];
    computeCubeFaceMatrices(faces);

    // The map is cleared before the program lookup, so a missing program still leaves a cleared
    // map.
    beginShadowMap(device, shadowBuffer, projection, SPOT_SHADOW_CLEAR);
    Reference<Program> program = pushShadowProgram(device, m_stateSet, "shadows/pointlight");
    if (!program)
        return;
    // The six matrices are sent as one array of 6 transposed matrices starting at faces[0].m,
    // which relies on the array being contiguous.
    program->setUniformMatrix4fv("cameraMatrix", 6, true, faces[0].m);
    BlendState blend;
    depthOnlyBlendState(blend);
    m_stateSet->pushBlendState(blend);
    Matrix4<float> view;
    // The view passed to the scene is only a translation to the light's world position; the face
    // rotations reach the shader through the uniform.
    setTranslation(view, point->getTransform().m_worldPosition);
    drawShadowCasters(device, *m_scene, m_stateSet, view, nodeMask, false);
    m_stateSet->popProgram();
    m_stateSet->popBlendState();
}

void DeferredScene::drawDirectionalLightShadowMap(Reference<Device>& device, Reference<Framebuffer>& shadowBuffer,
                                                  Reference<Node>& light, unsigned nodeMask)
{
    if (!canDrawShadowMap(shadowBuffer, light, NT_DIRECTIONALLIGHT))
        return;
    Matrix4<float> projection;
    // The orthographic volume is sized from the buffer's pixel dimensions, with depth from 0.1 to
    // 1024.
    setOrtho(projection, float(shadowBuffer->getWidth()), float(shadowBuffer->getHeight()), 0.1f, 1024.0f);
    Matrix4<float> view = inverse(light->getTransform().m_worldMatrix);

    beginShadowMap(device, shadowBuffer, projection, SPOT_SHADOW_CLEAR);
    if (!pushShadowProgram(device, m_stateSet, "shadows/dirlight"))
        return;
    drawShadowCasters(device, *m_scene, m_stateSet, view, nodeMask, false);
    m_stateSet->popProgram();
}
