/*
 * Makes engine textures and framebuffers directly for GL tests, and writes float pictures read
 * back from the graphics processor as PNG files.
 */
#include "gltextures.h"

#include "pngwriter.h"

#include "rend/texture2d.h"
#include "rend/textureregistry.h"

#include <algorithm>

namespace testsupport
{
Reference<Texture> makeTexture2D(int width, int height, PixelFormat format, const void* pixels, bool linear)
{
    Reference<Texture2D> texture(new Texture2D());
    texture->create(width, height, format);
    // The texture is bound while its data and sampler state are set, then unbound.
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
    // The Texture2D is handed back as a Reference to the Texture base, built from the raw pointer.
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

bool saveRgbaPng(const std::string& path, const std::vector<float>& rgba, int width, int height)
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
                // The rows are flipped: with height 4, output row 0 reads input row 3. Only the
                // first three of each four floats are used, so alpha is dropped.
                float v = rgba[(size_t(height - 1 - y) * width + x) * 4 + k];
                // Each value is clamped to [0, 1], scaled and rounded; for example, 0.5 gives 0.5
                // × 255 + 0.5 = 128.
                image.pixels[(size_t(y) * width + x) * 3 + k] =
                    static_cast<unsigned char>(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f);
            }
    return writeColorPng(path, image);
}
}
