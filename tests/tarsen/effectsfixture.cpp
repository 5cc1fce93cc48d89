#include "effectsfixture.h"

#include "programbuilders.h"
#include "pngwriter.h"

#include "io/shaderloader.h"
#include "rend/framebufferregistry.h"
#include "rend/meshregistry.h"
#include "rend/programregistry.h"
#include "rend/texture2d.h"
#include "rend/textureregistry.h"

#include <algorithm>
#include <fstream>

namespace effectstest
{
Reference<Texture> makeTexture2D(int width, int height, PixelFormat format, const void* pixels, bool linear)
{
    Reference<Texture2D> texture(new Texture2D());
    texture->create(width, height, format);
    texture->bind();
    if (pixels != nullptr)
        texture->uploadData(0, pixels, 0);
    TextureState state = texture->getTextureState();
    state.magFilter = linear ? LINEAR : NEAREST;
    state.minFilter = linear ? LINEAR : NEAREST;
    state.wrapS = state.wrapT = state.wrapR = CLAMP_TO_EDGE;
    state.compare = false;
    texture->setTextureState(state);
    texture->unbind();
    return Reference<Texture>(texture.get());
}

Reference<Framebuffer> makeFramebuffer(std::initializer_list<std::pair<AttachmentType, const char*>> attachments)
{
    Reference<Framebuffer> framebuffer(new Framebuffer());
    for (const auto& a : attachments)
        framebuffer->addAttachment(a.first, TextureRegistry::get(a.second), 0, 0);
    if (!framebuffer->create())
        return Reference<Framebuffer>();
    return framebuffer;
}

void EffectsTest::SetUp()
{
    testsupport::GLTest::SetUp();
    if (HasFatalFailure())
        return;
    m_device = new Device();
    m_device->resetDevice();
}

void EffectsTest::TearDown()
{
    if (m_device != nullptr)
        m_device->resetDevice();
    m_device = nullptr;
    MeshRegistry::terminate();
    FramebufferRegistry::terminate();
    ProgramRegistry::terminate();
    TextureRegistry::terminate();
    testsupport::GLTest::TearDown();
}

Reference<Program> EffectsTest::loadProgram(const std::string& name, std::vector<const char*> varyings)
{
    std::string base = std::string(QV_SOURCE_DATA_DIR) + "/shaders/";
    ShaderLoader loader;
    loader.setBasePath(base);
    bool built;
    if (!varyings.empty())
        built = buildFeedbackProgram(name, varyings.data(), int(varyings.size()), VBM_INTERLEAVED_ATTRIBS, loader);
    else if (std::ifstream(base + name + ".geom"))
        built = buildGeometryProgram(name, loader);
    else
        built = buildProgram(name, loader);
    return built ? ProgramRegistry::get(name) : Reference<Program>();
}

std::vector<float> EffectsTest::readColor(int width, int height, GLenum attachment)
{
    std::vector<float> pixels(size_t(width) * height * 4);
    glReadBuffer(attachment);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}

std::string EffectsTest::savePicture(const std::string& name, const std::vector<float>& rgba, int width,
                                     int height) const
{
    ColorImage image;
    image.width = width;
    image.height = height;
    image.channels = 3;
    image.pixels.resize(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k)
            {
                float v = rgba[(size_t(height - 1 - y) * width + x) * 4 + k];
                image.pixels[(size_t(y) * width + x) * 3 + k] =
                    static_cast<unsigned char>(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f);
            }
    std::string path = tempDir() + "/" + name + ".png";
    writeColorPng(path, image);
    return path;
}
}
