/*
 * Checks what the program and mesh registries write when asked for unused resources. Each test
 * captures one named log channel through LogCapture and compares the captured lines. In the
 * program test, ProgramRegistry::initiate comes before any add. ProgramRegistry::reportUnused
 * names each program nothing else holds by its shaders' file names, then lists shaders from
 * ShaderRegistry that nothing holds, then prints the total. ProgramRegistry::terminate empties the
 * program registry and the shader registry together.
 */
#include "rend/meshregistry.h"
#include "rend/mesh.h"
#include "rend/program.h"
#include "rend/programregistry.h"

#include "logcapture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{
// Builds a shader of the given stage. Its name is the file name that the report prints for
// programs nothing else holds.
Reference<Shader> makeShader(ShaderType type, const std::string& name)
{
    Reference<Shader> shader(new Shader(type));
    shader->setName(name);
    return shader;
}
}

TEST(ProgramRegistry, UnheldProgramsAreNamedByTheirShaderFiles)
{
    testsupport::LogCapture log("program_registry");
    ProgramRegistry::initiate();
    Reference<Program> loose(new Program());
    loose->setName("deferred/dirlight");
    loose->setVertexShader(makeShader(SHADER_VERTEX, "data/shaders/deferred/dirlight.vert"));
    loose->setFragmentShader(makeShader(SHADER_FRAGMENT, "data/shaders/deferred/dirlight.frag"));
    ProgramRegistry::add("deferred/dirlight", loose);
    // Dropping the local reference leaves the registry as the only holder, which is what makes
    // this program count as unheld.
    loose = nullptr;

    Reference<Program> held(new Program());
    held->setVertexShader(makeShader(SHADER_VERTEX, "held.vert"));
    // held keeps its local reference, so it counts toward the total but is never named.
    ProgramRegistry::add("held", held);

    Reference<Program> withGeometry(new Program());
    withGeometry->setVertexShader(makeShader(SHADER_VERTEX, "g.vert"));
    withGeometry->setFragmentShader(makeShader(SHADER_FRAGMENT, "g.frag"));
    withGeometry->setGeometryShader(makeShader(SHADER_GEOMETRY, "g.geom"));
    ProgramRegistry::add("g", withGeometry);
    withGeometry = nullptr;

    // Without a vertex shader the program is still reported without a crash.
    Reference<Program> fragmentOnly(new Program());
    fragmentOnly->setFragmentShader(makeShader(SHADER_FRAGMENT, "only.frag"));
    ProgramRegistry::add("only", fragmentOnly);
    // Each of the three dropped programs is held only by the registry, while held is still held by
    // the test.
    fragmentOnly = nullptr;

    Reference<Shader> heldShader = makeShader(SHADER_VERTEX, "kept.vert");
    // kept.vert is held by heldShader as well as the registry, so it must not be reported as
    // unused.
    ShaderRegistry::add("kept.vert", heldShader);
    // The temporary shader passed here is held only by the registry, so it should appear as an
    // unused shader.
    ShaderRegistry::add("spare.vert", makeShader(SHADER_VERTEX, "spare.vert"));

    ProgramRegistry::reportUnused();
    std::vector<std::string> lines = log.lines();
    ASSERT_FALSE(lines.empty());
    // The total counts all four programs, held or not: dirlight, held, g and only.
    EXPECT_EQ("Total programs: 4", lines.back());
    // Each unheld program's lines come together, vertex first.
    auto dirlight = std::find(lines.begin(), lines.end(), "del data/shaders/deferred/dirlight.vert");
    ASSERT_NE(lines.end(), dirlight);
    EXPECT_EQ("del data/shaders/deferred/dirlight.frag", *(dirlight + 1));
    auto g = std::find(lines.begin(), lines.end(), "del g.vert");
    ASSERT_NE(lines.end(), g);
    EXPECT_EQ("del g.frag", *(g + 1));
    EXPECT_EQ("del g.geom", *(g + 2));
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "del only.frag"));
    // The unused-shader line comes just before the total, after all program lines.
    EXPECT_EQ(lines.end() - 2, std::find(lines.begin(), lines.end(), "Unused shader: spare.vert"));
    // 2 lines for dirlight, 3 for g, 1 for only, 1 unused shader and the total make 8.
    EXPECT_EQ(8u, lines.size());
    // Program names themselves never appear.
    EXPECT_EQ(lines.end(), std::find(lines.begin(), lines.end(), "del deferred/dirlight"));
    EXPECT_EQ(lines.end(), std::find(lines.begin(), lines.end(), "del g"));

    // Until terminate, the registry returns the same shader object the test holds.
    EXPECT_EQ(heldShader, ShaderRegistry::get("kept.vert"));
    ProgramRegistry::terminate();
    EXPECT_EQ(nullptr, ProgramRegistry::get("held").get());
    EXPECT_EQ(nullptr, ShaderRegistry::get("kept.vert").get());
    // After terminate, only the test's own reference to held remains.
    EXPECT_EQ(1, held->getReferenceCount());
}

TEST(MeshRegistry, ReportCountsAllMeshesAndNamesTheUnheld)
{
    testsupport::LogCapture log("mesh_registry");
    Reference<Mesh> a(new Mesh()), b(new Mesh()), c(new Mesh());
    MeshRegistry::add("a", a);
    MeshRegistry::add("b", b);
    MeshRegistry::add("c", c);
    MeshRegistry::reportUnused();
    // All three meshes are still held locally, so only the total is written.
    EXPECT_EQ((std::vector<std::string>{"Total meshes: 3"}), log.lines());
    c = nullptr;
    MeshRegistry::reportUnused();
    // hasLine is used because the log still holds the first report's line; c is now held only by
    // the registry.
    EXPECT_TRUE(log.hasLine("del c"));
    MeshRegistry::terminate();
}
