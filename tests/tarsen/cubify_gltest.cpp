// Cubify on the real context: a sphere captured through "cubify/geometry"
// comes back from "cubify/draw" as axis-aligned cubes on a grid.
#include "effectsfixture.h"

#include "cubify/cubify.h"
#include "programsource.h"

#include "rend/framebufferregistry.h"
#include "rend/programregistry.h"
#include "rend/samplerset.h"
#include "rend/textureregistry.h"
#include "scenegraph/scene.h"
#include "scenegraph/uniformsnode.h"

#include <cmath>
#include <map>
#include <set>
#include <tuple>

using namespace effectstest;

namespace
{
typedef Vector3<float> V3;
// A small G-buffer keeps the pixel checks cheap.
const int WIDTH = 96;
const int HEIGHT = 64;
// Edge of the grid cells the capture snaps to; it goes into the capture's params.x.
const float CELL = 0.5f;

class CubifyTest : public EffectsTest
{
protected:
    // The references are dropped before the fixture tears the context down.
    void TearDown() override
    {
        m_cubify = nullptr;
        m_sphere = nullptr;
        m_sphereArrays = nullptr;
        m_uniforms = nullptr;
        m_gbuffer = nullptr;
        m_bump = nullptr;
        EffectsTest::TearDown();
    }

    void registerContent()
    {
        // The capture program is loaded with the output names outPosition and outNormal.
        ASSERT_TRUE(loadProgram("cubify/geometry", {"outPosition", "outNormal"}) != nullptr) << logText();
        ASSERT_TRUE(loadProgram("cubify/draw") != nullptr) << logText();
        m_material = loadProgram("deferred/geometry");
        ASSERT_TRUE(m_material != nullptr) << logText();

        // The sphere's arrays are built for its own material program, as the
        // scene's are; the capture draws them under its override program.
        m_sphere = makeMesh(makeSphereSource(V3(0, 0, 0), 2.0f, 12, 24));
        ASSERT_TRUE(m_sphere != nullptr);
        m_sphereArrays = makeArrays(m_sphere, m_material);

        // params.x is CELL.
        m_params = Vector4<float>(CELL, 1.0f, 0.0f, 0.0f);
        m_slopePlane = Vector4<float>(0.0f, 0.0f, 0.0f, 1.0f);
        Reference<UniformsNodeBuilder> builder(new UniformsNodeBuilder());
        builder->setProgram(ProgramRegistry::get("cubify/geometry"));
        builder->mapUniform("params", 1, &m_params);
        builder->mapUniform("slopePlane", 1, &m_slopePlane);
        m_uniforms = builder->getUniformsNode();

        // G-buffer at the test size, which drawGBuffer clears and reads back.
        m_gbuffer = makeGBuffer(WIDTH, HEIGHT);
        ASSERT_TRUE(m_gbuffer != nullptr);
    }

    // One capture pass over the sphere (or over nothing).
    void capture(bool drawSphere)
    {
        // Each pass starts from a zero count; programs and samplers are switched off so the
        // sphere's draw keeps the capture program that beginGeometry bound.
        m_cubify->resetParticleCount();
        m_cubify->beginGeometry(m_device, ProgramRegistry::get("cubify/geometry"), m_uniforms);
        m_device->setProgramsEnabled(false);
        m_device->setSamplersEnabled(false);
        if (drawSphere)
        {
            Matrix4<float> world;
            setIdentity(world);
            Matrix3<float> worldNormal;
            getMatrix3(worldNormal, world);
            m_device->loadMatrix(MT_WORLD_MATRIX, world, true);
            m_device->loadNormalMatrix(MT_WORLD_NORMAL_MATRIX, worldNormal, true);
            m_device->setVertexArrayObject(m_sphereArrays);
            // Draws the triangles of the mesh's first index bin.
            m_device->drawElements(PT_TRIANGLES, m_sphere->getIndexBins()[0].indexCount, 0);
        }
        m_device->setProgramsEnabled(true);
        m_device->setSamplersEnabled(true);
        // The tests read the particle count after fetchQueryResults.
        m_cubify->endGeometry();
        m_cubify->fetchQueryResults();
    }

    // A bump map of one texel: the tangent-space normal (x along s, y along t).
    void setBump(const V3& normal)
    {
        // Each component is mapped from -1..1 to 0..255: (0.6, 0, 0.8) gives 204, 128, 230.
        const unsigned char texel[3] = {(unsigned char)std::lround((normal.x * 0.5f + 0.5f) * 255.0f),
                                        (unsigned char)std::lround((normal.y * 0.5f + 0.5f) * 255.0f),
                                        (unsigned char)std::lround((normal.z * 0.5f + 0.5f) * 255.0f)};
        m_bump = makeTexture2D(1, 1, PF_RGB_888, texel, false);
    }

    // The G-buffer's normals after drawing either the cubes (with the bump
    // map of setBump) or the sphere itself.
    std::vector<float> drawGBuffer(bool cubes)
    {
        // The camera sits up and to the side, so three faces of an axis-aligned cube face it.
        lookAt(m_view, V3(3.0f, 2.5f, 6.0f), V3(0, 0, 0), V3(0, 1, 0));
        Matrix4<float> projection;
        setPerspective(projection, 50.0f, float(WIDTH) / HEIGHT, 0.25f, 100.0f);
        m_device->setMatrix(MT_PROJECTION_MATRIX, projection);
        m_device->setFramebuffer(m_gbuffer);
        const float black[4] = {0, 0, 0, 0}, background[4] = {0, 0, 1, 1};
        // Attachment 1, read back below, is cleared to (0,0,1,1); its w of 1 is what the checks
        // take as an empty pixel.
        m_device->clearColorBuffer(0, black);
        m_device->clearColorBuffer(1, background);
        m_device->clearDepthStencilBuffer(0, 1.0f, 0);
        DepthStencilState depth;
        setDefaultDepthStencilState(depth);
        m_device->setDepthStencilState(depth);
        Reference<Program> program = cubes ? ProgramRegistry::get("cubify/draw") : m_material;
        m_device->setProgram(program);
        // The view's model-view matrices are loaded for whichever program draws.
        loadModelViewMatrices(m_device, m_view, program->getStandardUniformMask());
        if (cubes)
        {
            SamplerSetBuilder samplers;
            samplers.setProgram(program);
            if (m_bump != nullptr)
                samplers.mapSampler("bump", m_bump);
            m_device->setSamplerSet(samplers.getSamplerSet());
            // With nothing captured, no draw call is made; the capacity test counts that.
            if (m_cubify->getParticleCount() > 0)
            {
                m_device->setVertexArrayObject(m_cubify->getVertexArrayObject());
                m_device->drawArrays(PT_POINTS, 0, int(m_cubify->getParticleCount()));
            }
        }
        else
        {
            m_device->setVertexArrayObject(m_sphereArrays);
            m_device->drawElements(PT_TRIANGLES, m_sphere->getIndexBins()[0].indexCount, 0);
        }
        // The arrays are unbound before attachment 1 is read back.
        m_device->setVertexArrayObject(Reference<VertexArrayObject>());
        return readColor(m_gbuffer, WIDTH, HEIGHT, GL_COLOR_ATTACHMENT1);
    }

    // Share of the covered pixels whose normal is one of the six world axes seen from the camera.
    double axisAlignedShare(const std::vector<float>& normalDepth, int& covered) const
    {
        covered = 0;
        int aligned = 0;
        for (size_t i = 0; i < normalDepth.size(); i += 4)
        {
            // w of 1 or more: background, as cleared.
            if (normalDepth[i + 3] >= 1.0f)
                continue;
            ++covered;
            V3 n(normalDepth[i], normalDepth[i + 1], normalDepth[i + 2]);
            for (int axis = 0; axis < 3; ++axis)
            {
                // Column axis of the view's rotation: the world axis in view space.
                V3 a(m_view(0, axis), m_view(1, axis), m_view(2, axis));
                // Aligned when |n·a| is within 0.01 of 1, which is within about 8 degrees of that
                // axis.
                if (std::fabs(std::fabs(dot(n, a)) - 1.0f) < 0.01f)
                {
                    ++aligned;
                    break;
                }
            }
        }
        // With no covered pixels the share is 0 instead of a division by zero.
        return covered ? double(aligned) / covered : 0.0;
    }

    std::string savedNormals(const std::string& name, const std::vector<float>& normalDepth)
    {
        std::vector<float> shown(normalDepth.size());
        for (size_t i = 0; i < normalDepth.size(); i += 4)
        {
            // Normals are mapped from -1..1 to 0..1 for the picture, and background pixels are
            // black.
            bool empty = normalDepth[i + 3] >= 1.0f;
            for (int k = 0; k < 3; ++k)
                shown[i + k] = empty ? 0.0f : normalDepth[i + k] * 0.5f + 0.5f;
            shown[i + 3] = 1.0f;
        }
        return savePicture(name, shown, WIDTH, HEIGHT);
    }

    Reference<Cubify> m_cubify;
    Reference<Program> m_material;
    Reference<Mesh> m_sphere;
    Reference<VertexArrayObject> m_sphereArrays;
    Reference<UniformsNode> m_uniforms;
    Reference<Framebuffer> m_gbuffer;
    Reference<Texture> m_bump;
    Vector4<float> m_params;
    Vector4<float> m_slopePlane;
    Matrix4<float> m_view;
};
}

TEST_F(CubifyTest, ACapturedSphereComesBackAsCubesOnTheGrid)
{
    registerContent();
    if (HasFatalFailure())
        return;
    m_cubify = new Cubify();
    ASSERT_TRUE(m_cubify->initiate(4096)) << logText();
    EXPECT_EQ(0u, m_cubify->getParticleCount());
    EXPECT_EQ(0, m_cubify->getCurrent());

    capture(true);
    // Upper bound on the cubes: at most one per triangle.
    const unsigned triangles = unsigned(m_sphere->getIndexBins()[0].indexCount / 3);
    unsigned count = m_cubify->getParticleCount();
    EXPECT_EQ(1, m_cubify->getCurrent());
    ASSERT_GT(count, 50u);
    EXPECT_LE(count, triangles);

    // Every point is the middle of a grid cell near the sphere's surface, with the cell's half size.
    std::vector<float> points = readBuffer(m_cubify->getVertexBuffer(), size_t(count) * 8);
    // Eight floats per point: 0-2 the centre, 3 the half size, 4-6 the normal.
    for (unsigned i = 0; i < count; ++i)
    {
        const float* p = &points[size_t(i) * 8];
        for (int k = 0; k < 3; ++k)
        {
            // p/CELL − 0.5 is a whole number at a cell centre: 0.75 / 0.5 − 0.5 = 1.
            float cells = p[k] / CELL - 0.5f;
            ASSERT_NEAR(std::round(cells), cells, 1e-3f) << "point " << i;
        }
        float r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        // The centre lies within one cell size of the sphere's radius of 2.
        ASSERT_LT(std::fabs(r - 2.0f), CELL) << "point " << i;
        ASSERT_FLOAT_EQ(0.5f * CELL, p[3]);
        float n = std::sqrt(p[4] * p[4] + p[5] * p[5] + p[6] * p[6]);
        ASSERT_NEAR(1.0f, n, 1e-3f);
    }

    // The sphere drawn as it is has smooth normals; the cubes, with a flat
    // bump map, have only six.
    setBump(V3(0.0f, 0.0f, 1.0f));
    // The flat bump (0,0,1) leaves each face's normal as it is.
    int sphereCovered = 0, cubesCovered = 0;
    std::vector<float> sphere = drawGBuffer(false);
    double sphereAligned = axisAlignedShare(sphere, sphereCovered);
    std::vector<float> cubes = drawGBuffer(true);
    double cubesAligned = axisAlignedShare(cubes, cubesCovered);
    std::string spherePicture = savedNormals("cubify_sphere", sphere);
    std::string cubesPicture = savedNormals("cubify_cubes", cubes);
    EXPECT_LT(sphereAligned, 0.2) << spherePicture;
    EXPECT_GT(cubesAligned, 0.98) << cubesPicture;
    // Coverage between three quarters and twice the sphere's: the cubes stand where the sphere
    // was.
    EXPECT_GT(cubesCovered, sphereCovered * 3 / 4) << cubesPicture;
    EXPECT_LT(cubesCovered, sphereCovered * 2) << cubesPicture;
}

TEST_F(CubifyTest, TheBumpMapTiltsEachFaceAlongItsTextureAxes)
{
    registerContent();
    if (HasFatalFailure())
        return;
    m_cubify = new Cubify();
    ASSERT_TRUE(m_cubify->initiate(4096)) << logText();
    capture(true);
    ASSERT_GT(m_cubify->getParticleCount(), 50u);

    // Tilted towards increasing s: each face's normal leans 36.87 degrees
    // towards the world axis its s runs along.
    setBump(V3(0.6f, 0.0f, 0.8f));
    std::vector<float> normals = drawGBuffer(true);
    std::string picture = savedNormals("cubify_cubes_bumped", normals);
    // Outward face normal (axis, sign) -> the axis s runs along on it (always in +).
    const int S_AXIS[3][2] = {{2, 1}, {0, 2}, {1, 0}}; // [axis][sign > 0]
    int covered = 0, tilted = 0;
    for (size_t i = 0; i < normals.size(); i += 4)
    {
        if (normals[i + 3] >= 1.0f)
            continue;
        ++covered;
        V3 n(normals[i], normals[i + 1], normals[i + 2]);
        float world[3];
        for (int axis = 0; axis < 3; ++axis)
            world[axis] = dot(n, V3(m_view(0, axis), m_view(1, axis), m_view(2, axis)));
        // The largest world component picks the face; along is that face's s axis from S_AXIS, and
        // other is the axis left over, since the three indices sum to 3.
        int face = 0;
        for (int axis = 1; axis < 3; ++axis)
            if (std::fabs(world[axis]) > std::fabs(world[face]))
                face = axis;
        int along = S_AXIS[face][world[face] > 0.0f ? 1 : 0];
        int other = 3 - face - along;
        // Counted when the face component is 0.8 in magnitude and the s component is +0.6, each
        // within 0.02.
        if (std::fabs(std::fabs(world[face]) - 0.8f) < 0.02f && std::fabs(world[along] - 0.6f) < 0.02f &&
            std::fabs(world[other]) < 0.02f)
            ++tilted;
    }
    ASSERT_GT(covered, 100) << picture;
    EXPECT_GT(double(tilted) / covered, 0.98) << picture;
}

TEST_F(CubifyTest, CapturesAlternateTheBuffersAndStayWithinTheCapacity)
{
    registerContent();
    if (HasFatalFailure())
        return;
    m_cubify = new Cubify();
    // Room for only 16 points, far fewer than the cells the sphere passes through.
    ASSERT_TRUE(m_cubify->initiate(16)) << logText();
    capture(true);
    EXPECT_EQ(1, m_cubify->getCurrent());
    EXPECT_EQ(16u, m_cubify->getParticleCount()) << "more cells than room: the buffer fills up";
    // An empty pass switches the current buffer back to 0 and counts zero.
    capture(false);
    EXPECT_EQ(0, m_cubify->getCurrent());
    EXPECT_EQ(0u, m_cubify->getParticleCount()) << "nothing drawn, nothing captured";
    // Nothing captured: the cubes draw nothing.
    m_device->resetStatistics();
    drawGBuffer(true);
    EXPECT_EQ(0, m_device->getDrawCalls());
    // No message mentioning m_particleCount reached the log.
    EXPECT_FALSE(logContains("m_particleCount")) << logText();
}

TEST_F(CubifyTest, RefusesMissingProgramsAndCaptureInputsOffTheirSlots)
{
    Reference<Cubify> cubify(new Cubify());
    // Both fail before any capture program is registered, and the log names the missing program.
    EXPECT_FALSE(cubify->initiate(0));
    EXPECT_FALSE(cubify->initiate(64));
    EXPECT_TRUE(logContains("Cubify: program cubify/geometry is not registered")) << logText();

    ASSERT_TRUE(loadProgram("cubify/draw") != nullptr) << logText();
    // A capture program that puts its position where the scene's arrays feed texture coordinates.
    Reference<Program> misplaced = testsupport::makeProgram(
        "#version 330 core\nlayout(location = 4) in vec3 POSITION;\nvoid main() { gl_Position = vec4(POSITION, 1.0); }\n",
        "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n", "", "cubify/geometry");
    ASSERT_TRUE(misplaced != nullptr) << logText();
    // Registered under the capture name so that initiate picks it up.
    ProgramRegistry::add("cubify/geometry", misplaced);
    EXPECT_FALSE(hasSemanticAttributeSlots(*misplaced));
    EXPECT_FALSE(cubify->initiate(64));
    EXPECT_TRUE(logContains("Cubify: cubify/geometry must keep its vertex inputs at their semantics' locations"))
        << logText();
    EXPECT_TRUE(hasSemanticAttributeSlots(*ProgramRegistry::get("cubify/draw")));
    // Nothing was kept: a capture does nothing.
    cubify->beginGeometry(m_device, misplaced, Reference<UniformsNode>());
    // A capture after a failed initiate leaves the count at 0 and transform feedback off.
    cubify->endGeometry();
    cubify->fetchQueryResults();
    EXPECT_EQ(0u, cubify->getParticleCount());
    EXPECT_FALSE(m_device->isTransformFeedbackActive());
}

TEST_F(CubifyTest, BuiltInInputsAreNotHeldToTheSlotsOfTheArrays)
{
    ASSERT_TRUE(loadProgram("cubify/draw") != nullptr) << logText();
    // Capture programs that read the vertex number besides their arrays'
    // inputs: only the inputs fed from arrays must sit on their semantics' slots.
    struct Case
    {
        const char* name;
        int positionSlot;
        bool accepted;
    };
    // Position at slot 0 is accepted; at slot 4, where texture coordinates are fed, it is refused.
    const Case cases[] = {{"position on its slot", 0, true}, {"position where texture coordinates go", 4, false}};
    for (const Case& c : cases)
    {
        std::string vertex = "#version 330 core\nlayout(location = " + std::to_string(c.positionSlot) +
                             ") in vec3 POSITION;\nvoid main() { gl_Position = vec4(POSITION, float(gl_VertexID)); }\n";
        Reference<Program> program = testsupport::makeProgram(
            vertex, "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n", "", "cubify/geometry");
        ASSERT_TRUE(program != nullptr) << c.name << "\n" << logText();
        // The driver reports gl_VertexID among the attributes, so the check must not hold it to a
        // slot.
        ASSERT_EQ(1u, program->getAttributes().count("gl_VertexID")) << c.name << ": the driver reflects the built-in";
        // Replaces the previous case's program under the same name.
        ProgramRegistry::remove("cubify/geometry");
        ProgramRegistry::add("cubify/geometry", program);
        // The log is cleared so each case's message check sees only its own output.
        clearLog();
        Reference<Cubify> cubify(new Cubify());
        EXPECT_EQ(c.accepted, hasSemanticAttributeSlots(*program)) << c.name;
        EXPECT_EQ(c.accepted, cubify->initiate(64)) << c.name << "\n" << logText();
        EXPECT_EQ(!c.accepted, logContains("must keep its vertex inputs at their semantics' locations"))
            << c.name << "\n" << logText();
    }
}

TEST_F(CubifyTest, SmallTrianglesAreThinnedWhileTheirCellsKeepTheirCubes)
{
    registerContent();
    if (HasFatalFailure())
        return;
    // A finely cut sphere: dozens of triangles in every cell it passes through.
    rmshwriter::MeshSource source = makeSphereSource(V3(0, 0, 0), 2.0f, 48, 96);
    // The cells the surface passes through with the area of surface in each,
    // by the triangles' centres (collapsed ones at the poles left out).
    std::map<std::tuple<int, int, int>, float> cells;
    float totalArea = 0.0f;
    int triangles = 0;
    // Three indices per triangle; triangles of almost zero area at the poles are skipped.
    for (size_t i = 0; i + 2 < source.indices.size(); i += 3)
    {
        V3 p[3];
        for (int k = 0; k < 3; ++k)
        {
            const float* v = &source.positions[size_t(source.indices[i + k]) * 3];
            p[k] = V3(v[0], v[1], v[2]);
        }
        float area = 0.5f * cross(p[1] - p[0], p[2] - p[0]).length();
        if (area < 1.0e-6f)
            continue;
        ++triangles;
        V3 c = (p[0] + p[1] + p[2]) * (1.0f / 3.0f);
        // Cell index as floor(centre / CELL): -0.3 / 0.5 gives -1 and 0.7 / 0.5 gives 1.
        cells[std::make_tuple(int(std::floor(c.x / CELL)), int(std::floor(c.y / CELL)), int(std::floor(c.z / CELL)))] += area;
        totalArea += area;
    }
    m_sphere = makeMesh(source);
    ASSERT_TRUE(m_sphere != nullptr);
    m_sphereArrays = makeArrays(m_sphere, m_material);
    m_cubify = new Cubify();
    ASSERT_TRUE(m_cubify->initiate(65536)) << logText();
    capture(true);
    unsigned count = m_cubify->getParticleCount();
    // The cubes must number under a quarter of the triangles.
    EXPECT_LT(count, unsigned(triangles) / 4) << "cells hold far fewer cubes than triangles";
    std::vector<float> points = readBuffer(m_cubify->getVertexBuffer(), size_t(count) * 8);
    std::set<std::tuple<int, int, int>> covered;
    for (unsigned i = 0; i < count; ++i)
    {
        const float* p = &points[size_t(i) * 8];
        // Each cube's cell, found from its centre the same way as the triangles' cells.
        covered.insert(std::make_tuple(int(std::floor(p[0] / CELL)), int(std::floor(p[1] / CELL)), int(std::floor(p[2] / CELL))));
    }
    size_t kept = 0;
    float keptArea = 0.0f;
    for (const auto& cell : cells)
        if (covered.count(cell.first) != 0)
        {
            ++kept;
            keptArea += cell.second;
        }
    // Every cube's cell is one of the cells the surface passes through.
    EXPECT_EQ(covered.size(), kept) << "no cube outside the surface's cells";
    // Only cells the surface barely clips may go without their cube.
    EXPECT_GT(keptArea, 0.95f * totalArea) << kept << " of " << cells.size() << " cells";
    // The same capture again keeps the same triangles.
    capture(true);
    // Repeating the capture gives the same count.
    EXPECT_EQ(count, m_cubify->getParticleCount());
}
