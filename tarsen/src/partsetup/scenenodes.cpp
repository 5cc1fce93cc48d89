/*
 * Small builders shared by the part setup code: registry lookups that log misses under the
 * caller's name, and factories for material, model and submodel nodes that also set a pass mask. A
 * branch is usually chained as program, model (from a vertex array builder set to the program),
 * material (from named sampler pairs), then a submodel for one index bin, as createPyramidDecals
 * does.
 */
#include "partsetup/scenenodes.h"

#include "core/logger.h"
#include "rend/mesh.h"
#include "rend/meshregistry.h"
#include "rend/programregistry.h"
#include "rend/samplerset.h"
#include "rend/vertexarrayobject.h"
#include "scenegraph/model.h"
#include "scenegraph/statenodes.h"

Reference<Program> findPartProgram(const char* name, const char* owner)
{
    Reference<Program> program = ProgramRegistry::get(name);
    if (!program)
        Logger::getInstance()->logf("%s unable to find program: %s", owner, name);
    return program;
}

// A mesh with fewer than minimumBins index bins is logged and returned as null, so callers can
// handle it like a missing mesh.
Reference<Mesh> findPartMesh(const char* name, int minimumBins, const char* owner)
{
    Reference<Mesh> mesh = MeshRegistry::get(name);
    if (!mesh)
        Logger::getInstance()->logf("%s unable to find mesh: %s", owner, name);
    else if (mesh->getIndexBinCount() < minimumBins)
    {
        Logger::getInstance()->logf("%s mesh %s has %d index bins, needs %d", owner, name, mesh->getIndexBinCount(),
                                    minimumBins);
        mesh = nullptr;
    }
    return mesh;
}

Reference<Node> createMaterialNode(const Reference<Program>& program, std::initializer_list<SamplerPair> samplers,
                                   unsigned passMask)
{
    SamplerSetBuilder builder;
    builder.setProgram(program);
    for (const SamplerPair& pair : samplers)
        builder.mapSampler(pair.first, pair.second);
    Reference<Node> node(new SamplerSetNode(builder.getSamplerSet()));
    node->setPassMask(passMask);
    return node;
}

Reference<Node> createSurfaceMaterialNode(const Reference<Program>& program, const std::string& name,
                                          unsigned passMask)
{
    // For example "stone1" gives stone1-diffuse, stone1-specular and stone1-dot3; the pairs hold
    // pointers into these locals, which stay alive for the whole call.
    std::string diffuse = name + "-diffuse", specular = name + "-specular", bump = name + "-dot3";
    return createMaterialNode(
        program, {{"diffuse", diffuse.c_str()}, {"specular", specular.c_str()}, {"bump", bump.c_str()}}, passMask);
}

// Lets several meshes share one builder that is already set to a program.
Reference<Node> createModelNode(VertexArrayObjectBuilder& builder, const Reference<Mesh>& mesh, unsigned passMask)
{
    Reference<Node> node(new VAOModel(builder.buildVertexArrayObject(mesh)));
    node->setPassMask(passMask);
    return node;
}

Reference<Node> createModelNode(const Reference<Program>& program, const Reference<Mesh>& mesh, unsigned passMask)
{
    VertexArrayObjectBuilder builder;
    builder.setProgram(program);
    return createModelNode(builder, mesh, passMask);
}

// bin is not checked here; it must be below the mesh's bin count, which findPartMesh's minimumBins
// check gives its callers.
Reference<Node> createSubModelNode(const Reference<Mesh>& mesh, int bin, unsigned passMask)
{
    Reference<Node> node(new SubModel(mesh->getIndexBins()[bin]));
    node->setPassMask(passMask);
    return node;
}
