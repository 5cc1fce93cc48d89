#pragma once

#include "effectsettings.h"
#include "multipassengine.h"

#include "math/vector2.h"
#include "math/vector4.h"

// Radial blur: the bright parts of the chain's colour image smeared along the
// rays from a screen-space origin, so light streams away from it, into the
// glow target ("blur"). Per pass a draw into the temp and one into the
// destination; the first draw of a frame bright-passes with m_color. m_params
// are where the rays start and how long they reach, as fractions of the way
// to the origin. Sampler sets, all for "tex": 0 the colour image, 1 the temp's
// texture, 2 the destination's texture.
class RadialBlurEngine : public MultiPassEngine
{
public:
    static constexpr const char* PROGRAM_NAME = "post/radial_blur";

    explicit RadialBlurEngine(const Reference<Program>& program);
    ~RadialBlurEngine() override;

    bool initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest) override;
    void apply(Reference<Device>& device, std::vector<Reference<SamplerSet>>& samplerSets, int numPasses) override;
    bool readFromStream(std::istream& stream) override;
    bool writeToStream(std::ostream& stream) override;

    RadialBlurSettings getSettings() const;
    void setSettings(const RadialBlurSettings& settings);

protected:
    Reference<Program> m_blurProgram;
    Vector4<float> m_color;
    Vector2<float> m_origin;
    float m_params[2];

private:
    void setUniforms(const Vector4<float>& color, float texelX, float texelY);
};
