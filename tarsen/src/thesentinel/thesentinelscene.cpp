// The sentinel's scene construction: the LightWave scene, the
// post-processing chain and parameter file, the tunnel, the sentinel with
// its lights and mesh lights, the tentacles, the particle lights and the
// work-item chains.
#include "thesentinel/thesentinel.h"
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
#include "scenegraph/light.h"
#include "scenegraph/lights.h"
#include "scenegraph/model.h"
#include "scenegraph/nodetype.h"
#include "scenegraph/nodeutils.h"
#include "scenegraph/scene.h"
#include "scenegraph/statenodes.h"

#include <string>

namespace
{
// The prefix the shared set-up helpers put on their log lines.
const char* const OWNER = "TheSentinel::createScene()";

// createScene checks that the file has at least two items before this index is used.
const int SENTINEL_ITEM = 1;
// The tunnel mesh must have eight index bins, one per entry of the material list.
const int TUNNEL_BINS = 8;

}

bool TheSentinel::createPostProcessing()
{
    return createPartPostProcessing(*this, 4, "TheSentinel::createScene()");
}

bool TheSentinel::readParameterFile()
{
    return readPartParameterFile(*this, "thesentinel.dat", "TheSentinel::createScene()");
}

// Walks a sibling list and recurses into children; a disabled node or one outside the mask cuts
// off its whole subtree, and the first drawable found ends the search.
bool TheSentinel::drawsWithMask(Node* node, unsigned nodeMask)
{
    for (; node != nullptr; node = node->getSibling().get())
    {
        if (!node->isEnabled() || !node->matchesPassMask(nodeMask))
            continue;
        if (isDrawableType(node->getType()))
            return true;
        if (drawsWithMask(node->getChild().get(), nodeMask))
            return true;
    }
    return false;
}

void TheSentinel::dropShadowsWithoutCasters(Node* root)
{
    // Mask 2 is the geometry program node's pass mask; if anything drawable is reachable through
    // it, or there are no shadow lights, nothing changes.
    if (m_shadowLights.empty() || drawsWithMask(root, 2))
        return;
    for (Reference<Node>& node : m_shadowLights)
    {
        Light* light = static_cast<Light*>(node.get());
        light->setCastShadows(false);
        light->getShadowMap() = nullptr;
    }
    Logger::getInstance()->logf("TheSentinel: nothing in the scene casts a shadow; %d light(s) drawn without shadow maps",
                                int(m_shadowLights.size()));
    // Empty lists make onDraw's drawPartShadowMaps draw no passes.
    m_shadowLights.clear();
    m_shadowMaps.clear();
}

bool TheSentinel::setupMeshLights(Reference<Node>& parent, LightwaveSceneLoader& loader,
                                  const LightwaveSceneLoader::Node& item)
{
    // readParameterFile runs before the scene graph is built, so these are the values just read.
    m_lights.setMeshLightParameters(m_normalOffset, m_params);
    return m_lights.setupMeshLights(parent, loader, item, SentinelLights::MLM_FROM_SCENE);
}

bool TheSentinel::setupParticleLights()
{
    return m_lights.setupParticleLights(PARTICLE_LIGHT_COUNT, SentinelLights::PL_ALONG_TUNNEL);
}

Reference<Scene> TheSentinel::createScene()
{
    Logger* log = Logger::getInstance();
    LightwaveSceneLoader loader(140.0f);
    std::string scenePath = getScenePath("thesentinel.lwz");
    if (!loader.open(scenePath))
    {
        log->logf("TheSentinel::createScene() unable to open %s", scenePath.c_str());
        return Reference<Scene>();
    }
    // Item 1 must exist, or the sentinel has nothing to follow.
    if (loader.getNodes().size() <= size_t(SENTINEL_ITEM))
    {
        log->logf("TheSentinel::createScene() %s has no sentinel (item %d)", scenePath.c_str(), SENTINEL_ITEM);
        return Reference<Scene>();
    }
    // Runs before the graph, because setupMeshLights uses the parameters read here.
    if (!createPostProcessing() || !readParameterFile())
        return Reference<Scene>();

    Reference<Node> root(new Group());
    NodeTreeGuard rootGuard(root);
    // The root passes every mask, so each subtree's own mask decides the pass.
    root->setPassMask(unsigned(-1));
    if (!createSceneGraph(loader, root))
    {
        // The nodes link to each other both ways: take the tree apart.
        releaseNodeTree(root);
        return Reference<Scene>();
    }
    // Runs on the finished tree, before the transforms are cached and the work items made.
    dropShadowsWithoutCasters(root.get());

    Reference<Scene> scene(new Scene());
    // keep() is called only once the tree is whole and handed to the scene.
    rootGuard.keep();
    scene->setRoot(root);
    // Comes after every controller and animated flag has been set on the tree's nodes.
    scene->cacheTransforms();

    m_workItems[0] = new SceneWorkItem(scene);
    // The springs come first and the extrude second in one chain, so each frame's tubes are swept
    // from that frame's springs; the chain holds the anchors' address, so the vector must not grow
    // later.
    m_workItems[1] = new TentacleSystemWorkItem(m_tentacleSprings, &m_tentacleAnchors);
    m_workItems[1]->setNextInChain(Reference<WorkItem>(new ShapeExtrudeWorkItem(m_tentacleExtrude)));
    return scene;
}

bool TheSentinel::createSceneGraph(LightwaveSceneLoader& loader, Reference<Node>& root)
{
    Logger* log = Logger::getInstance();
    Reference<Program> program = ProgramRegistry::get("deferred/geometry_dot3");
    Reference<Mesh> tunnel = findPartMesh("tunnel", TUNNEL_BINS, OWNER);
    Reference<Mesh> sentinel = findPartMesh("sentinel", 2, OWNER);
    // All three are looked up before failing, so one run reports each missing piece.
    if (!program)
        log->log("TheSentinel::createScene() unable to find program: deferred/geometry_dot3");
    if (!program || !tunnel || !sentinel)
        return false;

    if (!loadPartCameras(*this, loader, root, m_cameras, "the scene", OWNER))
        return false;

    Reference<Node> ambient(new AmbientLight(Vector3<float>(1.0f, 1.0f, 1.0f), 0.025f));
    NodeConnector::insertSibling(root, ambient, false);

    if (!loadPartLights(loader, root, m_shadowLights, m_shadowMaps))
        return false;

    Reference<Node> programNode(new ProgramNode(program, false));
    // The same mask dropShadowsWithoutCasters tests for shadow casters.
    programNode->setPassMask(2);
    NodeConnector::insertChild(root, programNode);
    VertexArrayObjectBuilder vaos;
    vaos.setProgram(program);

    // The tunnel: one material per bin.
    Reference<Node> tunnelModel(new VAOModel(vaos.buildVertexArrayObject(tunnel)));
    NodeConnector::insertChild(programNode, tunnelModel);
    // The list ends with nullptr: bin i takes materials[i], bins 2 and 3 share "stone2", bins 6
    // and 7 share "aztec25".
    const char* materials[TUNNEL_BINS + 1] = {"aztec7", "aztec11", "stone2", "stone2", "aztec17",
                                              "aztec19", "aztec25", "aztec25", nullptr};
    for (int i = 0; materials[i] != nullptr; ++i)
    {
        Reference<Node> material = createSurfaceMaterialNode(program, materials[i]);
        NodeConnector::insertChildSibling(tunnelModel, material, true);
        NodeConnector::insertChild(material, Reference<Node>(new SubModel(tunnel->getIndexBins()[i])));
    }

    // The sentinel's body, placed by its item.
    const LightwaveSceneLoader::Node& item = loader.getNodes()[SENTINEL_ITEM];
    Reference<Node> sentinelModel(new VAOModel(vaos.buildVertexArrayObject(sentinel)));
    NodeConnector::insertChildSibling(programNode, sentinelModel, false);
    Reference<Node> sentinelMaterial = createSurfaceMaterialNode(program, "sentinel");
    NodeConnector::insertChild(sentinelModel, sentinelMaterial);
    // Bin 0 is the body; bin 1 holds the glowing parts that setupMeshLights copies.
    Reference<Node> sentinelBody(new SubModel(sentinel->getIndexBins()[0]));
    loader.setupNodeTransformControllers(sentinelBody, item, true);
    NodeConnector::insertChild(sentinelMaterial, sentinelBody);

    // The mesh lights hang under the body, so they follow its transform.
    if (!setupMeshLights(sentinelBody, loader, item))
        return false;
    // Tentacles need the same item's position channels the body follows.
    if (!setupTentacles(loader, item))
        return false;

    // The tentacle tubes.
    Reference<Node> tentacleMaterial = createSurfaceMaterialNode(program, "tentacle");
    NodeConnector::insertChildSibling(programNode, tentacleMaterial, true);
    // The tubes are swept once here to build the mesh; each frame the extrude work item refills
    // its buffer while mapVBO holds it mapped.
    Reference<Mesh> tubes(m_tentacleExtrude->create(true, true, false));
    if (!tubes)
    {
        log->log("TheSentinel::createScene() unable to sweep the tentacles");
        return false;
    }
    Reference<Node> tubeModel(new VAOModel(vaos.buildVertexArrayObject(tubes)));
    NodeConnector::insertChild(tentacleMaterial, tubeModel);
    NodeConnector::insertChild(tubeModel, Reference<Node>(new SubModel(tubes->getIndexBins()[0])));

    // The particle lights come last; a failure still discards the whole tree.
    if (!setupParticleLights())
        return false;

    return true;
}
