// The scene construction of the skies: the shared LightWave scene's cameras,
// lights and items, the sky dome, the post-processing chain, the parameter
// file, and the scene graph over the registered meshes with the tentacles,
// the pipes, the cube points, the particles and the work-item chains.
#include "theskies/theskies.h"
#include "partsetup/partparameterfile.h"
#include "partsetup/partpostprocessing.h"
#include "partsetup/partscene.h"
#include "partsetup/scenenodes.h"

#include "blitengine.h"
#include "cubify/cubify.h"
#include "datapaths.h"
#include "workitems/workitems.h"
#include "lightwavesceneloader.h"
#include "particlesystem.h"
#include "shapeextrude.h"
#include "skydome/skydome.h"
#include "springsystem.h"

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

#include <cmath>
#include <initializer_list>
#include <utility>

namespace
{
const char* const OWNER = "TheSkies::createScene()";

// The sky over this part: bright blue with white clouds.
const char* SKY_TEXTURE = "theskies-clouds";
// The daylight up in the clouds: where it shines to, its colour and strength.
const Vector3<float> DAYLIGHT_DIRECTION(0.35f, -0.8f, -0.5f);
const Vector3<float> DAYLIGHT_COLOUR(0.85f, 0.92f, 1.0f);
const float DAYLIGHT_INTENSITY = 1.2f;
const Vector3<float> SKYFILL_DIRECTION(-0.2f, 0.6f, -0.5f);
const Vector3<float> SKYFILL_COLOUR(0.42f, 0.58f, 0.95f);
const float SKYFILL_INTENSITY = 0.4f;

// A light that shines along direction. The renderer takes the third row of
// a directional light's world matrix as the way towards the light; with the
// rotation Ry(heading) Rx(pitch) that row is (-sin h, cos h sin p, cos h cos p).
Reference<Node> createDirectionalLight(const Vector3<float>& direction, const Vector3<float>& colour, float intensity)
{
    Reference<Node> light(new DirectionalLight(colour, intensity, 1.0f / 6.0f, 256.0f));
    Vector3<float> toLight = direction * -1.0f;
    toLight.normalize();
    float heading = std::atan2(-toLight.x, std::sqrt(toLight.y * toLight.y + toLight.z * toLight.z));
    float pitch = std::atan2(toLight.y, toLight.z);
    light->getTransform().m_rotation = Vector3<float>(heading, pitch, 0.0f);
    light->getTransform().m_flags = TF_ROTATION;
    return light;
}

}

CubifyModel::CubifyModel(const Reference<Cubify>& cubify) : m_cubify(cubify) {}

CubifyModel::~CubifyModel()
{
    m_cubify = nullptr;
}

void CubifyModel::onDraw(Reference<Device>& device, float /*time*/)
{
    if (m_cubify == nullptr)
        return;
    unsigned count = m_cubify->getParticleCount();
    if (count == 0)
        return;
    device->setVertexArrayObject(m_cubify->getVertexArrayObject());
    device->drawArrays(PT_POINTS, 0, int(count));
    device->setVertexArrayObject(Reference<VertexArrayObject>());
}

bool TheSkies::createPostProcessing()
{
    return createPartPostProcessing(*this, 4, "TheSkies::createScene()");
}

bool TheSkies::readParameterFile()
{
    return readPartParameterFile(*this, "theskies.dat", "TheSkies::createScene()");
}

Reference<Node> TheSkies::createTubeModel(const Reference<Program>& program, const Reference<Mesh>& mesh)
{
    // Drawn only by the capture pass, which enables it for that pass.
    Reference<Node> model = createModelNode(program, mesh, 8);
    model->setEnabled(false);
    Reference<Node> material =
        createMaterialNode(program, {{"diffuse", "cube-diffuse"}, {"specular", "cube-specular"}, {"bump", "cube-dot3"}}, 8);
    NodeConnector::insertChild(model, material);
    NodeConnector::insertChild(material, createSubModelNode(mesh, 0, 8));
    return model;
}

bool TheSkies::createSurfaces(LightwaveSceneLoader& loader, Reference<Node>& surfaceProgram)
{
    Reference<Program> program = findPartProgram("deferred/geometry_dot3", OWNER);
    surfaceProgram->setPassMask(10);
    if (!program)
        return false;

    // The pyramid's stone: sets A, C and B, each inserted after the first child.
    if (Reference<Mesh> pyramid = findPartMesh("pyramid-1", 4, OWNER); pyramid != nullptr)
    {
        Reference<Node> model = createModelNode(program, pyramid, 2);
        NodeConnector::insertChild(surfaceProgram, model);
        Reference<Node> setA = createMaterialNode(
            program, {{"diffuse", "aztec7-diffuse"}, {"specular", "aztec7-specular"}, {"bump", "aztec7-dot3"}});
        NodeConnector::insertChild(model, setA);
        NodeConnector::insertChild(setA, createSubModelNode(pyramid, 0, 2));
        Reference<Node> setB = createMaterialNode(
            program, {{"diffuse", "stone2-diffuse"}, {"specular", "stone2-diffuse"}, {"bump", "stone2-dot3"}}, 2);
        NodeConnector::insertSibling(setA, setB, false);
        NodeConnector::insertChild(setB, createSubModelNode(pyramid, 3, 2));
        Reference<Node> setC = createMaterialNode(
            program, {{"diffuse", "aztec29-diffuse"}, {"specular", "aztec29-specular"}, {"bump", "aztec29-dot3"}});
        NodeConnector::insertSibling(setA, setC, false);
        NodeConnector::insertChild(setC, createSubModelNode(pyramid, 2));
        NodeConnector::insertChildSibling(setC, createSubModelNode(pyramid, 1), true);
    }

    // The tentacles: their nodes carry the springs' pins; the tube is captured, not drawn.
    Reference<Node> tentacleGroup(new Group());
    NodeConnector::insertChildSibling(surfaceProgram, tentacleGroup, true);
    Reference<Node> tentacleMaterial =
        createMaterialNode(program, {{"diffuse", "diffuse"}, {"specular", "specular"}, {"bump", "normal"}});
    NodeConnector::insertChild(tentacleGroup, tentacleMaterial);
    if (!setupTentacles(tentacleMaterial, loader))
        return false;
    if (m_tentacleExtrude->getPathCount() > 0)
    {
        Reference<Mesh> mesh(m_tentacleExtrude->create(true, true, false));
        if (mesh != nullptr)
        {
            m_tentacleModel = createTubeModel(program, mesh);
            NodeConnector::insertChildSibling(surfaceProgram, m_tentacleModel, true);
        }
        else
        {
            Logger::getInstance()->log("TheSkies::createScene() unable to sweep the tentacles: no tentacles");
            m_tentacleExtrude = nullptr;
        }
    }

    Reference<Mesh> pipeMesh = setupPipeExtrude(loader);
    if (pipeMesh != nullptr)
    {
        m_pipeModel = createTubeModel(program, pipeMesh);
        NodeConnector::insertChildSibling(surfaceProgram, m_pipeModel, true);
    }
    return true;
}

void TheSkies::createVegetation(Reference<Node>& after, Reference<Node>& vegetationProgram)
{
    Reference<Program> program = findPartProgram("vegetation/shrubs", OWNER);
    vegetationProgram = new ProgramNode(program, false);
    NodeConnector::insertSibling(after, vegetationProgram, false);
    Reference<Mesh> pyramid = findPartMesh("pyramid-1", 8, OWNER);
    if (!program || !pyramid)
        return;
    RasterizerState twoSided;
    setDefaultRasterizerState(twoSided);
    twoSided.cullEnabled = false;
    Reference<Node> rasterizer(new RasterizerStateNode(twoSided));
    NodeConnector::insertChild(vegetationProgram, rasterizer);
    Reference<Node> model = createModelNode(program, pyramid);
    NodeConnector::insertChild(rasterizer, model);
    Reference<Node> first = createMaterialNode(program, {{"diffuse", "shrubs01-diffuse"}});
    NodeConnector::insertChild(model, first);
    NodeConnector::insertChild(first, createSubModelNode(pyramid, 4));
    // Each later set goes right after the first.
    const char* names[3] = {"shrubs02-diffuse", "shrubs03-diffuse", "vines01-diffuse"};
    const int bins[3] = {5, 6, 7};
    for (int i = 0; i < 3; ++i)
    {
        Reference<Node> material = createMaterialNode(program, {{"diffuse", names[i]}});
        NodeConnector::insertSibling(first, material, false);
        NodeConnector::insertChild(material, createSubModelNode(pyramid, bins[i]));
    }
}

void TheSkies::createCubes(Reference<Node>& after)
{
    Reference<Program> drawProgram = findPartProgram("cubify/draw", OWNER);
    Reference<Node> cubeProgram(new ProgramNode(drawProgram, drawProgram, false));
    cubeProgram->setPassMask(2);
    NodeConnector::insertSibling(after, cubeProgram, false);

    // Only tube surfaces above the pyramid's slope become cubes.
    Plane<float> slope;
    slope.setFromPoints(Vector3<float>(-2.2f, 14.0f, 4.15f), Vector3<float>(2.2f, 0.0f, 20.3f),
                        Vector3<float>(2.2f, 14.0f, 4.15f));
    m_slopePlane = Vector4<float>(slope.a, slope.b, slope.c, slope.d);

    m_cubifyProgram = findPartProgram("cubify/geometry", OWNER);
    if (m_cubifyProgram != nullptr)
    {
        UniformsNodeBuilder uniforms;
        uniforms.setProgram(m_cubifyProgram);
        uniforms.mapUniform("params", 1, &m_cubifyParams);
        uniforms.mapUniform("slopePlane", 1, &m_slopePlane);
        m_cubifyUniforms = uniforms.getUniformsNode();
    }
    if (!drawProgram)
        return;
    Reference<Node> material = createMaterialNode(
        drawProgram, {{"diffuse", "cube2-diffuse"}, {"specular", "cube2-specular"}, {"bump", "cube-dot3"}}, 2);
    NodeConnector::insertChild(cubeProgram, material);
    m_cubify = new Cubify();
    // Without its buffers the part captures nothing and draws no cubes (logged by the capture).
    m_cubify->initiate(CUBE_CAPACITY);
    Reference<Node> cubes(new CubifyModel(m_cubify));
    cubes->setPassMask(2);
    NodeConnector::insertChild(material, cubes);
}

Reference<Scene> TheSkies::createScene()
{
    Logger* logger = Logger::getInstance();
    LightwaveSceneLoader loader(140.0f);
    std::string scenePath = getScenePath("preparetofight.lwz");
    if (!loader.open(scenePath))
    {
        logger->logf("TheSkies::createScene() unable to open %s", scenePath.c_str());
        return Reference<Scene>();
    }
    m_skyDome = new SkyDome();
    if (!m_skyDome->initiate(SKY_TEXTURE))
        return Reference<Scene>();
    if (!createPostProcessing() || !readParameterFile())
        return Reference<Scene>();

    Reference<Node> root(new Group());
    NodeTreeGuard rootGuard(root);
    root->setPassMask(unsigned(-1));

    if (!loadPartCameras(*this, loader, root, m_cameras, scenePath, OWNER))
        return Reference<Scene>();

    Reference<Node> ambient(new AmbientLight(Vector3<float>(1.0f, 1.0f, 1.0f), 0.05f));
    NodeConnector::insertSibling(root, ambient, false);
    // The shared scene's lights are those of the dusk on the ground; up in
    // the clouds the cubes also catch the cool daylight from high above.
    // The clouds below send some of it back up, blue, onto their undersides.
    Reference<Node> skyFill = createDirectionalLight(SKYFILL_DIRECTION, SKYFILL_COLOUR, SKYFILL_INTENSITY);
    NodeConnector::insertSibling(ambient, skyFill, false);
    Reference<Node> daylight = createDirectionalLight(DAYLIGHT_DIRECTION, DAYLIGHT_COLOUR, DAYLIGHT_INTENSITY);
    NodeConnector::insertSibling(ambient, daylight, false);

    if (!loadPartLights(loader, root, m_shadowLights, m_shadowMaps))
        return Reference<Scene>();

    Reference<Node> terrainProgram = m_terrain.create(root, OWNER);

    Reference<Node> surfaceProgram(new ProgramNode(ProgramRegistry::get("deferred/geometry_dot3"), false));
    NodeConnector::insertSibling(terrainProgram, surfaceProgram, false);
    if (!createSurfaces(loader, surfaceProgram))
        return Reference<Scene>();

    Reference<Node> vegetationProgram;
    createVegetation(surfaceProgram, vegetationProgram);
    m_decalsNode = createPyramidDecals(vegetationProgram, OWNER);
    createCubes(m_decalsNode);

    setupDustParticles();
    setupBlasters();
    // Without particles there is nothing to draw (and no program to look for).
    if (m_dust != nullptr)
        m_dustSprites.create("sentinel/particle", m_dust, "TheSkies::createScene()");
    if (m_blasterParticles != nullptr)
        m_blasterSprites.create("ptf/particle", m_blasterParticles, "TheSkies::createScene()");

    Reference<Scene> scene(new Scene());
    rootGuard.keep();
    scene->setRoot(root);
    scene->cacheTransforms();

    m_workItems[0] = new SceneWorkItem(scene);
    Reference<WorkItem> springs(new TentacleSystemWorkItem(m_tentacleSprings, &m_tentacleAnchors));
    m_workItems[0]->setNextInChain(springs);
    if (m_tentacleExtrude != nullptr && m_tentacleExtrude->getMesh() != nullptr)
        springs->setNextInChain(new ShapeExtrudeWorkItem(m_tentacleExtrude));
    if (m_pipeExtrude != nullptr && m_pipeExtrude->getMesh() != nullptr)
        m_workItems[1] = new ShapeExtrudeWorkItem(m_pipeExtrude);

    warmUpTentacles(scene);
    return scene;
}
