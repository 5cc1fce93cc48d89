#pragma once

// Post-processing engines on a real context: small float render targets,
// the data set's own "post/" programs, read-back and PNG pictures of results.

#include "glcontext.h"

#include "core/reference.h"
#include "rend/device.h"
#include "rend/framebuffer.h"
#include "rend/program.h"
#include "rend/samplerset.h"
#include "rend/texture.h"
#include "rend/texture2d.h"

#include <string>
#include <vector>

namespace posttest
{
// RGBA floats, bottom row first.
struct FloatImage
{
    int width = 0;
    int height = 0;
    std::vector<float> rgba;

    FloatImage() = default;
    FloatImage(int w, int h) : width(w), height(h), rgba(size_t(w) * h * 4, 0.0f) {}
    float* at(int x, int y) { return &rgba[(size_t(y) * width + x) * 4]; }
    const float* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    float red(int x, int y) const { return at(x, y)[0]; }
    float luminance(int x, int y) const
    {
        const float* p = at(x, y);
        return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
    }
    // Sum of one channel over the picture.
    double sum(int channel) const;
    bool hasNaN() const;
};

Reference<Texture> makeTexture(int width, int height, PixelFormat format, const void* pixels, bool linear);
// A framebuffer with one colour attachment.
Reference<Framebuffer> makeTarget(const Reference<Texture>& color);
// A colour texture of the given float picture (RGBA fp32).
Reference<Texture> makeImageTexture(const FloatImage& image, bool linear);
// A depth texture filled with window depths (bottom row first).
Reference<Texture> makeDepthTexture(int width, int height, const std::vector<float>& depths);

// Reads the first colour attachment back as floats.
FloatImage readColor(const Reference<Framebuffer>& framebuffer);
// Writes the picture (clamped to [0, 1], scaled by gain) as a PNG.
bool savePng(const FloatImage& image, const std::string& path, float gain = 1.0f);

// One sampler set for program with the given (sampler, texture) pairs.
Reference<SamplerSet> makeSamplerSet(const Reference<Program>& program,
                                     std::initializer_list<std::pair<const char*, Reference<Texture>>> samplers);

class PostTest : public testsupport::GLTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A program of the data set ("post/blur" ...), built from the repository's sources.
    Reference<Program> loadProgram(const std::string& name);
    // Saves a picture into the test's directory; the path for messages.
    std::string save(const FloatImage& image, const std::string& name, float gain = 1.0f) const;
    // Reads back a uniform of a linked program as floats.
    std::vector<float> uniformValue(const Reference<Program>& program, const std::string& name, int count) const;

    Reference<Device> m_device;
};
}
