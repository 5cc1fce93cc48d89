#pragma once

#include "part.h"

#include "core/reference.h"
#include "math/matrix4.h"
#include "math/vector4.h"
#include "scenegraph/node.h"
#include "scenegraph/nodetype.h"

#include <string>
#include <vector>

class Camera;
class Device;
class Envelope;
class Framebuffer;
class Light;
class Program;
class SamplerSet;
class Scene;
class StateSet;
class Texture;
class VertexArrayObject;
class VertexBuffer;

// Light programs: entry t draws lights of type t, entry t + MAX_LIGHT_TYPES
// shadow-casting lights of type t, and the last one the light sprites.
const int LIGHT_PROGRAM_COUNT = MAX_LIGHT_TYPES * 2 + 1;
const int LIGHT_PARTICLE_PROGRAM = MAX_LIGHT_TYPES * 2;
// Bytes of one light vertex: position, parameters, colour, axis.
const int LIGHT_VERTEX_SIZE = 48;

// A part that draws one scene graph with deferred shading: the geometry into
// the G-buffer ("gbuffer"), then every light as one point of a vertex buffer,
// expanded by its program over the pixels it reaches, into
// "light_accumulation", and then the part's post-processing chain.
//
// A subclass builds the scene (createScene), picks the camera, may draw over
// the G-buffer (onDrawGeometry) and into the lit picture (onDrawForward), and
// renders the shadow maps of its shadow-casting lights before it calls onDraw.
class DeferredScene : public Part
{
public:
    DeferredScene();
    ~DeferredScene() override;

    bool initiate() override;
    void terminate() override;
    void onUpdate(float time, float delta) override;
    void onDraw(Reference<Device>& device, float time, float delta) override;

    // Inside the geometry pass: what is drawn multiplies the albedo in the
    // G-buffer and is depth tested against the scene without writing depth.
    virtual void onDrawGeometry(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time);
    // After the lights, drawing into the light accumulation buffer with
    // additive blending and no depth test.
    virtual void onDrawForward(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time);
    virtual Reference<Scene> createScene() = 0;

    // Looks up the light programs and builds their sampler sets, collects and
    // sorts the scene's lights and builds the light vertex buffer. False with a
    // log message when a required program is missing or the scene has no lights.
    bool initiateLights();

    // Shadow maps, drawn into the light's own shadow framebuffer before onDraw.
    // They store the matrix from camera view space into the map in the light.
    void drawSpotLightShadowMap(Reference<Device>& device, Reference<Framebuffer>& shadowBuffer,
                                Reference<Node>& light, unsigned nodeMask);
    void drawProjectiveLightShadowMap(Reference<Device>& device, Reference<Framebuffer>& shadowBuffer,
                                      Reference<Node>& light, unsigned nodeMask);
    void drawPointLightShadowMap(Reference<Device>& device, Reference<Framebuffer>& shadowBuffer,
                                 Reference<Node>& light, unsigned nodeMask);
    void drawDirectionalLightShadowMap(Reference<Device>& device, Reference<Framebuffer>& shadowBuffer,
                                       Reference<Node>& light, unsigned nodeMask);
    // Rotations of the six cube faces (+X, -X, +Y, -Y, +Z, -Z).
    static void computeCubeFaceMatrices(Matrix4<float> faces[6]);

    void setCamera(const Reference<Node>& camera) { m_camera = camera; }
    // The current camera node, or null when it is not a camera.
    Camera* getCamera();
    void setPreviousViewMatrix(const Matrix4<float>& viewMatrix) { m_previousViewMatrix = viewMatrix; }
    void setDrawLightParticles(bool draw) { m_drawLightParticles = draw; }
    void setRadiusScale(float scale) { m_radiusScale = scale; }
    void setAccumulationClearColor(const Vector4<float>& color) { m_clearColor = color; }

protected:
    void collectLights(Node* node);
    void updateLightBuffer();
    void setupCameraMatrices(Reference<Device>& device, Camera* camera, int width, int height);
    void drawGeometryPass(Reference<Device>& device, float time);
    void drawLightPass(Reference<Device>& device, float time);
    void prepareLightProgram(Reference<Device>& device, int index);
    void handOverToPostProcessing(Reference<Device>& device, Camera* camera, float time);
    // Binds and clears a spot or projective light's shadow framebuffer, sets
    // the light's projection, stores its shadow matrix and returns its view.
    Matrix4<float> setupLightShadowView(Reference<Device>& device, Reference<Framebuffer>& shadowBuffer, Node* light,
                                        float range, float cosConeAngle, const float clearColor[4]);
    // Draws the scene's depth from a light with "shadows/spotlight".
    void drawLightShadowPass(Reference<Device>& device, const Matrix4<float>& lightView, unsigned nodeMask,
                             bool shadowPass);
    // The preconditions of a shadow-map pass (reported when they fail).
    bool canDrawShadowMap(Reference<Framebuffer>& shadowBuffer, Reference<Node>& light, NodeType type);

    std::vector<Reference<Program>> m_lightPrograms;
    std::vector<Reference<SamplerSet>> m_lightSamplerSets;
    std::vector<Light*> m_lights;
    Reference<VertexBuffer> m_lightBuffer;
    std::vector<Reference<VertexArrayObject>> m_lightVAOs;
    int m_firstLight[MAX_LIGHT_TYPES + 1];
    int m_firstShadowLight[MAX_LIGHT_TYPES + 1];

    Reference<Scene> m_scene;
    Reference<StateSet> m_stateSet;
    Reference<Node> m_camera;
    Matrix4<float> m_previousViewMatrix;
    Reference<Framebuffer> m_gbuffer;
    Reference<Framebuffer> m_lightAccumulation;
    bool m_drawLightParticles;
    Vector4<float> m_clearColor;
    float m_radiusScale;
    float m_invWidth;
    float m_invHeight;
    float m_projCoeffs[5];
    std::vector<Reference<Node>> m_cameras;
    Reference<Envelope> m_cameraEnvelope;

private:
    // Light sprites were asked for but their program is missing (reported once).
    bool m_missingParticleProgramReported;
};

// The order of the light list: by type code; within a type, lights without
// shadows first.
bool compareLights(Light* a, Light* b);

// Names of the light programs, by entry.
const char* getLightProgramName(int index);
