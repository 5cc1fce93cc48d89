#pragma once

#include "deferredscene.h"
#include "partsetup/desertterrain.h"
#include "partsetup/pathparticles.h"
#include "partsetup/pointsprites.h"

#include "workitems/anchors.h"
#include "springfunctors.h"

#include "core/reference.h"
#include "math/plane.h"
#include "math/vector2.h"
#include "math/vector3.h"
#include "math/vector4.h"
#include "scenegraph/drawable.h"

#include <istream>
#include <ostream>
#include <vector>

class BlitStageObserver;
class Cubify;
class Envelope;
class Framebuffer;
class LightwaveSceneLoader;
class Mesh;
class Node;
class ParticleSystem;
class Program;
class SamplerSet;
class ShapeExtrude;
class SkyDome;
class SpringSystem;
class UniformsNode;
class VertexArrayObject;
class WorkItem;

// The third scene: high above the plateau, in a cool sky of white clouds.
// Tentacles hang from the scene's animated items and swing as spring chains;
// a pipe grows along the "Pipe" item and drops 32 branches. Neither is drawn
// as a tube: every frame both tube meshes are captured by transform feedback
// into points that are drawn as small cubes. Dust and particle streams along
// the pipe paths glow in the air.
//
// The scene update, the tentacle springs and the rewriting of both tube meshes
// run on the thread pool between onUpdate and onDraw.
class TheSkies : public DeferredScene
{
public:
    // One particle stream along a pipe or branch path.
    typedef PathParticleStream ParticleBlaster;

    enum
    {
        WORK_ITEM_COUNT = 2,
        TENTACLE_ROOT_ITEM = 23,
        // Items below a tentacle's first item that one tentacle may have.
        MIN_TENTACLE_NODES = 2,
        MAX_TENTACLE_NODES = TENTACLE_MAX_NODES,
        BRANCH_PAIRS = 16,
        PIPE_PARTICLES = 2048,
        BRANCH_PARTICLES = 512,
        DUST_COUNT = 2048,
        CUBE_CAPACITY = 262144
    };

    // Path range of every tentacle and the beats at which the part starts.
    static constexpr float TENTACLE_START = 132.0f;
    static constexpr float TENTACLE_END = 148.0f;
    static constexpr float PART_START = 244.0f;
    // Smallest cubify curve value the capture divides by.
    static constexpr float MIN_CUBIFY_SCALE = 1.0e-3f;

    TheSkies();
    ~TheSkies() override;

    // The parameter records: the post-processing block, the camera curve,
    // four raw cubify base values, the gamma-factor and cubify curves.
    bool readFromStream(std::istream& stream) override;
    // The part's own records, after the post-processing block.
    bool readOwnRecords(std::istream& stream);
    bool writeToStream(std::ostream& stream) override;

    void onUpdate(float time, float delta) override;
    void onDraw(Reference<Device>& device, float time, float delta) override;
    // Beats at which the part first draws with states its start does not use.
    std::vector<float> getWarmUpBeats() const override;
    void onDrawGeometry(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time) override;
    void onDrawForward(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time) override;
    Reference<Scene> createScene() override;

    // The camera a curve value selects: its floor, clamped to the list.
    static int selectCamera(float value, int cameraCount);
    // The capture's "params": base with x scaled by the curve value and y
    // divided by it. A value below MIN_CUBIFY_SCALE (or not finite) counts as
    // MIN_CUBIFY_SCALE, so the result is always finite.
    static Vector4<float> computeCubifyParams(const Vector4<float>& base, float scale);

    // Construction steps (the scene construction calls these). setupTentacles
    // is false, with a log line, when the scene has no tentacle root item;
    // chains of fewer than MIN_TENTACLE_NODES or more than MAX_TENTACLE_NODES
    // items are left out with a log line. setupPipeExtrude is null, with a log
    // line and no blasters, when the scene has no "Pipe" item or its path is
    // too short to sweep.
    bool setupTentacles(Reference<Node>& parent, LightwaveSceneLoader& loader);
    void warmUpTentacles(Reference<Scene>& scene);
    Reference<Mesh> setupPipeExtrude(LightwaveSceneLoader& loader);
    void setupBlasters();
    void setupDustParticles();

    Reference<ShapeExtrude>& getTentacleExtrude() { return m_tentacleExtrude; }
    Reference<SpringSystem>& getTentacleSprings() { return m_tentacleSprings; }
    std::vector<TentacleAnchor>& getTentacleAnchors() { return m_tentacleAnchors; }
    Reference<ShapeExtrude>& getPipeExtrude() { return m_pipeExtrude; }
    const std::vector<ParticleBlaster>& getParticleBlasters() const { return m_particleBlasters; }
    Reference<ParticleSystem>& getBlasterParticles() { return m_blasterParticles; }
    Reference<ParticleSystem>& getDust() { return m_dust; }
    Reference<Cubify>& getCubify() { return m_cubify; }
    Reference<Envelope>& getCameraEnvelope() { return m_cameraEnvelope; }
    Reference<Envelope>& getGammaEnvelope() { return m_gammaEnvelope; }
    Reference<Envelope>& getCubifyEnvelope() { return m_cubifyEnvelope; }
    const Vector4<float>& getCubifyBaseParams() const { return m_cubifyBaseParams; }
    const Vector4<float>& getCubifyParams() const { return m_cubifyParams; }
    const Vector4<float>& getSlopePlane() const { return m_slopePlane; }
    std::vector<Reference<Node>>& getCameras() { return m_cameras; }
    Reference<Node>& getCurrentCamera() { return m_camera; }
    Reference<Scene>& getScene() { return m_scene; }
    Reference<Node>& getDecalsNode() { return m_decalsNode; }
    Reference<Node>& getTentacleModel() { return m_tentacleModel; }
    Reference<Node>& getPipeModel() { return m_pipeModel; }
    std::vector<Reference<Node>>& getShadowLights() { return m_shadowLights; }
    // Told where the part's own stages of a frame ("cubify capture", "shadow
    // maps", "sky and particles") begin and end, to time them; null for none.
    void setStageObserver(BlitStageObserver* observer) { m_stageObserver = observer; }

private:
    void setupWorkItem(int index, float time, float delta);
    void captureCubifyGeometry(Reference<Device>& device, float time, float delta);
    // Scene construction steps, each failing with a log line.
    bool createPostProcessing();
    bool readParameterFile();
    bool createSurfaces(LightwaveSceneLoader& loader, Reference<Node>& surfaceProgram);
    Reference<Node> createTubeModel(const Reference<Program>& program, const Reference<Mesh>& mesh);
    void createVegetation(Reference<Node>& after, Reference<Node>& vegetationProgram);
    void createCubes(Reference<Node>& after);

    Reference<SkyDome> m_skyDome;
    Reference<WorkItem> m_workItems[WORK_ITEM_COUNT];
    Reference<Node> m_decalsNode;
    std::vector<Reference<Node>> m_shadowLights;
    std::vector<Reference<Framebuffer>> m_shadowMaps;
    Reference<ShapeExtrude> m_tentacleExtrude;
    Reference<SpringSystem> m_tentacleSprings;
    std::vector<TentacleAnchor> m_tentacleAnchors;
    Reference<ShapeExtrude> m_pipeExtrude;
    DesertTerrain m_terrain;
    Reference<Envelope> m_cubifyEnvelope;
    Vector4<float> m_cubifyBaseParams;
    Vector4<float> m_cubifyParams;
    Vector4<float> m_slopePlane;
    Reference<Cubify> m_cubify;
    Reference<Program> m_cubifyProgram;
    Reference<UniformsNode> m_cubifyUniforms;
    Reference<Node> m_tentacleModel;
    Reference<Node> m_pipeModel;
    Reference<ParticleSystem> m_dust;
    PointSprites m_dustSprites;
    std::vector<ParticleBlaster> m_particleBlasters;
    Reference<ParticleSystem> m_blasterParticles;
    PointSprites m_blasterSprites;
    Reference<Envelope> m_gammaEnvelope;
    // The beat of the last frame drawn; a frame that does not follow it
    // closely starts a new run of the part (see onDraw).
    float m_lastDrawnTime;
    BlitStageObserver* m_stageObserver;
};

// Keeps the tentacle particles above the ground (y = 0.75) and above the
// slope under the pyramid; never pins a particle.
class TheSkiesTentaclesSpringPhysicsFunc : public SpringPhysicsFunc
{
public:
    TheSkiesTentaclesSpringPhysicsFunc();
    bool evaluate(const Vector3<float>& previous, Vector3<float>& position) override;

    const Plane<float>& getGround() const { return m_ground; }
    const Plane<float>& getSlope() const { return m_slope; }

private:
    Plane<float> m_ground;
    Plane<float> m_slope;
};

// Draws the points of the last cubify capture (nothing before the first one
// or when it captured nothing); the program above it turns them into cubes.
class CubifyModel : public Drawable
{
public:
    explicit CubifyModel(const Reference<Cubify>& cubify);
    ~CubifyModel() override;
    void onDraw(Reference<Device>& device, float time) override;

private:
    Reference<Cubify> m_cubify;
};
