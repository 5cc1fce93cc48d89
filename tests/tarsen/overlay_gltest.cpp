// The overlay over a finished frame on the real context: its two title cards
// fade in and out over their windows of beats, added to what lies below.
#include "effectsfixture.h"

#include "overlay/overlay.h"
#include "titlecards.h"

#include "rend/programregistry.h"
#include "rend/textureregistry.h"

#include <cmath>

using namespace effectstest;

namespace
{
const int WIDTH = 160;
const int HEIGHT = 90;
const testsupport::RGBA BASE = {40, 30, 20, 255};

std::vector<OverlayImage> applicationImages()
{
    return {OverlayImage("fuckings", 424.0f, 438.0f, 0.1f, 0.5f), OverlayImage("tarsen", 566.0f, 591.0f, 0.1f, 0.5f)};
}

class OverlayTest : public EffectsTest
{
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_frame.create(WIDTH, HEIGHT));
    }
    void TearDown() override
    {
        if (m_overlay != nullptr)
            m_overlay->terminate();
        m_overlay = nullptr;
        m_frame.destroy();
        EffectsTest::TearDown();
    }

    void registerContent()
    {
        ASSERT_TRUE(loadProgram("misc/overlay") != nullptr) << logText();
        for (const char* name : {"fuckings", "tarsen"})
        {
            ColorImage card = paintTitleCard(std::string(name) == "tarsen" ? getTarsenCard() : getFuckingsCard());
            TextureRegistry::add(name, makeTextureFromImage(card));
        }
    }

    // One frame: the scene's picture (a flat colour), then the overlay at the time.
    std::vector<testsupport::RGBA> drawFrame(float time)
    {
        m_frame.bind();
        m_frame.clear(BASE.r / 255.0f, BASE.g / 255.0f, BASE.b / 255.0f, 1.0f);
        m_overlay->onUpdate(time, 0.02f);
        m_overlay->onDraw(m_device, time, 0.02f);
        return m_frame.readPixels();
    }

    // Light the overlay added over the whole frame.
    static double addedLight(const std::vector<testsupport::RGBA>& pixels)
    {
        double sum = 0.0;
        for (const testsupport::RGBA& p : pixels)
            sum += (p.r - BASE.r) + (p.g - BASE.g) + (p.b - BASE.b);
        return sum;
    }

    std::string save(const std::string& name, const std::vector<testsupport::RGBA>& pixels)
    {
        std::vector<float> rgba;
        for (const testsupport::RGBA& p : pixels)
            rgba.insert(rgba.end(), {p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, 1.0f});
        return savePicture(name, rgba, WIDTH, HEIGHT);
    }

    testsupport::OffscreenTarget m_frame;
    Reference<Overlay> m_overlay;
};
}

TEST(OverlayFade, FollowsTheWindowOfTheFirstImageNotOverYet)
{
    Overlay overlay(applicationImages());
    struct Case
    {
        float time;
        float fade;
    } cases[] = {{424.0f, 0.0f}, {425.4f, 1.0f}, {431.0f, 1.0f}, {434.5f, 0.5f}, {437.999f, 0.0f},
                 {500.0f, 0.0f}, {580.0f, 1.0f - 0.0397f}, {590.0f, 0.0182f}};
    for (const Case& c : cases)
    {
        const std::vector<OverlayImage>& images = overlay.getImages();
        const OverlayImage& image = c.time < 438.0f ? images[0] : images[1];
        EXPECT_NEAR(c.fade, getOverlayFade(image, c.time), 0.01f) << "beat " << c.time;
    }
}

TEST_F(OverlayTest, TitleCardsFadeInAndOutOverTheFrameAdditively)
{
    registerContent();
    m_overlay = new Overlay(applicationImages());
    ASSERT_TRUE(m_overlay->initiate()) << logText();

    // The held card gives the reference amount of light.
    std::vector<testsupport::RGBA> full = drawFrame(428.0f);
    double reference = addedLight(full);
    ASSERT_GT(reference, 1000.0) << save("overlay_full", full);
    // The corners stay as the scene drew them: black adds nothing.
    EXPECT_EQ(BASE, full[0]) << save("overlay_full", full);
    EXPECT_EQ(BASE, full[full.size() - 1]);

    // A pass over the first card's window and on to the second's.
    const float times[] = {423.0f, 424.0f, 424.7f, 425.4f, 428.0f, 431.0f, 433.0f, 434.5f, 436.0f,
                           437.5f, 438.0f, 500.0f, 566.0f, 568.5f, 580.0f, 590.9f, 591.0f};
    std::vector<double> added;
    for (float time : times)
    {
        std::vector<testsupport::RGBA> pixels = drawFrame(time);
        std::string picture = save("overlay_" + std::to_string(int(time * 10)), pixels);
        for (const testsupport::RGBA& p : pixels)
            ASSERT_TRUE(p.r >= BASE.r && p.g >= BASE.g && p.b >= BASE.b) << "beat " << time << " " << picture;
        const OverlayImage& image = time < 438.0f ? m_overlay->getImages()[0] : m_overlay->getImages()[1];
        float fade = time < 591.0f ? getOverlayFade(image, time) : 0.0f;
        EXPECT_NEAR(fade, m_overlay->getFade(), 1e-5f) << "beat " << time;
        double light = addedLight(pixels);
        added.push_back(light);
        // The light added follows the fade (within the rounding to 8 bits and
        // the letters that saturate at full strength); the second card holds
        // a little less light than the first.
        if (time < 438.0f)
            EXPECT_NEAR(fade * reference, light, 0.06 * reference) << "beat " << time << " " << picture;
        else if (fade < 0.02f)
            EXPECT_LT(light, 0.02 * reference) << "beat " << time << " " << picture;
        else
            EXPECT_GT(light, 0.5 * reference * fade) << "beat " << time << " " << picture;
    }
    // Dark before, rising to full, held, falling back to dark.
    EXPECT_EQ(0.0, added[0]);
    EXPECT_EQ(0.0, added[1]);
    EXPECT_LT(added[2], added[3]);
    EXPECT_GT(added[5], added[6]);
    EXPECT_GT(added[6], added[7]);
    EXPECT_GT(added[7], added[8]);
    EXPECT_EQ(0.0, added[10]);
    // After the last card nothing is bound.
    EXPECT_TRUE(m_overlay->getCurrent() == nullptr);
    EXPECT_EQ(0, testsupport::drainGLErrors());
}

TEST_F(OverlayTest, MissingContentFailsTheSetUpWithALogLine)
{
    m_overlay = new Overlay(applicationImages());
    EXPECT_FALSE(m_overlay->initiate());
    EXPECT_TRUE(logContains("Overlay: program misc/overlay is not registered")) << logText();

    ASSERT_TRUE(loadProgram("misc/overlay") != nullptr) << logText();
    TextureRegistry::add("fuckings", makeTexture2D(4, 4, PF_RGB_888, nullptr, true));
    m_overlay = new Overlay(applicationImages());
    EXPECT_FALSE(m_overlay->initiate());
    EXPECT_TRUE(logContains("Overlay: texture tarsen is not registered")) << logText();
    // Nothing is drawn by an overlay that did not start.
    m_overlay->onUpdate(428.0f, 0.02f);
    m_overlay->onDraw(m_device, 428.0f, 0.02f);
}
