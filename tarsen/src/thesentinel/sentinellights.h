#pragma once

#include "partsetup/pointsprites.h"

#include "thesentinel/oscillator.h"

#include "lightwavesceneloader.h"

#include "core/reference.h"
#include "math/matrix4.h"
#include "math/vector2.h"
#include "math/vector3.h"
#include "math/vector4.h"
#include "scenegraph/controller.h"
#include "scenegraph/drawable.h"
#include "scenegraph/node.h"

#include <vector>

class Device;
class ParticleSystem;
class Program;
class SamplerSet;
class VertexArrayObject;

// Turns a node a little back and forth about its heading and pitch: each
// update sets the node's rotation to a base rotation plus two sine offsets
// (amplitude 0.3 radians) of a quarter of the time. The base is the rotation
// the node had when the rotator last found it changed by someone else (a
// rotation controller that runs first rewrites it every frame), so the
// offsets follow the beat: the same time gives the same rotation, however
// many frames were drawn before, and they never add up from frame to frame.
// A node whose transform was cached without its rotation is made to use
// and rebuild its rotation again.
class SentinelLightRotator : public Controller
{
public:
    SentinelLightRotator(float headingFrequency, float headingPhase, float pitchFrequency, float pitchPhase);
    ~SentinelLightRotator() override;

    void update(Node* node, float time) override;

    const Oscillator& getHeadingOscillator() const { return m_headingOscillator; }
    const Oscillator& getPitchOscillator() const { return m_pitchOscillator; }

    // Adds the rotator to the node and marks the node's rotation as animated,
    // so that Scene::cacheTransforms never freezes it.
    static void attach(const Reference<Node>& node, const Reference<SentinelLightRotator>& rotator);

private:
    Oscillator m_headingOscillator;
    Oscillator m_pitchOscillator;
    Vector3<float> m_base;
    Vector3<float> m_lastRotation;
    bool m_applied;
};

// The sentinel's three kinds of light, shared by the parts that show it:
// - lights the scene file parents to the sentinel's item, created as real
//   lights under the sentinel's body;
// - mesh lights: copies of the "sentinel" mesh's second index bin (its
//   glowing parts), placed by the object items the scene file parents to the
//   sentinel, disabled in the scene graph and drawn by drawForward straight
//   into the light accumulation with "deferred/meshlight" and a flicker of
//   their own;
// - particle lights: a fixed cloud of points drawn in the same pass with
//   "sentinel/particle".
//
// Use: during the part's scene construction call setupMeshLights (with the
// sentinel's body node and item) and setupParticleLights; at the end of the
// lighting pass (the part's onDrawForward) call drawForward. All on the main
// thread. A part that never set up the mesh lights (or whose set-up failed)
// draws only its particle lights, and one without particles only its mesh
// lights.
class SentinelLights
{
public:
    // Where the particle lights lie.
    enum ParticleLayout
    {
        // Along the tunnel: particle i near x = -44 * i / 3071, y and z in [-10, 10).
        PL_ALONG_TUNNEL,
        // In the box x in [-60, -40), y and z in [-10, 10).
        PL_BOX
    };

    // Whether each mesh light also turns under a SentinelLightRotator, with
    // frequencies and phases drawn from a generator seeded with 0x12345678.
    enum MeshLightMotion
    {
        MLM_FROM_SCENE,
        MLM_ROTATORS
    };

    SentinelLights();
    ~SentinelLights();

    // For each child item of item, in file order: a point (LightWave type 1)
    // or spot (type 2) light, or a disabled mesh light over bin 1 of
    // "sentinel", with the child's transform and controllers, appended to
    // parent's children; other kinds are skipped. Then the program, vertex
    // array and samplers ("lightcolor" <- "red", "diffuse_specular",
    // "normal_depth") of the mesh lights. False, with a log line and no mesh
    // lights, when "sentinel" (with two bins) or "deferred/meshlight" is not
    // registered.
    bool setupMeshLights(Reference<Node>& parent, LightwaveSceneLoader& loader, const LightwaveSceneLoader::Node& item,
                         MeshLightMotion motion);
    // count particles drawn from a generator seeded with 0x12345678 (four
    // draws each: x, y, z, then the size value0 = |draw| * 0.025 + 0.05),
    // laid out as layout says, never moved afterwards; then their program,
    // vertex array and samplers ("particle" <- "pointlight",
    // "normal_depth", "diffuse_specular"). False, with a log line and no
    // particle lights, for a count below 1 or a missing program.
    bool setupParticleLights(int count, ParticleLayout layout);

    // The mesh lights' uniforms "NormalOffset" (normalOffset.x) and "Params".
    void setMeshLightParameters(const Vector3<float>& normalOffset, const Vector4<float>& params);

    // The forward pass: the mesh lights with culling on, each with its
    // flicker, then the particle lights with culling off (culling stays off).
    // invViewport and projCoeffs are the deferred renderer's "viewport" and
    // "projCoeffs". Leaves the framebuffer, blend and depth states as found.
    void drawForward(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time,
                     const Vector2<float>& invViewport, const float projCoeffs[5]);

    // Mesh light i's flicker at time: |sin(rate * time * pi * 8 + phase)|
    // with phase = draw * i * 2 pi and rate the next draw of a generator
    // seeded with 0xDEADBEEF, restarted every frame; depends only on time and i.
    static void computeFlicker(float time, int count, std::vector<float>& flicker);

    const std::vector<Reference<Drawable>>& getMeshLights() const { return m_meshLights; }
    const std::vector<Reference<Node>>& getLights() const { return m_lights; }
    Reference<ParticleSystem>& getParticleLights() { return m_particleLights; }
    const Reference<Program>& getMeshLightProgram() const { return m_meshLightProgram; }
    const Reference<Program>& getParticleLightProgram() const { return m_particleSprites.getProgram(); }
    const std::vector<float>& getLastFlicker() const { return m_flicker; }

private:
    void drawMeshLights(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time,
                        const Vector2<float>& invViewport, const float projCoeffs[5]);

    std::vector<Reference<Drawable>> m_meshLights;
    std::vector<Reference<Node>> m_lights;
    Reference<Program> m_meshLightProgram;
    Reference<VertexArrayObject> m_meshLightVertexArray;
    Reference<SamplerSet> m_meshLightSamplers;
    Reference<ParticleSystem> m_particleLights;
    PointSprites m_particleSprites;
    Vector3<float> m_normalOffset;
    Vector4<float> m_params;
    std::vector<float> m_flicker;
};
