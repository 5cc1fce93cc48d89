/*
 * Builds two scene-graph branches for the plateau parts: the desert terrain under its own program
 * node, and the pyramid decals placed after a given node. The terrain branch nests the program,
 * uniforms, samplers, vertex array model and one submodel as a chain. The uniforms are mapped to
 * the addresses of the DesertTerrain's own vector members, so those members must stay in place
 * while the scene draws. The decal branch is built with the shared helpers from scenenodes and
 * starts disabled, waiting for its mask 1 pass.
 */
#include "partsetup/desertterrain.h"
#include "partsetup/scenenodes.h"

#include "core/logger.h"
#include "rend/mesh.h"
#include "rend/meshregistry.h"
#include "rend/programregistry.h"
#include "rend/samplerset.h"
#include "rend/vertexarrayobject.h"
#include "scenegraph/model.h"
#include "scenegraph/nodeutils.h"
#include "scenegraph/statenodes.h"
#include "scenegraph/uniformsnode.h"

#include <utility>

namespace
{
typedef std::pair<const char*, const char*> SamplerPair;

// The terrain program's samplers and the textures they read.
const SamplerPair TERRAIN_SAMPLERS[] = {
    {"dirt", "stone1-diffuse"}, {"dirt_bump", "stone1-dot3"},
    {"grass", "stone2-diffuse"}, {"grass_bump", "stone2-dot3"},
    {"rock", "stone3-diffuse"}, {"rock_bump", "stone3-dot3"},
    {"snow", "snow"}, {"snow_bump", "simple-dot3"},
    {"detail", "terrain-detail-diffuse"}, {"detail_bump", "terrain-detail-dot3"},
    {"road", "diffuse"}, {"road_bump", "normal"},
    {"road_opacity", "roads-opacity"}};
}

// Starting layer parameters; the texture coordinate scale 0.0625 is 1/16 and the first detail
// value 0.015625 is 1/64.
DesertTerrain::DesertTerrain()
    : m_grassParams(-10.0f, 25.0f, 0.0f, 0.33f), m_dirtParams(-2.0f, 80.0f, 0.0f, 0.83f),
      m_rockParams(0.0f, 100.0f, 0.16f, 1.0f), m_snowParams(60.0f, 125.0f, 0.0f, 0.7f),
      m_mapStrength(1.0f, 0.4f, 0.28f, 0.86f), m_texCoordScale(0.0625f, 0.0625f, 0.0625f),
      m_detailParams(0.015625f, 1.0f), m_roadParams(4.0f, 1.0f)
{
}

Reference<Node> DesertTerrain::create(Reference<Node>& root, const char* owner)
{
    Logger* logger = Logger::getInstance();
    Reference<Program> program = ProgramRegistry::get("terrain/geometry");
    if (!program)
        logger->logf("%s unable to find program: terrain/geometry", owner);
    Reference<Mesh> ground = MeshRegistry::get("ground");
    if (!ground)
        logger->logf("%s unable to find mesh: ground", owner);
    else if (ground->getIndexBinCount() < 1)
    {
        // A mesh without a bin 0 is dropped, so the submodel below never reads from an empty bin
        // list.
        logger->logf("%s mesh ground has %d index bins, needs 1", owner, ground->getIndexBinCount());
        ground = nullptr;
    }
    // The program node is inserted even when the program or mesh is missing, so every path returns
    // a node already in the graph.
    Reference<Node> terrainProgram(new ProgramNode(program, false));
    NodeConnector::insertChild(root, terrainProgram);
    if (!program || !ground)
        return terrainProgram;

    UniformsNodeBuilder uniforms;
    uniforms.setProgram(program);
    uniforms.mapUniform("grassParams", 1, &m_grassParams);
    uniforms.mapUniform("dirtParams", 1, &m_dirtParams);
    uniforms.mapUniform("rockParams", 1, &m_rockParams);
    uniforms.mapUniform("snowParams", 1, &m_snowParams);
    uniforms.mapUniform("mapStrength", 1, &m_mapStrength);
    uniforms.mapUniform("texCoordScale", 1, &m_texCoordScale);
    uniforms.mapUniform("detailParams", 1, &m_detailParams);
    uniforms.mapUniform("roadParams", 1, &m_roadParams);
    // Taken as a plain Node so it can be chained under the program node like the other branch
    // members.
    Reference<Node> uniformsNode(uniforms.getUniformsNode().get());
    NodeConnector::insertChild(terrainProgram, uniformsNode);

    SamplerSetBuilder samplers;
    samplers.setProgram(program);
    for (const SamplerPair& pair : TERRAIN_SAMPLERS)
        samplers.mapSampler(pair.first, pair.second);
    Reference<Node> material(new SamplerSetNode(samplers.getSamplerSet()));
    // Material, model and submodel all take pass mask 0, unlike the decals' mask 1 and the shadow
    // casters' mask 2.
    material->setPassMask(0);
    NodeConnector::insertChild(uniformsNode, material);

    VertexArrayObjectBuilder vaos;
    vaos.setProgram(program);
    Reference<Node> model(new VAOModel(vaos.buildVertexArrayObject(ground)));
    model->setPassMask(0);
    NodeConnector::insertChild(material, model);
    // Only bin 0 of the ground is drawn, the one bin the check above required.
    Reference<Node> subModel(new SubModel(ground->getIndexBins()[0]));
    subModel->setPassMask(0);
    NodeConnector::insertChild(model, subModel);
    return terrainProgram;
}

Reference<Node> createPyramidDecals(Reference<Node>& after, const char* owner)
{
    // The helpers log their own failures under owner, so only the null checks below remain here.
    Reference<Program> program = findPartProgram("deferred/decals", owner);
    Reference<Node> decals(new ProgramNode(program, false));
    decals->setPassMask(1);
    // Kept disabled here; drawDecalPass enables it only while it draws mask 1.
    decals->setEnabled(false);
    NodeConnector::insertSibling(after, decals, false);
    // Nine bins are required because bin 8 is the one drawn below.
    Reference<Mesh> pyramids = findPartMesh("pyramid-1", 9, owner);
    // As with the terrain, the empty program node stays in the graph when something is missing.
    if (!program || !pyramids)
        return decals;
    Reference<Node> model = createModelNode(program, pyramids, 1);
    NodeConnector::insertChild(decals, model);
    Reference<Node> material = createMaterialNode(program, {{"decal", "dirt-decal-02"}}, 1);
    NodeConnector::insertChild(model, material);
    NodeConnector::insertChild(material, createSubModelNode(pyramids, 8, 1));
    return decals;
}
