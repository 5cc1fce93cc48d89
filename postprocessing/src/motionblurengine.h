#pragma once

#include "effectsettings.h"
#include "multipassengine.h"

#include "math/matrix4.h"

// Camera motion blur in one draw into the depth-of-field target ("dof"): each
// pixel's position is carried from this frame's clip space back to the
// previous frame's with the two camera matrices, and the colour image is
// averaged along the way between the two. A camera that did not move leaves
// the image as it is. One sampler set: "color_buffer" the colour image,
// "depth_buffer" the depth buffer of the frame.
class MotionBlurEngine : public MultiPassEngine
{
public:
    static constexpr const char* PROGRAM_NAME = "post/motion_blur";

    explicit MotionBlurEngine(const Reference<Program>& program);
    ~MotionBlurEngine() override;

    bool initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest) override;
    void apply(Reference<Device>& device, std::vector<Reference<SamplerSet>>& samplerSets, int numPasses) override;
    bool readFromStream(std::istream& stream) override;
    bool writeToStream(std::ostream& stream) override;

    // The inverse of (projection x view) of this frame.
    void setCurrentMatrix(const Matrix4<float>& matrix);
    // Projection x view of the previous frame.
    void setPreviousMatrix(const Matrix4<float>& matrix);
    const Matrix4<float>& getCurrentMatrix() const;
    const Matrix4<float>& getPreviousMatrix() const;

protected:
    Reference<Program> m_blurProgram;
    Matrix4<float> m_previousMatrix;
    Matrix4<float> m_currentMatrix;
};
