#pragma once

#include "deferredscene.h"
#include "workitems/anchors.h"
#include "collision/intersectors.h"
#include "lightwavesceneloader.h"
#include "springfunctors.h"

#include "core/reference.h"
#include "math/vector3.h"
#include "math/vector4.h"
#include "scenegraph/drawable.h"

#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class Envelope;
class Framebuffer;
class ParticleFlow;
class Program;
class ShapeExtrude;
class SpringSystem;
class UniformsNode;
class WorkItem;

// The last part: two fighters of twelve body parts face each other in a
// vaulted stone hall and throw fire tubes at each other; the tubes fall,
// collide with the floor, the room's boxes and the other fighter, and shed
// particles that flow towards the fighters and, from beat 524, towards six
// balls on the floor, where they settle.
class TheFight : public DeferredScene
{
public:
    enum
    {
        FIGHTER_PART_COUNT = 12,
        SECOND_FIGHTER_FIRST_ITEM = 1,
        FIRST_FIGHTER_FIRST_ITEM = 13,
        FIRST_FLOOR_BALL_ITEM = 55,
        FLOOR_BALL_COUNT = 6,
        MINIMUM_ITEM_COUNT = 61,
        SIBENIK_MINIMUM_BINS = 11,
        PARTICLE_CAPACITY = 262144
    };

    // One fighter's two fire tubes: the swept mesh, the spring particles of
    // both tubes and one anchor record per tube.
    struct FighterFire
    {
        Reference<ShapeExtrude> extrude;
        Reference<SpringSystem> springSystem;
        std::vector<TentacleAnchor> anchors;
    };

    TheFight();
    ~TheFight() override;

    // The parameter records: the post-processing block, the camera curve, the
    // two fighters' glow and damage curves, the particle flow's seven values
    // and the gamma curve.
    bool readFromStream(std::istream& stream) override;
    // The part's own records, after the post-processing block.
    bool readOwnRecords(std::istream& stream);
    bool writeToStream(std::ostream& stream) override;

    void onUpdate(float time, float delta) override;
    void onDraw(Reference<Device>& device, float time, float delta) override;
    // Beats at which the part first draws with states its start does not use.
    std::vector<float> getWarmUpBeats() const override;
    void onDrawGeometry(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time) override;
    Reference<Scene> createScene() override;
    // Eight pieces of the mesh "debris" thrown up from origin at time, each
    // keyed every 1/30 beat until it reaches the floor and shown from time
    // until it lands; appended to out. Nothing when the mesh is missing or has
    // no index bins. The part does not use it.
    static void createDebris(std::vector<Reference<Node>>& out, const Vector3<float>& origin, float time);

    // The camera an envelope value selects: its floor, clamped to the list.
    static int selectCamera(float value, int cameraCount);
    // The glow of the first and second fighter at time t over their curves' values.
    static float firstFighterGlow(float envelopeValue, float time);
    static float secondFighterGlow(float envelopeValue, float time);

    // False, with a log line, when the scene's records cannot serve as the
    // part's scene: fewer than 61 records, a fighter record that is not an
    // object layer of layer 1 to 12, or the two fighters' body parts in a
    // different layer order (their collision boxes share one table of centres).
    static bool checkSceneRecords(const std::vector<LightwaveSceneLoader::Node>& records);

    // Collision shapes (main thread).
    void setupEnvironmentIntersectors(const LightwaveSceneLoader& loader);
    void updateFighterIntersectors(std::vector<Reference<BoxIntersector>>& fighterIntersectors,
                                   const std::vector<Reference<Node>>& fighterNodes);
    void updateEnvironmentIntersectors();
    // The tubes of each fighter, aimed at the other one's back.
    bool setupFirstFighterFire();
    bool setupSecondFighterFire();
    bool setupFighterFire(Reference<ShapeExtrude>& extrude, Reference<SpringSystem>& springSystem,
                          std::vector<TentacleAnchor>& anchors, const std::vector<Reference<Node>>& sourceNodes,
                          const std::vector<Reference<Node>>& targetNodes, const float* startTimes, int count,
                          int sourceIndex, int targetIndex);
    // Attractors, the update pass and, when one is due, one emission pass.
    void updateParticleFlow(Reference<Device>& device, float time, float delta);
    // Which schedule entry fires at time (marking it done), -1 for none.
    int takeDueEmission(float time);

    // For checks.
    std::vector<Reference<Intersector>>& getEnvironment() { return m_environment; }
    std::vector<Reference<BoxIntersector>>& getFighter1Intersectors() { return m_fighter1Intersectors; }
    std::vector<Reference<BoxIntersector>>& getFighter2Intersectors() { return m_fighter2Intersectors; }
    std::vector<Reference<Node>>& getFighter1Nodes() { return m_fighter1Nodes; }
    std::vector<Reference<Node>>& getFighter2Nodes() { return m_fighter2Nodes; }
    std::vector<Vector3<float>>& getFighterBoxCentres() { return m_fighterBoxCentres; }
    FighterFire& getFighter1Fire() { return m_fighter1Fire; }
    FighterFire& getFighter2Fire() { return m_fighter2Fire; }
    Reference<WorkItem>& getWorkItem(int i) { return m_workItems[i]; }
    std::vector<std::pair<float, bool>>& getEmissionSchedule() { return m_emissionSchedule; }
    Reference<ParticleFlow>& getParticleFlow() { return m_particleFlow; }
    std::vector<Reference<Node>>& getFloorBalls() { return m_floorBalls; }
    const Vector4<float>* getSpheres() const { return m_spheres; }
    float getAttractForce() const { return m_attractForce; }
    float getFloorDamping() const { return m_floorDamping; }
    float getFighter1Glow() const { return m_fighter1Glow; }
    float getFighter2Glow() const { return m_fighter2Glow; }
    Reference<Node>& getEmitter() { return m_emitter; }
    Reference<Node>& getDecalsNode() { return m_decalsNode; }
    std::vector<Reference<Node>>& getCameras() { return m_cameras; }
    Reference<Node>& getCurrentCamera() { return m_camera; }
    Reference<Scene>& getScene() { return m_scene; }
    float* getTimePointer() { return &m_time; }
    void setTime(float time) { m_time = time; }

private:
    bool createPostProcessing();
    bool readParameterFile();
    bool createRoom(LightwaveSceneLoader& loader, Reference<Node>& root, Reference<Node>& roomProgram);
    bool createFighters(LightwaveSceneLoader& loader, Reference<Node>& roomProgram, Reference<Node>& fighterProgram);
    bool createTubes(Reference<Node>& fighterModel, const Reference<Program>& program, FighterFire& fire,
                     float* glow, float* damage);
    bool createParticles(Reference<Node>& fighterProgram, Reference<Node>& particleProgram);
    void createDecals(Reference<Node>& particleProgram);

    Reference<WorkItem> m_workItems[2];
    std::vector<Reference<Node>> m_shadowLights;
    std::vector<Reference<Framebuffer>> m_shadowMaps;
    std::vector<Reference<Intersector>> m_environment;
    std::vector<Reference<SphereIntersector>> m_sphereIntersectors;
    std::vector<Reference<BoxIntersector>> m_fighter1Intersectors;
    std::vector<Reference<Node>> m_fighter1Nodes;
    std::vector<Reference<BoxIntersector>> m_fighter2Intersectors;
    std::vector<Reference<Node>> m_fighter2Nodes;
    std::vector<Vector3<float>> m_fighterBoxCentres;
    FighterFire m_fighter1Fire;
    FighterFire m_fighter2Fire;
    float m_fighter1Glow;
    float m_fighter1Damage;
    Reference<Envelope> m_fighter1GlowEnvelope;
    Reference<Envelope> m_fighter1DamageEnvelope;
    float m_fighter2Glow;
    float m_fighter2Damage;
    Reference<Envelope> m_fighter2GlowEnvelope;
    Reference<Envelope> m_fighter2DamageEnvelope;
    float m_time;
    float m_deltaTime;
    float m_decayTime;
    float m_fighterAttractForce;
    float m_ballAttractForce;
    float m_attractForce;
    float m_fighterFloorDamping;
    float m_ballFloorDamping;
    float m_floorDamping;
    float m_velocityScale;
    Vector3<float> m_force;
    Vector4<float> m_spheres[6];
    std::vector<std::pair<float, bool>> m_emissionSchedule;
    Reference<ParticleFlow> m_particleFlow;
    Reference<Program> m_updateProgram;
    Reference<UniformsNode> m_updateUniforms;
    Reference<Program> m_geometryProgram;
    Reference<UniformsNode> m_geometryUniforms;
    Reference<Node> m_emitter;
    std::vector<Reference<Node>> m_floorBalls;
    Reference<Envelope> m_gammaEnvelope;
    Reference<Node> m_decalsNode;
    // True while the tube meshes are mapped for the work items.
    bool m_tubesMapped;
    // Uniform "pointScale" of the particles' program: half the frame's height
    // in pixels, so that a particle keeps its size in the world at any resolution.
    float m_pointScale;
};

// Loader callback that gives every fighter body part a collision box from
// the fighter's box table, by layer; a record of another kind is left out,
// and one whose layer has no table entry is refused with a log line.
class FighterIntersectorsOp : public LightwaveSceneLoader::NodeOp
{
public:
    FighterIntersectorsOp(std::vector<Reference<BoxIntersector>>* boxes, std::vector<Reference<Node>>* nodes);
    ~FighterIntersectorsOp() override;
    void operator()(Reference<Node>& node, const LightwaveSceneLoader::Node& record) override;

    // The box of a layer (1 to 12) in the body part's space; false outside.
    static bool getBox(int layer, Vector3<float>& centre, Vector3<float>& halfExtents);
    bool hasRefused() const { return m_refused; }

private:
    std::vector<Reference<BoxIntersector>>* m_boxes;
    std::vector<Reference<Node>>* m_nodes;
    bool m_refused;
};

// The tube particles' collision: the floor (pins a particle that hits only
// it), the room's boxes and, until beat 524, the target fighter's boxes. Every
// query keeps its contacts to itself, so both tube chains may run at once
// over the same shapes.
class TheFightSpringPhysicsFunc : public SpringPhysicsFunc
{
public:
    TheFightSpringPhysicsFunc(const std::vector<Reference<Intersector>>* environment,
                              const std::vector<Reference<BoxIntersector>>* fighterIntersectors, const float* time);
    bool evaluate(const Vector3<float>& previous, Vector3<float>& position) override;

private:
    const std::vector<Reference<Intersector>>* m_environment;
    const std::vector<Reference<BoxIntersector>>* m_fighterIntersectors;
    const float* m_time;
};

// Draws a particle flow's live particles as points.
class ParticleFlowModel : public Drawable
{
public:
    explicit ParticleFlowModel(const Reference<ParticleFlow>& flow);
    ~ParticleFlowModel() override;
    void onDraw(Reference<Device>& device, float time) override;

private:
    Reference<ParticleFlow> m_particleFlow;
};
