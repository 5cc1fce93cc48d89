#pragma once

#include "effectsettings.h"
#include "multipassengine.h"

#include "math/vector3.h"

// Geometric edges for the anti-aliasing stage, in one draw into the edge
// target ("edge_buffer"): where the linear depth jumps between a pixel and its
// left or upper neighbour (and, with a G-buffer, where the surface normal
// turns), red marks the pixel's left edge and green its upper edge. Single
// pass, no temp. One sampler set: "depth_buffer" the depth buffer, and for a
// deferred chain "normal_depth" the G-buffer's normals.
class EdgeDetectionEngine : public MultiPassEngine
{
public:
    // The program of a deferred chain (depth and normals) and of any other (depth only).
    static constexpr const char* NORMALS_PROGRAM_NAME = "post/edge_normals";
    static constexpr const char* DEPTH_PROGRAM_NAME = "post/edge_depth";

    explicit EdgeDetectionEngine(const Reference<Program>& program);
    ~EdgeDetectionEngine() override;

    bool initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest) override;
    void apply(Reference<Device>& device, std::vector<Reference<SamplerSet>>& samplerSets, int numPasses) override;
    bool readFromStream(std::istream& stream) override;
    bool writeToStream(std::ostream& stream) override;

    // Kept as (2 near, near + far, far - near): linear depth over far is then
    // x / (y - z * ndcDepth).
    void setCameraRange(float zNear, float zFar);
    const Vector3<float>& getCameraRange() const { return m_cameraRange; }

protected:
    Reference<Program> m_edgeProgram;
    Vector3<float> m_cameraRange;
};
