#pragma once

#include "deferredscene.h"
#include "partsetup/desertterrain.h"
#include "partsetup/pointsprites.h"

#include "core/reference.h"
#include "math/vector2.h"
#include "math/vector3.h"
#include "math/vector4.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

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
class VertexArrayObject;
class WorkItem;

// The first part: a desert of stepped pyramids at dusk. Stone letters rise
// from the sand, an aeroplane circles through cube clouds, walkers follow the
// road, outline letters are drawn in the air and pipes grow over the plaza,
// dropping branches and sparks, under a sky dome and a field of stars.
//
// The scene update and the rewriting of the two swept meshes run on the
// thread pool between onUpdate and onDraw.
class Intro : public DeferredScene
{
public:
    // One stream of blaster particles spiralling along a pipe or branch path.
    struct ParticleBlaster
    {
        ParticleBlaster();
        ParticleBlaster(const ParticleBlaster& other);
        ParticleBlaster& operator=(const ParticleBlaster& other);
        ~ParticleBlaster();

        Reference<Envelope> pathEnvelopes[3]; // x, y, z of the path, in beats
        float start;
        float stop;
        float radius;
        int firstParticle;
        int particleCount;
    };

    enum
    {
        WORK_ITEM_COUNT = 3,
        OUTLINE_PATH_COUNT = 9,
        FIRST_OUTLINE_ITEM = 15,
        STAR_COUNT = 2048
    };

    Intro();
    ~Intro() override;

    // The parameter records: the post-processing block, then the camera,
    // gamma-factor and decal-alpha curves.
    bool readFromStream(std::istream& stream) override;
    bool writeToStream(std::ostream& stream) override;
    // The three curves behind the post-processing block, each replaced by a
    // new envelope before it is read; false when one of them fails to read.
    static bool readCurves(std::istream& stream, Reference<Envelope>& camera, Reference<Envelope>& gamma,
                           Reference<Envelope>& decalAlpha);

    void onUpdate(float time, float delta) override;
    void onDraw(Reference<Device>& device, float time, float delta) override;
    // Beats at which the part first draws with states its start does not use.
    std::vector<float> getWarmUpBeats() const override;
    void onDrawGeometry(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time) override;
    void onDrawForward(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time) override;
    Reference<Scene> createScene() override;

    // Which chains a frame at time queues: the outline letters and the pipes
    // are rewritten only inside their beat windows.
    static bool isOutlineWindow(float time);
    static bool isPipeWindow(float time);
    static bool isBlasterWindow(float time);
    // The camera an envelope value selects: its floor, clamped to the list.
    static int selectCamera(float value, int cameraCount);
    // How long a swept path stays visible: outline letters started before 80
    // until 80, the others until 110; pipe paths started before 87 until 94,
    // the others until 110.
    static float outlineVisibleUntil(float start);
    static float pipeVisibleUntil(float start);

    // Swept meshes and particles (the scene construction calls these).
    bool setupOutlineExtrude(LightwaveSceneLoader& loader);
    Reference<Mesh> setupPipeExtrude(LightwaveSceneLoader& loader, Reference<Node>& chainStart);
    void setupBlasters();
    bool setupStars();

    Reference<ShapeExtrude>& getOutlineExtrude() { return m_outlineExtrude; }
    // The outline letters' paths, whose glow is drawn while they are enabled.
    const std::vector<Reference<Node>>& getOutlinePaths() const { return m_outlinePaths; }
    Reference<ShapeExtrude>& getPipeExtrude() { return m_pipeExtrude; }
    const std::vector<ParticleBlaster>& getParticleBlasters() const { return m_particleBlasters; }
    Reference<ParticleSystem>& getBlasterParticles() { return m_blasterParticles; }
    Reference<ParticleSystem>& getStarParticles() { return m_starParticles; }
    Reference<Envelope>& getCameraEnvelope() { return m_cameraEnvelope; }
    Reference<Envelope>& getGammaEnvelope() { return m_gammaEnvelope; }
    Reference<Envelope>& getDecalAlphaEnvelope() { return m_decalAlphaEnvelope; }
    std::vector<Reference<Node>>& getCameras() { return m_cameras; }
    Reference<Scene>& getScene() { return m_scene; }
    Reference<Node>& getCurrentCamera() { return m_camera; }
    Reference<Node>& getDecalsNode() { return m_decalsNode; }
    Reference<Node>& getTerrainDecalNode() { return m_terrainDecalNode; }
    Reference<Node>& getAeroplane() { return m_aeroplane; }
    const Vector4<float>& getAeroplanePosition() const { return m_aeroplanePosition; }
    std::vector<Reference<Node>>& getShadowLights() { return m_shadowLights; }
    // Chains queued by the last onUpdate, by index (for checks).
    bool wasQueued(int index) const { return m_queued[index]; }

private:
    void setupWorkItem(int index, float time, float delta);
    // The scene construction's steps, each failing with a log line.
    bool createPostProcessing();
    bool readParameterFile();
    bool createLitGeometry(LightwaveSceneLoader& loader, Reference<Node>& ambient, Reference<Node>& litProgram);
    void createDecals(Reference<Node>& after);
    // The outline letters' glow: their paths drawn again, self-lit, over the lit picture.
    bool setupOutlineGlow(const Reference<Mesh>& mesh, const std::vector<Reference<Node>>& paths);
    void drawOutlineGlow(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time);

    Reference<SkyDome> m_skyDome;
    Reference<WorkItem> m_workItems[WORK_ITEM_COUNT];
    Reference<Node> m_decalsNode;
    Reference<Node> m_terrainDecalNode;
    Reference<Node> m_aeroplane;
    std::vector<Reference<Node>> m_shadowLights;
    std::vector<Reference<Framebuffer>> m_shadowMaps;
    Reference<ShapeExtrude> m_outlineExtrude;
    Reference<ShapeExtrude> m_pipeExtrude;
    Reference<Program> m_outlineGlowProgram;
    Reference<VertexArrayObject> m_outlineGlowVertexArray;
    Reference<SamplerSet> m_outlineGlowSamplers;
    std::vector<Reference<Node>> m_outlinePaths;
    Reference<ParticleSystem> m_blasterParticles;
    std::vector<ParticleBlaster> m_particleBlasters;
    PointSprites m_blasterSprites;
    Reference<ParticleSystem> m_starParticles;
    PointSprites m_starSprites;
    DesertTerrain m_terrain;
    Vector4<float> m_aeroplanePosition;
    Reference<Envelope> m_gammaEnvelope;
    float m_decalAlpha;
    Reference<Envelope> m_decalAlphaEnvelope;
    // The program whose "time" and "aeroplane" the part sets every frame
    // (null, reported once at construction, when the content list lacks it).
    Reference<Program> m_cubedProgram;
    bool m_queued[WORK_ITEM_COUNT];
};

// Appends the shapes of an outline file to the extrusion. False, with a log
// line and nothing appended, when the file cannot be opened, ends early,
// holds a negative or implausible count, or has fewer than minimumShapes shapes.
bool loadOutlines(const std::string& fileName, Reference<ShapeExtrude>& extrude, int minimumShapes);

// A spark: a white point light of radius size * 1.5 that fades in over the
// half beat before start and out over the half beat after stop.
Reference<Node> createSparkLight(float start, float stop, float size, const Vector3<float>& position);
