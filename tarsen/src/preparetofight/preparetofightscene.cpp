// The scene construction of the fighters' landing: the LightWave scene shared
// with the skies, the sky dome, the post-processing chain, the parameter file
// and the scene graph over the registered meshes (terrain, pyramids, the
// fighter with its tentacles and touch-down strands, vegetation, decals),
// then the particles, the work-item chain and the tentacles' warm-up.
#include "preparetofight/preparetofight.h"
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
#include "preparetofight/pinnedspringworkitem.h"
#include "shapeextrude.h"
#include "skydome/skydome.h"
#include "springsystem.h"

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

#include <string>
#include <utility>

namespace
{
// The name every lookup and log line is filed under; some calls below still spell out the same
// string.
const char* const OWNER = "PrepareToFight::createScene()";

// Breaks the parent links of a tree that never became a scene, so that a
// failed construction releases what it built.
class TreeRelease
{
public:
    // Holds a reference to the caller's root variable, not a copy, so it acts on whatever that
    // variable holds at scope exit.
    explicit TreeRelease(Reference<Node>& root) : m_root(root) {}
    ~TreeRelease()
    {
        if (!m_kept && m_root != nullptr)
            releaseNodeTree(m_root);
    }
    // Called only after the scene owns the root; any earlier return from createScene releases the
    // whole tree.
    void keep() { m_kept = true; }

private:
    Reference<Node>& m_root;
    bool m_kept = false;
};

// The swept mesh of an extrusion as a model of one bin, shown from start to stop.
Reference<Node> createSweptModel(VertexArrayObjectBuilder& vaos, const Reference<Mesh>& mesh, float start, float stop)
{
    // Model and sub-model both carry pass mask 2. The swept mesh is drawn as its single bin 0, and
    // the controller shows it only between start and stop.
    Reference<Node> model = createModelNode(vaos, mesh, 2);
    model->addController(new StartStopController(start, stop));
    NodeConnector::insertChild(model, createSubModelNode(mesh, 0, 2));
    return model;
}
}

bool PrepareToFight::createPostProcessing()
{
    return createPartPostProcessing(*this, 4, "PrepareToFight::createScene()");
}

bool PrepareToFight::readParameterFile()
{
    return readPartParameterFile(*this, "preparetofight.dat", "PrepareToFight::createScene()");
}

Reference<Scene> PrepareToFight::createScene()
{
    LightwaveSceneLoader loader(140.0f);
    std::string scenePath = getScenePath("preparetofight.lwz");
    if (!loader.open(scenePath))
    {
        Logger::getInstance()->logf("PrepareToFight::createScene() unable to open %s", scenePath.c_str());
        return Reference<Scene>();
    }
    // Items FIRST_FIGHTER_ITEM up to END_FIGHTER_ITEM - 1 (2 to 22) are loaded below, so the scene
    // needs at least 23 items; the blaster items 14 and 15 fall inside that range.
    if (int(loader.getNodes().size()) < END_FIGHTER_ITEM)
    {
        Logger::getInstance()->logf("PrepareToFight::createScene() %s holds %d items, needs %d", scenePath.c_str(),
                                    int(loader.getNodes().size()), int(END_FIGHTER_ITEM));
        return Reference<Scene>();
    }
    m_skyDome = new SkyDome();
    if (!m_skyDome->initiate())
        return Reference<Scene>();
    if (!createPostProcessing() || !readParameterFile())
        return Reference<Scene>();

    VertexArrayObjectBuilder vaos;

    Reference<Node> root(new Group());
    NodeTreeGuard rootGuard(root);
    // All pass bits are set on the root, so no pass is filtered out there; the subtrees narrow the
    // mask with their own values.
    root->setPassMask(unsigned(-1));
    TreeRelease release(root);

    // Cameras; the first one holds time 0 until the first update.
    if (!loadPartCameras(*this, loader, root, m_cameras, scenePath, OWNER))
        return Reference<Scene>();

    Reference<Node> ambient(new AmbientLight(Vector3<float>(1.0f, 1.0f, 1.0f), 0.05f));
    NodeConnector::insertSibling(root, ambient, false);
    if (!loadPartLights(loader, root, m_shadowLights, m_shadowMaps))
        return Reference<Scene>();

    // Terrain.
    Reference<Node> terrainProgram = m_terrain.create(root, OWNER);

    // Lit models: pyramids, the fighter, its tentacles and the touch-down strands.
    Reference<Program> lit = findPartProgram("deferred/geometry_dot3", OWNER);
    // The program node is linked into the tree before the null check, so an absent program still
    // leaves a tree the release can tear down.
    Reference<Node> litProgram(new ProgramNode(lit, false));
    // Mask 10 is binary 1010, bits 2 and 8, so the lit subtree takes part in those two passes
    // only.
    litProgram->setPassMask(10);
    NodeConnector::insertSibling(terrainProgram, litProgram, false);
    if (!lit)
        return Reference<Scene>();
    vaos.setProgram(lit);
    // The pyramids are optional: without them this block is skipped and construction goes on. Bins
    // 0 to 3 are used here, and bins 4 to 7 in the vegetation below.
    if (Reference<Mesh> pyramids = findPartMesh("pyramid-1", 9, OWNER); pyramids != nullptr)
    {
        Reference<Node> model = createModelNode(vaos, pyramids, 2);
        NodeConnector::insertChild(litProgram, model);
        Reference<Node> setA = createMaterialNode(
            lit, {{"diffuse", "aztec7-diffuse"}, {"specular", "aztec7-specular"}, {"bump", "aztec7-dot3"}}, 0);
        NodeConnector::insertChild(model, setA);
        NodeConnector::insertChild(setA, createSubModelNode(pyramids, 0, 2));
        Reference<Node> setB = createMaterialNode(
            lit, {{"diffuse", "stone2-diffuse"}, {"specular", "stone2-diffuse"}, {"bump", "stone2-dot3"}}, 2);
        NodeConnector::insertChildSibling(model, setB, false);
        NodeConnector::insertChild(setB, createSubModelNode(pyramids, 3, 2));
        Reference<Node> setC = createMaterialNode(
            lit, {{"diffuse", "aztec29-diffuse"}, {"specular", "aztec29-specular"}, {"bump", "aztec29-dot3"}}, 0);
        NodeConnector::insertChildSibling(model, setC, false);
        NodeConnector::insertChild(setC, createSubModelNode(pyramids, 2, 0));
        NodeConnector::insertChildSibling(setC, createSubModelNode(pyramids, 1, 0), false);
    }

    // The fighter's chain, collecting its tentacle nodes and touch-down legs.
    std::vector<Reference<Node>> springNodes, meshNodes;
    Reference<Node> fighterRoot;
    // Unlike the pyramids, a missing fighter ends construction, because the tentacles and
    // touch-downs hang from its chain.
    Reference<Mesh> fighter = findPartMesh("fighter", 12, OWNER);
    if (!fighter)
        return Reference<Scene>();
    {
        Reference<Node> model = createModelNode(vaos, fighter, 2);
        model->addController(new StartStopController(0.0f, 244.0f));
        NodeConnector::insertChildSibling(litProgram, model, true);
        Reference<Node> material = createMaterialNode(
            lit, {{"diffuse", "fighter-diffuse"}, {"specular", "fighter-specular"}, {"bump", "fighter-dot3"}}, 2);
        NodeConnector::insertChild(model, material);
        SpringAnchorCollector collector(&springNodes, &meshNodes);
        // The loader builds items 2 to 22 under the material node, and the collector records
        // spring nodes and sole nodes while it does.
        if (!loader.loadMeshChain(material, fighter, FIRST_FIGHTER_ITEM, END_FIGHTER_ITEM, true, 2, &collector))
        {
            Logger::getInstance()->logf("PrepareToFight::createScene() unable to load the fighter from %s",
                                        scenePath.c_str());
            return Reference<Scene>();
        }
        // The material's first child is the root of the loaded chain, which the touch-down setup
        // works from.
        fighterRoot = material->getChild();
    }

    // Tentacles and blaster paths, one extrusion for all their tubes.
    if (!setupTentacles(FIRST_BLASTER_ITEM, END_BLASTER_ITEM, springNodes, loader, m_tentacleExtrude,
                        m_tentacleSprings, m_tentacleAnchors))
        return Reference<Scene>();
    // With no path there is no tube mesh, so work item 0 is never created below and onUpdate never
    // queues it.
    if (m_tentacleExtrude->getPathCount() > 0)
    {
        Reference<Mesh> tubes(m_tentacleExtrude->create(true, true, false));
        if (!tubes)
        {
            Logger::getInstance()->log("PrepareToFight::createScene() unable to sweep the tentacles");
            return Reference<Scene>();
        }
        Reference<Node> material =
            createMaterialNode(lit, {{"diffuse", "diffuse"}, {"specular", "specular"}, {"bump", "normal"}}, 2);
        NodeConnector::insertChildSibling(litProgram, material, true);
        // The tubes use the fighter's window, beats 0 to 244.
        NodeConnector::insertChild(material, createSweptModel(vaos, tubes, 0.0f, 244.0f));
    }
    else
        Logger::getInstance()->log("PrepareToFight::createScene() has no tentacle or blaster path to sweep");

    // Touch-down strands.
    {
        Reference<Node> material = createMaterialNode(
            lit, {{"diffuse", "tentacle-diffuse"}, {"specular", "tentacle-specular"}, {"bump", "tentacle-dot3"}},
            2);
        NodeConnector::insertChildSibling(litProgram, material, true);
        setupFighterTouchDowns(fighterRoot, meshNodes);
        for (FighterTouchDown& touchDown : m_touchDowns)
        {
            Reference<Mesh> strands(touchDown.extrude->create(true, true, false));
            if (!strands)
            {
                Logger::getInstance()->logf("PrepareToFight::createScene() unable to sweep the touch-down at %g",
                                            touchDown.start);
                // A failed sweep clears the work item, so onUpdate never maps or queues this
                // touch-down, and no model is added for it.
                touchDown.workItem = nullptr;
                continue;
            }
            NodeConnector::insertChildSibling(
                material, createSweptModel(vaos, strands, touchDown.start, touchDown.stop + 16.0f), true);
        }
    }

    // Vegetation, both sides of the leaves.
    Reference<Program> shrubs = findPartProgram("vegetation/shrubs", OWNER);
    Reference<Node> shrubsProgram(new ProgramNode(shrubs, false));
    // The program node is inserted even when the program is missing; only the subtree under it
    // depends on both lookups.
    NodeConnector::insertSibling(litProgram, shrubsProgram, false);
    // This is the same registered mesh as above, looked up again because that earlier variable is
    // out of scope.
    Reference<Mesh> pyramids = findPartMesh("pyramid-1", 9, OWNER);
    if (shrubs != nullptr && pyramids != nullptr)
    {
        RasterizerState twoSided;
        setDefaultRasterizerState(twoSided);
        twoSided.cullEnabled = false;
        Reference<Node> rasterizer(new RasterizerStateNode(twoSided));
        NodeConnector::insertChild(shrubsProgram, rasterizer);
        vaos.setProgram(shrubs);
        Reference<Node> model = createModelNode(vaos, pyramids, 0);
        NodeConnector::insertChild(rasterizer, model);
        // Each texture is paired with the bin at the same position: shrubs01 with bin 4, up to
        // vines01 with bin 7.
        const char* names[4] = {"shrubs01-diffuse", "shrubs02-diffuse", "shrubs03-diffuse", "vines01-diffuse"};
        const int bins[4] = {4, 5, 6, 7};
        for (int i = 0; i < 4; ++i)
        {
            Reference<Node> material = createMaterialNode(shrubs, {{"diffuse", names[i]}}, 0);
            NodeConnector::insertChildSibling(model, material, false);
            NodeConnector::insertChild(material, createSubModelNode(pyramids, bins[i], 0));
        }
    }

    // Decals, drawn only inside the G-buffer's decal pass.
    m_decalsNode = createPyramidDecals(shrubsProgram, OWNER);

    // The particles are set up after the tree is built; if either fails, the release frees the
    // tree.
    if (!setupDustParticles() || !setupBlasters())
        return Reference<Scene>();

    Reference<Scene> scene(new Scene());
    // Both guards are kept only after the scene exists, around setRoot, so the tree is never left
    // without an owner.
    rootGuard.keep();
    scene->setRoot(root);
    release.keep();
    // World transforms are cached before the work items are built and the tentacles warm up.
    scene->cacheTransforms();

    // The tentacles' chain: the spring step from pins the main thread takes,
    // then the rewrite of their tubes.
    if (m_tentacleExtrude->getMesh() != nullptr)
    {
        // The item borrows pointers to this object's own members, so both vectors live as long as
        // the item.
        m_workItems[0] = new PinnedSpringWorkItem(m_tentacleSprings, &m_tentacleAnchors, &m_tentaclePins);
        // The chain runs the spring step first, then the item that rewrites the tubes from the new
        // particle positions.
        m_workItems[0]->setNextInChain(Reference<WorkItem>(new ShapeExtrudeWorkItem(m_tentacleExtrude)));
    }
    // The warm-up runs even when no tentacle chain was created.
    warmUpTentacles(scene);
    return scene;
}
