// The deferred renderer's set-up and bookkeeping on the real context: the
// light programs and their order, the light vertices, the draw calls of the
// light pass, the hand-over to post-processing, the shadow-map matrices, and
// the failures that must stop a part's start-up with a message.

#include "deferredfixture.h"
#include "motionblurengine.h"
#include "mssaoengine.h"
#include "skydome.h"

#include "rend/framebufferregistry.h"
#include "rend/mesh.h"
#include "rend/meshregistry.h"
#include "rend/programregistry.h"
#include "rend/textureregistry.h"
#include "scenegraph/lights.h"
#include "scenegraph/state.h"

#include <cmath>

using namespace deferredtest;

namespace
{
// Tests the deferred scene part on a real GL context through the DeferredContentTest fixture. Each
// test places lights and sometimes floor and box geometry, starts the part with initiatePart, then
// checks its light tables, the light vertex buffer read back from GL, draw-call counts from the
// device statistics, or shadow-map matrices rebuilt here from setPerspective, setOrtho and
// SHADOW_BIAS. Failure cases take a program or framebuffer out of its registry, check the logged
// message, and put the entry back so later cases see the full data set. Lights get their shadow
// maps before initiatePart, and onUpdate runs before any draw or shadow pass.
typedef Vector3<float> V3;
const V3 WHITE(1.0f, 1.0f, 1.0f);
const float PI = float(M_PI);

// Compares the three components one by one with an absolute tolerance of 1e-5, and adds `what` to
// each failure so the failing light vertex field can be told apart.
void expectVector(const V3& expected, const Vector3<float>& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}

// Checks all sixteen elements with one absolute tolerance and names the row and column of each
// mismatch; the default 1e-4 is looser than expectVector's 1e-5, which leaves room for the
// products and inverses these tests compare.
void expectMatrix(const Matrix4<float>& expected, const Matrix4<float>& actual, float tolerance = 1e-4f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(expected(r, c), actual(r, c), tolerance) << "element (" << r << ", " << c << ")";
}

// One vertex of the part's light buffer as lightVertices reads it back: four float triples.
// sizeof(LightVertex) sets how many bytes each light takes in that read, so the field order and
// size have to match what the part writes.
struct LightVertex
{
    V3 position, params, color, axis;
};

// Clip space to texture space: [-1, 1] to [0, 1] in x, y and depth.
const Matrix4<float> SHADOW_BIAS(0.5f, 0, 0, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0, 0, 1);

// The depth values of a square depth texture, bottom row first.
std::vector<float> readDepth(const Reference<Texture>& depth, int size)
{
    // One float per texel; size is widened to size_t before the multiply so the product is not
    // computed in int. size must equal the texture's width and height, since glGetTexImage writes
    // the whole level into this buffer.
    std::vector<float> values(size_t(size) * size);
    depth->bind();
    // glGetTexImage reads from the texture bound to GL_TEXTURE_2D, hence the bind and unbind
    // around it; level 0 is the full-size image.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, values.data());
    depth->unbind();
    return values;
}
}

// Adds helpers over the fixture that reach into the part's members (m_lights, m_stateSet,
// m_lightBuffer), so tests check its bookkeeping directly and not only through pixels.
class DeferredSceneTest : public DeferredContentTest
{
protected:
    // Places the light, hands it to the scene and returns a handle taken before either step, so
    // the test can still change the light (shadow flag, shadow map, name) after the scene holds
    // it.
    Reference<Light> add(Light* light, const V3& position = V3(0, 0, 0), const V3& rotation = V3(0, 0, 0))
    {
        Reference<Light> held(light);
        place(light, position, rotation);
        addNode(Reference<Node>(light));
        return held;
    }

    // Initiates the part, updates it to beat 0 and renders the spot light's shadow map.
    void drawSpotShadowMap(const Reference<Light>& spot)
    {
        Reference<Texture> depth;
        Reference<Framebuffer> shadowBuffer = makeShadowBuffer(64, depth);
        // ASSERT inside a void helper returns from the helper only; callers wrap it in
        // ASSERT_NO_FATAL_FAILURE so that a failed start also stops the test.
        ASSERT_TRUE(initiatePart());
        m_part->onUpdate(0.0f, 0.0f);
        Reference<Node> light(spot.get());
        m_part->drawSpotLightShadowMap(m_device, shadowBuffer, light, 0);
    }

    // The state a shadow-map pass leaves: balanced stacks, switching on again.
    void expectShadowPassUndone()
    {
        // A depth of 1 on the blend and rasterizer stacks and 0 on the program stack means every
        // push the pass made was popped again; anything left over would carry the pass's state
        // into the next draw.
        EXPECT_EQ(1, m_part->m_stateSet->getBlendStateDepth());
        EXPECT_EQ(1, m_part->m_stateSet->getRasterizerStateDepth());
        EXPECT_EQ(0, m_part->m_stateSet->getProgramDepth());
        EXPECT_TRUE(m_device->getProgramsEnabled());
        EXPECT_TRUE(m_device->getSamplersEnabled());
    }

    std::vector<LightVertex> lightVertices()
    {
        // One vertex per entry of m_lights, in that order; the tests call drawFrame before reading
        // it.
        std::vector<LightVertex> vertices(m_part->m_lights.size());
        m_part->m_lightBuffer->bind();
        m_part->m_lightBuffer->getBufferSubData(0, vertices.size() * sizeof(LightVertex), vertices.data());
        m_part->m_lightBuffer->unbind();
        return vertices;
    }
};

TEST_F(DeferredSceneTest, LightsOfTypesOneAndThreeFillTheIndexTable)
{
    setCamera(V3(0, 0, 0), V3(0, 0, -1));
    add(new AreaLight(WHITE, 1.0f, 2.0f));
    add(new PointLight(WHITE, 1.0f, 2.0f));
    add(new PointLight(WHITE, 1.0f, 3.0f));
    ASSERT_TRUE(initiatePart());
    // Lights of type t take indices first[t] to first[t + 1] - 1, and the last entry closes the
    // table. The two point lights take 0 and 1 (type 1), type 2 is empty at 2 to 2, the area light
    // takes 2 (type 3), and every later type is empty at 3.
    const int first[] = {0, 0, 2, 2, 3, 3, 3, 3, 3};
    for (int t = 0; t <= MAX_LIGHT_TYPES; ++t)
        EXPECT_EQ(first[t], m_part->m_firstLight[t]) << "type " << t;
    // -1 marks a type with no shadow-casting light; none of these lights casts shadows.
    for (int t = 0; t < MAX_LIGHT_TYPES; ++t)
        EXPECT_EQ(-1, m_part->m_firstShadowLight[t]) << "type " << t;
    EXPECT_EQ(NT_POINTLIGHT, m_part->m_lights[0]->getType());
    EXPECT_EQ(NT_AREALIGHT, m_part->m_lights[2]->getType());
}

TEST_F(DeferredSceneTest, ShadowCastersComeLastWithinTheirType)
{
    setCamera(V3(0, 0, 0), V3(0, 0, -1));
    Reference<Light> caster = add(new SpotLight(WHITE, 1.0f, 10.0f, 0.5f, 0.1f));
    caster->setCastShadows(true);
    Reference<Texture> depth;
    makeShadowBuffer(16, depth);
    // The caster gets a 16 by 16 depth texture from the fixture as its shadow map before the part
    // starts.
    caster->getShadowMap() = depth;
    add(new SpotLight(WHITE, 1.0f, 10.0f, 0.5f, 0.1f));
    add(new SpotLight(WHITE, 1.0f, 10.0f, 0.5f, 0.1f));
    add(new DirectionalLight(WHITE, 1.0f, 1.0f / 6.0f, 256.0f));
    ASSERT_TRUE(initiatePart());
    // The directional light sorts to index 0 and the spots to 1 to 3; the caster, added first,
    // moves behind the two plain spots. m_firstShadowLight[2] is 2, the caster's place within its
    // type: 1 + 2 gives its index 3.
    EXPECT_EQ(caster.get(), m_part->m_lights[3]);
    EXPECT_EQ(1, m_part->m_firstLight[2]);
    EXPECT_EQ(2, m_part->m_firstShadowLight[2]);
    EXPECT_EQ(-1, m_part->m_firstShadowLight[0]);
}

TEST_F(DeferredSceneTest, LightVerticesCarryPositionParametersColourAndAxisInViewSpace)
{
    // Identity camera: view space is world space.
    setCamera(V3(0, 0, 0), V3(0, 0, -1));
    // Colour is scaled by intensity: (1, 0.5, 0.25) times 2 gives the expected (2, 1, 0.5), and
    // the point light's white times 0.5 gives 0.5 in each channel.
    add(new DirectionalLight(V3(1, 0.5f, 0.25f), 2.0f, 1.0f / 6.0f, 256.0f));
    add(new PointLight(WHITE, 0.5f, 3.0f), V3(1, 2, 3));
    add(new SpotLight(WHITE, 1.0f, 10.0f, 0.5f, 0.1f), V3(0, 4, 0), V3(0, -PI / 2.0f, 0));
    add(new LinearLight(WHITE, 1.0f, 2.0f, 0.75f));
    add(new AmbientLight(V3(0.1f, 0.2f, 0.3f), 1.0f), V3(5, 5, 5));
    ASSERT_TRUE(initiatePart());
    drawFrame();
    std::vector<LightVertex> v = lightVertices();
    // The part holds the five lights in type order, which puts directional, point, spot, linear
    // and ambient at indices 0 to 4.
    ASSERT_EQ(5u, v.size());
    // Directional, identity world matrix: the third row (0, 0, 1).
    expectVector(V3(0, 0, 1), v[0].position, "directional position");
    expectVector(V3(0, 0, 1), v[0].params, "directional parameters");
    expectVector(V3(2, 1, 0.5f), v[0].color, "directional colour");
    expectVector(V3(1, 2, 3), v[1].position, "point position");
    expectVector(V3(3, 3, 3), v[1].params, "point parameters");
    expectVector(V3(0.5f, 0.5f, 0.5f), v[1].color, "point colour");
    expectVector(V3(0, 4, 0), v[2].position, "spot position");
    // The spot's parameters are the cosines of 0.5 and of 0.5 - 0.1 = 0.4, then its range 10.
    expectVector(V3(std::cos(0.5f), std::cos(0.4f), 10.0f), v[2].params, "spot parameters");
    expectVector(V3(0, -1, 0), v[2].axis, "spot axis");
    expectVector(V3(0, 0, 0), v[3].position, "linear start");
    // The linear light's first parameters are its 2 and 0.75, and its axis holds an end point 2
    // along z from a start at the origin.
    expectVector(V3(2, 0.75f, 0), v[3].params, "linear parameters");
    expectVector(V3(0, 0, 2), v[3].axis, "linear end");
    expectVector(V3(5, 5, 5), v[4].position, "ambient position");
    expectVector(V3(0, 0, 0), v[4].params, "ambient parameters");
}

TEST_F(DeferredSceneTest, LightVerticesFollowTheCamera)
{
    setCamera(V3(0, 0, 10), V3(0, 0, 0));
    add(new PointLight(WHITE, 1.0f, 3.0f), V3(1, 2, 3));
    ASSERT_TRUE(initiatePart());
    drawFrame();
    // With the camera at z = 10 looking at the origin, view space shifts z by -10: the light at
    // (1, 2, 3) lands at (1, 2, 3 - 10) = (1, 2, -7).
    expectVector(V3(1, 2, -7), lightVertices()[0].position, "point position");
}

TEST_F(DeferredSceneTest, MissingOptionalProgramsLeaveEmptyEntries)
{
    // With no shadow-casting light these two programs are optional: the part starts without them
    // and leaves their slots empty. In ShadowCastersNeedTheirShadowProgram a caster makes the spot
    // shadow program required.
    ProgramRegistry::remove("deferred/spotlight_shadow");
    ProgramRegistry::remove("deferred/light_particle");
    setCamera(V3(0, 0, 0), V3(0, 0, -1));
    add(new PointLight(WHITE, 1.0f, 3.0f));
    ASSERT_TRUE(initiatePart()) << logText();
    ASSERT_EQ(17u, m_part->m_lightPrograms.size());
    ASSERT_EQ(17u, m_part->m_lightSamplerSets.size());
    ASSERT_EQ(17u, m_part->m_lightVAOs.size());
    for (int i = 0; i < 17; ++i)
    {
        // The data set has the spot and projective shadow variants only.
        bool present = i < 8 || i == 15;
        // Program, sampler set and vertex array object are present or absent together for each
        // slot.
        EXPECT_EQ(present, m_part->m_lightPrograms[i] != nullptr) << getLightProgramName(i);
        EXPECT_EQ(present, m_part->m_lightSamplerSets[i] != nullptr) << getLightProgramName(i);
        EXPECT_EQ(present, m_part->m_lightVAOs[i] != nullptr) << getLightProgramName(i);
    }
    // Slot 15 holds the very program the registry has under the projective shadow name.
    EXPECT_EQ(ProgramRegistry::get("deferred/projectivelight_shadow"), m_part->m_lightPrograms[15]);
}

TEST_F(DeferredSceneTest, StartUpFailsWithAMessage)
{
    // Each case removes at most one program or framebuffer, or adds no light, and names the
    // message that start-up has to log.
    struct Case
    {
        const char* removeProgram;
        const char* removeFramebuffer;
        bool lights;
        const char* message;
    } cases[] = {
        {"deferred/cubelight", nullptr, true, "DeferredScene::initiateLights() unable to find shader: deferred/cubelight"},
        {nullptr, nullptr, false, "DeferredScene::initiateLights() no lights defined"},
        {nullptr, "gbuffer", true, "DeferredScene::initiate() unable to find framebuffer: gbuffer"},
        {nullptr, "light_accumulation", true,
         "DeferredScene::initiate() unable to find framebuffer: light_accumulation"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // resetScene and clearLog keep the previous case's scene and messages out of this one.
        resetScene();
        clearLog();
        Reference<Program> program;
        Reference<Framebuffer> framebuffer;
        if (c.removeProgram)
        {
            // The entry is kept before removal so it can be put back at the end of the case; later
            // cases and tests need the full registries.
            program = ProgramRegistry::get(c.removeProgram);
            ProgramRegistry::remove(c.removeProgram);
        }
        if (c.removeFramebuffer)
        {
            framebuffer = FramebufferRegistry::get(c.removeFramebuffer);
            FramebufferRegistry::remove(c.removeFramebuffer);
        }
        buildFloorAndBox();
        setCamera(V3(0, 5, 10), V3(0, 0, 0));
        if (c.lights)
            add(new PointLight(WHITE, 1.0f, 3.0f));
        EXPECT_FALSE(initiatePart());
        EXPECT_TRUE(logContains(c.message)) << logText();
        // A part that failed to start draws nothing and does not crash.
        drawFrame();
        // The checks above are EXPECTs, which do not return, so the registries are restored even
        // when a case fails.
        if (c.removeProgram)
            ProgramRegistry::add(c.removeProgram, program);
        if (c.removeFramebuffer)
            FramebufferRegistry::add(c.removeFramebuffer, framebuffer);
    }
}

TEST_F(DeferredSceneTest, ShadowCastersNeedTheirShadowProgram)
{
    for (const char* program : {"deferred/spotlight_shadow", "deferred/projectivelight_shadow"})
    {
        SCOPED_TRACE(program);
        resetScene();
        clearLog();
        Reference<Program> removed = ProgramRegistry::get(program);
        ProgramRegistry::remove(program);
        setCamera(V3(0, 5, 10), V3(0, 0, 0));
        // Each shadow program is paired with the light type that uses it: a spot light for the
        // spot program, and a projective light with the pointlight picture for the projective one.
        Reference<Light> light =
            std::string(program) == "deferred/spotlight_shadow"
                ? add(new SpotLight(WHITE, 1.0f, 10.0f, 0.5f, 0.1f))
                : add(new ProjectiveLight(WHITE, 1.0f, 10.0f, 40.0f, 0.5f, 0.1f, TextureRegistry::get("pointlight")));
        // The light casts shadows before the part starts, which is what makes the missing program
        // an error; without a caster a missing spot shadow program does not stop start-up, as
        // MissingOptionalProgramsLeaveEmptyEntries shows.
        light->setCastShadows(true);
        EXPECT_FALSE(initiatePart());
        EXPECT_TRUE(logContains(std::string("DeferredScene::initiateLights() unable to find shader: ") + program))
            << logText();
        ProgramRegistry::add(program, removed);
    }
}

TEST_F(DeferredSceneTest, ProjectiveLightWithoutPictureIsReportedOnceAndLeftOut)
{
    buildFloorAndBox(V3(-7, 0, -7));
    setCamera(V3(0, 12, 9), V3(0, 0, 0));
    Reference<Light> blind = add(new ProjectiveLight(WHITE, 1.0f, 12.0f, 60.0f, 0.7f, 0.05f, Reference<Texture>()),
                                 V3(0, 6, 0), V3(0, -PI / 2.0f, 0));
    blind->setName("blind");
    add(new PointLight(WHITE, 1.0f, 3.0f), V3(4, 1, 0));
    ASSERT_TRUE(initiatePart());
    drawFrame();
    drawFrame();
    // Two frames are drawn and the message is counted over the whole log, so a light reported once
    // per frame would give 2.
    int reports = 0;
    for (const std::string& line : logLines())
        reports += line.find("light blind has no projection texture") != std::string::npos;
    EXPECT_EQ(1, reports) << logText();
    // The blind light is left out of the lighting: the floor under it stays black, while the point
    // light at (4, 1, 0) still lights the floor below it.
    EXPECT_EQ(0.0f, at(V3(0, 0, 0)).luminance()) << saveImage("blind");
    EXPECT_GT(at(V3(4, 0, 0)).luminance(), 0.3f) << saveImage("blind");
}

TEST_F(DeferredSceneTest, DirectionalAndAmbientLightsTakeOneDrawEach)
{
    // No geometry: every draw call of the frame is a light's.
    setCamera(V3(0, 5, 10), V3(0, 0, 0));
    add(new DirectionalLight(WHITE, 1.0f, 1.0f / 6.0f, 256.0f));
    add(new AmbientLight(WHITE, 1.0f));
    ASSERT_TRUE(initiatePart());
    // Statistics are reset after start-up so only this frame's calls are counted: one draw of one
    // vertex per light gives 2 and 2 for two lights.
    m_device->resetStatistics();
    m_part->onUpdate(0.0f, 0.0f);
    m_part->onDraw(m_device, 0.0f, 0.0f);
    EXPECT_EQ(2, m_device->getDrawCalls());
    EXPECT_EQ(2, m_device->getVertexCount());
}

TEST_F(DeferredSceneTest, ShadowCastingSpotLightsAreDrawnOneByOneWhenEnabled)
{
    setCamera(V3(0, 5, 10), V3(0, 0, 0));
    add(new SpotLight(WHITE, 1.0f, 10.0f, 0.5f, 0.1f));
    Reference<Light> caster = add(new SpotLight(WHITE, 1.0f, 10.0f, 0.5f, 0.1f));
    add(new SpotLight(WHITE, 1.0f, 10.0f, 0.5f, 0.1f));
    caster->setCastShadows(true);
    Reference<Texture> depth;
    makeShadowBuffer(16, depth);
    caster->getShadowMap() = depth;
    ASSERT_TRUE(initiatePart());
    for (bool enabled : {true, false})
    {
        // The caster is switched after start-up, so it keeps its place in m_lights and the change
        // shows at draw time only.
        caster->setEnabled(enabled);
        m_device->resetStatistics();
        m_part->onUpdate(0.0f, 0.0f);
        m_part->onDraw(m_device, 0.0f, 0.0f);
        // One draw of the two plain lights, one of the caster when it is on.
        EXPECT_EQ(enabled ? 2 : 1, m_device->getDrawCalls()) << "enabled " << enabled;
        // Each light is one vertex: the three lights give 3 when the caster is on, and the two
        // plain ones give 2 when it is off.
        EXPECT_EQ(enabled ? 3 : 2, m_device->getVertexCount()) << "enabled " << enabled;
    }
}

TEST_F(DeferredSceneTest, LightSpritesAreDrawnOnlyWhenAskedFor)
{
    setCamera(V3(0, 0, 10), V3(0, 0, 0));
    add(new PointLight(V3(1, 0.5f, 0.25f), 1.0f, 2.0f));
    ASSERT_TRUE(initiatePart());
    drawFrame();
    EXPECT_EQ(0.0f, at(V3(0, 0, 0)).luminance()) << saveImage("nosprite");
    m_part->setDrawLightParticles(true);
    m_part->setRadiusScale(0.5f);
    drawFrame();
    // Nothing to light, but the sprite glows over the empty background, brightest in its middle.
    Color middle = at(V3(0, 0, 0));
    EXPECT_GT(middle.r, 0.5f) << saveImage("sprite");
    // The sprite keeps the light's colour ratio: green is half of red, as in (1, 0.5, 0.25).
    EXPECT_NEAR(middle.r * 0.5f, middle.g, 0.05f) << saveImage("sprite");
    EXPECT_LT(at(V3(0.7f, 0, 0)).r, middle.r) << saveImage("sprite");
    // With radius 2 and radius scale 0.5, the sprite is expected to fade out before x = 1.5.
    EXPECT_EQ(0.0f, at(V3(1.5f, 0, 0)).r) << saveImage("sprite");
}

TEST_F(DeferredSceneTest, PostProcessingGetsTheFramesCameraData)
{
    setCamera(V3(0, 2, 10), V3(0, 0, 0));
    add(new PointLight(WHITE, 1.0f, 3.0f));
    // The two engines that take camera data, without the rest of the chain.
    Reference<BlitEngine> chain(new BlitEngine());
    chain->getMSSAOEngine() = new MSSAOEngine();
    chain->getMotionBlurEngine() = new MotionBlurEngine(Reference<Program>());
    m_part->setBlitEngine(chain);
    ASSERT_TRUE(initiatePart());
    // Beat 3.5 given at update is what the chain reports as its time below.
    m_part->onUpdate(3.5f, 0.0f);
    Camera* camera = static_cast<Camera*>(m_camera.get());
    // Seeded with this frame's view: no motion on the first frame.
    m_part->setPreviousViewMatrix(camera->getViewMatrix());
    m_part->onDraw(m_device, 3.5f, 0.0f);

    Matrix4<float> identity;
    setIdentity(identity);
    // With the previous and current view the same, the MSSAO engine's previous matrix comes out as
    // the identity and the motion blur's previous matrix equals this frame's clip matrix.
    expectMatrix(identity, chain->getMSSAOEngine()->getPreviousMatrix());
    EXPECT_FLOAT_EQ(45.0f, chain->getMSSAOEngine()->getFieldOfView());
    const Matrix4<float>& projection = camera->getProjectionMatrix();
    expectMatrix(projection, chain->getMSSAOEngine()->getProjectionMatrix());
    expectMatrix(inverse(projection), chain->getMSSAOEngine()->getProjectionMatrixInverse());
    Matrix4<float> clip = projection * camera->getViewMatrix();
    expectMatrix(inverse(clip), chain->getMotionBlurEngine()->getCurrentMatrix());
    expectMatrix(clip, chain->getMotionBlurEngine()->getPreviousMatrix());
    EXPECT_FLOAT_EQ(0.5f, chain->getCameraRange()[0]);
    EXPECT_FLOAT_EQ(100.0f, chain->getCameraRange()[1]);
    EXPECT_FLOAT_EQ(3.5f, chain->getTime());
    // The aspect comes from the G-buffer and the coefficients from the inverse projection.
    EXPECT_NEAR(float(WIDTH) / HEIGHT, projection(1, 1) / projection(0, 0), 1e-4f);
    // In a perspective matrix element (0, 0) is f / aspect and (1, 1) is f, so their ratio checked
    // above is the aspect; the part's five coefficients are these inverse-projection elements, in
    // this order.
    Matrix4<float> projectionInverse = inverse(projection);
    const float expected[5] = {projectionInverse(0, 0), projectionInverse(1, 1), projectionInverse(2, 3),
                               projectionInverse(3, 2), projectionInverse(3, 3)};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(expected[i], m_part->m_projCoeffs[i]) << i;
}

TEST_F(DeferredSceneTest, SpotShadowMapUsesTheConeAndRangeOfTheLight)
{
    buildFloorAndBox();
    setCamera(V3(0, 5, 10), V3(0, 0, 0));
    // 30 degree cone, range 20: field of view 35, near 0.1, far 25.
    Reference<Light> spot = add(new SpotLight(WHITE, 1.0f, 20.0f, 30.0f * PI / 180.0f, 0.1f), V3(0, 0, 0));
    ASSERT_NO_FATAL_FAILURE(drawSpotShadowMap(spot));

    Matrix4<float> projection;
    // Aspect 1, because the shadow map is square.
    setPerspective(projection, 35.0f, 1.0f, 0.1f, 25.0f);
    expectMatrix(projection, m_device->getMatrix(MT_PROJECTION_MATRIX));
    // A light at the origin without rotation looks down +z: its view turns half round about y.
    Matrix4<float> turn;
    setRotationY(turn, PI);
    Matrix4<float> cameraWorld = m_camera->getTransform().m_worldMatrix;
    // The shadow matrix takes a point from the camera's view space to the light's shadow texture:
    // the camera's world matrix back to world space, then the light's view, its projection, and
    // SHADOW_BIAS into [0, 1].
    expectMatrix(SHADOW_BIAS * (projection * (inverse(turn) * cameraWorld)), spot->getShadowMatrix());
    expectShadowPassUndone();
}

TEST_F(DeferredSceneTest, CameraAtTheLightGivesBiasTimesProjectionAsShadowMatrix)
{
    buildFloorAndBox();
    const V3 position(1, 6, 2), rotation(0.3f, -1.2f, 0.0f);
    // The camera placed and turned like the light's shadow view.
    setCamera(V3(0, 0, 0), V3(0, 0, -1));
    // With camera and light turned this way, the light's view undoes the camera's world matrix, so
    // the shadow matrix reduces to bias times projection.
    place(m_camera.get(), position, V3(PI - rotation.x, rotation.y, rotation.z));
    Reference<Light> spot = add(new SpotLight(WHITE, 1.0f, 20.0f, 0.5f, 0.1f), position, V3(-rotation.x, -rotation.y, 0));
    ASSERT_NO_FATAL_FAILURE(drawSpotShadowMap(spot));
    expectMatrix(SHADOW_BIAS * m_device->getMatrix(MT_PROJECTION_MATRIX), spot->getShadowMatrix());
}

TEST_F(DeferredSceneTest, ProjectiveShadowMapOnAFreshPartDrawsTheSceneDepth)
{
    buildFloorAndBox();
    setCamera(V3(0, 5, 10), V3(0, 0, 0));
    Reference<Light> projective = add(
        new ProjectiveLight(WHITE, 1.0f, 12.0f, 60.0f, 0.7f, 0.05f, TextureRegistry::get("pointlight")), V3(0, 6, 0),
        V3(0, -PI / 2.0f, 0));
    projective->setCastShadows(true);
    Reference<Texture> depth;
    Reference<Framebuffer> shadowBuffer = makeShadowBuffer(64, depth);
    projective->getShadowMap() = depth;
    ASSERT_TRUE(initiatePart());
    m_part->onUpdate(0.0f, 0.0f);
    Reference<Node> light(projective.get());
    // No spot-light pass ran before on this state set.
    m_part->drawProjectiveLightShadowMap(m_device, shadowBuffer, light, 0);
    // On a fresh state set the projective pass uses the shadows/spotlight program as its override.
    EXPECT_EQ(ProgramRegistry::get("shadows/spotlight"), m_part->m_stateSet->getOverrideProgram());

    std::vector<float> values = readDepth(depth, 64);
    // The box's top, 4 below the light, fills the middle of the map; the
    // floor's faces point at the light and are culled away.
    float middle = values[32 * 64 + 32];
    // A depth below 1 in the middle means the box was drawn; the corner texel keeps the cleared
    // depth of 1.
    EXPECT_LT(middle, 1.0f);
    EXPECT_EQ(1.0f, values[0]);
    // A full frame still draws with the shadow map that the projective pass filled.
    drawFrame();
}

TEST_F(DeferredSceneTest, PointAndDirectionalShadowMapsDrawDepthWithTheirOwnPrograms)
{
    buildFloorAndBox();
    setCamera(V3(0, 5, 10), V3(0, 0, 0));
    Reference<Light> point = add(new PointLight(WHITE, 1.0f, 12.0f), V3(0, 6, 0));
    // Looking straight down: its local -z turned to world -y.
    Reference<Light> directional =
        add(new DirectionalLight(WHITE, 1.0f, 1.0f / 6.0f, 256.0f), V3(0, 20, 0), V3(0, PI / 2.0f, 0));
    ASSERT_TRUE(initiatePart());
    m_part->onUpdate(0.0f, 0.0f);
    Reference<Texture> depth;
    Reference<Framebuffer> shadowBuffer = makeShadowBuffer(64, depth);
    Reference<Node> pointNode(point.get());
    Reference<Node> directionalNode(directional.get());

    // The data set has neither program: the pass is reported and skipped.
    m_part->drawPointLightShadowMap(m_device, shadowBuffer, pointNode, 0);
    m_part->drawDirectionalLightShadowMap(m_device, shadowBuffer, directionalNode, 0);
    EXPECT_TRUE(logContains("unable to find shader: shadows/pointlight")) << logText();
    EXPECT_TRUE(logContains("unable to find shader: shadows/dirlight")) << logText();
    // The skipped passes leave no program pushed and programs switched on.
    EXPECT_EQ(0, m_part->m_stateSet->getProgramDepth());
    EXPECT_TRUE(m_device->getProgramsEnabled());

    Reference<Program> depthOnly = ProgramRegistry::get("shadows/spotlight");
    // The spot depth program is registered under both missing names so the two passes can run with
    // it.
    ProgramRegistry::add("shadows/pointlight", depthOnly);
    ProgramRegistry::add("shadows/dirlight", depthOnly);

    m_part->drawPointLightShadowMap(m_device, shadowBuffer, pointNode, 0);
    Matrix4<float> projection;
    // The point light's pass uses a 90 degree field of view, square aspect, near 0.25 and far at
    // the light's radius 12.
    setPerspective(projection, 90.0f, 1.0f, 0.25f, 12.0f);
    expectMatrix(projection, m_device->getMatrix(MT_PROJECTION_MATRIX));
    EXPECT_EQ(depthOnly, m_part->m_stateSet->getOverrideProgram());
    expectShadowPassUndone();

    m_part->drawDirectionalLightShadowMap(m_device, shadowBuffer, directionalNode, 0);
    // The directional pass is orthographic, 64 by 64 units wide, from 0.1 to 1024.
    setOrtho(projection, 64.0f, 64.0f, 0.1f, 1024.0f);
    expectMatrix(projection, m_device->getMatrix(MT_PROJECTION_MATRIX));
    EXPECT_EQ(depthOnly, m_part->m_stateSet->getOverrideProgram());
    expectShadowPassUndone();
    // The 64 units wide box seen from above: the floor (20 across) fills the
    // middle of the map, its rim stays at the cleared depth.
    std::vector<float> values = readDepth(depth, 64);
    EXPECT_LT(values[32 * 64 + 32], 1.0f);
    EXPECT_EQ(1.0f, values[0]);
}

TEST_F(DeferredSceneTest, SkyDomeIsAProgramOverASamplerSetOverTheDomeMesh)
{
    // Without a skydome program the node is not built, and the failure is logged.
    EXPECT_TRUE(createSkyDomeNode(TextureRegistry::get("cubemaps/viruslight")) == nullptr);
    EXPECT_TRUE(logContains("createSkyDomeNode() unable to find shader: skydome")) << logText();

    // Building then succeeds with the cube light program registered as skydome and an empty mesh
    // under the dome's file name.
    ProgramRegistry::add("skydome", ProgramRegistry::get("deferred/cubelight"));
    MeshRegistry::initiate();
    MeshRegistry::add("skydome-1.rmsh", Reference<Mesh>(new Mesh()));
    Reference<Node> dome = createSkyDomeNode(TextureRegistry::get("cubemaps/viruslight"));
    ASSERT_TRUE(dome != nullptr);
    // The tree is a state node whose child is a sampler node whose child is the drawable mesh
    // node; each child points back to its parent, and none has siblings.
    EXPECT_EQ(NT_STATE, dome->getType());
    ASSERT_TRUE(dome->getChild() != nullptr);
    Node* samplers = dome->getChild().get();
    EXPECT_EQ(dome.get(), samplers->getParent().get());
    ASSERT_TRUE(samplers->getChild() != nullptr);
    EXPECT_TRUE(isDrawableType(samplers->getChild()->getType()));
    EXPECT_EQ(samplers, samplers->getChild()->getParent().get());
    EXPECT_TRUE(dome->getSibling() == nullptr && samplers->getSibling() == nullptr);
    // The links run both ways: undo them so the chain can be freed.
    Reference<Node> link = dome;
    releaseNodeTree(link);
    MeshRegistry::terminate();
}
