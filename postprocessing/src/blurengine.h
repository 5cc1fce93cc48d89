#pragma once

#include "effectsettings.h"
#include "multipassengine.h"

// Separable blur of the chain's colour image into the depth-of-field target
// ("dof"): per pass a horizontal draw into the temp and a vertical one into
// the destination. Sampler sets, all for "tex": 0 the colour image, 1 the
// temp's texture, 2 the destination's texture.
class BlurEngine : public MultiPassEngine
{
public:
    static constexpr const char* PROGRAM_NAME = "post/blur";

    explicit BlurEngine(const Reference<Program>& program);
    ~BlurEngine() override;

    bool initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest) override;
    void apply(Reference<Device>& device, std::vector<Reference<SamplerSet>>& samplerSets, int numPasses) override;
    bool readFromStream(std::istream& stream) override;
    bool writeToStream(std::ostream& stream) override;

protected:
    Reference<Program> m_blurProgram;
};
