// The intro's swept meshes: the outline letters, read from an outline file,
// swept along the animated paths of nine scene items and glowing over the lit
// picture, and the pipes that grow along the "ExtrudePipe" items with their
// falling branches and sparks.
#include "intro.h"

#include "envelopecontrollers.h"
#include "sweeps/envelopeshapefunctor.h"
#include "lightwavesceneloader.h"
#include "shapeextrude.h"

#include "core/logger.h"
#include "core/regularfile.h"
#include "math/envelope.h"
#include "math/envelopekey.h"
#include "math/randomgenerator.h"
#include "math/vector2.h"
#include "rend/device.h"
#include "rend/mesh.h"
#include "rend/programregistry.h"
#include "rend/samplerset.h"
#include "rend/vertexarrayobject.h"
#include "scenegraph/drawable.h"
#include "scenegraph/lights.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
const float TWO_PI = 6.2831855f;
const unsigned OUTLINE_SEGMENTS = 8;
const unsigned PIPE_SEGMENTS = 6;
const int BRANCHES_PER_PIPE = 8;
const int SPARKS_PER_BRANCH = 16;
const int SPARKS_PER_PIPE = 8;
// The letters burn a hot amber: above one in red and green, so that the glow
// stage's bright pass takes them up.
const float OUTLINE_EMISSION[4] = {1.0f, 0.6f, 0.26f, 2.4f};
const char* const OUTLINE_GLOW_PROGRAM = "forward/emissive";

// Zero maps to +1, so the result is always ±1 and never 0.
float signOf(float x)
{
    return x < 0.0f ? -1.0f : 1.0f;
}

// Reads little-endian values from a byte buffer, refusing to run past its end.
class ByteReader
{
public:
    // The reader keeps a reference, so the byte vector must outlive it.
    explicit ByteReader(const std::vector<char>& bytes) : m_bytes(bytes), m_position(0) {}
    bool read(void* out, size_t size)
    {
        // Comparing against what is left, rather than position plus size, means a huge size cannot
        // wrap around. Position never passes the end, so the subtraction cannot underflow.
        if (size > m_bytes.size() - m_position)
            return false;
        std::memcpy(out, m_bytes.data() + m_position, size);
        m_position += size;
        return true;
    }
    size_t remaining() const { return m_bytes.size() - m_position; }

private:
    const std::vector<char>& m_bytes;
    size_t m_position;
};

// A sweep needs two rings: segments per beat times the path's length.
bool isLongEnough(float start, float stop, unsigned segments)
{
    // With 8 segments, 0.2 beats gives floor(1.6) = 1 and fails, while 0.25 beats gives 2 and
    // passes. Pipes, at 6 segments, need just over a third of a beat.
    return std::floor(float(segments) * (stop - start)) >= 2.0f;
}

// A path's beat range, from its x curve; false when that curve has no key.
bool getPathRange(const Reference<Envelope>& x, float& start, float& stop)
{
    // Null and empty curves both fail; the range is the first and last key times of x alone.
    if (x == nullptr || x->getNumKeys() < 1)
        return false;
    start = x->getStartTime();
    stop = x->getEndTime();
    return true;
}
}

bool loadOutlines(const std::string& fileName, Reference<ShapeExtrude>& extrude, int minimumShapes)
{
    // The stream buffer below throws when it reads a directory.
    std::ifstream file;
    // When refuseNonRegularFile returns true the stream stays closed, and the open check below
    // reports it like a missing file.
    if (!refuseNonRegularFile(fileName))
        file.open(fileName.c_str(), std::ios::in | std::ios::binary);
    if (!file.is_open())
    {
        Logger::getInstance()->logf("loadOutlines() unable to open %s", fileName.c_str());
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ByteReader reader(bytes);

    // Every shape is read and checked before any is handed to the extrusion.
    const size_t POINT_SIZE = 4 * sizeof(float);
    int32_t shapeCount = 0;
    // Each shape needs at least its 4-byte point count, so no more shapes than a quarter of the
    // remaining bytes can fit; this bounds the vector allocated below. With a non-negative
    // minimum, a negative count fails the first test, and converted to size_t it would fail the
    // second as well.
    if (!reader.read(&shapeCount, sizeof(shapeCount)) || shapeCount < minimumShapes ||
        size_t(shapeCount) > reader.remaining() / sizeof(int32_t))
    {
        Logger::getInstance()->logf("loadOutlines() %s: %d shapes where at least %d are needed", fileName.c_str(),
                                    int(shapeCount), minimumShapes);
        return false;
    }
    std::vector<std::vector<float>> shapes(static_cast<size_t>(shapeCount));
    for (std::vector<float>& shape : shapes)
    {
        int32_t pointCount = 0;
        // A shape needs at least two points of four floats, 16 bytes each; for example, 40 bytes
        // left allow at most 2 points.
        if (!reader.read(&pointCount, sizeof(pointCount)) || pointCount < 2 ||
            size_t(pointCount) > reader.remaining() / POINT_SIZE)
        {
            Logger::getInstance()->logf("loadOutlines() %s: shape %d is damaged or cut short", fileName.c_str(),
                                        int(&shape - shapes.data()));
            return false;
        }
        shape.resize(size_t(pointCount) * 4);
        // This read cannot fail, since the size test above has already checked these bytes.
        reader.read(shape.data(), shape.size() * sizeof(float));
        // A single infinite or NaN value rejects the whole file.
        for (float v : shape)
            if (!std::isfinite(v))
            {
                Logger::getInstance()->logf("loadOutlines() %s: shape %d holds a number that is not finite",
                                            fileName.c_str(), int(&shape - shapes.data()));
                return false;
            }
    }
    for (const std::vector<float>& shape : shapes)
    {
        extrude->beginShape();
        for (size_t i = 0; i < shape.size(); i += 4)
            extrude->addPointToShape(Vector2<float>(shape[i], shape[i + 1]), Vector2<float>(shape[i + 2], shape[i + 3]));
        extrude->endShape();
    }
    return true;
}

Reference<Node> createSparkLight(float start, float stop, float size, const Vector3<float>& position)
{
    Reference<Envelope> envelope(new Envelope());
    // Keys at start − 0.5, start, stop and stop + 0.5 give 0, 1, 1, 0. For example, start 82 and
    // stop 90 ramp up over 81.5 to 82 and down over 90 to 90.5.
    envelope->addKey(EnvelopeKey::createLinear(0.0f, start - 0.5f));
    envelope->addKey(EnvelopeKey::createLinear(1.0f, start));
    envelope->addKey(EnvelopeKey::createLinear(1.0f, stop));
    envelope->addKey(EnvelopeKey::createLinear(0.0f, stop + 0.5f));

    // White, intensity 1, radius size × 1.5, scaled each frame by the curve through the intensity
    // controller.
    Reference<Node> light(new PointLight(Vector3<float>(1.0f, 1.0f, 1.0f), 1.0f, size * 1.5f));
    light->addController(new LightIntensityController(envelope));
    Transform& transform = light->getTransform();
    // The light sits above the path point by half the size and is shifted in x and z by the sine
    // of that coordinate. A spark of size 2 rises by 1 and shifts by at most 1.
    transform.m_translation = Vector3<float>(position.x + std::sin(position.x) * size * 0.5f, position.y + size * 0.5f,
                                             position.z + std::sin(position.z) * size * 0.5f);
    transform.m_flags = TF_TRANSLATION;
    return light;
}

bool Intro::setupOutlineExtrude(LightwaveSceneLoader& loader)
{
    m_outlineExtrude = new ShapeExtrude();
    m_outlineExtrude->setSegments(OUTLINE_SEGMENTS);
    m_outlineExtrude->setTextureScale(1.0f, 1.0f);
    m_outlineExtrude->setCapTextureScale(0.025f, 0.025f);
    // The file must hold at least one shape per path, so at least nine.
    if (!loadOutlines("data/models/intro-outlines.ol", m_outlineExtrude, OUTLINE_PATH_COUNT))
        return false;

    const std::vector<LightwaveSceneLoader::Node>& items = loader.getNodes();
    // Items 15 to 23 carry the nine paths, so the scene needs at least 24 items.
    if (items.size() < size_t(FIRST_OUTLINE_ITEM + OUTLINE_PATH_COUNT))
    {
        Logger::getInstance()->logf("Intro::setupOutlineExtrude() needs %d scene items, the scene has %d",
                                    FIRST_OUTLINE_ITEM + OUTLINE_PATH_COUNT, int(items.size()));
        return false;
    }
    for (int i = 0; i < OUTLINE_PATH_COUNT; ++i)
    {
        const LightwaveSceneLoader::Node& item = items[FIRST_OUTLINE_ITEM + i];
        float start = 0.0f, stop = 0.0f;
        if (!getPathRange(item.channels[0], start, stop) || !isLongEnough(start, stop, OUTLINE_SEGMENTS))
        {
            Logger::getInstance()->logf("Intro::setupOutlineExtrude() path %d (item %d) is too short to sweep", i,
                                        FIRST_OUTLINE_ITEM + i);
            return false;
        }
        EnvelopeShapeFunctor* functor = EnvelopeShapeFunctor::create(item.channels, 1.2f);
        // A null functor means the item lacks the channels the sweep needs, and the whole setup
        // fails.
        if (functor == nullptr)
        {
            Logger::getInstance()->logf("Intro::setupOutlineExtrude() path %d (item %d) lacks channels", i,
                                        FIRST_OUTLINE_ITEM + i);
            return false;
        }
        // Each path sweeps only over its own beat range.
        m_outlineExtrude->attachExtrudeFunction(functor, start, stop);
    }
    return true;
}

bool Intro::setupOutlineGlow(const Reference<Mesh>& mesh, const std::vector<Reference<Node>>& paths)
{
    m_outlineGlowProgram = ProgramRegistry::get(OUTLINE_GLOW_PROGRAM);
    // With no program the glow stays off, because drawOutlineGlow returns at once on a null
    // program.
    if (!m_outlineGlowProgram)
    {
        Logger::getInstance()->logf("Intro::createScene() unable to find program %s", OUTLINE_GLOW_PROGRAM);
        return false;
    }
    VertexArrayObjectBuilder vaos;
    vaos.setProgram(m_outlineGlowProgram);
    m_outlineGlowVertexArray = vaos.buildVertexArrayObject(mesh);
    SamplerSetBuilder samplers;
    samplers.setProgram(m_outlineGlowProgram);
    // The program's depth sampler reads the back buffer's depth.
    samplers.mapSampler("depth", "backbuffer_depth");
    m_outlineGlowSamplers = samplers.getSamplerSet();
    m_outlinePaths = paths;
    // True only when both the vertex array and the sampler set were made.
    return m_outlineGlowVertexArray != nullptr && m_outlineGlowSamplers != nullptr;
}

void Intro::drawOutlineGlow(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time)
{
    if (m_outlineGlowProgram == nullptr)
        return;
    // Only the paths their controllers left enabled this frame are shown.
    bool any = false;
    // This first pass finds out whether any path is enabled, so a frame with none sets no program
    // or state.
    for (const Reference<Node>& path : m_outlinePaths)
        any = any || path->isEnabled();
    if (!any)
        return;

    Reference<Program> program = m_outlineGlowProgram;
    device->setProgram(program);
    program->setUniform2f("viewport", m_invWidth, m_invHeight);
    program->setUniform4f("emission", OUTLINE_EMISSION[0], OUTLINE_EMISSION[1], OUTLINE_EMISSION[2],
                          OUTLINE_EMISSION[3]);
    program->setUniform1f("time", time);
    Reference<SamplerSet> samplers = m_outlineGlowSamplers;
    device->setSamplerSet(samplers);
    Reference<VertexArrayObject> vertexArray = m_outlineGlowVertexArray;
    device->setVertexArrayObject(vertexArray);
    for (const Reference<Node>& path : m_outlinePaths)
    {
        if (!path->isEnabled())
            continue;
        // Each enabled path is drawn under the frame's view with its own world matrix.
        loadModelViewMatrices(device, viewMatrix * path->getTransform().m_worldMatrix,
                              program->getStandardUniformMask());
        // Each path node is cast to Drawable without a check, so only drawable nodes may be passed
        // to setupOutlineGlow.
        static_cast<Drawable*>(path.get())->onDraw(device, time);
    }
    // Unbinds the glow's vertex array so later draws do not use it.
    device->setVertexArrayObject(Reference<VertexArrayObject>());
}

Reference<Mesh> Intro::setupPipeExtrude(LightwaveSceneLoader& loader, Reference<Node>& chainStart)
{
    m_pipeExtrude = new ShapeExtrude();
    m_pipeExtrude->setTextureScale(1.0f, 4.0f);
    m_pipeExtrude->setCapTextureScale(1.0f, 1.0f);
    m_pipeExtrude->setSegments(PIPE_SEGMENTS);

    // The profile: a circle of eight points, the last repeating the first.
    m_pipeExtrude->beginShape();
    for (int i = 0; i < 8; ++i)
    {
        // a runs from 2π down to 0 in sevenths, so points 0 and 7 coincide at (0.5, 0.5). (cos a +
        // sin a, cos a − sin a) always has length √2, so the profile is a circle of radius about
        // 0.71, with n giving each point's direction.
        float a = float(7 - i) / 7.0f * TWO_PI;
        Vector2<float> n(std::cos(a) + std::sin(a), std::cos(a) - std::sin(a));
        m_pipeExtrude->addPointToShape(n * 0.5f, n);
    }
    m_pipeExtrude->endShape();

    // A fixed seed makes the branches and their directions the same on every run.
    RandomGenerator rng(0x12345678u);
    Reference<Node> last = chainStart;
    // chainStart must not be null; sparks are linked after its last sibling and share its parent.
    while (last->getSibling() != nullptr)
        last = last->getSibling();
    auto appendSpark = [&last](const Reference<Node>& spark) {
        last->setSibling(spark);
        spark->setParent(last->getParent());
        last = spark;
    };

    // The items are changed in place: channel 6 of each pipe gets its thickness curve, and missing
    // channels 3 to 5 get empty curves.
    std::vector<LightwaveSceneLoader::Node>& items = const_cast<std::vector<LightwaveSceneLoader::Node>&>(loader.getNodes());
    int pipes = 0;
    int index = loader.findNodeByName("ExtrudePipe", 0);
    while (index != -1)
    {
        LightwaveSceneLoader::Node& item = items[index];
        float start = 0.0f, stop = 0.0f;
        // An item with no key in x, one too short to sweep, or one missing y or z is left out, and
        // the search continues after it.
        if (!getPathRange(item.channels[0], start, stop) || !isLongEnough(start, stop, PIPE_SEGMENTS) ||
            item.channels[1] == nullptr || item.channels[2] == nullptr)
        {
            Logger::getInstance()->logf("Intro::setupPipeExtrude() pipe item %d is too short to sweep; left out",
                                        index);
            index = loader.findNodeByName("ExtrudePipe", unsigned(index + 1));
            continue;
        }
        // Every path after the first gets its own copy of the profile.
        if (pipes > 0)
            m_pipeExtrude->copyShape(0);
        ++pipes;
        float length = stop - start;

        // The pipe's profile grows from a tenth to full size over its first four beats.
        Reference<Envelope> thickness(new Envelope());
        thickness->addKey(EnvelopeKey::createLinear(0.1f, start));
        thickness->addKey(EnvelopeKey::createLinear(1.0f, start + 4.0f));
        item.channels[6] = thickness;
        // The angle channels get empty curves rather than none, as the branches' do.
        for (int c = 3; c < 6; ++c)
            if (item.channels[c] == nullptr)
                item.channels[c] = new Envelope();
        m_pipeExtrude->attachExtrudeFunction(new EnvelopeShapeFunctor(item.channels, 0.5f), start, stop);

        // The pipe's blaster stream follows the same x, y and z curves over the pipe's range, with
        // 512 particles of radius 0.75.
        ParticleBlaster stream;
        for (int c = 0; c < 3; ++c)
            stream.pathEnvelopes[c] = item.channels[c];
        stream.start = start;
        stream.stop = stop;
        stream.radius = 0.75f;
        stream.particleCount = 512;
        m_particleBlasters.push_back(stream);

        for (int j = 0; j < SPARKS_PER_PIPE; ++j)
        {
            // Eight sparks are spread evenly from start to a beat before stop. For start 80 and
            // stop 90 they fall at 80, about 81.29, and so on up to 89, and each burns until the
            // pipe's stop.
            float t = float(j) / float(SPARKS_PER_PIPE - 1) * (length - 1.0f) + start;
            Vector3<float> p(item.channels[0]->evaluate(t), item.channels[1]->evaluate(t), item.channels[2]->evaluate(t));
            appendSpark(createSparkLight(t, stop, 1.5f, p));
        }

        for (int k = 1; k <= BRANCHES_PER_PIPE; ++k)
        {
            m_pipeExtrude->copyShape(0);
            // Branch k leaves at k/8 of the way to a beat before stop; start 80 and stop 90 give
            // 81.125, 82.25, and so on up to 89.
            float t0 = float(k) / float(BRANCHES_PER_PIPE) * (length - 1.0f) + start;
            Vector3<float> p(item.channels[0]->evaluate(t0), item.channels[1]->evaluate(t0),
                             item.channels[2]->evaluate(t0));
            // Only the path (0..2) and the scale (6) of an unoriented sweep are
            // read; the angles get empty curves rather than none.
            Reference<Envelope> channels[LightwaveSceneLoader::MAX_CHANNELS];
            for (int c = 0; c < 6; ++c)
                channels[c] = new Envelope();
            channels[6] = new Envelope();
            channels[6]->addKey(EnvelopeKey::createLinear(1.0f, 0.0f));
            // The signs are drawn once per branch, so a branch drifts steadily one way in x and in
            // z.
            float sx = signOf(rng.nextFloat()) * 2.0f;
            float sz = signOf(rng.nextFloat()) * 2.0f;
            for (int m = 0; m < SPARKS_PER_BRANCH; ++m)
            {
                // Sixteen keys half a beat apart span t0 to t0 + 7.5, while the sweep is attached
                // over t0 to t0 + 8.
                float tm = float(m) * 0.5f + t0;
                // Each key gets a spark at its point before the step below, and the spark lasts
                // until the pipe's stop.
                appendSpark(createSparkLight(tm, stop, 2.0f, p));
                channels[0]->addKey(EnvelopeKey::createTCB(p.x, tm, 0.0f, 0.0f, 0.0f));
                channels[1]->addKey(EnvelopeKey::createTCB(p.y, tm, 0.0f, 0.0f, 0.0f));
                channels[2]->addKey(EnvelopeKey::createTCB(p.z, tm, 0.0f, 0.0f, 0.0f));
                p.x += std::fabs(rng.nextFloat()) * sx;
                // Each step drops at least 2 in y, so a branch falls as it goes.
                p.y -= std::fabs(rng.nextFloat()) * 0.5f + 2.0f;
                p.z += std::fabs(rng.nextFloat()) * sz;
            }
            m_pipeExtrude->attachExtrudeFunction(new EnvelopeShapeFunctor(channels, 0.25f), t0, t0 + 8.0f);

            ParticleBlaster branch;
            for (int c = 0; c < 3; ++c)
                branch.pathEnvelopes[c] = channels[c];
            // The branch's blaster runs over its key range, t0 to t0 + 7.5, with 256 particles of
            // radius 0.5.
            branch.start = channels[0]->getStartTime();
            branch.stop = channels[0]->getEndTime();
            branch.radius = 0.5f;
            branch.particleCount = 256;
            m_particleBlasters.push_back(branch);
        }
        index = loader.findNodeByName("ExtrudePipe", unsigned(index + 1));
    }

    // With no pipe, the extrusion is dropped and an empty mesh is returned.
    if (pipes == 0)
    {
        Logger::getInstance()->log("Intro::setupPipeExtrude() found no \"ExtrudePipe\" item to sweep: no pipes");
        m_pipeExtrude = nullptr;
        return Reference<Mesh>();
    }
    Reference<Mesh> mesh(m_pipeExtrude->create(false, true, false));
    // When the sweep fails, the extrusion and every blaster stream, for pipes and branches alike,
    // are dropped.
    if (!mesh)
    {
        Logger::getInstance()->log("Intro::setupPipeExtrude() unable to sweep the pipes: no pipes");
        m_pipeExtrude = nullptr;
        m_particleBlasters.clear();
    }
    return mesh;
}
