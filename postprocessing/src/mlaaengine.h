#pragma once

#include "effectsettings.h"
#include "multipassengine.h"

// Morphological anti-aliasing in one draw into the anti-aliased target
// ("mlaa_buffer"): along every run of marked edges the silhouette is rebuilt
// as a line between the run's ends, and each pixel is blended with its
// neighbour across the edge by the area that line cuts off. Single pass, no
// temp. One sampler set: "color_buffer" the colour image, "edge_buffer" the
// edge detection's result.
class MLAAEngine : public MultiPassEngine
{
public:
    static constexpr const char* PROGRAM_NAME = "post/mlaa";

    explicit MLAAEngine(const Reference<Program>& program);
    ~MLAAEngine() override;

    bool initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest) override;
    void apply(Reference<Device>& device, std::vector<Reference<SamplerSet>>& samplerSets, int numPasses) override;
    bool readFromStream(std::istream& stream) override;
    bool writeToStream(std::ostream& stream) override;

protected:
    Reference<Program> m_mlaaProgram;
};
