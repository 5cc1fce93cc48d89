#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "math/matrix4.h"

class Device;

// The post-processing chain of one part, as far as the runtime uses it: the
// deferred renderer hands each frame's camera data to the chain and runs it.
// The passes themselves belong to the post-processing library; until they
// are there these classes keep what they are given and apply draws nothing.

// Screen-space ambient occlusion.
class MSSAOEngine : public Object
{
public:
    MSSAOEngine() : m_fieldOfView(0.0f)
    {
        setIdentity(m_projection);
        setIdentity(m_projectionInverse);
        setIdentity(m_previous);
        for (float& c : m_projCoeffs)
            c = 0.0f;
    }

    // Vertical field of view in degrees.
    void setFieldOfView(float fieldOfView) { m_fieldOfView = fieldOfView; }
    // previous carries this frame's view space into the previous frame's.
    void setMatrices(const Matrix4<float>& projection, const Matrix4<float>& projectionInverse,
                     const Matrix4<float>& previous)
    {
        m_projection = projection;
        m_projectionInverse = projectionInverse;
        m_previous = previous;
        m_projCoeffs[0] = projectionInverse(0, 0);
        m_projCoeffs[1] = projectionInverse(1, 1);
        m_projCoeffs[2] = projectionInverse(2, 3);
        m_projCoeffs[3] = projectionInverse(3, 2);
        m_projCoeffs[4] = projectionInverse(3, 3);
    }

    float getFieldOfView() const { return m_fieldOfView; }
    const Matrix4<float>& getProjectionMatrix() const { return m_projection; }
    const Matrix4<float>& getProjectionMatrixInverse() const { return m_projectionInverse; }
    const Matrix4<float>& getPreviousMatrix() const { return m_previous; }
    const float* getProjCoeffs() const { return m_projCoeffs; }

private:
    float m_fieldOfView;
    Matrix4<float> m_projection;
    Matrix4<float> m_projectionInverse;
    Matrix4<float> m_previous;
    float m_projCoeffs[5];
};

// Motion blur from the change of camera between frames.
class MotionBlurEngine : public Object
{
public:
    MotionBlurEngine()
    {
        setIdentity(m_current);
        setIdentity(m_previous);
    }

    void setCurrentMatrix(const Matrix4<float>& matrix) { m_current = matrix; }
    void setPreviousMatrix(const Matrix4<float>& matrix) { m_previous = matrix; }
    const Matrix4<float>& getCurrentMatrix() const { return m_current; }
    const Matrix4<float>& getPreviousMatrix() const { return m_previous; }

private:
    Matrix4<float> m_current;
    Matrix4<float> m_previous;
};

class BlitEngine : public Object
{
public:
    BlitEngine() : m_mssaoEngine(new MSSAOEngine()), m_motionBlurEngine(new MotionBlurEngine()), m_time(0.0f)
    {
        for (float& v : m_cameraRange)
            v = 0.0f;
        m_gammaParams[0] = m_gammaParams[1] = 1.0f;
    }
    ~BlitEngine() override {}

    Reference<MSSAOEngine>& getMSSAOEngine() { return m_mssaoEngine; }
    Reference<MotionBlurEngine>& getMotionBlurEngine() { return m_motionBlurEngine; }

    // Kept as (near, far, far - near, -near * far).
    void setCameraRange(float zNear, float zFar)
    {
        m_cameraRange[0] = zNear;
        m_cameraRange[1] = zFar;
        m_cameraRange[2] = zFar - zNear;
        m_cameraRange[3] = -zNear * zFar;
    }
    void setTime(float time) { m_time = time; }
    void setGamma(float value) { m_gammaParams[1] = value; }
    // Runs the chain into the back buffer.
    void apply(Reference<Device>& /*device*/) {}

    const float* getCameraRange() const { return m_cameraRange; }
    float getTime() const { return m_time; }

private:
    Reference<MSSAOEngine> m_mssaoEngine;
    Reference<MotionBlurEngine> m_motionBlurEngine;
    float m_cameraRange[4];
    float m_time;
    float m_gammaParams[2];
};
