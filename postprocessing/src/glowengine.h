#pragma once

#include "effectsettings.h"
#include "multipassengine.h"

#include "math/vector4.h"

// Glow: the bright parts of the chain's colour image, blurred separably into
// the glow target ("blur"). The first draw of a frame bright-passes with
// m_color (subtracts its rgb, scales by its alpha); every later draw passes its
// source through. Sampler sets, all for "tex": 0 the colour image, 1 the
// temp's texture, 2 the destination's texture.
class GlowEngine : public MultiPassEngine
{
public:
    static constexpr const char* PROGRAM_NAME = "post/glow";

    explicit GlowEngine(const Reference<Program>& program);
    ~GlowEngine() override;

    bool initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest) override;
    void apply(Reference<Device>& device, std::vector<Reference<SamplerSet>>& samplerSets, int numPasses) override;
    bool readFromStream(std::istream& stream) override;
    bool writeToStream(std::ostream& stream) override;

    GlowSettings getSettings() const;
    void setSettings(const GlowSettings& settings);

protected:
    Reference<Program> m_glowProgram;
    Vector4<float> m_color;
};
