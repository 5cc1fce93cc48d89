// The scene construction of the intro: the LightWave scene, the sky dome,
// the post-processing chain, the parameter file and the scene graph over the
// registered meshes, with the swept meshes, particles and work-item chains.
#include "intro.h"
#include "partsetup/partparameterfile.h"
#include "partsetup/partpostprocessing.h"
#include "partsetup/partscene.h"
#include "partsetup/scenenodes.h"

#include "blitengine.h"
#include "datapaths.h"
#include "envelopecontrollers.h"
#include "workitems/workitems.h"
#include "lightwavesceneloader.h"
#include "particlesystem.h"
#include "shapeextrude.h"
#include "skydome/skydome.h"

#include "core/assert.h"
#include "core/gzstream.h"
#include "core/logger.h"
#include "rend/framebuffer.h"
#include "rend/framebufferregistry.h"
#include "rend/mesh.h"
#include "rend/meshregistry.h"
#include "rend/programregistry.h"
#include "rend/samplerset.h"
#include "rend/vertexarrayobject.h"
#include "scenegraph/group.h"
#include "scenegraph/lights.h"
#include "scenegraph/model.h"
#include "scenegraph/nodeutils.h"
#include "scenegraph/scene.h"
#include "scenegraph/statenodes.h"
#include "scenegraph/uniformsnode.h"

#include <utility>

namespace
{
// The owner string passed to the part lookups of this scene.
const char* const OWNER = "Intro::createScene()";

// A white point light that has only a translation, so it sits at that offset inside its parent's
// transform.
Reference<Node> createPointLight(const Vector3<float>& translation)
{
    Reference<Node> light(new PointLight(Vector3<float>(1.0f, 1.0f, 1.0f), 1.0f, 20.0f));
    light->getTransform().m_flags = TF_TRANSLATION;
    light->getTransform().m_translation = translation;
    return light;
}
}

bool Intro::createPostProcessing()
{
    return createPartPostProcessing(*this, 2, "Intro::createScene()");
}

bool Intro::readParameterFile()
{
    return readPartParameterFile(*this, "intro.dat", "Intro::createScene()");
}

// Builds every lit object under one "deferred/geometry_dot3" program node. litProgram is assigned
// before the program check, so the caller receives the node even on failure. A missing optional
// mesh is skipped, but missing letters, a missing aeroplane or a failed sweep return false.
bool Intro::createLitGeometry(LightwaveSceneLoader& loader, Reference<Node>& ambient, Reference<Node>& litProgram)
{
    Reference<Program> program = findPartProgram("deferred/geometry_dot3", OWNER);
    litProgram = new ProgramNode(program, false);
    litProgram->setPassMask(2);
    if (!program)
        return false;
    VertexArrayObjectBuilder vaos;
    vaos.setProgram(program);
    const std::vector<LightwaveSceneLoader::Node>& items = loader.getNodes();

    // Pyramids.
    if (Reference<Mesh> pyramids = findPartMesh("pyramid-1", 1, OWNER); pyramids != nullptr)
    {
        Reference<Node> model = createModelNode(vaos, pyramids, 2);
        NodeConnector::insertChild(litProgram, model);
        const char* materials[4] = {"aztec7", "stone2", "aztec29", "aztec29"};
        // Material i goes on bin pyramidIndexBin[i]: aztec7 on bin 0, stone2 on bin 3, and aztec29
        // on bins 2 and 1. createScene uses bins 4 to 7 for shrubs.
        const int pyramidIndexBin[4] = {0, 3, 2, 1};
        for (int i = 0; i < 4; ++i)
        {
            QV_ASSERT(pyramidIndexBin[i] >= 0 && pyramidIndexBin[i] < pyramids->getIndexBinCount());
            // With the assertion compiled out, a bin that is out of range is skipped instead.
            if (pyramidIndexBin[i] >= pyramids->getIndexBinCount())
                continue;
            Reference<Node> material = createSurfaceMaterialNode(program, materials[i]);
            NodeConnector::insertChild(model, material);
            NodeConnector::insertChild(material, createSubModelNode(pyramids, pyramidIndexBin[i]));
        }
    }

    // The stone letters.
    if (Reference<Mesh> mesh = findPartMesh("intro-text", 1, OWNER); mesh != nullptr)
    {
        Reference<Node> model = createModelNode(vaos, mesh, 2);
        NodeConnector::insertChildSibling(litProgram, model, true);
        Reference<Node> material = createSurfaceMaterialNode(program, "aztec15", 2);
        NodeConnector::insertChild(model, material);
        // Letter i takes its animation from scene item letterItems[i] and its geometry from bin
        // letterBins[i]; letter 4, for example, uses item 12 and bin 5. Bin 1 is not in the table
        // because it is hung under the first letter below, so it moves with that letter.
        const int letterItems[7] = {1, 2, 3, 4, 12, 13, 14};
        const int letterBins[7] = {0, 2, 3, 4, 5, 6, 7};
        for (int i = 0; i < 7; ++i)
        {
            // A single missing letter fails the whole scene rather than leaving a partial word.
            if (letterItems[i] >= int(items.size()) || letterBins[i] >= mesh->getIndexBinCount())
            {
                Logger::getInstance()->logf("Intro::createScene() has no letter %d", i);
                return false;
            }
            const LightwaveSceneLoader::Node& lwsn = items[letterItems[i]];
            QV_ASSERT(lwsn.layer > 0 && lwsn.layer <= mesh->getIndexBinCount());
            Reference<Node> letter = createSubModelNode(mesh, letterBins[i], 2);
            NodeConnector::insertChildSibling(material, letter, true);
            loader.setupNodeTransformControllers(letter, lwsn, true);
            if (i == 0 && mesh->getIndexBinCount() > 1)
                NodeConnector::insertChild(letter, createSubModelNode(mesh, 1, 2));
        }
    }

    // The aeroplane with its two lights.
    if (Reference<Mesh> mesh = findPartMesh("aeroplane", 1, OWNER); mesh != nullptr)
    {
        // Scene items 5 and 6 animate the body and the part, so at least 7 items and 2 bins are
        // required.
        if (items.size() < 7 || mesh->getIndexBinCount() < 2)
        {
            Logger::getInstance()->log("Intro::createScene() has no aeroplane");
            return false;
        }
        Reference<Node> model = createModelNode(vaos, mesh, 2);
        NodeConnector::insertChildSibling(litProgram, model, true);
        Reference<Node> material = createMaterialNode(program, {{"diffuse", "mud"}, {"specular", "black"}, {"bump", "simple-dot3"}}, 2);
        NodeConnector::insertChild(model, material);
        Reference<Node> body = createSubModelNode(mesh, 0, 2);
        loader.setupNodeTransformControllers(body, items[5], true);
        // createScene later points m_aeroplane at the hidden copy's body when that copy is built.
        m_aeroplane = body;
        NodeConnector::insertChild(material, body);
        Reference<Node> part = createSubModelNode(mesh, 1, 2);
        loader.setupNodeTransformControllers(part, items[6], true);
        NodeConnector::insertChild(body, part);
        // Both lights are siblings of the moving part inside the body, so they follow the body's
        // motion at their fixed offsets.
        NodeConnector::insertSibling(part, createPointLight(Vector3<float>(0.0f, 2.6f, -5.8f)), false);
        NodeConnector::insertSibling(part, createPointLight(Vector3<float>(0.0f, 2.6f, 10.8f)), true);
    }

    // The outline letters.
    if (!setupOutlineExtrude(loader))
        return false;
    {
        // A dark body in the G-buffer: the letters' light is their own glow.
        Reference<Node> material =
            createMaterialNode(program, {{"diffuse", "black"}, {"specular", "black"}, {"bump", "simple-dot3"}});
        NodeConnector::insertChildSibling(litProgram, material, true);
        Reference<Mesh> mesh(m_outlineExtrude->create(false, true, true));
        if (!mesh)
        {
            Logger::getInstance()->log("Intro::createScene() unable to sweep the outline letters");
            return false;
        }
        Reference<Node> model = createModelNode(vaos, mesh);
        NodeConnector::insertChildSibling(material, model, true);
        std::vector<Reference<Node>> paths;
        // Each index bin is one outline path. It is shown from its own start until
        // outlineVisibleUntil(start), and paths keeps the bins in order for the glow setup.
        for (int i = 0; i < mesh->getIndexBinCount(); ++i)
        {
            float start = m_outlineExtrude->getStartStop(i).first;
            Reference<Node> path = createSubModelNode(mesh, i);
            path->addController(new StartStopController(start, outlineVisibleUntil(start)));
            NodeConnector::insertChildSibling(model, path, false);
            paths.push_back(path);
        }
        if (!setupOutlineGlow(mesh, paths))
            return false;
    }

    // The pens at the heads of the outline letters.
    if (Reference<Mesh> mesh = findPartMesh("intro-text-outlines", 1, OWNER); mesh != nullptr)
    {
        Reference<Node> material =
            createMaterialNode(program, {{"diffuse", "black"}, {"specular", "black"}, {"bump", "simple-dot3"}});
        NodeConnector::insertChildSibling(litProgram, material, true);
        Reference<Node> model = createModelNode(vaos, mesh);
        NodeConnector::insertChild(material, model);
        if (!loader.loadMeshChain(model, mesh, 15, 24, true, 0, nullptr))
            return false;
    }

    // The pipes.
    {
        Reference<Node> material = createMaterialNode(
            program, {{"diffuse", "cube-diffuse"}, {"specular", "cube2-specular"}, {"bump", "cube-dot3"}});
        NodeConnector::insertChildSibling(litProgram, material, true);
        // setupPipeExtrude may return null, in which case the pipe material stays empty.
        Reference<Mesh> mesh = setupPipeExtrude(loader, ambient);
        if (mesh != nullptr)
        {
            Reference<Node> model = createModelNode(vaos, mesh);
            // The whole pipe model is active only from 80 to 108, and each path inside it is
            // further limited to its own window.
            model->addController(new StartStopController(80.0f, 108.0f));
            NodeConnector::insertChild(material, model);
            for (int j = 0; j < mesh->getIndexBinCount(); ++j)
            {
                float start = m_pipeExtrude->getStartStop(j).first;
                Reference<Node> path = createSubModelNode(mesh, j);
                path->addController(new StartStopController(start, pipeVisibleUntil(start)));
                NodeConnector::insertChildSibling(model, path, true);
            }
        }
    }

    // The walkers.
    if (Reference<Mesh> mesh = findPartMesh("intro-walker", 1, OWNER); mesh != nullptr)
    {
        Reference<Node> material =
            createMaterialNode(program, {{"diffuse", "roads-diffuse"}, {"specular", "black"}, {"bump", "roads-dot3"}}, 2);
        NodeConnector::insertChildSibling(litProgram, material, true);
        Reference<Node> model = createModelNode(vaos, mesh, 2);
        NodeConnector::insertChild(material, model);
        if (!loader.loadMeshChain(model, mesh, 33, 129, true, 2, nullptr))
            return false;
    }
    return true;
}

// Chains the terrain crack decal after the pyramid decals. The node is inserted even when the
// program or mesh is missing, so m_terrainDecalNode is set either way. It starts disabled and is
// drawn only in pass 1.
void Intro::createDecals(Reference<Node>& after)
{
    m_decalsNode = createPyramidDecals(after, OWNER);
    VertexArrayObjectBuilder vaos;

    Reference<Program> cracks = findPartProgram("terrain/decal", OWNER);
    Reference<Mesh> cracksMesh = findPartMesh("cracks", 1, OWNER);
    m_terrainDecalNode = new ProgramNode(cracks, false);
    m_terrainDecalNode->setEnabled(false);
    m_terrainDecalNode->setPassMask(1);
    NodeConnector::insertSibling(m_decalsNode, m_terrainDecalNode, false);
    if (cracks != nullptr && cracksMesh != nullptr)
    {
        UniformsNodeBuilder uniforms;
        uniforms.setProgram(cracks);
        // "alpha" is bound to m_decalAlpha by address, so a change to the member reaches the
        // shader without rebuilding the node.
        uniforms.mapUniform("alpha", 1, &m_decalAlpha);
        Reference<Node> uniformsNode(uniforms.getUniformsNode().get());
        uniformsNode->setPassMask(1);
        NodeConnector::insertChild(m_terrainDecalNode, uniformsNode);
        vaos.setProgram(cracks);
        Reference<Node> model = createModelNode(vaos, cracksMesh, 1);
        NodeConnector::insertChild(uniformsNode, model);
        Reference<Node> material = createMaterialNode(cracks, {{"decal", "cracks"}}, 1);
        NodeConnector::insertChild(model, material);
        NodeConnector::insertChild(material, createSubModelNode(cracksMesh, 0, 1));
    }
}

Reference<Scene> Intro::createScene()
{
    // Steps run in a fixed order: scene file, sky dome, post-processing, parameter file, then the
    // tree. Any failure returns an empty scene reference.
    LightwaveSceneLoader loader(140.0f);
    std::string scenePath = getScenePath("intro.lwz");
    if (!loader.open(scenePath))
    {
        Logger::getInstance()->logf("Intro::createScene() unable to open %s", scenePath.c_str());
        return Reference<Scene>();
    }
    m_skyDome = new SkyDome();
    if (!m_skyDome->initiate())
        return Reference<Scene>();
    if (!createPostProcessing() || !readParameterFile())
        return Reference<Scene>();

    Reference<Node> root(new Group());
    // While the guard holds the root, an early return discards the partly built tree.
    NodeTreeGuard rootGuard(root);
    // All bits set, so the root takes part in every pass.
    root->setPassMask(unsigned(-1));

    // Cameras; the first one holds time 0 until the first update.
    if (!loadPartCameras(*this, loader, root, m_cameras, scenePath, OWNER))
        return Reference<Scene>();

    Reference<Node> ambient(new AmbientLight(Vector3<float>(1.0f, 1.0f, 1.0f), 0.05f));
    NodeConnector::insertSibling(root, ambient, false);

    if (!loadPartLights(loader, root, m_shadowLights, m_shadowMaps))
        return Reference<Scene>();

    // The program nodes follow the terrain as a sibling chain in this order: clouds, lit geometry,
    // hidden aeroplane, shrubs, decals.
    Reference<Node> terrainProgram = m_terrain.create(root, OWNER);

    // The cube clouds; the part sets "time" and "aeroplane" every frame.
    m_cubedProgram = findPartProgram("terrain/cubed", OWNER);
    Reference<Node> cloudsProgram(new ProgramNode(m_cubedProgram, false));
    NodeConnector::insertSibling(terrainProgram, cloudsProgram, false);
    Reference<Mesh> clouds = findPartMesh("clouds", 1, OWNER);
    // The clouds program node stays in the chain even when the program or mesh is missing; only
    // its contents depend on them.
    if (m_cubedProgram != nullptr && clouds != nullptr)
    {
        Reference<Node> material = createSurfaceMaterialNode(m_cubedProgram, "cube");
        NodeConnector::insertChild(cloudsProgram, material);
        VertexArrayObjectBuilder vaos;
        vaos.setProgram(m_cubedProgram);
        Reference<Node> model = createModelNode(vaos, clouds);
        NodeConnector::insertChild(material, model);
        if (!loader.loadMeshChain(model, clouds, 8, 12, false, 0, nullptr))
            return Reference<Scene>();
    }

    Reference<Node> litProgram;
    // createLitGeometry may fail with a partly built tree under litProgram. The guard releases it
    // unless keep() runs after success.
    NodeTreeGuard litGuard(litProgram);
    if (!createLitGeometry(loader, ambient, litProgram))
        return Reference<Scene>();
    litGuard.keep();
    NodeConnector::insertSibling(cloudsProgram, litProgram, false);

    // A copy of the aeroplane that is never drawn: the scene update moves it,
    // and its position drives the clouds.
    Reference<Program> aeroplaneProgram = findPartProgram("terrain/aeroplane", OWNER);
    Reference<Node> copyProgram(new ProgramNode(aeroplaneProgram, false));
    copyProgram->setEnabled(false);
    NodeConnector::insertSibling(litProgram, copyProgram, false);
    Reference<Mesh> aeroplane = findPartMesh("aeroplane", 1, OWNER);
    // If this mesh is found, createLitGeometry has already required at least 7 scene items and
    // returned false otherwise, so nodes 5 and 6 exist.
    if (aeroplaneProgram != nullptr && aeroplane != nullptr && aeroplane->getIndexBinCount() > 1)
    {
        VertexArrayObjectBuilder vaos;
        vaos.setProgram(aeroplaneProgram);
        Reference<Node> model = createModelNode(vaos, aeroplane, 2);
        NodeConnector::insertChild(copyProgram, model);
        Reference<Node> material = createSurfaceMaterialNode(aeroplaneProgram, "cube", 2);
        NodeConnector::insertChild(model, material);
        Reference<Node> body = createSubModelNode(aeroplane, 0, 2);
        loader.setupNodeTransformControllers(body, loader.getNodes()[5], true);
        NodeConnector::insertChild(material, body);
        m_aeroplane = body;
        Reference<Node> part = createSubModelNode(aeroplane, 1, 2);
        loader.setupNodeTransformControllers(part, loader.getNodes()[6], true);
        NodeConnector::insertChild(body, part);
    }

    // Shrubs and vines on "pyramid-1" bins 4 to 7, seen from both sides.
    Reference<Program> shrubs = findPartProgram("vegetation/shrubs", OWNER);
    Reference<Node> shrubsProgram(new ProgramNode(shrubs, false));
    NodeConnector::insertSibling(copyProgram, shrubsProgram, false);
    Reference<Mesh> pyramids = findPartMesh("pyramid-1", 1, OWNER);
    // Bins 4 to 7 are used below, so more than 7 bins are required.
    if (shrubs != nullptr && pyramids != nullptr && pyramids->getIndexBinCount() > 7)
    {
        RasterizerState twoSided;
        setDefaultRasterizerState(twoSided);
        // Culling is off, so the leaves are drawn from both sides.
        twoSided.cullEnabled = false;
        Reference<Node> rasterizer(new RasterizerStateNode(twoSided));
        NodeConnector::insertChild(shrubsProgram, rasterizer);
        VertexArrayObjectBuilder vaos;
        vaos.setProgram(shrubs);
        Reference<Node> model = createModelNode(vaos, pyramids);
        NodeConnector::insertChild(rasterizer, model);
        const char* names[4] = {"shrubs01", "shrubs02", "shrubs03", "vines01"};
        for (int i = 0; i < 4; ++i)
        {
            // For example, "shrubs02" becomes "shrubs02-diffuse" on bin 5.
            std::string diffuse = std::string(names[i]) + "-diffuse";
            Reference<Node> material = createMaterialNode(shrubs, {{"diffuse", diffuse.c_str()}});
            NodeConnector::insertChild(model, material);
            NodeConnector::insertChild(material, createSubModelNode(pyramids, 4 + i));
        }
    }

    createDecals(shrubsProgram);

    // setupBlasters may leave m_blasterParticles null; the sprite set receives it either way.
    setupBlasters();
    if (!m_blasterSprites.create("terrain/particle", m_blasterParticles, "Intro::createScene()"))
        return Reference<Scene>();
    if (!setupStars())
        return Reference<Scene>();

    Reference<Scene> scene(new Scene());
    // The root is kept only once every step that can fail has passed, and the scene then owns it.
    rootGuard.keep();
    scene->setRoot(root);
    // Transforms are cached only after the root is in place.
    scene->cacheTransforms();

    m_workItems[0] = new SceneWorkItem(scene);
    m_workItems[1] = new ShapeExtrudeWorkItem(m_outlineExtrude);
    // The pipe work item is created only when a pipe mesh was swept; otherwise slot 2 is left as
    // it was.
    if (m_pipeExtrude != nullptr && m_pipeExtrude->getMesh() != nullptr)
        m_workItems[2] = new ShapeExtrudeWorkItem(m_pipeExtrude);
    return scene;
}
