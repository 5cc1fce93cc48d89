// The first whole frame: boxes on a floor, lights and a shadowed spot light,
// drawn on the real data set through the G-buffer, the lights and the whole
// post-processing chain into the back buffer.

#include "framescene.h"
#include "glcontext.h"
#include "gltextures.h"
#include "parameterfile.h"

#include "blitengine.h"
#include "mssaoengine.h"

#include "core/gzstream.h"
#include "rend/device.h"
#include "rend/framebufferregistry.h"
#include "rend/programregistry.h"
#include "rend/texture1d.h"
#include "rend/textureregistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace
{
typedef Vector3<float> V3;

// One RGBA sample as read back in floats; luminance weighs the channels with the Rec. 709
// coefficients, so pure green (0, 1, 0) gives 0.7152.
struct Pixel
{
    float r, g, b, a;
    float luminance() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
};

class FirstFrameTest : public testsupport::GLTest
{
protected:
    // Frame size in pixels, used for the window, the read-back buffers and the content loaded in
    // SetUp; the content test expects the blur targets at half, 80 x 50.
    static constexpr int WIDTH = 160;
    static constexpr int HEIGHT = 100;

    void SetUp() override
    {
        GLTest::SetUp();
        if (HasFatalFailure())
            return;
        // A window as large as the frame: the chain ends in its back buffer.
        m_target.destroy();
        bool created = false;
        // Stops at the first success; after three failures the assertion below reports the
        // context's last error.
        for (int attempt = 0; attempt < 3 && !created; ++attempt) // a loaded machine now and then refuses
            created = context().create(WIDTH, HEIGHT);
        ASSERT_TRUE(created) << context().getError();
        std::string error;
        // Registers the framebuffers, textures and programs the chain uses, sized for the window;
        // the content test checks them without initiating a part.
        ASSERT_TRUE(framescene::loadDemoContent(QV_BINARY_DIR, WIDTH, HEIGHT, error)) << error << "\n" << logText();
        m_device = new Device();
        m_device->resetDevice();
        // Gamma 2.2 is the fixture's default: checks compare the back buffer with the linear
        // colour raised to 1/2.2, and the gamma test sets 1.0 to get linear output.
        m_settings.blit.gammaParams[1] = 2.2f;
    }

    void TearDown() override
    {
        // The part is terminated before its reference is dropped and before the content it draws
        // with is unloaded.
        if (m_part != nullptr)
            m_part->terminate();
        m_part = nullptr;
        m_device = nullptr;
        framescene::unloadDemoContent();
        GLTest::TearDown();
    }

    // Builds a new FrameScene from the current m_settings, terminating any earlier one first, so a
    // test changes the settings and calls this again to see their effect.
    bool initiatePart()
    {
        if (m_part != nullptr)
            m_part->terminate();
        m_part = new framescene::FrameScene(m_settings);
        return m_part->initiate();
    }

    // Draws frames and reads the back buffer and the chain's colour back.
    void drawFrames(int count = 1)
    {
        for (int frame = 0; frame < count; ++frame)
        {
            // Time steps by 0.1 per frame and keeps rising across calls through m_frame, while the
            // step passed is always 0.016; the third frame the fixture draws gets time 0.2.
            m_device->resetDevice();
            float time = float(m_frame++) * 0.1f;
            m_part->onUpdate(time, 0.016f);
            m_part->onDraw(m_device, time, 0.016f);
        }
        // Read-back happens once, after the last frame: the back buffer, the occlusion output and
        // the light accumulation, four floats per pixel each.
        m_back.assign(size_t(WIDTH) * HEIGHT * 4, 0.0f);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_FLOAT, m_back.data());
        m_ssao = readFramebuffer("ssao_buffer");
        m_lit = readFramebuffer("light_accumulation");
    }

    std::vector<float> readFramebuffer(const char* name)
    {
        // An unregistered name gives all-zero pixels instead of failing, so the checks on that
        // buffer fail rather than the read.
        std::vector<float> pixels(size_t(WIDTH) * HEIGHT * 4, 0.0f);
        Reference<Framebuffer>& framebuffer = FramebufferRegistry::get(name);
        if (framebuffer == nullptr)
            return pixels;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer->getID());
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_FLOAT, pixels.data());
        // The read framebuffer goes back to 0 so a later back-buffer read is not taken from this
        // target.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return pixels;
    }

    // Index is (y * WIDTH + x) * 4; pixel (2, 1) starts at float (160 + 2) * 4 = 648, with y
    // counting rows as glReadPixels stores them, from the bottom.
    static Pixel pixelOf(const std::vector<float>& pixels, int x, int y)
    {
        const float* p = &pixels[(size_t(y) * WIDTH + x) * 4];
        return Pixel{p[0], p[1], p[2], p[3]};
    }

    // The 3 x 3 average around a world point.
    Pixel at(const std::vector<float>& pixels, const V3& world)
    {
        int x = 0, y = 0;
        // Off screen the failure is recorded and an all-zero pixel returned.
        bool onScreen = m_part->project(world, WIDTH, HEIGHT, x, y);
        EXPECT_TRUE(onScreen) << world.x << ", " << world.y << ", " << world.z;
        Pixel sum{0, 0, 0, 0};
        if (!onScreen)
            return sum;
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                // Neighbours past the border are clamped to the edge pixel, so the average always
                // takes nine samples, repeating edge pixels for a point on the border.
                int px = std::min(WIDTH - 1, std::max(0, x + dx)), py = std::min(HEIGHT - 1, std::max(0, y + dy));
                Pixel p = pixelOf(pixels, px, py);
                sum.r += p.r;
                sum.g += p.g;
                sum.b += p.b;
                sum.a += p.a;
                ++n;
            }
        return Pixel{sum.r / n, sum.g / n, sum.b / n, sum.a / n};
    }

    // Mean absolute difference between horizontal neighbours in a window
    // around a world point: how sharp the picture is there.
    float sharpness(const std::vector<float>& pixels, const V3& world, int radius)
    {
        int x = 0, y = 0;
        EXPECT_TRUE(m_part->project(world, WIDTH, HEIGHT, x, y));
        float sum = 0.0f;
        int n = 0;
        // The column bound stops one short of the last column so px + 1 stays inside; at radius 6
        // away from the edges this takes 13 rows of 12 differences, 156 in all.
        for (int py = std::max(0, y - radius); py <= std::min(HEIGHT - 1, y + radius); ++py)
            for (int px = std::max(0, x - radius); px < std::min(WIDTH - 1, x + radius); ++px)
            {
                sum += std::fabs(pixelOf(pixels, px + 1, py).luminance() - pixelOf(pixels, px, py).luminance());
                ++n;
            }
        return n > 0 ? sum / float(n) : 0.0f;
    }

    std::string save(const std::string& name, const std::vector<float>& pixels)
    {
        // The returned path goes into failure messages so the picture can be looked at.
        std::string path = tempDir() + "/" + name + ".png";
        testsupport::saveRgbaPng(path, pixels, WIDTH, HEIGHT);
        return path;
    }

    Reference<Device> m_device;
    Reference<framescene::FrameScene> m_part;
    PostProcessingSettings m_settings;
    std::vector<float> m_back;
    std::vector<float> m_ssao;
    std::vector<float> m_lit;
    int m_frame = 0;
};

TEST_F(FirstFrameTest, TheWholeChainReachesTheBackBuffer)
{
    ASSERT_TRUE(initiatePart()) << logText();
    drawFrames(2);
    std::string path = save("frame", m_back) + " " + save("frame_lit", m_lit) + " " + save("frame_ssao", m_ssao);
    // low starts at 1 and high at 0 so the first pixel sets both; the frame then needs a mean
    // luminance above 0.05 and a spread above 0.3.
    float low = 1.0f, high = 0.0f, sum = 0.0f;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
        {
            float l = pixelOf(m_back, x, y).luminance();
            low = std::min(low, l);
            high = std::max(high, l);
            sum += l;
        }
    EXPECT_GT(sum / float(WIDTH * HEIGHT), 0.05f) << path;
    EXPECT_GT(high - low, 0.3f) << path;
    // A single NaN or infinity anywhere in the occlusion output stops the test.
    for (float v : m_ssao)
        ASSERT_TRUE(std::isfinite(v)) << path;
    // The lit floor shows in the back buffer, brighter than its linear value (gamma 2.2).
    Pixel lit = at(m_ssao, framescene::FLOOR_POINT_IN_THE_OPEN);
    // Compared with the linear value raised to 1/2.2: a linear luminance of 0.2 should show as
    // about 0.48.
    Pixel shown = at(m_back, framescene::FLOOR_POINT_IN_THE_OPEN);
    EXPECT_GT(lit.luminance(), 0.02f) << path;
    EXPECT_NEAR(std::pow(lit.luminance(), 1.0f / 2.2f), shown.luminance(), 0.05f) << path;
    EXPECT_FALSE(logContains(".cpp : ")) << logText(); // no assertion report
}

TEST_F(FirstFrameTest, AmbientOcclusionDarkensTheCreases)
{
    ASSERT_TRUE(initiatePart()) << logText();
    drawFrames(3);
    std::string path = save("ao_frame", m_back);
    Pixel crease = at(m_ssao, framescene::CREASE_POINT);
    Pixel open = at(m_ssao, framescene::FLOOR_POINT_IN_THE_OPEN);
    // Alpha keeps the visibility: near 1 in the open, clearly less in the crease.
    EXPECT_GT(open.a, 0.9f) << path;
    EXPECT_LT(crease.a, 0.8f) << path;
    // And the colour the chain goes on with is the lit colour times it.
    Pixel creaseLit = at(m_lit, framescene::CREASE_POINT);
    // The crease must be at least 15% darker than its light accumulation, while in the open the
    // colour stays within 10% plus 0.005 of it.
    EXPECT_LT(crease.luminance(), creaseLit.luminance() * 0.85f) << path;
    Pixel openLit = at(m_lit, framescene::FLOOR_POINT_IN_THE_OPEN);
    EXPECT_NEAR(open.luminance(), openLit.luminance(), openLit.luminance() * 0.1f + 0.005f) << path;

    // The same occlusion frame after frame: the reuse of the history does not drift.
    drawFrames(3);
    // Crease alpha after frames 4 to 6 against the value read after frame 3: at most 0.1 apart.
    EXPECT_NEAR(crease.a, at(m_ssao, framescene::CREASE_POINT).a, 0.1f) << save("ao_later", m_back);
}

TEST_F(FirstFrameTest, GammaAndGradientChangeThePictureAsSet)
{
    // The first part is drawn with gamma 1, giving the linear picture the gamma checks compare
    // against.
    m_settings.blit.gammaParams[1] = 1.0f;
    ASSERT_TRUE(initiatePart()) << logText();
    drawFrames();
    std::vector<float> linear = m_back;
    Pixel floorLinear = at(linear, framescene::FLOOR_POINT_IN_THE_OPEN);

    m_settings.blit.gammaParams[1] = 2.2f;
    ASSERT_TRUE(initiatePart()) << logText();
    drawFrames();
    Pixel floorGamma = at(m_back, framescene::FLOOR_POINT_IN_THE_OPEN);
    // Gamma must lift the floor by more than 0.1 in luminance and land within 0.05 of the linear
    // value raised to 1/2.2.
    EXPECT_GT(floorGamma.luminance(), floorLinear.luminance() + 0.1f) << save("gamma_1", linear) << " "
                                                                     << save("gamma_22", m_back);
    EXPECT_NEAR(std::pow(floorLinear.luminance(), 1.0f / 2.2f), floorGamma.luminance(), 0.05f);

    // A brightness factor of 0 fades to black.
    m_part->getBlitEngine()->setGammaFactor(0.0f);
    // Drawn on the same part without re-initiating, so the factor set on its blit engine stays in
    // force.
    drawFrames();
    for (size_t i = 0; i < m_back.size(); ++i)
    {
        // Index i % 4 == 3 is alpha, which the fade check leaves out; red, green and blue must be
        // exactly 0.
        if (i % 4 != 3)
        {
            ASSERT_EQ(0.0f, m_back[i]) << save("faded", m_back);
        }
    }

    // Fully graded through a red gradient: every pixel takes the gradient's hue.
    Reference<Texture1D> red(new Texture1D());
    // 256 texels of 8-bit RGB: red rises from 0 to 255 along the ramp while green and blue stay 0.
    ASSERT_TRUE(red->create(256, PF_RGB_888));
    std::vector<unsigned char> ramp(256 * 3, 0);
    for (int i = 0; i < 256; ++i)
        ramp[i * 3] = static_cast<unsigned char>(i);
    red->bind();
    red->uploadData(0, ramp.data(), 0);
    TextureState state = red->getTextureState();
    // Clamping to the edge keeps linear lookups at the two ends of the ramp from blending with the
    // opposite end.
    state.magFilter = state.minFilter = LINEAR;
    state.wrapS = CLAMP_TO_EDGE;
    red->setTextureState(state);
    red->unbind();
    // Registered under the name the chain is initiated with below.
    TextureRegistry::add("test_red_gradient", Reference<Texture>(red.get()));
    // In linear output, where the tone curves' lift of the shadows stays small.
    m_settings.blit.gammaParams[1] = 1.0f;
    m_settings.blit.lutFade = 1.0f;
    ASSERT_TRUE(initiatePart());
    Reference<BlitEngine>& chain = m_part->getBlitEngine();
    // The chain is initiated again with the gradient's name, and setSettings reapplies m_settings,
    // lutFade 1 included.
    ASSERT_TRUE(chain->initiate(true, true, false, WIDTH, HEIGHT, "test_red_gradient"));
    chain->setSettings(m_settings);
    drawFrames();
    std::string graded = save("graded_red", m_back);
    Pixel floor = at(m_back, framescene::FLOOR_POINT_IN_THE_OPEN);
    EXPECT_GT(floor.r, 0.1f) << graded;
    EXPECT_LT(floor.g, 0.02f) << graded;
    EXPECT_LT(floor.b, 0.05f) << graded;
    // The ungraded linear floor had more than 0.05 green, so the green below 0.02 above comes from
    // the grading.
    EXPECT_GT(floorLinear.g, 0.05f) << graded;
}

TEST_F(FirstFrameTest, DepthOfFieldBlursWhatIsFar)
{
    ASSERT_TRUE(initiatePart()) << logText();
    drawFrames();
    std::vector<float> sharp = m_back;

    // Sharp up to 10 units, fully blurred from 16.
    m_settings.blit.enabled[PPT_DOF] = true;
    m_settings.blit.dofParams[0] = 1.0f;
    m_settings.blit.dofParams[1] = 10.0f;
    m_settings.blit.dofParams[2] = 16.0f;
    m_settings.blit.passes[PPT_BLUR] = 2;
    // Re-initiating builds the part with depth of field and two blur passes; the sharp picture
    // above came from the default settings.
    ASSERT_TRUE(initiatePart()) << logText();
    EXPECT_EQ(4, m_part->getBlitEngine()->getBlitProgramIndex());
    drawFrames();
    std::string paths = save("dof_off", sharp) + " " + save("dof_on", m_back);
    float farSharp = sharpness(sharp, framescene::FAR_BOX_FACE, 6);
    float farBlurred = sharpness(m_back, framescene::FAR_BOX_FACE, 6);
    float nearSharp = sharpness(sharp, framescene::NEAR_BOX_FACE, 6);
    float nearAfter = sharpness(m_back, framescene::NEAR_BOX_FACE, 6);
    EXPECT_GT(farSharp, 0.005f) << paths;
    // The far face must lose at least 30% of its sharpness, the near face keep its own within 10%
    // plus 0.002.
    EXPECT_LT(farBlurred, farSharp * 0.7f) << paths;
    EXPECT_NEAR(nearSharp, nearAfter, nearSharp * 0.1f + 0.002f) << paths;
}
}

namespace
{
// Runs without initiatePart: everything checked here was registered when SetUp loaded the content.
TEST_F(FirstFrameTest, ContentListRegistersTheWholeChainSizedFromTheScreen)
{
    for (const char* name : {"backbuffer", "ssao_buffer", "edge_buffer", "mlaa_buffer", "blur_temp", "dof", "blur",
                             "gbuffer", "light_accumulation", "spotlight_sm_01"})
        EXPECT_TRUE(FramebufferRegistry::get(name) != nullptr) << name;
    for (const char* name : {"light_accumulation", "backbuffer_color", "backbuffer_depth", "normal_depth",
                             "diffuse_specular", "ssao_buffer", "blur_temp_color", "dof_color", "blur_color",
                             "edge_buffer", "mlaa_buffer", "color_map", "noise", "spotlight_sm_01", "intro_gradient"})
        EXPECT_TRUE(TextureRegistry::get(name) != nullptr) << name;
    for (const char* name :
         {"post/blit", "post/blit_ssao", "post/blit_glow", "post/blit_glow_ssao", "post/blit_dof", "post/blit_dof_ssao",
          "post/blit_dof_glow", "post/blit_dof_glow_ssao", "post/blur", "post/motion_blur", "post/radial_blur",
          "post/glow", "post/lightstreaks", "post/edge_normals", "post/edge_depth", "post/mlaa",
          "post/mssao_downsample", "post/mssao_first", "post/mssao", "post/mssao_last", "post/mssao_blur"})
        EXPECT_TRUE(ProgramRegistry::get(name) != nullptr) << name;
    // The picture's own targets at window size, the blurs at half.
    for (const char* name : {"backbuffer", "ssao_buffer", "edge_buffer", "mlaa_buffer"})
    {
        EXPECT_EQ(WIDTH, FramebufferRegistry::get(name)->getWidth()) << name;
        EXPECT_EQ(HEIGHT, FramebufferRegistry::get(name)->getHeight()) << name;
    }
    for (const char* name : {"blur_temp", "dof", "blur"})
    {
        EXPECT_EQ(WIDTH / 2, FramebufferRegistry::get(name)->getWidth()) << name;
        EXPECT_EQ(HEIGHT / 2, FramebufferRegistry::get(name)->getHeight()) << name;
    }
    // Each chain target's colour is the texture the chain samples under the same name.
    const std::pair<const char*, const char*> pairs[] = {{"ssao_buffer", "ssao_buffer"},
                                                         {"blur_temp", "blur_temp_color"},
                                                         {"dof", "dof_color"},
                                                         {"blur", "blur_color"},
                                                         {"edge_buffer", "edge_buffer"},
                                                         {"mlaa_buffer", "mlaa_buffer"}};
    // Compares references, so the attachment must be the very texture object registered under the
    // second name.
    for (const auto& pair : pairs)
        EXPECT_TRUE(FramebufferRegistry::get(pair.first)->getAttachment(AT_COLOR0).texture ==
                    TextureRegistry::get(pair.second))
            << pair.first;
}

TEST_F(FirstFrameTest, SettingsReadIntoAnInitiatedChainOrNotAtAll)
{
    ASSERT_TRUE(initiatePart()) << logText();
    Reference<BlitEngine> chain = m_part->getBlitEngine();
    // A second chain shares the first one's blit quad.
    VertexBuffer* quad = BlitEngine::getSharedQuad();
    ASSERT_TRUE(quad != nullptr);
    Reference<BlitEngine> other(new BlitEngine());
    ASSERT_TRUE(other->initiate(true, true, false, WIDTH, HEIGHT, "intro_gradient"));
    EXPECT_EQ(quad, BlitEngine::getSharedQuad());
    other = nullptr;

    PostProcessingSettings stored;
    stored.blit.enabled[PPT_GLOW] = true;
    stored.blit.enabled[PPT_DOF] = true;
    stored.glow.color.set(0.9f, 0.8f, 0.7f, 0.6f);
    stored.mssao.aoPower = 2.0f;
    std::string path = tempDir() + "/part.dat";
    // The stored settings enable glow and depth of field and change a glow colour and the
    // occlusion power, so each shows whether reading reached it.
    ASSERT_TRUE(writeParameterFile(path, stored));
    {
        gzifstream file(path.c_str());
        ASSERT_TRUE(chain->readFromStream(file)) << logText();
    }
    // Index 6 with glow and depth of field on, against 4 with depth of field alone in the
    // depth-of-field test.
    EXPECT_EQ(6, chain->getBlitProgramIndex());
    PostProcessingSettings applied = chain->getSettings();
    EXPECT_EQ(0.9f, applied.glow.color.x);
    EXPECT_EQ(2.0f, chain->getMSSAOEngine()->getSettings().aoPower);

    // A block that breaks off in the middle changes nothing.
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(writePostProcessingBlock(out, PostProcessingSettings()));
    std::string bytes = out.str();
    // Overwriting four bytes at 119 of a default block breaks one record inside it; the read must
    // fail and keep everything read from the file above.
    bytes.replace(119, 4, "XXXX"); // the light streaks' tag
    std::istringstream in(bytes, std::ios::binary);
    EXPECT_FALSE(chain->readFromStream(in));
    EXPECT_EQ(6, chain->getBlitProgramIndex());
    EXPECT_EQ(0.9f, chain->getSettings().glow.color.x);
    EXPECT_TRUE(chain->getBlitSettings().enabled[PPT_GLOW]);

    // And what the chain writes reads back the same.
    std::ostringstream again(std::ios::binary);
    ASSERT_TRUE(chain->writeToStream(again));
    EXPECT_EQ(size_t(POST_PROCESSING_BLOCK_SIZE), again.str().size());
    PostProcessingSettings reread;
    std::istringstream back(again.str(), std::ios::binary);
    ASSERT_TRUE(readPostProcessingBlock(back, reread));
    EXPECT_EQ(0.9f, reread.glow.color.x);
    EXPECT_EQ(2.0f, reread.mssao.aoPower);
    // A frame drawn after all these reads must raise no assertion report.
    drawFrames();
    EXPECT_FALSE(logContains(".cpp : ")) << logText(); // no assertion report
}
}
