#pragma once

#include "blitstageobserver.h"
#include "multipassengine.h"
#include "mssaosettings.h"

#include "math/matrix4.h"
#include "math/vector2.h"
#include "math/vector3.h"

#include <string>

class Texture;

// Multi-resolution screen-space ambient occlusion. From the G-buffer's
// "normal_depth" it computes occlusion at a half, a quarter and an eighth of
// the destination's size (a quarter, an eighth and a sixteenth when the
// destination is wider than LEVEL_QUARTER_WIDTH), combines the levels from
// coarse to fine with a depth- and normal-aware blur at each, reuses last
// frame's result where the surface was seen then, and writes the lit picture
// ("light_accumulation") darkened by it into the destination's colour
// texture, visibility in alpha.
//
// The level textures and framebuffers ("mssao_1" .. "mssao_3" and their
// "_normal_depth", "_ssao", "_ssao_blur" names) are shared by every engine of
// the process: the first to initiate makes and registers them. The history
// (last frame's visibility and normal-depth, at the destination's size, two
// of them used in turn) belongs to each engine and is freed at terminate.
//
// The engine builds its own sampler sets: apply ignores its sampler-set and
// pass-count arguments.
class MSSAOEngine : public MultiPassEngine
{
public:
    static constexpr int LEVEL_COUNT = 3;
    static constexpr int UPSAMPLE_COUNT = 3;
    static constexpr int POISSON_COUNT = 16;
    static constexpr int BLUR_TAP_COUNT = 9;
    // Destinations wider than this start their levels at a quarter of their
    // size rather than a half: the occlusion is soft and changes little, and
    // the levels' cost then stays near that of a small frame.
    static constexpr int LEVEL_QUARTER_WIDTH = 800;

    MSSAOEngine();
    ~MSSAOEngine() override;

    bool initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest) override;
    void terminate() override;
    void apply(Reference<Device>& device, std::vector<Reference<SamplerSet>>& samplerSets, int numPasses) override;
    bool readFromStream(std::istream& stream) override;
    bool writeToStream(std::ostream& stream) override;

    // The camera's projection, its inverse, and the matrix from this frame's
    // view space into the previous frame's; given before every apply.
    void setMatrices(const Matrix4<float>& projection, const Matrix4<float>& projectionInverse,
                     const Matrix4<float>& previous);
    // Told where the passes' stages begin and end; null for none.
    void setStageObserver(BlitStageObserver* observer) { m_stageObserver = observer; }
    // Vertical field of view of the camera in degrees.
    void setFieldOfView(float fieldOfView) { m_fieldOfView = fieldOfView; }

    // Makes the three textures of a level and its three framebuffers, and
    // registers them: name + "_ssao", name + "_ssao_blur", then name (over
    // the normal-depth texture), which it returns. Null when one cannot be made.
    Reference<Framebuffer> createFBO(const std::string& name, int width, int height);

    // The uniform "r": texels of a target of that width that the distance
    // dMax covers at view distance 1, from the vertical field of view.
    float computeRadius(int targetWidth) const;

    const MSSAOSettings& getSettings() const { return m_settings; }
    void setSettings(const MSSAOSettings& settings) { m_settings = settings; }
    float getFieldOfView() const { return m_fieldOfView; }
    const Matrix4<float>& getProjectionMatrix() const { return m_projectionMatrix; }
    const Matrix4<float>& getProjectionMatrixInverse() const { return m_projectionMatrixInverse; }
    const Matrix4<float>& getPreviousMatrix() const { return m_previousMatrix; }
    const float* getProjCoeffs() const { return m_projCoeffs; }
    int getLevelCount() const { return m_levelCount; }
    // Destination pixels per texel of the finest level across: 2, or 4 for wide destinations.
    int getLevelScale() const { return m_levelScale; }
    const Reference<Framebuffer>& getLevel(int index) const { return m_levels[index]; }
    // The history the next frame reads (the last frame's): its visibility
    // in attachment 0, its normal-depth in attachment 1.
    const Reference<Framebuffer>& getHistoryFramebuffer() const { return m_history[m_historyRead].framebuffer; }
    const Vector2<float>* getPoissonDisk() const { return m_poissonDisk; }
    const Vector3<float>* getBlurOffsets() const { return m_blurOffsets; }

private:
    bool findPrograms();
    bool createHistory(int width, int height);
    static PixelFormat historyNormalDepthFormat();
    bool createLevels(int width, int height);
    bool setupLevelPasses();
    bool setupLastPass();
    bool setupBlurPasses();
    void fillTables();
    void uploadConstants();
    void releaseAll();
    // True when the shared history names hold one of this engine's histories.
    bool ownsHistoryNames() const;

    // A full-screen draw: false, drawing nothing, when the target, program,
    // sampler set or vertex array is missing; uniforms go on the program
    // between begin and finish.
    bool beginPass(Reference<Device>& device, const Reference<Framebuffer>& target, const Reference<Program>& program,
                   const Reference<SamplerSet>& samplerSet, const Reference<VertexArrayObject>& vao);
    void finishPass(Reference<Device>& device, const Reference<SamplerSet>& samplerSet,
                    const Reference<VertexArrayObject>& vao);
    // Locations of the per-frame uniforms of one program, found at initiate
    // (-1 where the program has no such uniform).
    struct UniformLocations
    {
        int texelSize = -1;
        int projectionMatrixInverse = -1;
        int projCoeffs = -1;
        int dMaxSqr = -1;
        int rMax = -1;
        int r = -1;
        int fullDepth = -1;
        int projectionMatrix = -1;
        int previousMatrix = -1;
        int aoPower = -1;
        int levelScale = -1;
    };
    static UniformLocations findLocations(const Reference<Program>& program);
    void setViewUniforms(Program* program, const UniformLocations& locations, bool withRadius, int targetWidth);
    void beginStage(const char* stage);
    void endStage(const char* stage);

    Reference<Framebuffer> m_levels[LEVEL_COUNT];
    UniformLocations m_downsampleLocations;
    UniformLocations m_upsampleLocations[UPSAMPLE_COUNT];
    UniformLocations m_blurLocations;
    int m_levelCount;
    int m_levelScale;
    Reference<Program> m_downsampleProgram;
    Reference<VertexArrayObject> m_downsampleVao;
    Reference<SamplerSet> m_downsampleSamplerSet[LEVEL_COUNT];
    Reference<Framebuffer> m_upsampleFramebuffer[UPSAMPLE_COUNT];
    Reference<Program> m_upsampleProgram[UPSAMPLE_COUNT];
    Reference<VertexArrayObject> m_upsampleVao[UPSAMPLE_COUNT];
    Reference<SamplerSet> m_upsampleSamplerSet[UPSAMPLE_COUNT];
    Reference<Framebuffer> m_blurFramebuffer[LEVEL_COUNT];
    Reference<Program> m_blurProgram;
    Reference<VertexArrayObject> m_blurVao;
    Reference<SamplerSet> m_blurSamplerSet[LEVEL_COUNT];
    // Two histories, used in turn: the full-size pass reads one and writes
    // the other (with the picture into the destination's texture), so that
    // no pass copies them.
    struct History
    {
        Reference<Texture> ssao;
        Reference<Texture> normalDepth;
        Reference<Framebuffer> framebuffer; // ssao, normalDepth
        Reference<Framebuffer> target;      // the destination's colour, ssao, normalDepth
        Reference<SamplerSet> lastPassSamplers; // the full-size pass reading this history
    };
    History m_history[2];
    int m_historyRead;
    Matrix4<float> m_projectionMatrixInverse;
    Matrix4<float> m_projectionMatrix;
    Matrix4<float> m_previousMatrix;
    float m_projCoeffs[5];
    Vector2<float> m_offsets[4];
    Vector3<float> m_blurOffsets[BLUR_TAP_COUNT];
    Vector2<float> m_poissonDisk[POISSON_COUNT];
    MSSAOSettings m_settings;
    float m_fieldOfView;
    BlitStageObserver* m_stageObserver;
};

// Name of level i (0 the finest): "mssao_1", "mssao_2", "mssao_3".
const char* getMSSAOLevelName(int index);
