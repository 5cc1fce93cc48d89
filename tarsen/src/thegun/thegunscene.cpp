// The scene construction of the gun: the LightWave scene, the post-processing
// chain, the parameter file, and the scene graph of the tunnel, the statues,
// the sentinel with its lights and the tentacle tubes, with the work-item chains.
#include "thegun.h"
#include "partsetup/partparameterfile.h"
#include "partsetup/partpostprocessing.h"
#include "partsetup/partscene.h"
#include "partsetup/scenenodes.h"

#include "blitengine.h"
#include "datapaths.h"
#include "workitems/workitems.h"
#include "lightwavesceneloader.h"
#include "shapeextrude.h"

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

#include <string>

namespace
{
// Owner tag handed to the shared part helpers, so their log lines name the scene builder.
const char* const OWNER = "TheGun::createScene()";

// Surface names by index bin of the tunnel mesh: entry i gives the material for bin i, and the
// null entry ends the loop in createTunnel. "stone2" and "aztec25" each cover two bins.
const char* const TUNNEL_MATERIALS[] = {"aztec7", "aztec11", "stone2", "stone2", "aztec17", "aztec19", "aztec25",
                                        "aztec25", nullptr};
// Bin count asked of findPartMesh for the tunnel; it equals the eight names before the null entry.
const int TUNNEL_BINS = 8;
// Each scene record with this name places one copy of a statue layer.
const char* const STATUE_ITEM_NAME = "tarsen-statues.lwo";
}

// A failure here makes createScene return an empty scene before any node is built.
bool TheGun::createPostProcessing()
{
    return createPartPostProcessing(*this, 4, "TheGun::createScene()");
}

// Like post-processing, the parameter file must load before the scene graph is built, or
// createScene gives up.
bool TheGun::readParameterFile()
{
    return readPartParameterFile(*this, "thegun.dat", "TheGun::createScene()");
}

// A missing tunnel mesh leaves the scene without a tunnel but does not fail the build.
void TheGun::createTunnel(Reference<Node>& programNode, const Reference<Program>& program)
{
    Reference<Mesh> tunnel = findPartMesh("tunnel", TUNNEL_BINS, OWNER);
    if (!tunnel)
        return;
    Reference<Node> tunnelModel = createModelNode(program, tunnel, 0);
    NodeConnector::insertChild(programNode, tunnelModel);
    // One material node and one submodel per named entry; submodel i draws bin i of the tunnel
    // mesh.
    for (int i = 0; TUNNEL_MATERIALS[i] != nullptr; ++i)
    {
        Reference<Node> material = createSurfaceMaterialNode(program, TUNNEL_MATERIALS[i], 0);
        NodeConnector::insertChildSibling(tunnelModel, material, true);
        NodeConnector::insertChild(material, createSubModelNode(tunnel, i, 0));
    }
}

// All statues share one mesh whose index bins are the statue layers; each matching record gets a
// submodel of its own bin, with its own animated transform from the record.
void TheGun::createStatues(LightwaveSceneLoader& loader, Reference<Node>& programNode, const Reference<Program>& program)
{
    Reference<Mesh> statues = findPartMesh("statues", 1, OWNER);
    if (!statues)
        return;
    Reference<Node> statuesModel = createModelNode(program, statues, 2);
    NodeConnector::insertChildSibling(programNode, statuesModel, true);
    Reference<Node> material = createSurfaceMaterialNode(program, "stone2", 2);
    NodeConnector::insertChild(statuesModel, material);

    const std::vector<LightwaveSceneLoader::Node>& items = loader.getNodes();
    int count = 0;
    // findNodeByName gives -1 once no further record matches, and restarting from index + 1 visits
    // each match once. The loop stops after STATUE_COUNT records, even if more match.
    for (int index = loader.findNodeByName(STATUE_ITEM_NAME, 0); count < STATUE_COUNT && index != -1;
         index = loader.findNodeByName(STATUE_ITEM_NAME, unsigned(index + 1)))
    {
        const LightwaveSceneLoader::Node& record = items[index];
        // Counted before the layer check, so a rejected record still uses up one of the
        // STATUE_COUNT places.
        ++count;
        // A layer the mesh has no bin for would draw outside its indices.
        if (record.layer < 1 || record.layer > statues->getIndexBinCount())
        {
            Logger::getInstance()->logf("TheGun::createScene() statue %d uses layer %d of a mesh of %d bins", index,
                                        record.layer, statues->getIndexBinCount());
            continue;
        }
        // Layers are 1-based: layer 3 draws bin 2, and with a two-bin mesh layer 3 is logged and
        // skipped above.
        Reference<Node> statue = createSubModelNode(statues, record.layer - 1, 2);
        NodeConnector::insertChildSibling(material, statue, true);
        loader.setupNodeTransformControllers(statue, record, false);
        m_statues.push_back(statue);
    }
}

// The record index is in range because createScene returns before building the graph when the
// scene has too few records.
Reference<Node> TheGun::createSentinel(LightwaveSceneLoader& loader, Reference<Node>& programNode,
                                       const Reference<Program>& program)
{
    const LightwaveSceneLoader::Node& item = loader.getNodes()[SENTINEL_ITEM];
    Reference<Mesh> sentinel = findPartMesh("sentinel", 1, OWNER);
    Reference<Node> body;
    if (sentinel != nullptr)
    {
        Reference<Node> model = createModelNode(program, sentinel, 2);
        NodeConnector::insertChildSibling(programNode, model, true);
        Reference<Node> material = createSurfaceMaterialNode(program, "sentinel", 2);
        NodeConnector::insertChild(model, material);
        body = createSubModelNode(sentinel, 0, 2);
        NodeConnector::insertChild(material, body);
    }
    else
    {
        // Without its mesh the sentinel is an invisible group that still
        // carries its lights through the scene.
        body = new Group();
        body->setPassMask(2);
        NodeConnector::insertChildSibling(programNode, body, true);
    }
    // Both branches get the sentinel record's animation, so the mesh lights that setupMeshLights
    // hangs on this body follow it.
    loader.setupNodeTransformControllers(body, item, true);
    return body;
}

// Sweeps m_tentacleExtrude, so setupTentacles must have built it first; a failed sweep fails the
// whole scene.
bool TheGun::createTentacleTubes(Reference<Node>& programNode, const Reference<Program>& program)
{
    Reference<Mesh> mesh(m_tentacleExtrude->create(true, true, false));
    if (!mesh)
    {
        Logger::getInstance()->log("TheGun::createScene() unable to sweep the tentacles");
        return false;
    }
    Reference<Node> model = createModelNode(program, mesh, 2);
    NodeConnector::insertChildSibling(programNode, model, true);
    Reference<Node> material = createSurfaceMaterialNode(program, "tentacle", 2);
    NodeConnector::insertChild(model, material);
    NodeConnector::insertChild(material, createSubModelNode(mesh, 0, 2));
    return true;
}

bool TheGun::createSceneGraph(LightwaveSceneLoader& loader, Reference<Node>& root)
{
    // Cameras; the first one holds time 0 until the first update.
    if (!loadPartCameras(*this, loader, root, m_cameras, "the scene", OWNER))
        return false;

    // Dim white fill light at intensity 0.025, placed beside the root rather than under it.
    Reference<Node> ambient(new AmbientLight(Vector3<float>(1.0f, 1.0f, 1.0f), 0.025f));
    NodeConnector::insertSibling(root, ambient, false);

    // Fills m_shadowLights and m_shadowMaps from the scene's lights; failure ends the build.
    if (!loadPartLights(loader, root, m_shadowLights, m_shadowMaps))
        return false;

    Reference<Program> program = ProgramRegistry::get("deferred/geometry_dot3");
    if (!program)
    {
        Logger::getInstance()->log("TheGun::createScene() unable to find program: deferred/geometry_dot3");
        return false;
    }
    // A single program node with pass mask 2 parents every model built below.
    Reference<Node> programNode(new ProgramNode(program, false));
    programNode->setPassMask(2);
    NodeConnector::insertChild(root, programNode);

    createTunnel(programNode, program);
    createStatues(loader, programNode, program);
    // Order matters. The mesh lights need the sentinel body as their parent. The intersectors must
    // exist before setupTentacles, because its warm-up steps already run the physics function that
    // reads m_intersectors. The tubes need the extrude that setupTentacles builds.
    Reference<Node> sentinelBody = createSentinel(loader, programNode, program);
    setupMeshLights(sentinelBody);
    setupIntersectors(loader);
    if (!setupTentacles(loader, loader.getNodes()[SENTINEL_ITEM]) || !createTentacleTubes(programNode, program))
        return false;
    // Mesh lights may quietly fail to appear, but failing particle lights fail the scene.
    return setupParticleLights();
}

// Opens the scene, then checks post-processing, the parameter file and the sentinel record, all
// before building nodes. The tree is released on any later failure.
Reference<Scene> TheGun::createScene()
{
    LightwaveSceneLoader loader(140.0f);
    std::string scenePath = getScenePath("thegun.lwz");
    if (!loader.open(scenePath))
    {
        Logger::getInstance()->logf("TheGun::createScene() unable to open %s", scenePath.c_str());
        return Reference<Scene>();
    }
    if (!createPostProcessing() || !readParameterFile())
        return Reference<Scene>();
    // Both createSentinel and setupTentacles index the node list with SENTINEL_ITEM; this check is
    // what keeps that index in range.
    if (int(loader.getNodes().size()) <= SENTINEL_ITEM)
    {
        Logger::getInstance()->logf("TheGun::createScene() %s has no sentinel (record %d)", scenePath.c_str(),
                                    SENTINEL_ITEM);
        return Reference<Scene>();
    }

    Reference<Node> root(new Group());
    NodeTreeGuard rootGuard(root);
    root->setPassMask(unsigned(-1));
    if (!createSceneGraph(loader, root))
    {
        // Children and parents link to each other: take the tree apart.
        releaseNodeTree(root);
        return Reference<Scene>();
    }

    Reference<Scene> scene(new Scene());
    // keep() is reached only after createSceneGraph succeeds, so the guard sees the tree handed to
    // the scene.
    rootGuard.keep();
    scene->setRoot(root);
    // Caches transforms once the root is set, so world matrices exist before the first draw.
    scene->cacheTransforms();

    // Slot 0 updates the scene. Slot 1 steps the tentacle springs, then runs the extrude chained
    // after it, so the tubes are swept from the positions just stepped.
    m_workItems[0] = new SceneWorkItem(scene);
    m_workItems[1] = new TentacleSystemWorkItem(m_tentacleSprings, &m_tentacleAnchors);
    m_workItems[1]->setNextInChain(new ShapeExtrudeWorkItem(m_tentacleExtrude));
    return scene;
}
