#pragma once

#include "blitsettings.h"
#include "blitstageobserver.h"
#include "postprocessingblock.h"
#include "sharedquad.h"

#include "core/object.h"
#include "core/reference.h"
#include "math/randomgenerator.h"
#include "rend/program.h"
#include "rend/samplerset.h"
#include "rend/vertexbuffer.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

class BlurEngine;
class Device;
class EdgeDetectionEngine;
class GlowEngine;
class LightStreaksEngine;
class MLAAEngine;
class MotionBlurEngine;
class MSSAOEngine;
class RadialBlurEngine;

// The post-processing chain of one part. Each frame, after the G-buffer and
// the lights, it runs ambient occlusion (always), edge detection with MLAA
// (when initiated with it), at most one of glow, light streaks or radial blur,
// depth of field (a blur or the motion blur), and finally draws the back
// buffer with one of eight blit programs, which composes the results and
// grades the picture through a colour gradient, distorts it, adds grain and
// applies gamma.
//
// Each stage reads the picture the stages before it left, by texture name
// (the colour source): "light_accumulation" (or "backbuffer_color" for a
// forward renderer), then "ssao_buffer", then "mlaa_buffer".
class BlitEngine : public Object
{
public:
    BlitEngine();
    ~BlitEngine() override;

    // Builds the chain for a back buffer of width x height; gradient names the
    // 1D texture the blit grades through. False when an engine cannot be
    // initiated or a blit program is missing.
    bool initiate(bool deferred, bool ssao, bool mlaa, int width, int height, const std::string& gradient);
    // Runs the chain and draws the back buffer.
    void apply(Reference<Device>& device);
    // Frees every engine, program and sampler set (run by the destructor;
    // not named release, which is the reference count's).
    void releaseChain();

    void setPasses(int type, int passes);
    void enable(int type, bool on);
    void updateBlitProgramIndex();
    int getBlitProgramIndex() const { return m_blitProgramIndex; }

    // Kept as (near, far, far - near, -near * far) for "CameraRange".
    void setCameraRange(float zNear, float zFar);
    // The part's time in beats.
    void setTime(float time) { m_settings.blit.noiseParams[1] = time; }
    void setGamma(float gamma) { m_settings.blit.gammaParams[1] = gamma; }
    // Brightness factor before gamma; 0 is black.
    void setGammaFactor(float factor) { m_settings.blit.gammaParams[0] = factor; }
    // Depth of field: strength, the distance up to which the picture is
    // sharp, and the distance from which it is fully blurred.
    void setDOFStrength(float strength) { m_settings.blit.dofParams[0] = strength; }
    void setDOFFocus(float distance) { m_settings.blit.dofParams[1] = distance; }
    void setDOFFar(float distance) { m_settings.blit.dofParams[2] = distance; }
    void setLutFade(float fade) { m_settings.blit.lutFade = fade; }
    void setNoiseStrength(float strength) { m_settings.blit.noiseParams[2] = strength; }

    Reference<MSSAOEngine>& getMSSAOEngine() { return m_mssaoEngine; }
    Reference<MotionBlurEngine>& getMotionBlurEngine() { return m_motionBlurEngine; }

    // The "BLIT" record and the engines' records behind it. Reading needs a
    // successful initiate; it changes nothing unless the whole block is good.
    bool readFromStream(std::istream& stream);
    bool writeToStream(std::ostream& stream);
    // The settings as stored: the blit's own and the engines' current ones.
    PostProcessingSettings getSettings() const;
    // Takes stored settings: the blit's own, and the engines' when there are engines.
    void setSettings(const PostProcessingSettings& settings);

    const BlitSettings& getBlitSettings() const { return m_settings.blit; }
    const float* getCameraRange() const { return m_cameraRange; }
    float getTime() const { return m_settings.blit.noiseParams[1]; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    bool isInitiated() const { return m_blitPrograms[0] != nullptr; }
    // The next grain offset of this chain's own fixed-seed sequence, in [-1, 1).
    void nextNoiseOffset(float& x, float& y);

    // The blit quad is shared by every chain of the process; it must go
    // before the OpenGL context does.
    static VertexBuffer* getSharedQuad() { return s_blitQuad.get(); }
    // Null for none; the observer outlives its use.
    void setStageObserver(BlitStageObserver* observer) { m_stageObserver = observer; }
    static void releaseSharedQuad();

private:
    bool initiateEngines(bool deferred, bool mlaa, std::string& colorSource);
    bool initiateBlit(const std::string& colorSource, const std::string& gradient);
    void applyEngines(Reference<Device>& device);
    void drawBlit(Reference<Device>& device);
    void pushEngineSettings();
    void releaseQuadReference();
    void beginStage(const char* stage);
    void endStage(const char* stage);

    Reference<VertexBuffer> m_vbo;
    Reference<Program> m_blitPrograms[BLIT_PROGRAM_COUNT];
    Reference<SamplerSet> m_blitSamplerSets[BLIT_PROGRAM_COUNT];
    int m_blitProgramIndex;
    Reference<BlurEngine> m_blurEngine;
    std::vector<Reference<SamplerSet>> m_blurSamplerSets;
    Reference<GlowEngine> m_glowEngine;
    std::vector<Reference<SamplerSet>> m_glowSamplerSets;
    Reference<LightStreaksEngine> m_lightStreaksEngine;
    std::vector<Reference<SamplerSet>> m_lightStreaksSamplerSets;
    Reference<MSSAOEngine> m_mssaoEngine;
    std::vector<Reference<SamplerSet>> m_mssaoSamplerSets;
    Reference<MotionBlurEngine> m_motionBlurEngine;
    std::vector<Reference<SamplerSet>> m_motionBlurSamplerSets;
    Reference<RadialBlurEngine> m_radialBlurEngine;
    std::vector<Reference<SamplerSet>> m_radialBlurSamplerSets;
    Reference<EdgeDetectionEngine> m_edgeDetectionEngine;
    std::vector<Reference<SamplerSet>> m_edgeDetectionSamplerSets;
    Reference<MLAAEngine> m_mlaaEngine;
    std::vector<Reference<SamplerSet>> m_mlaaSamplerSets;
    // The blit's and the engines' stored settings; the engines' are handed
    // to them at initiate and after every read.
    PostProcessingSettings m_settings;
    float m_cameraRange[4];
    int m_width;
    int m_height;
    RandomGenerator m_random;
    BlitStageObserver* m_stageObserver;

    static SharedQuad s_blitQuad;
};

// Seed of every chain's grain sequence.
const unsigned int BLIT_NOISE_SEED = 0x12345678u;
