// The sky dome over a G-buffer on the real context: the clouds show where no
// geometry was drawn and stay behind whatever was.
#include "effectsfixture.h"

#include "skycontent.h"
#include "skydome/skydome.h"

#include "rend/framebufferregistry.h"
#include "rend/meshregistry.h"
#include "rend/programregistry.h"
#include "rend/textureregistry.h"
#include "scenegraph/scene.h"

#include <cmath>
#include <cstring>

using namespace effectstest;

namespace
{
typedef Vector3<float> V3;
// 96 x 64 = 6144 pixels is the base of every count threshold below.
const int WIDTH = 96;
const int HEIGHT = 64;

class SkyDomeTest : public EffectsTest
{
protected:
    // Every held GL object is released here, before the base fixture's teardown runs.
    void TearDown() override
    {
        m_dome = nullptr;
        m_box = nullptr;
        m_boxArrays = nullptr;
        m_gbuffer = nullptr;
        m_accumulation = nullptr;
        EffectsTest::TearDown();
    }

    // G-buffer and light accumulation at WIDTH x HEIGHT, the programs, the
    // clouds and a dome whose second bin must never be drawn.
    void registerContent()
    {
        // Both targets have the same size, so pixel i of the G-buffer read and of the accumulation
        // read describe the same spot.
        m_gbuffer = makeGBuffer(WIDTH, HEIGHT);
        TextureRegistry::add("light_accumulation", makeTexture2D(WIDTH, HEIGHT, PF_RGBA_FP16, nullptr, false));
        m_accumulation = makeFramebuffer({{AT_COLOR0, "light_accumulation"}});
        ASSERT_TRUE(m_gbuffer != nullptr && m_accumulation != nullptr);

        // The dome depends on three names: the clouds texture, the terrain/dome program and,
        // below, the dome mesh. The missing-content test removes each of them in turn.
        ColorImage clouds = paintClouds(256, 64);
        TextureRegistry::add("clouds", makeTextureFromImage(clouds));
        ASSERT_TRUE(loadProgram("terrain/dome") != nullptr) << logText();
        // The geometry program is needed here to build the box's vertex array.
        Reference<Program> geometry = loadProgram("deferred/geometry");
        ASSERT_TRUE(geometry != nullptr) << logText();

        rmshwriter::MeshSource dome = makeDomeMesh(100.0f, 12, 32);
        // A second bin covering the first half of the indices is appended. m_domeIndices keeps the
        // full count, so drawing this bin as well would push the drawn count past it.
        dome.bins.push_back(rmshwriter::makeIndexBin(dome.indices, 0, int(dome.indices.size()) / 2, PT_TRIANGLES));
        MeshRegistry::add("dome", makeMesh(dome));
        ASSERT_TRUE(MeshRegistry::get("dome") != nullptr);
        m_domeIndices = int(dome.indices.size());

        // Box centred at (0.5, 2, 0), 0.8 across, in front of the first camera.
        m_box = makeMesh(makeBoxSource(V3(0.5f, 2.0f, 0.0f), V3(0.8f, 0.8f, 0.8f)));
        m_boxArrays = makeArrays(m_box, geometry);
    }

    void setCamera(const V3& eye, const V3& target)
    {
        lookAt(m_view, eye, target, V3(0, 1, 0));
        // A 60 degree field, aspect 96 / 64 = 1.5, near plane 0.25 and far plane 512.
        setPerspective(m_projection, 60.0f, float(WIDTH) / HEIGHT, 0.25f, 512.0f);
        Matrix4<float> inv = inverse(m_projection);
        // Five entries of the inverse projection are handed to the dome in this order; changing
        // setPerspective changes them.
        const float coeffs[5] = {inv(0, 0), inv(1, 1), inv(2, 3), inv(3, 2), inv(3, 3)};
        std::memcpy(m_projCoeffs, coeffs, sizeof(coeffs));
    }

    // The G-buffer pass with the box, then the dome into the accumulation
    // buffer as the forward hook draws it; returns the accumulation.
    std::vector<float> drawFrame()
    {
        // Reset first, so no state from the previous frame or test leaks into the G-buffer pass.
        m_device->resetDevice();
        m_device->setMatrix(MT_PROJECTION_MATRIX, m_projection);
        m_device->setFramebuffer(m_gbuffer);
        const float black[4] = {0, 0, 0, 0}, background[4] = {0, 0, 1, 1};
        m_device->clearColorBuffer(0, black);
        // Attachment 1 is cleared with alpha 1, and isGeometry treats alpha below 1 there as the
        // box, so this clear is what marks a pixel as empty sky.
        m_device->clearColorBuffer(1, background);
        m_device->clearDepthStencilBuffer(0, 1.0f, 0);
        Reference<Program> geometry = ProgramRegistry::get("deferred/geometry");
        m_device->setProgram(geometry);
        loadModelViewMatrices(m_device, m_view, geometry->getStandardUniformMask());
        m_device->setVertexArrayObject(m_boxArrays);
        m_device->drawElements(PT_TRIANGLES, m_box->getIndexBins()[0].indexCount, 0);
        m_device->setVertexArrayObject(Reference<VertexArrayObject>());
        // Kept for isGeometry and for the mask through which the second frame is compared.
        m_normalDepth = readColor(m_gbuffer, WIDTH, HEIGHT, GL_COLOR_ATTACHMENT1);

        // The forward hook's state: additive, no depth test or writes, no culling.
        m_device->setFramebuffer(m_accumulation);
        m_device->clearColorBuffer(0, black);
        // Additive ONE/ONE blending into attachment 0 only, matching the forward hook.
        BlendState blend;
        setDefaultBlendState(blend);
        blend.enabled = true;
        blend.srcRGB = blend.dstRGB = blend.srcAlpha = blend.dstAlpha = BO_ONE;
        blend.drawBufferMask = 1;
        DepthStencilState depth;
        setDefaultDepthStencilState(depth);
        depth.depthTest = false;
        depth.depthWrite = false;
        RasterizerState raster;
        setDefaultRasterizerState(raster);
        raster.cullEnabled = false;
        m_device->setBlendState(blend);
        m_device->setDepthStencilState(depth);
        m_device->setRasterizerState(raster);

        // The vertex array binding is read around the draw to check that the dome restores it.
        GLint arraysBefore = 0;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &arraysBefore);
        // Cleared here so that the index and draw counts read afterwards come from the dome alone.
        m_device->resetStatistics();
        // Reciprocal width and height, the size of one pixel.
        const float viewport[2] = {1.0f / WIDTH, 1.0f / HEIGHT};
        m_dome->draw(m_device, m_view, viewport, m_projCoeffs, 0.75f);
        m_drawnIndices = m_device->getIndexCount();
        GLint arraysAfter = -1;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &arraysAfter);
        EXPECT_EQ(arraysBefore, arraysAfter) << "the dome leaves no vertex array bound";
        // The dome must leave the blend, depth and cull state as this hook set them.
        const BlendState& after = m_device->getBlendState();
        EXPECT_TRUE(after.enabled && after.srcRGB == BO_ONE && after.dstRGB == BO_ONE && after.drawBufferMask == 1);
        EXPECT_EQ(depth.depthTest, m_device->getDepthStencilState().depthTest);
        EXPECT_EQ(raster.cullEnabled, m_device->getRasterizerState().cullEnabled);
        return readColor(m_accumulation, WIDTH, HEIGHT);
    }

    // Pixel i is row-major RGBA, so its alpha sits at i * 4 + 3.
    bool isGeometry(int i) const { return m_normalDepth[size_t(i) * 4 + 3] < 1.0f; }

    Reference<SkyDome> m_dome;
    Reference<Mesh> m_box;
    Reference<VertexArrayObject> m_boxArrays;
    Reference<Framebuffer> m_gbuffer;
    Reference<Framebuffer> m_accumulation;
    Matrix4<float> m_view;
    Matrix4<float> m_projection;
    float m_projCoeffs[5];
    std::vector<float> m_normalDepth;
    int m_domeIndices = 0;
    int m_drawnIndices = 0;
};
}

TEST_F(SkyDomeTest, SkyShowsOnlyWhereNoGeometryWasDrawnAndFollowsTheCamera)
{
    registerContent();
    // An ASSERT inside registerContent only leaves that helper, so the test checks for a fatal
    // failure itself.
    if (HasFatalFailure())
        return;
    m_dome = new SkyDome();
    ASSERT_TRUE(m_dome->initiate()) << logText();

    // The camera is 1.5 up and looks up to (0, 3.5, 0), so the box fills part of the view and the
    // rest is sky.
    setCamera(V3(0, 1.5f, 6), V3(0, 3.5f, 0));
    std::vector<float> sky = drawFrame();
    std::string picture = savePicture("skydome", sky, WIDTH, HEIGHT);
    // The drawn count must equal the whole index list, which is what the first bin alone covers.
    EXPECT_EQ(m_domeIndices, m_drawnIndices) << "only the first bin is drawn";

    int geometry = 0, lit = 0, background = 0;
    float topBlue = 0, topRed = 0, lowBlue = 0, lowRed = 0;
    for (int i = 0; i < WIDTH * HEIGHT; ++i)
    {
        const float* c = &sky[size_t(i) * 4];
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(std::isfinite(c[k])) << picture;
        float sum = c[0] + c[1] + c[2];
        if (isGeometry(i))
        {
            ++geometry;
            // Where the box was drawn, the dome must add exactly nothing.
            EXPECT_EQ(0.0f, sum) << "sky over the box at " << i % WIDTH << "," << i / WIDTH << " " << picture;
            continue;
        }
        ++background;
        if (sum > 0.0f)
            ++lit;
        int y = i / WIDTH;
        // Rows above 48 of 64 form the top band; rows below 32 count as low, and only where lit.
        if (y > HEIGHT * 3 / 4)
            topBlue += c[2], topRed += c[0];
        else if (y < HEIGHT / 2 && sum > 0.0f)
            lowBlue += c[2], lowRed += c[0];
    }
    // More than 5% of the pixels, over 307, must be box, and more than two thirds of the rest must
    // be lit.
    EXPECT_GT(geometry, WIDTH * HEIGHT / 20) << "the box is in view " << picture;
    EXPECT_GT(lit, background * 2 / 3) << picture;
    // The sky is warmer towards the horizon than higher up: the picture is upright.
    EXPECT_GT(lowRed, lowBlue) << picture;
    // Red over blue must be lower at the top than low down.
    EXPECT_LT(topRed / topBlue, lowRed / lowBlue) << picture;

    // Moving the camera without turning it leaves the sky where it was.
    std::vector<float> before = sky, mask = m_normalDepth;
    // The camera shifts by (40, 0, 40) and keeps its direction, and the sky must match within 0.01
    // per channel.
    setCamera(V3(40, 1.5f, 46), V3(40, 3.5f, 40));
    std::vector<float> moved = drawFrame();
    std::string movedPicture = savePicture("skydome_moved", moved, WIDTH, HEIGHT);
    int compared = 0;
    for (int i = 0; i < WIDTH * HEIGHT; ++i)
    {
        if (mask[size_t(i) * 4 + 3] < 1.0f || isGeometry(i))
            continue;
        ++compared;
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(before[size_t(i) * 4 + k], moved[size_t(i) * 4 + k], 0.01f) << movedPicture;
    }
    // More than half of the pixels, over 3072, must be compared, so the check cannot pass on an
    // empty set.
    EXPECT_GT(compared, WIDTH * HEIGHT / 2);
}

TEST_F(SkyDomeTest, MissingContentFailsTheSetUpWithALogLineAndDrawsNothing)
{
    struct Case
    {
        const char* missing;
        const char* line;
    } cases[] = {{"dome", "SkyDome: mesh dome is not registered"},
                 {"terrain/dome", "SkyDome: program terrain/dome is not registered"},
                 {"clouds", "SkyDome: texture clouds is not registered"}};
    registerContent();
    if (HasFatalFailure())
        return;
    for (const Case& c : cases)
    {
        // All three are taken and removed, then every one except the missing one is put back.
        Reference<Mesh> mesh = MeshRegistry::get("dome");
        Reference<Program> program = ProgramRegistry::get("terrain/dome");
        Reference<Texture> clouds = TextureRegistry::get("clouds");
        MeshRegistry::remove("dome");
        ProgramRegistry::remove("terrain/dome");
        TextureRegistry::remove("clouds");
        if (std::string(c.missing) != "dome")
            MeshRegistry::add("dome", mesh);
        if (std::string(c.missing) != "terrain/dome")
            ProgramRegistry::add("terrain/dome", program);
        if (std::string(c.missing) != "clouds")
            TextureRegistry::add("clouds", clouds);

        // The log is cleared so that logContains sees only this initiate.
        clearLog();
        Reference<SkyDome> dome(new SkyDome());
        EXPECT_FALSE(dome->initiate()) << c.missing;
        EXPECT_TRUE(logContains(c.line)) << logText();
        m_device->resetStatistics();
        const float viewport[2] = {1.0f / WIDTH, 1.0f / HEIGHT};
        // The coefficients are arbitrary: a dome that failed to initiate must issue no draw call
        // at all.
        const float coeffs[5] = {1, 1, -1, -1, 1};
        Matrix4<float> view;
        setIdentity(view);
        dome->draw(m_device, view, viewport, coeffs, 0.75f);
        EXPECT_EQ(0, m_device->getDrawCalls()) << c.missing;

        // All three are restored under their names for the next case and for TearDown.
        MeshRegistry::remove("dome");
        ProgramRegistry::remove("terrain/dome");
        TextureRegistry::remove("clouds");
        MeshRegistry::add("dome", mesh);
        ProgramRegistry::add("terrain/dome", program);
        TextureRegistry::add("clouds", clouds);
    }
}
