/*
 * Builds and runs a post-processing chain. initiate creates an SSAO engine, an optional edge
 * detection and MLAA pair, and the blur, motion blur, radial blur, glow and light-streak engines,
 * each bound to named framebuffers and textures. It then loads a table of final blit programs with
 * one sampler set each. apply runs the engines in a fixed order and draws a quad with the blit
 * program picked from the enabled flags. m_settings holds the settings, but the engines own parts
 * of them: getSettings pulls those back and pushAllSettings pushes them out, so releaseChain takes
 * a snapshot before terminating engines and initiate pushes it to the new ones.
 */
#include "blitengine.h"

#include "blurengine.h"
#include "edgedetectionengine.h"
#include "glowengine.h"
#include "lightstreaksengine.h"
#include "mlaaengine.h"
#include "motionblurengine.h"
#include "mssaoengine.h"
#include "radialblurengine.h"

#include "core/assert.h"
#include "core/logger.h"
#include "rend/device.h"
#include "rend/framebufferregistry.h"
#include "rend/primitivetype.h"
#include "rend/programregistry.h"
#include "rend/textureregistry.h"

namespace
{
// The sets of a multi-pass engine with one "tex" sampler: the colour source,
// the temp framebuffer's texture, the destination's texture.
std::vector<Reference<SamplerSet>> buildTexSets(const Reference<Program>& program, const std::string& colorSource,
                                                const char* destTexture)
{
    // Three sets in a fixed order: the chain's colour source, "blur_temp_color", then the
    // destination texture. A null program gives no sets, yet the engine is still initiated with
    // it.
    std::vector<Reference<SamplerSet>> sets;
    if (program == nullptr)
        return sets;
    SamplerSetBuilder builder;
    builder.setProgram(program);
    for (const std::string& texture : {colorSource, std::string("blur_temp_color"), std::string(destTexture)})
    {
        builder.createSamplerSet();
        builder.mapSampler("tex", texture);
        sets.push_back(builder.getSamplerSet());
    }
    return sets;
}

template <typename Engine>
bool initiateEngine(Reference<Engine>& engine, const Reference<Program>& program, const char* temp, const char* dest)
{
    // The engine is created even for a null program. A null temp name passes an empty framebuffer
    // reference.
    engine = new Engine(program);
    Reference<Framebuffer> tempBuffer = temp != nullptr ? FramebufferRegistry::get(temp) : Reference<Framebuffer>();
    return engine->initiate(tempBuffer, FramebufferRegistry::get(dest));
}

template <typename Engine>
void terminateEngine(Reference<Engine>& engine, std::vector<Reference<SamplerSet>>& samplerSets)
{
    // A null engine only has its sets cleared, so this runs for engines that were never created.
    if (engine != nullptr)
        engine->terminate();
    engine = nullptr;
    samplerSets.clear();
}
}

SharedQuad BlitEngine::s_blitQuad;

// The fixed seed makes every new instance produce the same sequence of grain offsets. The setters
// below fill the derived entries of m_cameraRange.
BlitEngine::BlitEngine() : m_blitProgramIndex(0), m_width(0), m_height(0), m_random(BLIT_NOISE_SEED), m_stageObserver(nullptr)
{
    setCameraRange(1.0f, 1024.0f);
    setDOFStrength(1.0f);
    setDOFFocus(1.0f);
    setDOFFar(2.0f);
}

BlitEngine::~BlitEngine()
{
    releaseChain();
}

void BlitEngine::setCameraRange(float zNear, float zFar)
{
    m_cameraRange[0] = zNear;
    m_cameraRange[1] = zFar;
    // The defaults 1 and 1024 give {1, 1024, 1023, -1024}. These are sent as one vec4
    // "CameraRange" when depth of field is on.
    m_cameraRange[2] = zFar - zNear;
    m_cameraRange[3] = -zNear * zFar;
}

void BlitEngine::setPasses(int type, int passes)
{
    QV_ASSERT(type >= PPT_BLUR && type < PPT_COUNT);
    QV_ASSERT(passes > 0);
    // Only the asserts check the pass count, so zero or a negative count is stored in release
    // builds. The blit program index is not affected.
    if (type < PPT_BLUR || type >= PPT_COUNT)
        return;
    m_settings.blit.passes[type] = passes;
}

void BlitEngine::enable(int type, bool on)
{
    QV_ASSERT(type >= PPT_BLUR && type < PPT_COUNT);
    if (type < PPT_BLUR || type >= PPT_COUNT)
        return;
    m_settings.blit.enabled[type] = on;
    // The blit program depends on the whole set of enabled effects, so it is picked again after
    // every change.
    updateBlitProgramIndex();
}

void BlitEngine::updateBlitProgramIndex()
{
    m_blitProgramIndex = selectBlitProgramIndex(m_settings.blit.enabled);
}

void BlitEngine::nextNoiseOffset(float& x, float& y)
{
    // Called once per drawBlit, so the grain moves every frame.
    x = m_random.nextFloat();
    y = m_random.nextFloat();
}

void BlitEngine::releaseQuadReference()
{
    // This instance's reference is dropped before the shared quad is asked to release what is
    // unused.
    m_vbo = nullptr;
    s_blitQuad.releaseUnused();
}

void BlitEngine::releaseSharedQuad()
{
    s_blitQuad.destroy();
}

bool BlitEngine::initiate(bool deferred, bool ssao, bool mlaa, int width, int height, const std::string& gradient)
{
    QV_ASSERT(width > 0);
    QV_ASSERT(height > 0);
    // A second initiate tears the chain down first, and the teardown's snapshot carries the
    // settings over to the rebuilt engines.
    releaseChain();
    m_width = width;
    m_height = height;

    std::string colorSource = deferred ? "light_accumulation" : "backbuffer_color";
    // The SSAO engine is always created and reads and writes "ssao_buffer", whatever the ssao flag
    // says.
    m_mssaoEngine = new MSSAOEngine();
    m_mssaoEngine->setSettings(m_settings.mssao);
    Reference<Framebuffer>& ssaoBuffer = FramebufferRegistry::get("ssao_buffer");
    if (!m_mssaoEngine->initiate(ssaoBuffer, ssaoBuffer))
        return false;
    // The source passes through the chain. For example, deferred with ssao and mlaa starts at
    // "light_accumulation", becomes "ssao_buffer" (which MLAA reads), then "mlaa_buffer" for every
    // engine after it and for the blit.
    if (ssao)
        colorSource = "ssao_buffer";
    if (!initiateEngines(deferred, mlaa, colorSource))
        return false;
    // Only now do the engines exist to receive the settings kept in m_settings.
    pushEngineSettings();

    // On failure m_vbo stays null and drawBlit will not draw.
    VertexBuffer* quad = s_blitQuad.acquire();
    if (quad == nullptr)
    {
        Logger::getInstance()->log("BlitEngine::initiate() unable to create the blit quad");
        return false;
    }
    m_vbo = quad;
    return initiateBlit(colorSource, gradient);
}

bool BlitEngine::initiateEngines(bool deferred, bool mlaa, std::string& colorSource)
{
    if (mlaa)
    {
        // The deferred variant finds edges from normals and depth, the forward one from depth
        // alone. Either way the result goes to "edge_buffer", which MLAA reads next.
        Reference<Program> edgeProgram = ProgramRegistry::get(deferred ? "post/edge_normals" : "post/edge_depth");
        if (edgeProgram != nullptr)
        {
            SamplerSetBuilder builder;
            builder.setProgram(edgeProgram);
            builder.createSamplerSet();
            if (deferred)
                builder.mapSampler("normal_depth", TextureRegistry::get("normal_depth"));
            builder.mapSampler("depth_buffer", TextureRegistry::get("backbuffer_depth"));
            m_edgeDetectionSamplerSets.push_back(builder.getSamplerSet());
        }
        if (!initiateEngine(m_edgeDetectionEngine, edgeProgram, nullptr, "edge_buffer"))
            return false;

        Reference<Program> mlaaProgram = ProgramRegistry::get("post/mlaa");
        if (mlaaProgram != nullptr)
        {
            SamplerSetBuilder builder;
            builder.setProgram(mlaaProgram);
            builder.createSamplerSet();
            builder.mapSampler("color_buffer", colorSource);
            builder.mapSampler("edge_buffer", "edge_buffer");
            m_mlaaSamplerSets.push_back(builder.getSamplerSet());
        }
        if (!initiateEngine(m_mlaaEngine, mlaaProgram, nullptr, "mlaa_buffer"))
            return false;
        // Every engine set up after MLAA reads the antialiased image.
        colorSource = "mlaa_buffer";
    }

    // Blur and motion blur share the "dof" target, and radial blur, glow and light streaks share
    // "blur", all through "blur_temp". applyEngines runs at most one engine of each group per
    // frame.
    Reference<Program> blur = ProgramRegistry::get("post/blur");
    m_blurSamplerSets = buildTexSets(blur, colorSource, "dof_color");
    if (!initiateEngine(m_blurEngine, blur, "blur_temp", "dof"))
        return false;

    Reference<Program> motionBlur = ProgramRegistry::get("post/motion_blur");
    if (motionBlur != nullptr)
    {
        SamplerSetBuilder builder;
        builder.setProgram(motionBlur);
        builder.createSamplerSet();
        builder.mapSampler("color_buffer", colorSource);
        builder.mapSampler("depth_buffer", "backbuffer_depth");
        // Motion blur gets a single set with colour and depth and no temp or destination sets.
        m_motionBlurSamplerSets.push_back(builder.getSamplerSet());
    }
    if (!initiateEngine(m_motionBlurEngine, motionBlur, "blur_temp", "dof"))
        return false;

    Reference<Program> radialBlur = ProgramRegistry::get("post/radial_blur");
    m_radialBlurSamplerSets = buildTexSets(radialBlur, colorSource, "blur_color");
    if (!initiateEngine(m_radialBlurEngine, radialBlur, "blur_temp", "blur"))
        return false;

    Reference<Program> glow = ProgramRegistry::get("post/glow");
    m_glowSamplerSets = buildTexSets(glow, colorSource, "blur_color");
    if (!initiateEngine(m_glowEngine, glow, "blur_temp", "blur"))
        return false;

    Reference<Program> lightStreaks = ProgramRegistry::get("post/lightstreaks");
    m_lightStreaksSamplerSets = buildTexSets(lightStreaks, colorSource, "blur_color");
    // The last engine's result is the result of the whole setup.
    return initiateEngine(m_lightStreaksEngine, lightStreaks, "blur_temp", "blur");
}

bool BlitEngine::initiateBlit(const std::string& colorSource, const std::string& gradient)
{
    // Every blit program gets the same mapping. "glow_buffer" and "dof_buffer" read the
    // destination textures of the two engine groups, and "color_grad" reads the caller's gradient
    // texture.
    const std::pair<const char*, std::string> samplers[] = {
        {"color_buffer", colorSource},         {"depth_buffer", "backbuffer_depth"},
        {"glow_buffer", "blur_color"},         {"dof_buffer", "dof_color"},
        {"ssao_buffer", "ssao_buffer"},        {"diffuse_specular", "diffuse_specular"},
        {"normal_depth", "normal_depth"},      {"color_lut", "color_map"},
        {"color_grad", gradient},              {"distort_lut", "noise"},
        {"noise_lut", "noise"},                {"debug_buffer", "spotlight_sm_01"}};
    for (int index = 0; index < BLIT_PROGRAM_COUNT; ++index)
    {
        Reference<Program> program = ProgramRegistry::get(getBlitProgramName(index));
        if (program == nullptr)
        {
            Logger::getInstance()->logf("BlitEngine::initiate() unable to find program %s", getBlitProgramName(index));
            // One missing program fails the whole blit and clears the programs already stored.
            for (Reference<Program>& p : m_blitPrograms)
                p = nullptr;
            return false;
        }
        m_blitPrograms[index] = program;
        SamplerSetBuilder builder;
        builder.setProgram(program);
        builder.createSamplerSet();
        for (const auto& sampler : samplers)
            builder.mapSampler(sampler.first, sampler.second);
        m_blitSamplerSets[index] = builder.getSamplerSet();
    }
    return true;
}

void BlitEngine::releaseChain()
{
    // Program references go first, then this instance's quad reference, then the settings, then
    // the engines.
    for (int i = 0; i < BLIT_PROGRAM_COUNT; ++i)
    {
        m_blitPrograms[i] = nullptr;
        m_blitSamplerSets[i] = nullptr;
    }
    releaseQuadReference();
    // Every engine is terminated, so each gives back its hold on the
    // engines' shared quad whichever of them goes last.
    m_settings = getSettings();
    terminateEngine(m_mssaoEngine, m_mssaoSamplerSets);
    terminateEngine(m_edgeDetectionEngine, m_edgeDetectionSamplerSets);
    terminateEngine(m_mlaaEngine, m_mlaaSamplerSets);
    terminateEngine(m_blurEngine, m_blurSamplerSets);
    terminateEngine(m_motionBlurEngine, m_motionBlurSamplerSets);
    terminateEngine(m_radialBlurEngine, m_radialBlurSamplerSets);
    terminateEngine(m_glowEngine, m_glowSamplerSets);
    terminateEngine(m_lightStreaksEngine, m_lightStreaksSamplerSets);
}

void BlitEngine::beginStage(const char* stage)
{
    // With no observer, stages are simply not reported.
    if (m_stageObserver != nullptr)
        m_stageObserver->onStageBegin(stage);
}

void BlitEngine::endStage(const char* stage)
{
    if (m_stageObserver != nullptr)
        m_stageObserver->onStageEnd(stage);
}

void BlitEngine::applyEngines(Reference<Device>& device)
{
    const BlitSettings& blit = m_settings.blit;
    // SSAO runs whenever its engine exists. No enabled flag gates it.
    if (m_mssaoEngine != nullptr)
    {
        // The engine reports its own stages.
        m_mssaoEngine->setStageObserver(m_stageObserver);
        m_mssaoEngine->apply(device, m_mssaoSamplerSets, 1);
    }
    if (m_mlaaEngine != nullptr)
    {
        beginStage("mlaa");
        QV_ASSERT(m_edgeDetectionEngine != 0);
        if (m_edgeDetectionEngine != nullptr)
        {
            // Near and far are passed before every apply, so a camera change reaches edge
            // detection on the next frame.
            m_edgeDetectionEngine->setCameraRange(m_cameraRange[0], m_cameraRange[1]);
            m_edgeDetectionEngine->apply(device, m_edgeDetectionSamplerSets, 1);
        }
        m_mlaaEngine->apply(device, m_mlaaSamplerSets, 1);
        endStage("mlaa");
    }
    // At most one of the glow-type effects, the first enabled.
    if (blit.enabled[PPT_GLOW] && m_glowEngine != nullptr)
    {
        beginStage("glow");
        m_glowEngine->apply(device, m_glowSamplerSets, blit.passes[PPT_GLOW]);
        endStage("glow");
    }
    else if (blit.enabled[PPT_LIGHT_STREAKS] && m_lightStreaksEngine != nullptr)
    {
        beginStage("light streaks");
        m_lightStreaksEngine->apply(device, m_lightStreaksSamplerSets, blit.passes[PPT_LIGHT_STREAKS]);
        endStage("light streaks");
    }
    else if (blit.enabled[PPT_RADIAL_BLUR] && m_radialBlurEngine != nullptr)
    {
        beginStage("radial blur");
        m_radialBlurEngine->apply(device, m_radialBlurSamplerSets, blit.passes[PPT_RADIAL_BLUR]);
        endStage("radial blur");
    }
    // With depth of field off, neither blur nor motion blur runs, even if motion blur is enabled.
    if (!blit.enabled[PPT_DOF])
        return;
    // The motion blur draws one pass whatever its count.
    if (blit.enabled[PPT_MOTION_BLUR])
    {
        if (m_motionBlurEngine != nullptr)
        {
            beginStage("motion blur");
            m_motionBlurEngine->apply(device, m_motionBlurSamplerSets, 1);
            endStage("motion blur");
        }
    }
    else if (m_blurEngine != nullptr)
    {
        beginStage("dof");
        // The blur runs the configured number of passes.
        m_blurEngine->apply(device, m_blurSamplerSets, blit.passes[PPT_BLUR]);
        endStage("dof");
    }
}

void BlitEngine::apply(Reference<Device>& device)
{
    QV_ASSERT(device != 0);
    // A null device ends the call before any engine runs.
    if (device == nullptr)
        return;
    applyEngines(device);
    beginStage("blit");
    drawBlit(device);
    endStage("blit");
}

void BlitEngine::drawBlit(Reference<Device>& device)
{
    // The blit writes to the backbuffer at the size given to initiate.
    device->setBackbuffer(m_width, m_height);
    QV_ASSERT(m_blitProgramIndex >= 0 && m_blitProgramIndex < 8);
    // The index is tested against BLIT_PROGRAM_COUNT, so an index outside the table draws nothing
    // instead of reading past it.
    if (m_blitProgramIndex < 0 || m_blitProgramIndex >= BLIT_PROGRAM_COUNT)
        return;
    const Reference<Program>& program = m_blitPrograms[m_blitProgramIndex];
    const Reference<SamplerSet>& samplerSet = m_blitSamplerSets[m_blitProgramIndex];
    QV_ASSERT(program != 0);
    QV_ASSERT(samplerSet != 0);
    QV_ASSERT(m_vbo != 0);
    // After a failed initiate, the frame simply gets no blit.
    if (program == nullptr || samplerSet == nullptr || m_vbo == nullptr)
        return;

    BlitSettings& blit = m_settings.blit;
    device->setProgram(program);
    program->setUniform1f("lut_fade", blit.lutFade);
    program->setUniform3f("distortParams", blit.distortParams[0], blit.distortParams[1], blit.distortParams[2]);
    program->setUniform2f("gammaParams", blit.gammaParams[0], blit.gammaParams[1]);
    float noiseX = 0.0f, noiseY = 0.0f;
    nextNoiseOffset(noiseX, noiseY);
    program->setUniform3f("noiseParams", noiseX, noiseY, blit.noiseParams[2]);
    // The grain texture is 256 texels wide: one texel per pixel at any size.
    program->setUniform2f("invViewport", 1.0f / 256.0f, 1.0f / 256.0f);
    if (blit.enabled[PPT_DOF])
    {
        program->setUniform4fv("CameraRange", 1, m_cameraRange);
        // Derived again on every draw, so it stays right after the settings are replaced. For
        // example, [2] = 2 and [1] = 1 give [3] = 1.
        blit.dofParams[3] = blit.dofParams[2] - blit.dofParams[1];
        program->setUniform4fv("DOFParams", 1, blit.dofParams);
    }
    device->setSamplerSet(samplerSet);
    device->setVertexBuffer(m_vbo);
    // Four vertices as a triangle strip draw the quad.
    device->drawArrays(PT_TRIANGLE_STRIP, 0, 4);
}

// The blur's and the motion blur's records are bare tags: nothing to hand over.
PostProcessingSettings BlitEngine::getSettings() const
{
    // Starts from the stored settings and overwrites each part an existing engine owns. Engines
    // that were not created leave the stored values in place.
    PostProcessingSettings settings = m_settings;
    if (m_glowEngine != nullptr)
        settings.glow = m_glowEngine->getSettings();
    if (m_lightStreaksEngine != nullptr)
        settings.lightStreaks = m_lightStreaksEngine->getSettings();
    if (m_mssaoEngine != nullptr)
        settings.mssao = m_mssaoEngine->getSettings();
    if (m_radialBlurEngine != nullptr)
        settings.radialBlur = m_radialBlurEngine->getSettings();
    return settings;
}

void BlitEngine::pushEngineSettings()
{
    if (m_glowEngine != nullptr)
        m_glowEngine->setSettings(m_settings.glow);
    if (m_lightStreaksEngine != nullptr)
        m_lightStreaksEngine->setSettings(m_settings.lightStreaks);
    if (m_mssaoEngine != nullptr)
        m_mssaoEngine->setSettings(m_settings.mssao);
    if (m_radialBlurEngine != nullptr)
        m_radialBlurEngine->setSettings(m_settings.radialBlur);
}

void BlitEngine::setSettings(const PostProcessingSettings& settings)
{
    m_settings = settings;
    // Before initiate no engines exist, so the settings are only stored and reach the engines when
    // initiate pushes them.
    pushEngineSettings();
    updateBlitProgramIndex();
}

bool BlitEngine::readFromStream(std::istream& stream)
{
    // Refused before initiate.
    if (!isInitiated())
    {
        Logger::getInstance()->log("BlitEngine::readFromStream() the chain is not initiated");
        return false;
    }
    // Read into a copy: a block that fails leaves every setting as it was.
    PostProcessingSettings settings = getSettings();
    // On failure the copy is dropped, and m_settings and the engines keep their values.
    if (!readPostProcessingBlock(stream, settings))
        return false;
    setSettings(settings);
    return true;
}

bool BlitEngine::writeToStream(std::ostream& stream)
{
    // Writes the merged settings, including the engines' live values.
    return writePostProcessingBlock(stream, getSettings());
}
