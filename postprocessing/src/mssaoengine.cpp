/*
 * Computes multi-scale ambient occlusion. Up to three ever-smaller levels are built from the
 * G-buffer's normal-depth. Occlusion is then drawn from the coarsest level up, and each level is
 * blurred before the next finer one reads it. A last full-size pass writes the picture into the
 * destination. initiate must run before apply: it finds the five programs, creates the history
 * pair and the level framebuffers (reusing registered ones), builds every sampler set and vertex
 * array, and uploads the constant tables. The two history slots alternate every frame: the last
 * pass reads one and writes the other.
 */
#include "mssaoengine.h"

#include "core/assert.h"
#include "core/logger.h"
#include "math/mathutil.h"
#include "rend/device.h"
#include "rend/deviceerror.h"
#include "rend/drawstate.h"
#include "rend/framebufferregistry.h"
#include "rend/primitivetype.h"
#include "rend/programregistry.h"
#include "rend/texture2d.h"
#include "rend/textureregistry.h"

#include <cmath>

namespace
{
// Level names, finest first. Each name also prefixes the _normal_depth, _ssao and _ssao_blur
// textures and framebuffers that createFBO registers.
const char* const LEVEL_NAMES[MSSAOEngine::LEVEL_COUNT] = {"mssao_1", "mssao_2", "mssao_3"};
// Index 0 draws the coarsest level alone, index 1 each finer level from the coarser level's blur,
// and index 2 the full-size pass.
const char* const UPSAMPLE_PROGRAM_NAMES[MSSAOEngine::UPSAMPLE_COUNT] = {"post/mssao_first", "post/mssao",
                                                                          "post/mssao_last"};
// Shared names under which the newest history textures are registered for other code to look up.
const char* const HISTORY_SSAO = "mssao_lastframe_ssao";
const char* const HISTORY_NORMAL_DEPTH = "mssao_lastframe_normal_depth";

// Sample points uploaded as poissonDisk to every upsample program; the row count must match
// POISSON_COUNT, which uploadConstants sends.
const float POISSON_DISK[MSSAOEngine::POISSON_COUNT][2] = {
    {-0.6116678f, 0.04548655f}, {-0.2660598f, -0.6445347f}, {-0.4798763f, 0.7855783f},
    {-0.1972321f, -0.134827f},  {-0.7351842f, -0.5839665f}, {-0.3535355f, 0.3798947f},
    {0.1423388f, 0.3946918f},   {-0.01819171f, 0.8008046f}, {0.3313283f, -0.04656135f},
    {0.5859351f, 0.4467109f},   {0.8577477f, 0.1118875f},   {0.03690137f, -0.990612f},
    {0.4768903f, -0.843358f},   {0.1374918f, -0.474681f},   {0.7814927f, -0.4893842f},
    {0.3826919f, 0.8695006f}};

// Weights of the 3 x 3 blur, by row (y = -1, 0, 1) and column (x = -1, 0, 1).
const float BLUR_WEIGHTS[3][3] = {{0.25f, 0.5f, 0.25f}, {0.5f, 1.0f, 0.5f}, {0.25f, 0.5f, 0.25f}};

// Field of view, in degrees, that the occlusion radius is derived from: the
// camera's, kept away from the ends where the tangent vanishes or explodes.
const float MIN_FIELD_OF_VIEW = 1.0f;
const float MAX_FIELD_OF_VIEW = 179.0f;

// Level and history textures: sampled texel by texel, clamped at the edges.
Reference<Texture> createLevelTexture(int width, int height, PixelFormat format)
{
    Reference<Texture2D> texture(new Texture2D());
    // Returns a null reference when creation fails; every caller checks for it.
    if (!texture->create(width, height, format))
        return Reference<Texture>();
    TextureState state;
    setDefaultTextureState(state);
    state.magFilter = NEAREST;
    state.minFilter = NEAREST;
    state.wrapS = CLAMP_TO_EDGE;
    state.wrapT = CLAMP_TO_EDGE;
    texture->bind();
    texture->setTextureState(state);
    texture->unbind();
    return Reference<Texture>(texture.get());
}

Reference<Framebuffer> createColorFramebuffer(const Reference<Texture>& texture)
{
    // Returns null when the framebuffer cannot be created with its single colour attachment.
    Reference<Framebuffer> framebuffer(new Framebuffer());
    framebuffer->addAttachment(AT_COLOR0, texture, 0, 0);
    if (!framebuffer->create())
        return Reference<Framebuffer>();
    return framebuffer;
}

Reference<SamplerSet> buildSet(SamplerSetBuilder& builder,
                               std::initializer_list<std::pair<const char*, Reference<Texture>>> samplers)
{
    // The builder is reused: each call starts a fresh set against the builder's current program
    // and maps every name and texture pair in order.
    builder.createSamplerSet();
    for (const auto& sampler : samplers)
        builder.mapSampler(sampler.first, sampler.second);
    return builder.getSamplerSet();
}

Reference<Texture> named(const std::string& name)
{
    return TextureRegistry::get(name);
}

void uploadMatrix(Program* program, int location, const Matrix4<float>& matrix)
{
    // A negative location means the program has no such uniform, so the upload is skipped; the
    // matrix is sent with the transpose flag set.
    if (location >= 0)
        program->setUniformMatrix4fv(location, 1, true, matrix.m);
}

void upload1f(Program* program, int location, float x)
{
    if (location >= 0)
        program->setUniform1f(location, x);
}

void upload2f(Program* program, int location, float x, float y)
{
    if (location >= 0)
        program->setUniform2f(location, x, y);
}

Reference<Framebuffer> findFramebuffer(const std::string& name)
{
    // A missing name is logged, and the null reference is still returned for the caller to reject.
    Reference<Framebuffer> framebuffer = FramebufferRegistry::get(name);
    if (framebuffer == nullptr)
        Logger::getInstance()->logf("MSSAOEngine::initiate() unable to find framebuffer %s", name.c_str());
    return framebuffer;
}
}

const char* getMSSAOLevelName(int index)
{
    // An index outside the level range, e.g. -1 or 3, gives nullptr.
    return index >= 0 && index < MSSAOEngine::LEVEL_COUNT ? LEVEL_NAMES[index] : nullptr;
}

// m_levelScale stays 2 until initiate picks it, and computeRadius uses the 45 degree field of view
// until it is changed.
MSSAOEngine::MSSAOEngine() : m_levelCount(0), m_levelScale(2), m_historyRead(0), m_fieldOfView(45.0f), m_stageObserver(nullptr)
{
    setIdentity(m_projectionMatrixInverse);
    setIdentity(m_projectionMatrix);
    setIdentity(m_previousMatrix);
    // The coefficients stay zero until setMatrices fills them from an inverse projection.
    for (float& c : m_projCoeffs)
        c = 0.0f;
    fillTables();
}

MSSAOEngine::~MSSAOEngine()
{
}

// m_offsets are the four diagonal corners. m_blurOffsets holds each 3 x 3 tap as (x, y, weight)
// row by row, e.g. entry 0 is (-1, -1, 0.25) and entry 4 is (0, 0, 1); the nine weights sum to 4.
void MSSAOEngine::fillTables()
{
    for (int i = 0; i < POISSON_COUNT; ++i)
        m_poissonDisk[i] = Vector2<float>(POISSON_DISK[i][0], POISSON_DISK[i][1]);
    m_offsets[0] = Vector2<float>(-1.0f, 1.0f);
    m_offsets[1] = Vector2<float>(1.0f, 1.0f);
    m_offsets[2] = Vector2<float>(-1.0f, -1.0f);
    m_offsets[3] = Vector2<float>(1.0f, -1.0f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            m_blurOffsets[y * 3 + x] = Vector3<float>(float(x - 1), float(y - 1), BLUR_WEIGHTS[y][x]);
}

bool MSSAOEngine::findPrograms()
{
    Logger* logger = Logger::getInstance();
    m_downsampleProgram = ProgramRegistry::get("post/mssao_downsample");
    for (int i = 0; i < UPSAMPLE_COUNT; ++i)
        m_upsampleProgram[i] = ProgramRegistry::get(UPSAMPLE_PROGRAM_NAMES[i]);
    m_blurProgram = ProgramRegistry::get("post/mssao_blur");
    const std::pair<const char*, const Reference<Program>*> programs[] = {
        {"post/mssao_downsample", &m_downsampleProgram},
        {UPSAMPLE_PROGRAM_NAMES[0], &m_upsampleProgram[0]},
        {UPSAMPLE_PROGRAM_NAMES[1], &m_upsampleProgram[1]},
        {UPSAMPLE_PROGRAM_NAMES[2], &m_upsampleProgram[2]},
        {"post/mssao_blur", &m_blurProgram}};
    // Every missing program is logged before the result is returned, so one run reports all
    // missing names, not just the first.
    bool found = true;
    for (const auto& program : programs)
        if (*program.second == nullptr)
        {
            logger->logf("MSSAOEngine::initiate() unable to find program %s", program.first);
            found = false;
        }
    return found;
}

bool MSSAOEngine::initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest)
{
    // Starts from a clean state, so a second initiate drops the earlier levels, sets, programs and
    // history before building new ones.
    releaseAll();
    if (!findPrograms())
        return false;
    if (!MultiPassEngine::initiate(temp, dest))
        return false;
    // m_dest is read here, so it depends on the base initiate above having succeeded.
    int width = m_dest->getWidth();
    int height = m_dest->getHeight();
    Logger::getInstance()->logf("MSSAOEngine::initiate() %d %d", width, height);
    if (!createHistory(width, height))
        return false;

    // A destination wider than LEVEL_QUARTER_WIDTH gets levels starting at a quarter of its size,
    // and any other at half: a 2000-wide destination gives a 500-wide first level above that
    // limit, and a 1000-wide one otherwise.
    m_levelScale = width > LEVEL_QUARTER_WIDTH ? 4 : 2;
    // The order matters: the level, last-pass and blur setups look up the textures and
    // framebuffers that createLevels registers.
    if (!createLevels(width / m_levelScale, height / m_levelScale) || !setupLevelPasses() || !setupLastPass() || !setupBlurPasses())
        return false;
    // The constant tables go up once here; the per-frame uniforms are set in apply through the
    // locations cached next.
    uploadConstants();
    m_downsampleLocations = findLocations(m_downsampleProgram);
    for (int j = 0; j < UPSAMPLE_COUNT; ++j)
        m_upsampleLocations[j] = findLocations(m_upsampleProgram[j]);
    m_blurLocations = findLocations(m_blurProgram);

    // One vertex array per program over the shared m_vbo, since the builder builds against the
    // program set on it.
    VertexArrayObjectBuilder vaoBuilder;
    vaoBuilder.setProgram(m_downsampleProgram);
    m_downsampleVao = vaoBuilder.buildVertexArrayObject(m_vbo);
    vaoBuilder.setProgram(m_blurProgram);
    m_blurVao = vaoBuilder.buildVertexArrayObject(m_vbo);
    for (int j = 0; j < UPSAMPLE_COUNT; ++j)
    {
        vaoBuilder.setProgram(m_upsampleProgram[j]);
        m_upsampleVao[j] = vaoBuilder.buildVertexArrayObject(m_vbo);
    }
    return true;
}

PixelFormat MSSAOEngine::historyNormalDepthFormat()
{
    // The history keeps a copy of the G-buffer's normal-depth: a half-float
    // G-buffer needs no more than half floats (half the bytes written each
    // frame and allocated at initiate); anything else gets full floats.
    Reference<Texture> gbuffer = TextureRegistry::get("normal_depth");
    if (gbuffer != nullptr && gbuffer->getPixelFormat() == PF_RGBA_FP16)
        return PF_RGBA_FP16;
    return PF_RGBA_FP32;
}

bool MSSAOEngine::createHistory(int width, int height)
{
    Logger* logger = Logger::getInstance();
    // The full-size pass draws the picture into the destination's own texture.
    Reference<Texture> destColor = m_dest->getAttachment(AT_COLOR0).texture;
    if (destColor == nullptr)
    {
        logger->log("MSSAOEngine::initiate() the destination has no colour texture");
        return false;
    }
    // No occlusion and nothing seen yet (the far plane) before the first frame.
    const float noOcclusion[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float farPlane[4] = {0.0f, 0.0f, -1.0f, 1.0f};
    PixelFormat normalDepthFormat = historyNormalDepthFormat();
    // Each slot gets its own occlusion and normal-depth textures, both at the destination's full
    // size.
    for (History& history : m_history)
    {
        history.ssao = createLevelTexture(width, height, PF_RGBA_8888);
        history.normalDepth = createLevelTexture(width, height, normalDepthFormat);
        if (history.ssao == nullptr || history.normalDepth == nullptr)
        {
            logger->log("MSSAOEngine::initiate() unable to create the history textures");
            return false;
        }
        // framebuffer holds only the slot's two textures and is used here only to clear them.
        // target puts the destination's colour at attachment 0 ahead of them, so the last pass
        // writes the picture, the visibility and the normal-depth in one draw.
        history.framebuffer = new Framebuffer();
        history.framebuffer->addAttachment(AT_COLOR0, history.ssao, 0, 0);
        history.framebuffer->addAttachment(AT_COLOR1, history.normalDepth, 0, 0);
        history.target = new Framebuffer();
        history.target->addAttachment(AT_COLOR0, destColor, 0, 0);
        history.target->addAttachment(AT_COLOR1, history.ssao, 0, 0);
        history.target->addAttachment(AT_COLOR2, history.normalDepth, 0, 0);
        if (!history.framebuffer->create() || !history.target->create())
        {
            logger->log("MSSAOEngine::initiate() unable to create the history framebuffer");
            return false;
        }
        history.framebuffer->bind();
        // Draw buffer 0 is the occlusion texture and 1 the normal-depth, matching AT_COLOR0 and
        // AT_COLOR1 of history.framebuffer.
        glClearBufferfv(GL_COLOR, 0, noOcclusion);
        glClearBufferfv(GL_COLOR, 1, farPlane);
        QV_CHECK_GL("MSSAOEngine::initiate");
        history.framebuffer->unbind();
    }
    // Slot 0 is read first, so its textures go under the shared names; ownsHistoryNames later
    // tells whether this engine's textures are the ones the registry holds.
    m_historyRead = 0;
    TextureRegistry::add(HISTORY_SSAO, m_history[0].ssao);
    TextureRegistry::add(HISTORY_NORMAL_DEPTH, m_history[0].normalDepth);
    return true;
}

Reference<Framebuffer> MSSAOEngine::createFBO(const std::string& name, int width, int height)
{
    // Asserts at least 2 x 2, which createLevels keeps by stopping the chain before a side falls
    // below 2.
    QV_ASSERT(width > 1);
    QV_ASSERT(height > 1);
    Logger::getInstance()->logf("MSSAOEngine::createFBO(\"%s\", %d, %d)", name.c_str(), width, height);
    const char* const suffixes[3] = {"_normal_depth", "_ssao", "_ssao_blur"};
    Reference<Texture> textures[3];
    for (int i = 0; i < 3; ++i)
    {
        // Depth needs full precision; the occlusion sums (at most the level
        // count) keep enough in half floats, at half the memory traffic.
        textures[i] = createLevelTexture(width, height, i == 0 ? PF_RGBA_FP32 : PF_RGBA_FP16);
        if (textures[i] == nullptr)
            return Reference<Framebuffer>();
        // The textures are registered as name plus suffix, e.g. mssao_2_normal_depth, mssao_2_ssao
        // and mssao_2_ssao_blur, so the setup passes can find them by name.
        TextureRegistry::add(name + suffixes[i], textures[i]);
    }
    // Registered in this order: the occlusion, its blur, the normal-depth level.
    for (int i : {1, 2, 0})
    {
        Reference<Framebuffer> framebuffer = createColorFramebuffer(textures[i]);
        if (framebuffer == nullptr)
            return Reference<Framebuffer>();
        // The normal-depth framebuffer goes under the bare level name and is the one returned.
        // createLevels looks up that bare name, so a later initiate reuses this level.
        FramebufferRegistry::add(i == 0 ? name : name + suffixes[i], framebuffer);
        if (i == 0)
            return framebuffer;
    }
    return Reference<Framebuffer>();
}

bool MSSAOEngine::createLevels(int width, int height)
{
    Logger* logger = Logger::getInstance();
    SamplerSetBuilder builder;
    builder.setProgram(m_downsampleProgram);
    m_levelCount = 0;
    for (int i = 0; i < LEVEL_COUNT; ++i)
    {
        // A framebuffer already registered under the level name is reused; createFBO runs only for
        // a missing one.
        m_levels[i] = FramebufferRegistry::get(LEVEL_NAMES[i]);
        if (m_levels[i] == nullptr)
            m_levels[i] = createFBO(LEVEL_NAMES[i], width, height);
        if (m_levels[i] == nullptr)
        {
            logger->logf("MSSAOEngine::initiate() unable to create level %s", LEVEL_NAMES[i]);
            return false;
        }
        // The first level takes its depth from the depth buffer, at full precision.
        if (i == 0)
        {
            logger->logf("Downsample %s: normal_depth", LEVEL_NAMES[i]);
            m_downsampleSamplerSet[i] = buildSet(
                builder, {{"normal_depth", named("normal_depth")}, {"depth_buffer", named("backbuffer_depth")}});
        }
        else
        {
            logger->logf("Downsample %s_normal_depth: %s_normal_depth", LEVEL_NAMES[i], LEVEL_NAMES[i - 1]);
            m_downsampleSamplerSet[i] =
                buildSet(builder, {{"normal_depth", named(std::string(LEVEL_NAMES[i - 1]) + "_normal_depth")},
                                   {"depth_buffer", named("backbuffer_depth")}});
        }
        // Each level halves the previous one, and the chain stops once the next would be under 2
        // pixels. For example, levels of 10 x 6 and 5 x 3 end the loop because 2 x 1 would follow,
        // leaving m_levelCount at 2.
        ++m_levelCount;
        width /= 2;
        height /= 2;
        if (width < 2 || height < 2)
            break;
    }
    return true;
}

bool MSSAOEngine::setupLevelPasses()
{
    Logger* logger = Logger::getInstance();
    for (int j = 0; j < UPSAMPLE_COUNT; ++j)
    {
        // j runs from the coarsest level: j = 0 draws mssao_3, 1 draws mssao_2 and 2 draws
        // mssao_1.
        std::string level = LEVEL_NAMES[LEVEL_COUNT - 1 - j];
        m_upsampleFramebuffer[j] = findFramebuffer(level + "_ssao");
        if (m_upsampleFramebuffer[j] == nullptr)
            return false;
        SamplerSetBuilder builder;
        // Level passes use only programs 0 and 1; program 2 is kept for the full-size pass.
        builder.setProgram(m_upsampleProgram[j < 1 ? 0 : 1]);
        if (j == 0)
        {
            logger->logf("1st Upsample %s_ssao: %s_normal_depth", level.c_str(), level.c_str());
            m_upsampleSamplerSet[j] = buildSet(builder, {{"normal_depth", named(level + "_normal_depth")}});
        }
        else
        {
            // The coarser neighbour, mssao_3 for j = 1 and mssao_2 for j = 2, supplies its
            // normal-depth and its blurred occlusion.
            std::string coarse = LEVEL_NAMES[LEVEL_COUNT - j];
            logger->logf("2nd Upsample %s_ssao: %s_normal_depth %s_normal_depth %s_ssao_blur", level.c_str(),
                         level.c_str(), coarse.c_str(), coarse.c_str());
            m_upsampleSamplerSet[j] = buildSet(builder, {{"normal_depth", named(level + "_normal_depth")},
                                                         {"lowres_normal_depth", named(coarse + "_normal_depth")},
                                                         {"lowres_mssao", named(coarse + "_ssao_blur")}});
        }
    }
    return true;
}

bool MSSAOEngine::setupLastPass()
{
    // The full-size pass combines the finest level's blurred occlusion and normal-depth with the
    // G-buffer, the back buffer's depth, the lit colour and one history slot.
    std::string finest = LEVEL_NAMES[0];
    Logger::getInstance()->logf("3rd Upsample dest: %s %s_normal_depth %s_ssao_blur", "normal_depth", finest.c_str(),
                                finest.c_str());
    SamplerSetBuilder builder;
    builder.setProgram(m_upsampleProgram[UPSAMPLE_COUNT - 1]);
    // One set for each history it may read; it writes the other.
    for (History& history : m_history)
        history.lastPassSamplers = buildSet(builder, {{"color_buffer", named("light_accumulation")},
                                                      {"normal_depth", named("normal_depth")},
                                                      {"depth_buffer", named("backbuffer_depth")},
                                                      {"lowres_normal_depth", named(finest + "_normal_depth")},
                                                      {"lowres_mssao", named(finest + "_ssao_blur")},
                                                      {"last_normal_depth", history.normalDepth},
                                                      {"last_ssao", history.ssao}});
    return true;
}

bool MSSAOEngine::setupBlurPasses()
{
    SamplerSetBuilder builder;
    builder.setProgram(m_blurProgram);
    for (int k = 0; k < LEVEL_COUNT; ++k)
    {
        // k uses the same coarsest-first order as the level passes, so apply can pair
        // m_upsampleFramebuffer[j] with m_blurFramebuffer[j].
        std::string level = LEVEL_NAMES[LEVEL_COUNT - 1 - k];
        Logger::getInstance()->logf("Blur %s_ssao_blur fbo: %s_normal_depth %s_ssao", level.c_str(), level.c_str(),
                                    level.c_str());
        // A level without its blur would leave the finer levels reading a
        // target nothing draws into: reported here rather than drawn wrong.
        m_blurFramebuffer[k] = findFramebuffer(level + "_ssao_blur");
        if (m_blurFramebuffer[k] == nullptr)
            return false;
        // The blur reads the level's raw occlusion as "ao" and its normal-depth, and writes the
        // _ssao_blur target that finer levels read.
        m_blurSamplerSet[k] =
            buildSet(builder, {{"ao", named(level + "_ssao")}, {"normal_depth", named(level + "_normal_depth")}});
    }
    return true;
}

// Binds each program, which needs all of them to be present; initiate only calls this after
// findPrograms has succeeded.
void MSSAOEngine::uploadConstants()
{
    for (const Reference<Program>& program : m_upsampleProgram)
    {
        program->bind();
        program->setUniform2fv("offsets", 4, &m_offsets[0].x);
        program->setUniform2fv("poissonDisk", POISSON_COUNT, &m_poissonDisk[0].x);
        program->unbind();
    }
    m_downsampleProgram->bind();
    m_downsampleProgram->setUniform2fv("offsets", 4, &m_offsets[0].x);
    m_downsampleProgram->unbind();
    m_blurProgram->bind();
    m_blurProgram->setUniform3fv("offsets", BLUR_TAP_COUNT, &m_blurOffsets[0].x);
    m_blurProgram->unbind();
}

void MSSAOEngine::releaseAll()
{
    for (int i = 0; i < LEVEL_COUNT; ++i)
    {
        m_levels[i] = nullptr;
        m_downsampleSamplerSet[i] = nullptr;
        m_blurFramebuffer[i] = nullptr;
        m_blurSamplerSet[i] = nullptr;
    }
    for (int j = 0; j < UPSAMPLE_COUNT; ++j)
    {
        m_upsampleFramebuffer[j] = nullptr;
        m_upsampleSamplerSet[j] = nullptr;
    }
    for (int j = 0; j < UPSAMPLE_COUNT; ++j)
    {
        m_upsampleProgram[j] = nullptr;
        m_upsampleVao[j] = nullptr;
    }
    m_levelCount = 0;
    m_downsampleLocations = UniformLocations();
    for (UniformLocations& locations : m_upsampleLocations)
        locations = UniformLocations();
    m_blurLocations = UniformLocations();
    m_downsampleProgram = nullptr;
    m_downsampleVao = nullptr;
    m_blurProgram = nullptr;
    m_blurVao = nullptr;
    // The registry keeps the first engine's history under the shared names;
    // when that is this engine's, it goes with it.
    if (ownsHistoryNames())
    {
        TextureRegistry::remove(HISTORY_SSAO);
        TextureRegistry::remove(HISTORY_NORMAL_DEPTH);
    }
    for (History& history : m_history)
        history = History();
    m_historyRead = 0;
}

void MSSAOEngine::terminate()
{
    // This engine's levels, sets and history names are released before the base class tears down
    // its own part.
    releaseAll();
    MultiPassEngine::terminate();
}

void MSSAOEngine::setMatrices(const Matrix4<float>& projection, const Matrix4<float>& projectionInverse,
                              const Matrix4<float>& previous)
{
    m_projectionMatrix = projection;
    m_projectionMatrixInverse = projectionInverse;
    m_previousMatrix = previous;
    // Five terms of the inverse projection: (0,0), (1,1), (2,3), (3,2) and (3,3), sent as the
    // five-float projCoeffs uniform in setViewUniforms.
    m_projCoeffs[0] = projectionInverse(0, 0);
    m_projCoeffs[1] = projectionInverse(1, 1);
    m_projCoeffs[2] = projectionInverse(2, 3);
    m_projCoeffs[3] = projectionInverse(3, 2);
    m_projCoeffs[4] = projectionInverse(3, 3);
}

float MSSAOEngine::computeRadius(int targetWidth) const
{
    // Half the vertical field of view gives the screen's half height at
    // distance 1; the field of view is kept off 0 and 180 degrees.
    float fieldOfView = m_fieldOfView;
    // Written as a negated test so that a NaN field of view also falls to the minimum.
    if (!(fieldOfView >= MIN_FIELD_OF_VIEW))
        fieldOfView = MIN_FIELD_OF_VIEW;
    if (fieldOfView > MAX_FIELD_OF_VIEW)
        fieldOfView = MAX_FIELD_OF_VIEW;
    float halfTangent = std::tan(degToRad(fieldOfView) * 0.5f);
    // At 90 degrees halfTangent is 1, so a 1000-wide target with dMax 0.5 gives r = 1000 x 0.5 / 2
    // = 250; halving the width halves r.
    return float(targetWidth) * m_settings.dMax / (2.0f * halfTangent);
}

bool MSSAOEngine::beginPass(Reference<Device>& device, const Reference<Framebuffer>& target,
                            const Reference<Program>& program, const Reference<SamplerSet>& samplerSet,
                            const Reference<VertexArrayObject>& vao)
{
    // If any piece is null, the pass is skipped; apply then moves on to its next pass without
    // drawing this one.
    if (device == nullptr || target == nullptr || program == nullptr || samplerSet == nullptr || vao == nullptr)
        return false;
    device->setFramebuffer(target);
    device->setProgram(program);
    return true;
}

void MSSAOEngine::finishPass(Reference<Device>& device, const Reference<SamplerSet>& samplerSet,
                             const Reference<VertexArrayObject>& vao)
{
    device->setSamplerSet(samplerSet);
    device->setVertexArrayObject(vao);
    device->drawArrays(PT_TRIANGLE_STRIP, 0, QUAD_VERTEX_COUNT);
    // Leaves no vertex array bound once the quad has been drawn.
    device->setVertexArrayObject(Reference<VertexArrayObject>());
}

MSSAOEngine::UniformLocations MSSAOEngine::findLocations(const Reference<Program>& program)
{
    UniformLocations locations;
    // A null program gets a default UniformLocations. For other programs, any name the program
    // lacks keeps the location getUniformLocation returns, and the upload helpers skip negative
    // ones.
    if (program == nullptr)
        return locations;
    locations.texelSize = program->getUniformLocation("TexelSize");
    locations.projectionMatrixInverse = program->getUniformLocation("ProjectionMatrixInverse");
    locations.projCoeffs = program->getUniformLocation("projCoeffs");
    locations.dMaxSqr = program->getUniformLocation("dMaxSqr");
    locations.rMax = program->getUniformLocation("rMax");
    locations.r = program->getUniformLocation("r");
    locations.fullDepth = program->getUniformLocation("fullDepth");
    locations.projectionMatrix = program->getUniformLocation("ProjectionMatrix");
    locations.previousMatrix = program->getUniformLocation("PreviousMatrix");
    locations.aoPower = program->getUniformLocation("aoPower");
    locations.levelScale = program->getUniformLocation("levelScale");
    return locations;
}

void MSSAOEngine::setViewUniforms(Program* program, const UniformLocations& locations, bool withRadius,
                                  int targetWidth)
{
    uploadMatrix(program, locations.projectionMatrixInverse, m_projectionMatrixInverse);
    if (locations.projCoeffs >= 0)
        program->setUniform1fv(locations.projCoeffs, 5, m_projCoeffs);
    // Downsample and blur passes pass false. Level passes and the last pass also get dMaxSqr as
    // dMax squared, rMax, and r computed from their target's width.
    if (!withRadius)
        return;
    upload1f(program, locations.dMaxSqr, m_settings.dMax * m_settings.dMax);
    upload1f(program, locations.rMax, m_settings.rMax);
    upload1f(program, locations.r, computeRadius(targetWidth));
}

void MSSAOEngine::beginStage(const char* stage)
{
    // The observer is optional; with none set, stages are not reported.
    if (m_stageObserver != nullptr)
        m_stageObserver->onStageBegin(stage);
}

void MSSAOEngine::endStage(const char* stage)
{
    if (m_stageObserver != nullptr)
        m_stageObserver->onStageEnd(stage);
}

// Everything this draws from was built in initiate; the sampler sets and pass count given by the
// caller are not read.
void MSSAOEngine::apply(Reference<Device>& device, std::vector<Reference<SamplerSet>>& /*samplerSets*/,
                        int /*numPasses*/)
{
    QV_ASSERT(device != 0);
    if (device == nullptr)
        return;
    setDefaultBlend(device);

    beginStage("ssao downsample");
    // Finest level first, since every level after the first reads the normal-depth of the one
    // before.
    for (int i = 0; i < m_levelCount; ++i)
    {
        const Reference<Framebuffer>& level = m_levels[i];
        if (!beginPass(device, level, m_downsampleProgram, m_downsampleSamplerSet[i], m_downsampleVao))
            continue;
        Program* program = m_downsampleProgram.get();
        // A texel of the level it reads: its four samples are the middle
        // ones of the texels under the pixel (all four when it halves).
        int sourceWidth = 2 * level->getWidth();
        int sourceHeight = 2 * level->getHeight();
        // When the first level is a quarter of the destination, it reads the full destination and
        // not twice its own size. For example, a 500-wide level under a 2000-wide destination gets
        // a texel of 1/2000, not 1/1000.
        if (i == 0 && m_levelScale != 2)
        {
            sourceWidth = m_dest->getWidth();
            sourceHeight = m_dest->getHeight();
        }
        upload2f(program, m_downsampleLocations.texelSize, 1.0f / float(sourceWidth), 1.0f / float(sourceHeight));
        setViewUniforms(program, m_downsampleLocations, false, 0);
        // Only the first level is told to take full-precision depth.
        upload1f(program, m_downsampleLocations.fullDepth, i == 0 ? 1.0f : 0.0f);
        finishPass(device, m_downsampleSamplerSet[i], m_downsampleVao);
    }

    endStage("ssao downsample");

    beginStage("ssao levels");
    // Coarsest level to finest. Each level is blurred right after it is drawn, because the next
    // finer level pass reads that blur.
    for (int j = 0; j < UPSAMPLE_COUNT; ++j)
    {
        // Every level pass after the first shares program 1 with its locations and vertex array.
        const Reference<Program>& program = m_upsampleProgram[j == 0 ? 0 : 1];
        const UniformLocations& locations = m_upsampleLocations[j == 0 ? 0 : 1];
        const Reference<VertexArrayObject>& vao = m_upsampleVao[j == 0 ? 0 : 1];
        const Reference<Framebuffer>& target = m_upsampleFramebuffer[j];
        if (beginPass(device, target, program, m_upsampleSamplerSet[j], vao))
        {
            float x = 0.0f, y = 0.0f;
            getTexelSize(target, x, y);
            upload2f(program.get(), locations.texelSize, x, y);
            // The radius follows each level's own width, so a level half as wide gets half the r
            // in pixels.
            setViewUniforms(program.get(), locations, true, target->getWidth());
            finishPass(device, m_upsampleSamplerSet[j], vao);
        }
        const Reference<Framebuffer>& blurTarget = m_blurFramebuffer[j];
        if (beginPass(device, blurTarget, m_blurProgram, m_blurSamplerSet[j], m_blurVao))
        {
            float x = 0.0f, y = 0.0f;
            getTexelSize(blurTarget, x, y);
            upload2f(m_blurProgram.get(), m_blurLocations.texelSize, x, y);
            setViewUniforms(m_blurProgram.get(), m_blurLocations, false, 0);
            finishPass(device, m_blurSamplerSet[j], m_blurVao);
        }
    }

    endStage("ssao levels");

    // The picture goes into the destination, and this frame's visibility and
    // normal-depth into the history the last frame did not fill; that one is
    // read by the next frame.
    beginStage("ssao full size");
    const Reference<Program>& last = m_upsampleProgram[UPSAMPLE_COUNT - 1];
    const History& previous = m_history[m_historyRead];
    const History& next = m_history[1 - m_historyRead];
    if (beginPass(device, next.target, last, previous.lastPassSamplers, m_upsampleVao[UPSAMPLE_COUNT - 1]))
    {
        float x = 0.0f, y = 0.0f;
        getTexelSize(next.target, x, y);
        const UniformLocations& locations = m_upsampleLocations[UPSAMPLE_COUNT - 1];
        upload2f(last.get(), locations.texelSize, x, y);
        uploadMatrix(last.get(), locations.projectionMatrix, m_projectionMatrix);
        uploadMatrix(last.get(), locations.previousMatrix, m_previousMatrix);
        setViewUniforms(last.get(), locations, true, next.target->getWidth());
        upload1f(last.get(), locations.aoPower, m_settings.aoPower);
        upload1f(last.get(), locations.levelScale, float(m_levelScale));
        finishPass(device, previous.lastPassSamplers, m_upsampleVao[UPSAMPLE_COUNT - 1]);
        // Ownership is checked before the swap, while the registry still holds the textures of the
        // slot that was read.
        bool owner = ownsHistoryNames();
        // If slot 0 was read, slot 1 was just written and now becomes the slot read next frame.
        m_historyRead = 1 - m_historyRead;
        if (owner)
        {
            // The registry keeps a name's first texture: the old one goes first.
            TextureRegistry::remove(HISTORY_SSAO);
            TextureRegistry::remove(HISTORY_NORMAL_DEPTH);
            TextureRegistry::add(HISTORY_SSAO, m_history[m_historyRead].ssao);
            TextureRegistry::add(HISTORY_NORMAL_DEPTH, m_history[m_historyRead].normalDepth);
        }
    }
    endStage("ssao full size");
}

// True when the texture under the shared normal-depth name is one of this engine's two; the
// occlusion name is not compared.
bool MSSAOEngine::ownsHistoryNames() const
{
    for (const History& history : m_history)
        if (history.normalDepth != nullptr && TextureRegistry::get(HISTORY_NORMAL_DEPTH) == history.normalDepth)
            return true;
    return false;
}

bool MSSAOEngine::readFromStream(std::istream& stream)
{
    // The settings are read straight into m_settings, and apply uses them on its next call through
    // computeRadius and the uniforms.
    return m_settings.read(stream);
}

bool MSSAOEngine::writeToStream(std::ostream& stream)
{
    return m_settings.write(stream);
}
