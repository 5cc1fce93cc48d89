#pragma once

#include "effectsettings.h"
#include "multipassengine.h"

#include "math/vector2.h"
#include "math/vector4.h"

// Light streaks: the bright parts of the chain's colour image drawn out along
// two directions into the glow target ("blur"). Every pass draws both
// directions into one target, the second added to the first; each pass reaches
// four times as far as the one before ("B" counts the passes from 1); the
// first pass bright-passes the chain's image with m_color in both directions. The pass
// count is made even so the last pass lands in the destination. Sampler sets,
// all for "tex": 0 the colour image, 1 the temp's texture, 2 the destination's.
class LightStreaksEngine : public MultiPassEngine
{
public:
    static constexpr const char* PROGRAM_NAME = "post/lightstreaks";

    explicit LightStreaksEngine(const Reference<Program>& program);
    ~LightStreaksEngine() override;

    bool initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest) override;
    void apply(Reference<Device>& device, std::vector<Reference<SamplerSet>>& samplerSets, int numPasses) override;
    bool readFromStream(std::istream& stream) override;
    bool writeToStream(std::ostream& stream) override;

    LightStreaksSettings getSettings() const;
    void setSettings(const LightStreaksSettings& settings);

protected:
    Reference<Program> m_lightStreaksProgram;
    Vector2<float> m_directions[2];
    Vector4<float> m_weights[2];
    Vector4<float> m_color;

private:
    void drawDirection(Reference<Device>& device, const Reference<Framebuffer>& target,
                       const Reference<SamplerSet>& samplerSet, int direction, float b, const Vector4<float>& color,
                       float texelX, float texelY);
};
