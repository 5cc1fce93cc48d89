/*
 * Builds small float textures, one-attachment framebuffers and depth textures for tests, reads a
 * framebuffer's first colour attachment back into a FloatImage, and writes such pictures as 8-bit
 * PNGs. PostTest starts the texture, program and framebuffer registries and a Device after the GL
 * test's own set-up. It tears them down in reverse order, releasing MultiPassEngine's shared quad
 * before the registries end and while the context is still current. Programs are built from the
 * repository's shader sources, then fetched from ProgramRegistry by the same name.
 */
#include "postfixture.h"

#include "gltextures.h"

#include "multipassengine.h"
#include "pngwriter.h"
#include "programbuilders.h"

#include "io/shaderloader.h"
#include "rend/framebufferregistry.h"
#include "rend/programregistry.h"
#include "rend/textureregistry.h"

#include <algorithm>
#include <cmath>

namespace posttest
{
double FloatImage::sum(int channel) const
{
    double total = 0.0;
    // Starting at the channel's offset and stepping by 4 visits one value per pixel; channel 2 of
    // a 2x1 picture adds rgba[2] and rgba[6].
    for (size_t i = size_t(channel); i < rgba.size(); i += 4)
        total += rgba[i];
    return total;
}

bool FloatImage::hasNaN() const
{
    for (float v : rgba)
        if (std::isnan(v) || std::isinf(v))
            return true;
    return false;
}

Reference<Texture> makeTexture(int width, int height, PixelFormat format, const void* pixels, bool linear)
{
    return testsupport::makeTexture2D(width, height, format, pixels, linear);
}

Reference<Framebuffer> makeTarget(const Reference<Texture>& color)
{
    Reference<Framebuffer> framebuffer(new Framebuffer());
    framebuffer->addAttachment(AT_COLOR0, color, 0, 0);
    // If the framebuffer is incomplete, the caller gets an empty reference instead of a half-made
    // target.
    if (!framebuffer->create())
        return Reference<Framebuffer>();
    return framebuffer;
}

Reference<Texture> makeImageTexture(const FloatImage& image, bool linear)
{
    return makeTexture(image.width, image.height, PF_RGBA_FP32, image.rgba.data(), linear);
}

Reference<Texture> makeDepthTexture(int width, int height, const std::vector<float>& depths)
{
    Reference<Texture> texture = makeTexture(width, height, PF_DEPTH_32, nullptr, false);
    texture->bind();
    // The texture is first made without pixels, then re-specified as 32-bit float depth; depths
    // must hold width*height values, bottom row first.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, width, height, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 depths.data());
    texture->unbind();
    return texture;
}

FloatImage readColor(const Reference<Framebuffer>& framebuffer)
{
    FloatImage image(framebuffer->getWidth(), framebuffer->getHeight());
    GLint previous = 0;
    // The current read binding is saved and restored afterwards, so reading back leaves the
    // engines' framebuffer state as it was.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer->getID());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // A pixel is 16 bytes of RGBA float, so rows never need padding and the vector's size matches
    // exactly.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_FLOAT, image.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    return image;
}

bool savePng(const FloatImage& image, const std::string& path, float gain)
{
    ColorImage out;
    out.width = image.width;
    out.height = image.height;
    out.channels = 3;
    out.pixels.resize(size_t(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            // FloatImage is bottom row first while the PNG starts at the top, so output row 0
            // takes image row height-1.
            const float* p = image.at(x, image.height - 1 - y);
            unsigned char* o = &out.pixels[(size_t(y) * image.width + x) * 3];
            for (int k = 0; k < 3; ++k)
            {
                // Non-finite values are drawn white so they stand out. Other values are scaled by
                // gain, clamped to [0, 1] and rounded; 0.5 at gain 1 gives 0.5*255+0.5 = 128.
                float v = std::isfinite(p[k]) ? p[k] * gain : 1.0f;
                o[k] = static_cast<unsigned char>(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f);
            }
        }
    return writeColorPng(path, out);
}

Reference<SamplerSet> makeSamplerSet(const Reference<Program>& program,
                                     std::initializer_list<std::pair<const char*, Reference<Texture>>> samplers)
{
    SamplerSetBuilder builder;
    builder.setProgram(program);
    for (const auto& s : samplers)
        builder.mapSampler(s.first, s.second);
    return builder.getSamplerSet();
}

void PostTest::SetUp()
{
    testsupport::GLTest::SetUp();
    // A failed context set-up stops here with m_device still null, which TearDown checks before
    // using it.
    if (HasFatalFailure())
        return;
    TextureRegistry::initiate();
    ProgramRegistry::initiate();
    FramebufferRegistry::initiate();
    m_device = new Device();
    m_device->resetDevice();
}

void PostTest::TearDown()
{
    if (m_device != nullptr)
        m_device->resetDevice();
    m_device = nullptr;
    // Engines of the test are gone by now; whatever still holds the quad, it
    // goes while the context is current.
    MultiPassEngine::releaseSharedQuad();
    // The registries end in the reverse order of SetUp.
    FramebufferRegistry::terminate();
    ProgramRegistry::terminate();
    TextureRegistry::terminate();
    testsupport::GLTest::TearDown();
}

Reference<Program> PostTest::loadProgram(const std::string& name)
{
    ShaderLoader loader;
    // The shader base path comes from the build's QV_SOURCE_DATA_DIR, so tests read the sources in
    // the repository and not an installed copy.
    loader.setBasePath(std::string(QV_SOURCE_DATA_DIR) + "/shaders/");
    if (!buildProgram(name, loader))
        return Reference<Program>();
    return ProgramRegistry::get(name);
}

std::string PostTest::save(const FloatImage& image, const std::string& name, float gain) const
{
    // tempDir() is the test's own directory; the path is returned so assertion messages can point
    // at the picture.
    std::string path = tempDir() + "/" + name + ".png";
    savePng(image, path, gain);
    return path;
}

std::vector<float> PostTest::uniformValue(const Reference<Program>& program, const std::string& name,
                                          int count) const
{
    // glGetUniformfv writes as many floats as the uniform's type holds. The buffer therefore has
    // room for at least 16, a 4x4 matrix, before it is cut to count. A missing uniform gives an
    // empty vector.
    std::vector<float> values(size_t(std::max(count, 16)), 0.0f);
    GLint location = glGetUniformLocation(program->getID(), name.c_str());
    if (location < 0)
        return std::vector<float>();
    glGetUniformfv(program->getID(), location, values.data());
    values.resize(size_t(count));
    return values;
}
}
