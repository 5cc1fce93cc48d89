#pragma once

#include "deferredscene.h"
#include "workitems/anchors.h"
#include "collision/intersectors.h"
#include "lightwavesceneloader.h"
#include "thesentinel/sentinellights.h"

#include "core/reference.h"
#include "math/vector3.h"
#include "math/vector4.h"

#include <istream>
#include <ostream>
#include <vector>

class Envelope;
class Framebuffer;
class ParticleSystem;
class Program;
class ShapeExtrude;
class SpringSystem;
class WorkItem;

// The fifth part: the sentinel hangs in the stone tunnel over six statues.
// Its sixteen tentacles grow downward, drift in a force field that moves with
// the beat and slide over the collision boxes and spheres the scene file
// places; its glowing mesh lights turn slowly and flicker, and a cloud of
// point lights hangs around it.
//
// The scene update and the tentacles (springs, then their tubes) run on the
// thread pool between onUpdate and onDraw.
class TheGun : public DeferredScene
{
public:
    enum
    {
        WORK_ITEM_COUNT = 2,
        TENTACLE_COUNT = 16,
        TENTACLE_PARTICLES = 8,
        STATUE_COUNT = 6,
        PARTICLE_LIGHT_COUNT = 2048,
        // The sixth record of the scene file is the sentinel.
        SENTINEL_ITEM = 5
    };

    // The beats the tentacles grow over, before the part starts.
    static constexpr float TENTACLE_START = 356.0f;
    static constexpr float TENTACLE_END = 360.0f;

    TheGun();
    ~TheGun() override;

    // The post-processing block, the camera curve, the mesh lights' normal
    // offset and parameters, two reserved values, the gamma-factor curve.
    bool readFromStream(std::istream& stream) override;
    // The part's own records, after the post-processing block.
    bool readOwnRecords(std::istream& stream);
    bool writeToStream(std::ostream& stream) override;

    void onUpdate(float time, float delta) override;
    void onDraw(Reference<Device>& device, float time, float delta) override;
    void onDrawForward(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time) override;
    Reference<Scene> createScene() override;

    // Collision boxes and spheres from the records whose names hold
    // "intersectionbox" or "intersectionsphere", placed as at time 0.
    void setupIntersectors(LightwaveSceneLoader& loader);
    // The sixteen spring chains hanging from the sentinel's record, their
    // anchors and their tubes. False, with a log line, when the record lacks
    // its position channels.
    bool setupTentacles(LightwaveSceneLoader& loader, const LightwaveSceneLoader::Node& item);
    // The sentinel's lights and mesh lights, each turning slowly, read from
    // the sentinel part's own scene; without that file (or its sentinel) the
    // part simply has no mesh lights.
    void setupMeshLights(Reference<Node>& parent);
    // The 2048 point lights in the box round the gun.
    bool setupParticleLights();

    // The camera an envelope value selects: its floor, clamped to the list.
    static int selectCamera(float value, int cameraCount);

    const std::vector<Reference<Intersector>>& getIntersectors() const { return m_intersectors; }
    Reference<SpringSystem>& getTentacleSprings() { return m_tentacleSprings; }
    Reference<ShapeExtrude>& getTentacleExtrude() { return m_tentacleExtrude; }
    const std::vector<TentacleAnchor>& getTentacleAnchors() const { return m_tentacleAnchors; }
    const std::vector<Reference<Drawable>>& getMeshLights() const { return m_sentinelLights.getMeshLights(); }
    const Reference<Program>& getMeshLightProgram() const { return m_sentinelLights.getMeshLightProgram(); }
    Reference<ParticleSystem>& getParticleLights() { return m_sentinelLights.getParticleLights(); }
    SentinelLights& getSentinelLights() { return m_sentinelLights; }
    const std::vector<Reference<Node>>& getStatues() const { return m_statues; }
    std::vector<Reference<Node>>& getShadowLights() { return m_shadowLights; }
    Reference<Envelope>& getCameraEnvelope() { return m_cameraEnvelope; }
    Reference<Envelope>& getGammaEnvelope() { return m_gammaEnvelope; }
    const Vector3<float>& getNormalOffset() const { return m_normalOffset; }
    const Vector4<float>& getParams() const { return m_params; }
    float getCurrentTime() const { return m_currentTime; }
    void setCurrentTime(float time) { m_currentTime = time; }

private:
    // The scene construction's steps, each failing with a log line.
    bool createPostProcessing();
    bool readParameterFile();
    // Everything below the root; false, with a log line, on the first failing step.
    bool createSceneGraph(LightwaveSceneLoader& loader, Reference<Node>& root);
    void createTunnel(Reference<Node>& programNode, const Reference<Program>& program);
    void createStatues(LightwaveSceneLoader& loader, Reference<Node>& programNode, const Reference<Program>& program);
    Reference<Node> createSentinel(LightwaveSceneLoader& loader, Reference<Node>& programNode,
                                   const Reference<Program>& program);
    bool createTentacleTubes(Reference<Node>& programNode, const Reference<Program>& program);

    Reference<WorkItem> m_workItems[WORK_ITEM_COUNT];
    std::vector<Reference<Node>> m_shadowLights;
    std::vector<Reference<Framebuffer>> m_shadowMaps;
    Reference<ShapeExtrude> m_tentacleExtrude;
    Reference<SpringSystem> m_tentacleSprings;
    std::vector<TentacleAnchor> m_tentacleAnchors;
    std::vector<Reference<Intersector>> m_intersectors;
    Vector3<float> m_normalOffset;
    Vector4<float> m_params;
    float m_reserved[2];
    // The mesh lights, the sentinel's own lights and the particle lights,
    // with how they are drawn.
    SentinelLights m_sentinelLights;
    Reference<Envelope> m_gammaEnvelope;
    float m_currentTime;
    // The statue nodes, in the scene's order (for checks).
    std::vector<Reference<Node>> m_statues;
};
