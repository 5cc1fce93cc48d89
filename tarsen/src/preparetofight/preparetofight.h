#pragma once

#include "deferredscene.h"
#include "partsetup/desertterrain.h"
#include "partsetup/pathparticles.h"
#include "partsetup/pointsprites.h"
#include "workitems/anchors.h"
#include "lightwavesceneloader.h"
#include "springfunctors.h"

#include "core/reference.h"
#include "math/plane.h"
#include "math/vector2.h"
#include "math/vector3.h"
#include "math/vector4.h"

#include <istream>
#include <ostream>
#include <vector>

class Envelope;
class Framebuffer;
class Mesh;
class Node;
class ParticleSystem;
class Program;
class SamplerSet;
class ShapeExtrude;
class SkyDome;
class SpringSystem;
class VertexArrayObject;
class WorkItem;

// The second part: on the same desert at dusk a fighter comes down out of the
// sky, lands and walks, trailing tentacles that swing on springs; strands grow
// where its soles touch the ground and along two tracks, dust drifts in a wide
// bowl, and from beat 228 its guns fire two blasters into the sky.
//
// Per frame the tentacle springs and their tubes, and the touch-down strands
// in their windows, are rewritten on the thread pool between onUpdate and
// onDraw. The spring step reads pins the main thread copied from the scene
// before queueing it, never the scene's nodes, so the scene update stays on
// the main thread alone.
class PrepareToFight : public DeferredScene
{
public:
    // Particles streaming along one blaster path.
    typedef PathParticleStream ParticleBlaster;

    // Three strands growing from a point where the fighter touched down.
    struct FighterTouchDown
    {
        FighterTouchDown();
        FighterTouchDown(const FighterTouchDown& other);
        FighterTouchDown& operator=(const FighterTouchDown& other);
        ~FighterTouchDown();

        Reference<ShapeExtrude> extrude;
        Reference<WorkItem> workItem;
        Vector3<float> position;
        float start;
        float stop;
    };

    enum
    {
        WORK_ITEM_COUNT = 3,
        FIRST_FIGHTER_ITEM = 2,
        END_FIGHTER_ITEM = 23,
        FIRST_BLASTER_ITEM = 14,
        END_BLASTER_ITEM = 16,
        TENTACLE_PARTICLES = 16,
        DUST_COUNT = 2048,
        BLASTER_PARTICLES = 1536,
        TOUCH_DOWN_BEAT_COUNT = 20
    };
    static const float TOUCH_DOWN_BEATS[TOUCH_DOWN_BEAT_COUNT];
    static const float BLASTER_BEAT;

    PrepareToFight();
    ~PrepareToFight() override;

    // The parameter records: the post-processing block, then the camera and
    // gamma-factor curves.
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

    // The camera an envelope value selects: its floor, clamped to the list.
    static int selectCamera(float value, int cameraCount);
    // Whether a touch-down's strands are rewritten at time (both ends inclusive).
    static bool isTouchDownActive(const FighterTouchDown& touchDown, float time);

    // Construction steps (the scene construction calls these in order).
    bool setupTentacles(int firstBlasterItem, int endBlasterItem, const std::vector<Reference<Node>>& springNodes,
                        LightwaveSceneLoader& loader, Reference<ShapeExtrude>& extrude,
                        Reference<SpringSystem>& springs, std::vector<SpringAnchor>& anchors);
    void warmUpTentacles(const Reference<Scene>& scene);
    void setupFighterTouchDowns(const Reference<Node>& fighterRoot, const std::vector<Reference<Node>>& meshNodes);
    bool setupDustParticles();
    bool setupBlasters();

    Reference<ShapeExtrude>& getTentacleExtrude() { return m_tentacleExtrude; }
    Reference<SpringSystem>& getTentacleSprings() { return m_tentacleSprings; }
    std::vector<SpringAnchor>& getTentacleAnchors() { return m_tentacleAnchors; }
    std::vector<FighterTouchDown>& getTouchDowns() { return m_touchDowns; }
    std::vector<ParticleBlaster>& getParticleBlasters() { return m_particleBlasters; }
    Reference<ParticleSystem>& getBlasterParticles() { return m_blasterParticles; }
    Reference<ParticleSystem>& getDustParticles() { return m_dust; }
    Reference<Envelope>& getCameraEnvelope() { return m_cameraEnvelope; }
    Reference<Envelope>& getGammaEnvelope() { return m_gammaEnvelope; }
    std::vector<Reference<Node>>& getCameras() { return m_cameras; }
    Reference<Scene>& getScene() { return m_scene; }
    Reference<Node>& getCurrentCamera() { return m_camera; }
    Reference<Node>& getDecalsNode() { return m_decalsNode; }
    std::vector<Reference<Node>>& getShadowLights() { return m_shadowLights; }
    Reference<WorkItem>& getWorkItem(int index) { return m_workItems[index]; }
    // Touch-downs queued by the last onUpdate (for checks).
    int getQueuedTouchDowns() const { return m_queuedTouchDowns; }

private:
    void setupWorkItem(int index, float time, float delta);
    // The scene construction's steps, each failing with a log line.
    bool createPostProcessing();
    bool readParameterFile();

    Reference<SkyDome> m_skyDome;
    Reference<WorkItem> m_workItems[WORK_ITEM_COUNT];
    Reference<Node> m_decalsNode;
    std::vector<Reference<Node>> m_shadowLights;
    std::vector<Reference<Framebuffer>> m_shadowMaps;
    Reference<ShapeExtrude> m_tentacleExtrude;
    Reference<SpringSystem> m_tentacleSprings;
    std::vector<SpringAnchor> m_tentacleAnchors;
    std::vector<FighterTouchDown> m_touchDowns;
    DesertTerrain m_terrain;
    Reference<ParticleSystem> m_dust;
    PointSprites m_dustSprites;
    std::vector<ParticleBlaster> m_particleBlasters;
    Reference<ParticleSystem> m_blasterParticles;
    PointSprites m_blasterSprites;
    Reference<Envelope> m_gammaEnvelope;
    // Where the tentacles hang this frame: the anchor nodes' world positions,
    // copied on the main thread for the spring step.
    std::vector<Vector3<float>> m_tentaclePins;
    int m_queuedTouchDowns;
};

// Collects, while the fighter's chain loads, the nodes of the null items
// named "SpringNode" (one tentacle each) and of the object layers 8 and 10
// (the soles that touch down).
class SpringAnchorCollector : public LightwaveSceneLoader::NodeOp
{
public:
    SpringAnchorCollector(std::vector<Reference<Node>>* springNodes, std::vector<Reference<Node>>* meshNodes);
    ~SpringAnchorCollector() override;
    void operator()(Reference<Node>& node, const LightwaveSceneLoader::Node& record) override;

private:
    std::vector<Reference<Node>>* m_springNodes;
    std::vector<Reference<Node>>* m_meshNodes;
};

// Keeps the tentacles above the ground plane y = 0.75 and the slope the
// tracks climb; never pins a particle.
class PrepareToFightSpringPhysicsFunc : public SpringPhysicsFunc
{
public:
    PrepareToFightSpringPhysicsFunc();
    bool evaluate(const Vector3<float>& previous, Vector3<float>& position) override;

    const Plane<float>& getGroundPlane() const { return m_groundPlane; }
    const Plane<float>& getSlopePlane() const { return m_slopePlane; }

private:
    Plane<float> m_groundPlane;
    Plane<float> m_slopePlane;
};
