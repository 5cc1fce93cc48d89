// Cost of one apply of each post-processing effect engine on this renderer,
// at 640 x 400 and 1280 x 720. Every engine reads a colour image of that size;
// the temp and destination of the multi-pass engines are that size divided by
// the third argument (1: full size, 2: half size, as the chain can size them).
// Each iteration ends with glFinish, so the time is the drawing's, not the
// queueing's. Needs a display (run under xvfb-run); the data set's shaders are
// read from $QV_SHADER_DIR, else from data/shaders next to this source.

#include "blurengine.h"
#include "edgedetectionengine.h"
#include "glowengine.h"
#include "lightstreaksengine.h"
#include "mlaaengine.h"
#include "motionblurengine.h"
#include "programbuilders.h"
#include "radialblurengine.h"

#include "core/logger.h"
#include "io/shaderloader.h"
#include "math/matrix4.h"
#include "rend/device.h"
#include "rend/programregistry.h"
#include "rend/texture2d.h"

#include "glcontext.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Returns the shader base path with a trailing slash. It uses $QV_SHADER_DIR when that is set.
// Otherwise it uses data/shaders one level above this source's directory, taken from __FILE__ at
// compile time, so the path does not depend on the working directory.
std::string shaderDirectory()
{
    if (const char* dir = std::getenv("QV_SHADER_DIR"))
        return std::string(dir) + "/";
    std::string file = __FILE__;
    return file.substr(0, file.rfind('/')) + "/../data/shaders/";
}

// One hidden window with a 3.3 core context for the whole run. It is never
// torn down: the driver stays loaded to the end, so what it holds then is
// still its own (and the leak checker's suppressions can name it).
class Context
{
public:
    static bool ensure()
    {
        // The context is built on the first call only and is never deleted. Later calls just
        // report whether that first creation worked.
        static Context* context = new Context();
        return context->m_ok;
    }

private:
    // The logger is opened only when the context was created.
    Context()
    {
        m_ok = m_context.create();
        if (m_ok)
            Logger::getInstance()->open("bench_postprocessing_log.txt");
    }

    testsupport::GLContext m_context;
    bool m_ok;
};

// Returns the named program from the registry when it is already there. Otherwise it builds the
// program with a loader rooted at shaderDirectory() and looks it up again. A null reference means
// the build failed. Because RunScope terminates the registry when each benchmark ends, every
// benchmark builds its programs again.
Reference<Program> program(const std::string& name)
{
    Reference<Program> found = ProgramRegistry::get(name);
    if (found != nullptr)
        return found;
    ShaderLoader loader;
    loader.setBasePath(shaderDirectory());
    if (!buildProgram(name, loader))
        return Reference<Program>();
    return ProgramRegistry::get(name);
}

// Makes a 2D texture and, when pixels are given, uploads them; type describes the CPU data, which
// is GL_FLOAT for makeFrame's arrays. It then sets linear filtering, edge clamping and no depth
// comparison, and returns the texture as the base Texture type that samplers and framebuffers
// take.
Reference<Texture> texture(int width, int height, PixelFormat format, GLenum type, const void* pixels)
{
    Reference<Texture2D> t(new Texture2D());
    t->create(width, height, format);
    t->bind();
    if (pixels != nullptr)
    {
        GLenum input, internal, nativeType;
        getNativePixelFormatInfo(format, input, internal, nativeType);
        // Level 0 is respecified on the bound texture, with the input and internal formats the
        // renderer derives from the PixelFormat.
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), width, height, 0, input, type, pixels);
    }
    TextureState state = t->getTextureState();
    state.magFilter = state.minFilter = LINEAR;
    state.wrapS = state.wrapT = state.wrapR = CLAMP_TO_EDGE;
    // With comparison off, a depth texture is sampled as plain depth values rather than as a
    // shadow test.
    state.compare = false;
    t->setTextureState(state);
    t->unbind();
    return Reference<Texture>(t.get());
}

// Attaches one colour texture as attachment 0. A failed create() gives a null reference, which the
// engine's initiate then receives.
Reference<Framebuffer> framebuffer(const Reference<Texture>& color)
{
    Reference<Framebuffer> fb(new Framebuffer());
    fb->addAttachment(AT_COLOR0, color, 0, 0);
    if (!fb->create())
        return Reference<Framebuffer>();
    return fb;
}

// A scene-like picture: a dim gradient with a few bright lights, and a depth
// buffer of boxes in front of the background.
struct Frame
{
    Reference<Texture> color;
    Reference<Texture> depth;
    Reference<Texture> normalDepth;
};

// Fills three CPU arrays row by row and uploads them as textures of the frame's size. At 1280 x
// 720 the colour and normal arrays hold 3,686,400 floats each.
Frame makeFrame(int width, int height)
{
    std::vector<float> rgba(size_t(width) * height * 4);
    std::vector<float> depth(size_t(width) * height);
    std::vector<float> normals(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            size_t i = size_t(y) * width + x;
            float u = float(x) / width, v = float(y) / height;
            // Lights are 6 x 6 squares every 160 columns and 120 rows, with value 4.0. Elsewhere
            // grey rises from 0.2 at the origin towards 0.5 at the far corner.
            bool light = (x % 160 < 6) && (y % 120 < 6);
            float grey = light ? 4.0f : 0.2f + 0.3f * u * v;
            rgba[i * 4 + 0] = grey;
            rgba[i * 4 + 1] = grey * 0.9f;
            rgba[i * 4 + 2] = grey * 0.8f;
            rgba[i * 4 + 3] = 1.0f;
            // A pixel belongs to a box when its 97 x 71 tile's column index plus row index is a
            // multiple of 3, or when y < 0.4x - 50; for example, at x = 300 that means y < 70.
            // Boxes get depth 0.9 to 0.95 across the width and normal (0.6, 0, 0.8), and the
            // background gets depth 1 and normal (0, 0, 1).
            bool box = ((x / 97) + (y / 71)) % 3 == 0 || float(y) < 0.4f * float(x) - 50.0f;
            depth[i] = box ? 0.9f + 0.05f * u : 1.0f;
            normals[i * 4 + 0] = box ? 0.6f : 0.0f;
            normals[i * 4 + 2] = box ? 0.8f : 1.0f;
            // Alpha carries the depth. Green stays 0, as the vector was zero-initialized.
            normals[i * 4 + 3] = depth[i];
        }
    Frame frame;
    frame.color = texture(width, height, PF_RGBA_FP16, GL_FLOAT, rgba.data());
    frame.depth = texture(width, height, PF_DEPTH_24, GL_FLOAT, depth.data());
    frame.normalDepth = texture(width, height, PF_RGBA_FP16, GL_FLOAT, normals.data());
    return frame;
}

Reference<SamplerSet> samplers(const Reference<Program>& p,
                               std::initializer_list<std::pair<const char*, Reference<Texture>>> list)
{
    SamplerSetBuilder builder;
    builder.setProgram(p);
    for (const auto& s : list)
        builder.mapSampler(s.first, s.second);
    return builder.getSamplerSet();
}

// Everything of one benchmark goes, before its end, while the context is
// current: declare it before the benchmark's objects.
struct RunScope
{
    // Runs as the benchmark function returns, after the inner block's textures, engines and device
    // are gone, while the context is still current.
    ~RunScope()
    {
        MultiPassEngine::releaseSharedQuad();
        ProgramRegistry::terminate();
    }
};

// The first apply and glFinish are outside the timed loop, so work the driver defers to first use
// is not measured. glFinish in every iteration makes the wall time cover the GPU work, which is
// why the benchmarks use real time.
void timeApply(benchmark::State& state, MultiPassEngine& engine, Reference<Device>& device,
               std::vector<Reference<SamplerSet>>& sets, int passes)
{
    engine.apply(device, sets, passes);
    glFinish();
    for (auto _ : state)
    {
        engine.apply(device, sets, passes);
        glFinish();
    }
}

// The blur-type engines: temp and destination reading the colour image.
template <typename Engine>
void runSeparable(benchmark::State& state, const char* programName, int passes)
{
    if (!Context::ensure())
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    RunScope scope;
    // The divisor shrinks only temp and destination. For example, 1280 x 720 with divisor 2 gives
    // 640 x 360, while the colour source stays full size.
    int width = int(state.range(0)), height = int(state.range(1)), divisor = int(state.range(2));
    Reference<Program> p = program(programName);
    if (p == nullptr)
    {
        state.SkipWithError("program missing");
        return;
    }
    {
        Frame frame = makeFrame(width, height);
        Reference<Texture> tempColor = texture(width / divisor, height / divisor, PF_RGBA_FP16, GL_FLOAT, nullptr);
        Reference<Texture> destColor = texture(width / divisor, height / divisor, PF_RGBA_FP16, GL_FLOAT, nullptr);
        Reference<Device> device(new Device());
        device->resetDevice();
        Reference<Engine> engine(new Engine(p));
        if (!engine->initiate(framebuffer(tempColor), framebuffer(destColor)))
        {
            state.SkipWithError("initiate failed");
            return;
        }
        // All three sets bind "tex", in this order: the colour image, then temp, then destination.
        std::vector<Reference<SamplerSet>> sets = {samplers(p, {{"tex", frame.color}}),
                                                   samplers(p, {{"tex", tempColor}}),
                                                   samplers(p, {{"tex", destColor}})};
        timeApply(state, *engine, device, sets, passes);
        device->resetDevice();
    }
}
}

// runSeparable gets 2 passes for blur and light streaks, and 1 for glow and radial blur.
static void BM_Blur(benchmark::State& state)
{
    runSeparable<BlurEngine>(state, "post/blur", 2);
}

static void BM_Glow(benchmark::State& state)
{
    runSeparable<GlowEngine>(state, "post/glow", 1);
}

static void BM_LightStreaks(benchmark::State& state)
{
    runSeparable<LightStreaksEngine>(state, "post/lightstreaks", 2);
}

static void BM_RadialBlur(benchmark::State& state)
{
    runSeparable<RadialBlurEngine>(state, "post/radial_blur", 1);
}

static void BM_MotionBlur(benchmark::State& state)
{
    if (!Context::ensure())
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    RunScope scope;
    int width = int(state.range(0)), height = int(state.range(1)), divisor = int(state.range(2));
    Reference<Program> p = program("post/motion_blur");
    if (p == nullptr)
    {
        state.SkipWithError("program missing");
        return;
    }
    {
        Frame frame = makeFrame(width, height);
        Reference<Texture> tempColor = texture(width / divisor, height / divisor, PF_RGBA_FP16, GL_FLOAT, nullptr);
        Reference<Texture> destColor = texture(width / divisor, height / divisor, PF_RGBA_FP16, GL_FLOAT, nullptr);
        Reference<Device> device(new Device());
        device->resetDevice();
        Reference<MotionBlurEngine> engine(new MotionBlurEngine(p));
        engine->initiate(framebuffer(tempColor), framebuffer(destColor));
        // A camera turning a little between frames: every pixel moves.
        Matrix4<float> projection, view, previous;
        setPerspective(projection, 45.0f, float(width) / float(height), 1.0f, 1024.0f);
        lookAt(view, Vector3<float>(0.0f, 2.0f, 10.0f), Vector3<float>(0.0f, 0.0f, 0.0f),
               Vector3<float>(0.0f, 1.0f, 0.0f));
        lookAt(previous, Vector3<float>(0.3f, 2.0f, 10.0f), Vector3<float>(0.5f, 0.0f, 0.0f),
               Vector3<float>(0.0f, 1.0f, 0.0f));
        // The current matrix is the inverse of projection * view, and the previous one is
        // projection * previous without inversion. The earlier camera sits 0.3 to the side and
        // aims 0.5 to the side, so reprojected pixels move.
        engine->setCurrentMatrix(inverse(projection * view));
        engine->setPreviousMatrix(projection * previous);
        std::vector<Reference<SamplerSet>> sets = {
            samplers(p, {{"color_buffer", frame.color}, {"depth_buffer", frame.depth}})};
        timeApply(state, *engine, device, sets, 1);
        device->resetDevice();
    }
}

// Edge detection (deferred: depth and normals) and MLAA over its edges, both full size.
static void runAntiAliasing(benchmark::State& state, bool mlaa)
{
    if (!Context::ensure())
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    RunScope scope;
    int width = int(state.range(0)), height = int(state.range(1));
    Reference<Program> edgeProgram = program("post/edge_normals");
    Reference<Program> mlaaProgram = program("post/mlaa");
    // Both programs must build, even for plain edge detection; otherwise the run is skipped.
    if (edgeProgram == nullptr || mlaaProgram == nullptr)
    {
        state.SkipWithError("program missing");
        return;
    }
    {
        Frame frame = makeFrame(width, height);
        Reference<Texture> edgeColor = texture(width, height, PF_RGBA_8888, GL_UNSIGNED_BYTE, nullptr);
        Reference<Texture> mlaaColor = texture(width, height, PF_RGBA_FP16, GL_FLOAT, nullptr);
        Reference<Device> device(new Device());
        device->resetDevice();
        Reference<EdgeDetectionEngine> edges(new EdgeDetectionEngine(edgeProgram));
        edges->setCameraRange(1.0f, 1024.0f);
        // Both engines get a null temp framebuffer. The edge image is 8-bit RGBA, and the MLAA
        // result is half float.
        edges->initiate(Reference<Framebuffer>(), framebuffer(edgeColor));
        std::vector<Reference<SamplerSet>> edgeSets = {
            samplers(edgeProgram, {{"normal_depth", frame.normalDepth}, {"depth_buffer", frame.depth}})};
        if (!mlaa)
            timeApply(state, *edges, device, edgeSets, 1);
        else
        {
            // For MLAA the edge pass runs once, untimed, to fill edgeColor, which the MLAA sampler
            // set then reads. Only the MLAA apply is timed.
            edges->apply(device, edgeSets, 1);
            Reference<MLAAEngine> engine(new MLAAEngine(mlaaProgram));
            engine->initiate(Reference<Framebuffer>(), framebuffer(mlaaColor));
            std::vector<Reference<SamplerSet>> sets = {
                samplers(mlaaProgram, {{"color_buffer", frame.color}, {"edge_buffer", edgeColor}})};
            timeApply(state, *engine, device, sets, 1);
        }
        device->resetDevice();
    }
}

static void BM_EdgeDetection(benchmark::State& state)
{
    runAntiAliasing(state, false);
}

static void BM_MLAA(benchmark::State& state)
{
    runAntiAliasing(state, true);
}

// Registers each separable or motion-blur benchmark at both sizes with divisor 1 and 2, measured
// in wall time, each case running at least 0.3 seconds.
#define QV_SIZES(bench)                                                                                  \
    BENCHMARK(bench)->Args({640, 400, 1})->Args({1280, 720, 1})->Args({640, 400, 2})->Args({1280, 720, 2}) \
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3)

QV_SIZES(BM_Blur);
QV_SIZES(BM_Glow);
QV_SIZES(BM_LightStreaks);
QV_SIZES(BM_RadialBlur);
QV_SIZES(BM_MotionBlur);
// The anti-aliasing benchmarks take only width and height, because both engines write full-size
// images.
#define QV_FULL_SIZES(bench)                                                                             \
    BENCHMARK(bench)->Args({640, 400})->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3)

QV_FULL_SIZES(BM_EdgeDetection);
QV_FULL_SIZES(BM_MLAA);
