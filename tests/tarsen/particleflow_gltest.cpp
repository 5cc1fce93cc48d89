// A particle flow on the real context: particles born on an emitter sphere fall,
// bounce and die on the graphics processor, frame after frame, and the live
// count never passes the capacity.
#include "effectsfixture.h"

#include "particleflow/particleflow.h"
#include "programsource.h"

#include "rend/programregistry.h"
#include "scenegraph/scene.h"
#include "scenegraph/uniformsnode.h"

#include <cmath>

using namespace effectstest;

namespace
{
typedef Vector3<float> V3;
const int WIDTH = 96;
const int HEIGHT = 64;
const float DECAY_TIME = 1.0f;
const float DELTA = 1.0f / 30.0f;

class ParticleFlowTest : public EffectsTest
{
protected:
    // References and the offscreen target are released here, before the base fixture's own
    // teardown runs.
    void TearDown() override
    {
        m_flow = nullptr;
        m_emitter = nullptr;
        m_emitterArrays = nullptr;
        m_updateUniforms = nullptr;
        m_geometryUniforms = nullptr;
        m_pointProgram = nullptr;
        m_frame.destroy();
        EffectsTest::TearDown();
    }

    // Callers must check HasFatalFailure afterwards, because a failed ASSERT inside this void
    // helper returns only from the helper. The two transform programs are loaded with outPosition
    // and outVelocity named as their captured outputs.
    void registerContent()
    {
        ASSERT_TRUE(loadProgram("xform/update", {"outPosition", "outVelocity"}) != nullptr) << logText();
        ASSERT_TRUE(loadProgram("xform/geometry", {"outPosition", "outVelocity"}) != nullptr) << logText();
        Reference<Program> material = loadProgram("deferred/geometry");
        ASSERT_TRUE(material != nullptr) << logText();
        // 64 triangles: 64 particles per emission.
        m_emitter = makeMesh(makeSphereSource(V3(0, 2.0f, 0), 0.5f, 4, 8));
        // A null mesh stops here, before makeArrays pairs the sphere with the material program's
        // inputs.
        ASSERT_TRUE(m_emitter != nullptr);
        m_emitterArrays = makeArrays(m_emitter, material);

        m_floorDamping = 0.5f;
        m_attractForce = 0.0f;
        m_force = V3(0.0f, -9.8f, 0.0f);
        // The uniform is declared with six entries, and every one is zeroed, so the update reads
        // only zeros from it.
        for (Vector4<float>& sphere : m_spheres)
            sphere = Vector4<float>(0.0f, 0.0f, 0.0f, 0.0f);
        m_deltaTime = DELTA;
        m_decayTime = DECAY_TIME;
        m_velocityScale = 2.0f;
        // The builder is handed member addresses, not values, so these fields must outlive both
        // uniform nodes, which holds here because both are fixture members. After getUniformsNode
        // the same builder is pointed at the geometry program, and later mappings go to the second
        // node.
        Reference<UniformsNodeBuilder> builder(new UniformsNodeBuilder());
        builder->setProgram(ProgramRegistry::get("xform/update"));
        builder->mapUniform("floorDamping", 1, &m_floorDamping);
        builder->mapUniform("attractForce", 1, &m_attractForce);
        builder->mapUniform("force", 1, &m_force);
        builder->mapUniform("spheres", 6, m_spheres);
        builder->mapUniform("deltaTime", 1, &m_deltaTime);
        builder->mapUniform("decayTime", 1, &m_decayTime);
        m_updateUniforms = builder->getUniformsNode();
        builder->setProgram(ProgramRegistry::get("xform/geometry"));
        builder->mapUniform("velocityScale", 1, &m_velocityScale);
        m_geometryUniforms = builder->getUniformsNode();

        // Points drawn from the flow's arrays by a program of their own, as the
        // production's particle program does.
        m_pointProgram = testsupport::makeProgram(
            "#version 330 core\n"
            "layout(location = 0) in vec4 POSITION;\n"
            "uniform mat4 ModelViewProjectionMatrix;\n"
            "out float age;\n"
            "void main() { age = POSITION.w; gl_Position = ModelViewProjectionMatrix * vec4(POSITION.xyz, 1.0);\n"
            "              gl_PointSize = 2.0; }\n",
            "#version 330 core\nin float age;\nout vec4 c;\n"
            "void main() { c = vec4(1.0, 1.0 - age, 0.3, 1.0); }\n",
            "", "points");
        // The fragment colour always has red at 1, and age from POSITION.w only moves green. This
        // is why the first test counts lit pixels by red alone.
        ASSERT_TRUE(m_pointProgram != nullptr) << logText();
        // The target has the same size as WIDTH and HEIGHT, which the pixel-row arithmetic in the
        // tests relies on.
        ASSERT_TRUE(m_frame.create(WIDTH, HEIGHT));
    }

    // One frame as the part runs it: update, emission, then the emitted join.
    void step(bool emit = true)
    {
        // The update runs first, so the count read next is the survivors alone, before anything is
        // emitted.
        m_flow->updateParticleFlow(m_device, ProgramRegistry::get("xform/update"), m_updateUniforms);
        m_survivors = m_flow->getParticleCount();
        // The other of the two buffers: with current 0 it is 1, and with current 1 it is 0. The
        // update has just written the survivors into this buffer, and after addEmitted it becomes
        // current.
        int next = (m_flow->getCurrent() + 1) % 2;
        // Each particle takes 8 floats, a position vec4 with age in w and a velocity vec4. The
        // snapshot lets the full-capacity case prove that emission left the survivors untouched.
        // It is skipped when there are no survivors, as on the first frame.
        if (m_survivors > 0)
            m_beforeEmission = readBuffer(m_flow->getVertexBuffer(next), size_t(m_survivors) * 8);
        m_flow->beginGeometry(m_device, ProgramRegistry::get("xform/geometry"), m_geometryUniforms);
        // Programs stay disabled only around the emitter draw and are enabled again before capture
        // ends.
        m_device->setProgramsEnabled(false);
        if (emit)
        {
            // With identity world matrices the sphere is emitted at its own coordinates, centred
            // at y 2 with radius 0.5, so particles start between y 1.5 and 2.5.
            Matrix4<float> world;
            setIdentity(world);
            Matrix3<float> worldNormal;
            getMatrix3(worldNormal, world);
            m_device->loadMatrix(MT_WORLD_MATRIX, world, true);
            m_device->loadNormalMatrix(MT_WORLD_NORMAL_MATRIX, worldNormal, true);
            m_device->setVertexArrayObject(m_emitterArrays);
            // The first index bin's count covers the sphere's triangles, giving one particle per
            // triangle.
            m_device->drawElements(PT_TRIANGLES, m_emitter->getIndexBins()[0].indexCount, 0);
        }
        m_device->setProgramsEnabled(true);
        // With emit false, capture still begins and ends with nothing drawn, so addEmitted adds
        // nothing to the survivors.
        m_flow->endGeometry();
        m_flow->addEmitted();
    }

    // The camera sits at (0, 1.5, 7) looking at (0, 1, 0) with a 60 degree field and a 96/64 = 1.5
    // aspect. Each live particle becomes a 2-pixel point on black, and the pixels are read back.
    std::vector<testsupport::RGBA> drawPoints()
    {
        Matrix4<float> view, projection;
        lookAt(view, V3(0.0f, 1.5f, 7.0f), V3(0.0f, 1.0f, 0.0f), V3(0, 1, 0));
        setPerspective(projection, 60.0f, float(WIDTH) / HEIGHT, 0.25f, 100.0f);
        m_frame.bind();
        m_frame.clear(0, 0, 0, 1);
        m_device->setMatrix(MT_PROJECTION_MATRIX, projection);
        m_device->setProgram(m_pointProgram);
        loadModelViewMatrices(m_device, view, m_pointProgram->getStandardUniformMask());
        // Program point size is enabled so that gl_PointSize from the shader applies, and it is
        // disabled again before returning.
        glEnable(GL_PROGRAM_POINT_SIZE);
        // An empty flow draws nothing, and the frame stays cleared.
        if (m_flow->getParticleCount() > 0)
        {
            m_device->setVertexArrayObject(m_flow->getVertexArrayObject());
            m_device->drawArrays(PT_POINTS, 0, int(m_flow->getParticleCount()));
            // The flow's arrays are unbound after the draw so that no later draw reuses them.
            m_device->setVertexArrayObject(Reference<VertexArrayObject>());
        }
        glDisable(GL_PROGRAM_POINT_SIZE);
        return m_frame.readPixels();
    }

    // The 8-bit channels are scaled to 0..1 with alpha forced to 1, and the returned path is
    // printed in failure messages.
    std::string save(const std::string& name, const std::vector<testsupport::RGBA>& pixels)
    {
        std::vector<float> rgba;
        for (const testsupport::RGBA& p : pixels)
            rgba.insert(rgba.end(), {p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, 1.0f});
        return savePicture(name, rgba, WIDTH, HEIGHT);
    }

    Reference<ParticleFlow> m_flow;
    Reference<Mesh> m_emitter;
    Reference<VertexArrayObject> m_emitterArrays;
    Reference<UniformsNode> m_updateUniforms;
    Reference<UniformsNode> m_geometryUniforms;
    Reference<Program> m_pointProgram;
    testsupport::OffscreenTarget m_frame;
    float m_floorDamping, m_attractForce, m_deltaTime, m_decayTime, m_velocityScale;
    V3 m_force;
    Vector4<float> m_spheres[6];
    // The count left by the last update, before emission, is kept so the test can tell deaths from
    // births.
    unsigned m_survivors = 0;
    std::vector<float> m_beforeEmission;
};
}

TEST_F(ParticleFlowTest, FlowAdvancesOverManyFramesAndNeverPassesItsCapacity)
{
    registerContent();
    if (HasFatalFailure())
        return;
    // Each emission adds 64 against a capacity of 300: four frames reach 256 and a fifth would
    // pass 300. Within the 90 frames the flow must therefore fill, and later, once particles reach
    // DECAY_TIME, lose some to age.
    const unsigned capacity = 300;
    m_flow = new ParticleFlow();
    ASSERT_TRUE(m_flow->initiate(capacity)) << logText();
    // Only the input locations of the point program are checked here; the third test shows a
    // misplaced input refused.
    EXPECT_TRUE(ParticleFlow::canDrawWith(m_pointProgram));

    // The first frame: nothing to update, the emission fills buffer 1 from its start.
    step();
    EXPECT_EQ(1, m_flow->getCurrent());
    EXPECT_EQ(64u, m_flow->getParticleCount());

    bool sawFull = false, sawDeaths = false;
    unsigned previous = m_flow->getParticleCount();
    // The huge start makes the first centroid comparison pass whatever the picture shows.
    float previousCentroid = 1e9f;
    for (int frame = 1; frame < 90; ++frame)
    {
        step();
        unsigned count = m_flow->getParticleCount();
        ASSERT_LE(count, capacity) << "frame " << frame;
        // Emission only appends, so the total never falls below the survivors.
        ASSERT_GE(count, m_survivors) << "frame " << frame;
        // A frame whose update kept fewer particles than the previous frame's total has seen
        // deaths.
        if (m_survivors < previous)
            sawDeaths = true;

        // After addEmitted the current buffer holds the survivors first, then the newly emitted
        // particles.
        std::vector<float> live = readBuffer(m_flow->getVertexBuffer(), size_t(count) * 8);
        if (m_survivors == capacity)
        {
            // No room: the emission wrote nothing, the survivors are as the update left them.
            sawFull = true;
            ASSERT_EQ(capacity, count) << "frame " << frame;
            ASSERT_EQ(m_beforeEmission, live) << "frame " << frame << ": survivors overwritten";
        }
        for (unsigned i = 0; i < count; ++i)
        {
            const float* p = &live[size_t(i) * 8];
            ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) << i;
            // Index 1 is y, and index 3 is the age written into w.
            ASSERT_GE(p[1], 0.0f) << "the floor holds, particle " << i;
            ASSERT_LT(p[3], DECAY_TIME) << "the old die, particle " << i;
        }

        std::vector<testsupport::RGBA> pixels = drawPoints();
        std::string picture = save("flow_" + std::to_string(frame), pixels);
        int lit = 0;
        float rows = 0.0f;
        // The row is the pixel index divided by WIDTH: pixel 200 lies in row 2.
        for (size_t i = 0; i < pixels.size(); ++i)
            if (pixels[i].r > 0)
                ++lit, rows += float(i / WIDTH);
        ASSERT_GT(lit, 0) << "frame " << frame << " " << picture;
        // While the first particles fall, the cloud's centre sinks (rows count from the bottom).
        if (frame < 8)
        {
            float centroid = rows / float(lit);
            // A rise of up to half a row is tolerated, so only a clear climb fails.
            EXPECT_LT(centroid, previousCentroid + 0.5f) << "frame " << frame << " " << picture;
            previousCentroid = centroid;
        }
        previous = count;
    }
    EXPECT_TRUE(sawFull) << "the flow reached its capacity";
    EXPECT_TRUE(sawDeaths) << "particles died of age";
    EXPECT_FALSE(logContains("GL_INVALID")) << logText();
    EXPECT_FALSE(logContains("room")) << logText();
}

TEST_F(ParticleFlowTest, UpdateKeepsOnlyTheYoungAndEmissionAppendsBehindThem)
{
    registerContent();
    if (HasFatalFailure())
        return;
    m_flow = new ParticleFlow();
    // A capacity of 1000 keeps the cap out of play, so every particle counted here is decided by
    // age alone.
    ASSERT_TRUE(m_flow->initiate(1000)) << logText();
    step();
    ASSERT_EQ(64u, m_flow->getParticleCount());
    // Half a lifetime on without emission: everyone survives, in order, older.
    for (int i = 0; i < 8; ++i)
        step(false);
    EXPECT_EQ(64u, m_flow->getParticleCount());
    // One more emission: 64 new ones behind the 64 survivors.
    step(true);
    ASSERT_EQ(128u, m_flow->getParticleCount());
    std::vector<float> live = readBuffer(m_flow->getVertexBuffer(), 128 * 8);
    // The first 64 have been through 9 updates, giving an age of 9/30 = 0.3. The newcomers were
    // born after this frame's update and are still at 0.
    for (int i = 0; i < 128; ++i)
    {
        float age = live[size_t(i) * 8 + 3];
        if (i < 64)
            EXPECT_NEAR(9 * DELTA, age, 1e-4f) << i;
        else
            EXPECT_EQ(0.0f, age) << i;
    }
    // Long enough without emission: all die, and the flow stays empty and quiet.
    for (int i = 0; i < 40; ++i)
        step(false);
    EXPECT_EQ(0u, m_flow->getParticleCount());
    // Only the next frame is counted. It draws no emitter, so any draw call would have to come
    // from the update.
    m_device->resetStatistics();
    step(false);
    EXPECT_EQ(0, m_device->getDrawCalls()) << "an empty flow runs no update";
}

TEST_F(ParticleFlowTest, RefusesMissingProgramsAndEmittersOffTheirSlots)
{
    // Nothing has been registered yet, so every initiate below runs without the transform programs
    // in place.
    Reference<ParticleFlow> flow(new ParticleFlow());
    EXPECT_FALSE(flow->initiate(0));
    EXPECT_FALSE(flow->initiate(64));
    EXPECT_TRUE(logContains("ParticleFlow: program xform/geometry is not registered")) << logText();
    ASSERT_TRUE(loadProgram("xform/update", {"outPosition", "outVelocity"}) != nullptr) << logText();
    // POSITION is declared at location 2 instead of 0, which initiate and canDrawWith are expected
    // to refuse.
    Reference<Program> misplaced = testsupport::makeProgram(
        "#version 330 core\nlayout(location = 2) in vec3 POSITION;\nvoid main() { gl_Position = vec4(POSITION, 1.0); }\n",
        "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n", "", "xform/geometry");
    ASSERT_TRUE(misplaced != nullptr);
    ProgramRegistry::add("xform/geometry", misplaced);
    EXPECT_FALSE(flow->initiate(64));
    EXPECT_TRUE(logContains("ParticleFlow: xform/geometry must keep its vertex inputs at their semantics' locations"))
        << logText();
    EXPECT_FALSE(ParticleFlow::canDrawWith(misplaced));
    EXPECT_FALSE(ParticleFlow::canDrawWith(Reference<Program>()));
    // The vertex number is no input of the arrays: an emitter that reads it is drawn.
    Reference<Program> numbered = testsupport::makeProgram(
        "#version 330 core\nlayout(location = 0) in vec3 POSITION;\n"
        "void main() { gl_Position = vec4(POSITION, float(gl_VertexID)); }\n",
        "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n", "", "xform/geometry");
    ASSERT_TRUE(numbered != nullptr);
    EXPECT_TRUE(ParticleFlow::canDrawWith(numbered));
    // Nothing was kept: the passes do nothing.
    flow->updateParticleFlow(m_device, misplaced, Reference<UniformsNode>());
    flow->beginGeometry(m_device, misplaced, Reference<UniformsNode>());
    flow->endGeometry();
    EXPECT_EQ(0u, flow->addEmitted());
    EXPECT_FALSE(m_device->isTransformFeedbackActive());
}
