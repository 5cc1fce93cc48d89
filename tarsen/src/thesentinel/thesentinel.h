#pragma once

#include "deferredscene.h"
#include "workitems/anchors.h"
#include "thesentinel/oscillator.h"
#include "thesentinel/sentinellights.h"

#include "core/reference.h"
#include "math/vector3.h"
#include "math/vector4.h"

#include <istream>
#include <ostream>
#include <vector>

class Envelope;
class Framebuffer;
class LightwaveSceneLoader;
class ShapeExtrude;
class SpringSystem;
class WorkItem;

// The fourth scene: the sentinel glides head first down a carved stone
// tunnel, sixteen tentacles trailing behind it as spring chains swept into
// tubes every frame. Its glowing parts flicker straight into the lit picture,
// lights it carries sweep the walls red, braziers burn amber along the
// benches and embers drift in the dark. The camera's field of view follows
// a curve plus a slow sine.
//
// The scene update and the tentacles (springs, then their tubes) run on the
// thread pool between onUpdate and onDraw.
class TheSentinel : public DeferredScene
{
public:
    enum
    {
        WORK_ITEM_COUNT = 2,
        TENTACLE_COUNT = 16,
        TENTACLE_PARTICLES = 8,
        PARTICLE_LIGHT_COUNT = 3072
    };

    // The part's beats on the timeline.
    static constexpr float START_BEAT = 292.0f;
    static constexpr float STOP_BEAT = 360.0f;
    // The field of view handed to the camera stays within these (degrees).
    static constexpr float MIN_FIELD_OF_VIEW = 1.0f;
    static constexpr float MAX_FIELD_OF_VIEW = 179.0f;

    TheSentinel();
    ~TheSentinel() override;

    // The parameter records: the post-processing block, the camera curve,
    // the mesh lights' normal offset and parameters, two reserved values,
    // the field-of-view oscillator, the gamma-factor and field-of-view curves.
    bool readFromStream(std::istream& stream) override;
    // The part's own records, after the post-processing block.
    bool readOwnRecords(std::istream& stream);
    bool writeToStream(std::ostream& stream) override;

    void onUpdate(float time, float delta) override;
    void onDraw(Reference<Device>& device, float time, float delta) override;
    void onDrawForward(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time) override;
    Reference<Scene> createScene() override;

    // The scene construction's steps for the sentinel's item (index 1).
    bool setupTentacles(LightwaveSceneLoader& loader, const LightwaveSceneLoader::Node& item);
    bool setupMeshLights(Reference<Node>& parent, LightwaveSceneLoader& loader, const LightwaveSceneLoader::Node& item);
    bool setupParticleLights();

    // The camera an envelope value selects: its floor, clamped to the list.
    static int selectCamera(float value, int cameraCount);
    // A field of view the camera accepts: degrees clamped to
    // [MIN_FIELD_OF_VIEW, MAX_FIELD_OF_VIEW]; not a number gives 45.
    static float clampFieldOfView(float degrees);
    // The curve plus the oscillator at time - START_BEAT, before clamping.
    float computeFieldOfView(float time) const;
    // True when a draw of the tree from root with nodeMask would reach a
    // drawable (what a shadow pass with that mask could draw).
    static bool drawsWithMask(Node* root, unsigned nodeMask);

    Reference<Envelope>& getCameraEnvelope() { return m_cameraEnvelope; }
    Reference<Envelope>& getGammaEnvelope() { return m_gammaEnvelope; }
    Reference<Envelope>& getFieldOfViewEnvelope() { return m_fieldOfViewEnvelope; }
    Oscillator& getFieldOfViewOscillator() { return m_fieldOfViewOscillator; }
    const Vector3<float>& getNormalOffset() const { return m_normalOffset; }
    const Vector4<float>& getParams() const { return m_params; }
    std::vector<Reference<Node>>& getCameras() { return m_cameras; }
    Reference<Scene>& getScene() { return m_scene; }
    std::vector<Reference<Node>>& getShadowLights() { return m_shadowLights; }
    Reference<SpringSystem>& getTentacleSprings() { return m_tentacleSprings; }
    Reference<ShapeExtrude>& getTentacleExtrude() { return m_tentacleExtrude; }
    std::vector<TentacleAnchor>& getTentacleAnchors() { return m_tentacleAnchors; }
    SentinelLights& getSentinelLights() { return m_lights; }
    // Shadow passes the last onDraw drew.
    int getShadowPassCount() const { return m_shadowPassCount; }

private:
    bool createPostProcessing();
    bool readParameterFile();
    // Cameras, lights, tunnel, sentinel, tentacles and embers under root;
    // false (logged) on missing content.
    bool createSceneGraph(LightwaveSceneLoader& loader, Reference<Node>& root);
    // Spends no shadow-map pass on lights that have nothing to cast onto.
    void dropShadowsWithoutCasters(Node* root);

    Reference<WorkItem> m_workItems[WORK_ITEM_COUNT];
    std::vector<Reference<Node>> m_shadowLights;
    std::vector<Reference<Framebuffer>> m_shadowMaps;
    Reference<ShapeExtrude> m_tentacleExtrude;
    Reference<SpringSystem> m_tentacleSprings;
    std::vector<TentacleAnchor> m_tentacleAnchors;
    Vector3<float> m_normalOffset;
    Vector4<float> m_params;
    float m_reserved[2];
    SentinelLights m_lights;
    Reference<Envelope> m_gammaEnvelope;
    Reference<Envelope> m_fieldOfViewEnvelope;
    Oscillator m_fieldOfViewOscillator;
    int m_shadowPassCount;
    bool m_fieldOfViewClampReported;
};
