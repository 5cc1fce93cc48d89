// Pass order of the multi-pass engines, seen through a probe program: each
// draw adds 1 to red of what it reads, adds "color".r to green, and writes an
// identifying value in blue, so the contents of the temp and the destination
// afterwards tell which draws ran, in which order and from where.

#include "postfixture.h"

#include "blurengine.h"
#include "glowengine.h"
#include "lightstreaksengine.h"
#include "motionblurengine.h"
#include "programsource.h"
#include "radialblurengine.h"

#include <gtest/gtest.h>

#include <functional>

using namespace posttest;

namespace
{
std::string quadVertex()
{
    return "#version 330 core\n"
           "layout(location = 0) in vec2 POSITION;\n"
           "out vec2 uv;\n"
           "void main() { uv = POSITION; gl_Position = vec4(POSITION * 2.0 - 1.0, 0.0, 1.0); }\n";
}

// Blue: the texel size as 1000 x + y (temp 8 x 8: 125 across; destination
// 4 x 4: 0.25 down) or, for the streaks, "B".
const char* PROBE_FRAGMENT = R"(#version 330 core
uniform sampler2D tex;
uniform vec4 color;
uniform vec2 TexelSize;
uniform float B;
uniform float useB;
in vec2 uv;
out vec4 fragColor;
void main()
{
    vec4 s = texture(tex, uv);
    float id = useB > 0.5 ? B : TexelSize.x * 1000.0 + TexelSize.y;
    fragColor = vec4(s.r + 1.0, s.g + color.r, id, 1.0);
}
)";

const char* MOTION_PROBE_FRAGMENT = R"(#version 330 core
uniform sampler2D color_buffer;
uniform sampler2D depth_buffer;
uniform vec2 TexelSize;
in vec2 uv;
out vec4 fragColor;
void main()
{
    float id = TexelSize.x * 1000.0 + TexelSize.y;
    fragColor = vec4(texture(color_buffer, uv).r + 1.0, texture(depth_buffer, uv).r, id, 1.0);
}
)";

class EffectPassesTest : public PostTest
{
protected:
    void SetUp() override
    {
        PostTest::SetUp();
        if (HasFatalFailure())
            return;
        m_probe = testsupport::makeProgram(quadVertex(), PROBE_FRAGMENT, "", "probe");
        ASSERT_TRUE(m_probe != nullptr) << logText();
        m_source = makeTexture(8, 8, PF_RGBA_FP32, nullptr, false);
        m_tempTexture = makeTexture(8, 8, PF_RGBA_FP32, nullptr, false);
        m_destTexture = makeTexture(4, 4, PF_RGBA_FP32, nullptr, false);
        m_sourceTarget = makeTarget(m_source);
        m_temp = makeTarget(m_tempTexture);
        m_dest = makeTarget(m_destTexture);
        ASSERT_TRUE(m_sourceTarget != nullptr && m_temp != nullptr && m_dest != nullptr);
        m_sets = {makeSamplerSet(m_probe, {{"tex", m_source}}), makeSamplerSet(m_probe, {{"tex", m_tempTexture}}),
                  makeSamplerSet(m_probe, {{"tex", m_destTexture}})};
    }
    void TearDown() override
    {
        m_sets.clear();
        m_probe = nullptr;
        m_source = m_tempTexture = m_destTexture = nullptr;
        m_sourceTarget = m_temp = m_dest = nullptr;
        PostTest::TearDown();
    }

    void clearAll()
    {
        for (const Reference<Framebuffer>& fb : {m_sourceTarget, m_temp, m_dest})
        {
            m_device->setFramebuffer(fb);
            m_device->setClearColor(Vector4<float>(0.0f, 0.0f, 0.0f, 0.0f));
            m_device->clear(CLEAR_COLOR);
        }
        glFinish();
    }

    // Red, green and blue of pixel (1, 1) of a target.
    static std::vector<float> probeAt(const Reference<Framebuffer>& fb)
    {
        FloatImage image = readColor(fb);
        const float* p = image.at(1, 1);
        return {p[0], p[1], p[2]};
    }

    Reference<Program> m_probe;
    Reference<Texture> m_source, m_tempTexture, m_destTexture;
    Reference<Framebuffer> m_sourceTarget, m_temp, m_dest;
    std::vector<Reference<SamplerSet>> m_sets;
};

void expectProbe(const std::vector<float>& expected, const std::vector<float>& actual, const std::string& what)
{
    ASSERT_EQ(3u, actual.size());
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(expected[size_t(i)], actual[size_t(i)], 1e-3f) << what << " channel " << i;
}
}

// Glow, blur and radial blur: per pass temp <- source (the colour image
// first, the destination later), then destination <- temp; "color" only in
// the frame's first draw.
TEST_F(EffectPassesTest, SeparablePassesPingPongAndEndInTheDestination)
{
    struct Case
    {
        const char* engine;
        std::function<Reference<MultiPassEngine>(const Reference<Program>&)> make;
        float firstColor; // "color".r of the first draw, 0 when the engine sets none
        float tempId;     // blue written into the temp
        float destId;     // blue written into the destination
    };
    const Case cases[] = {
        {"glow", [](const Reference<Program>& p) { return Reference<MultiPassEngine>(new GlowEngine(p)); }, 0.5f,
         125.0f, 0.25f},
        {"blur", [](const Reference<Program>& p) { return Reference<MultiPassEngine>(new BlurEngine(p)); }, 0.0f,
         125.0f, 0.25f},
        {"radial blur",
         [](const Reference<Program>& p) { return Reference<MultiPassEngine>(new RadialBlurEngine(p)); }, 0.5f,
         125.125f, 250.25f},
    };
    for (const Case& c : cases)
        for (int passes = 0; passes <= 3; ++passes)
        {
            std::string what = std::string(c.engine) + ", " + std::to_string(passes) + " passes";
            clearAll();
            Reference<MultiPassEngine> engine = c.make(m_probe);
            ASSERT_TRUE(engine->initiate(m_temp, m_dest)) << what;
            engine->apply(m_device, m_sets, passes);
            if (passes == 0)
            {
                expectProbe({0, 0, 0}, probeAt(m_temp), what + ": temp");
                expectProbe({0, 0, 0}, probeAt(m_dest), what + ": dest");
                continue;
            }
            expectProbe({float(2 * passes - 1), c.firstColor, c.tempId}, probeAt(m_temp), what + ": temp");
            expectProbe({float(2 * passes), c.firstColor, c.destId}, probeAt(m_dest), what + ": dest");
        }
}

// Light streaks: the pass count made even; both directions of a pass drawn
// into one target, the second added; temp and destination alternate.
TEST_F(EffectPassesTest, LightStreaksRunAnEvenNumberOfPassesEndingInTheDestination)
{
    m_probe->bind();
    m_probe->setUniform1f("useB", 1.0f);
    struct Case
    {
        int passes;
        int run;
    };
    const Case cases[] = {{1, 2}, {2, 2}, {3, 4}};
    for (const Case& c : cases)
    {
        std::string what = std::to_string(c.passes) + " passes";
        clearAll();
        // The destination is cleared with the device's clear colour first.
        m_device->setFramebuffer(m_dest);
        m_device->setClearColor(Vector4<float>(7.0f, 7.0f, 7.0f, 7.0f));
        m_device->clear(CLEAR_COLOR);
        m_device->setClearColor(Vector4<float>(0.0f, 0.0f, 0.0f, 0.0f));
        Reference<LightStreaksEngine> engine(new LightStreaksEngine(m_probe));
        ASSERT_TRUE(engine->initiate(m_temp, m_dest));
        engine->apply(m_device, m_sets, c.passes);
        // Red doubles plus two per pass: 2, 6, 14, 30 ...; blue is 2 B. Green:
        // both draws of the first pass bright-pass with "color", later
        // passes only pass it on (doubled by the two added draws).
        float red = 0.0f, green = 0.0f;
        float tempRed = 0.0f, tempGreen = 0.0f;
        for (int p = 0; p < c.run; ++p)
        {
            red = 2.0f * (red + 1.0f);
            green = p == 0 ? 2.0f * 0.5f : 2.0f * green;
            if (p == c.run - 2)
            {
                tempRed = red;
                tempGreen = green;
            }
        }
        expectProbe({tempRed, tempGreen, 2.0f * float(c.run - 1)}, probeAt(m_temp), what + ": temp");
        expectProbe({red, green, 2.0f * float(c.run)}, probeAt(m_dest), what + ": dest");
        EXPECT_FALSE(m_device->getBlendState().enabled) << what;
    }
}

TEST_F(EffectPassesTest, MotionBlurDrawsOnceIntoTheDestination)
{
    Reference<Program> probe = testsupport::makeProgram(quadVertex(), MOTION_PROBE_FRAGMENT, "", "motion probe");
    ASSERT_TRUE(probe != nullptr) << logText();
    std::vector<float> depths(64, 0.75f);
    Reference<Texture> depth = makeDepthTexture(8, 8, depths);
    std::vector<Reference<SamplerSet>> sets = {
        makeSamplerSet(probe, {{"color_buffer", m_source}, {"depth_buffer", depth}})};
    clearAll();
    Reference<MotionBlurEngine> engine(new MotionBlurEngine(probe));
    ASSERT_TRUE(engine->initiate(m_temp, m_dest));
    engine->apply(m_device, sets, 1);
    expectProbe({1.0f, 0.75f, 250.25f}, probeAt(m_dest), "dest");
    expectProbe({0.0f, 0.0f, 0.0f}, probeAt(m_temp), "temp");
}
