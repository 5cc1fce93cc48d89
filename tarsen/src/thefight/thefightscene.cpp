// The scene construction of the last part: the LightWave scene, the
// post-processing chain, the parameter file, the hall, the floor balls, the
// two fighters with their tubes, the particle flow, the decals and the
// tubes' work-item chains.
#include "thefight/thefight.h"
#include "partsetup/partparameterfile.h"
#include "partsetup/partpostprocessing.h"
#include "partsetup/partscene.h"
#include "partsetup/scenenodes.h"

#include "blitengine.h"
#include "datapaths.h"
#include "envelopecontrollers.h"
#include "workitems/workitems.h"
#include "particleflow/particleflow.h"
#include "shapeextrude.h"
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

#include <string>
#include <utility>

namespace
{
// Prefix for the lookup helpers' log lines.
const char* const OWNER = "TheFight::createScene()";

// The textured surfaces of the hall: name and index bin.
const int SIBENIK_SURFACE_COUNT = 6;
const char* const sibenikIndexBinName[SIBENIK_SURFACE_COUNT] = {"walls", "stucco", "marmor", "carpet", "greetings",
                                                               "credits"};
// Index bin of each surface named above, position by position: "greetings" is bin 8 and "credits"
// bin 9.
const int sibenikIndexBinIndex[SIBENIK_SURFACE_COUNT] = {0, 1, 2, 3, 8, 9};

// Bits 3 to 8: the masks 1 << (j + 3) of schedule entries 0 to 5.
const unsigned EMISSION_PASSES = 0x1F8;
// The emission bits plus bit 1.
const unsigned EMISSION_AND_SHADOW_PASSES = 0x1FA;

Reference<Node> createProgramNode(const Reference<Program>& program, bool pointSize, unsigned passMask)
{
    Reference<Node> node(new ProgramNode(program, pointSize));
    node->setPassMask(passMask);
    return node;
}

}

bool TheFight::checkSceneRecords(const std::vector<LightwaveSceneLoader::Node>& records)
{
    Logger* log = Logger::getInstance();
    // This size check comes before any record is read by index below.
    if (records.size() < size_t(MINIMUM_ITEM_COUNT))
    {
        log->logf("TheFight::createScene() the scene holds %d items, needs %d (the fighters at 1 to 24, the floor "
                  "balls at 55 to 60)",
                  int(records.size()), int(MINIMUM_ITEM_COUNT));
        return false;
    }
    const int firsts[2] = {SECOND_FIGHTER_FIRST_ITEM, FIRST_FIGHTER_FIRST_ITEM};
    for (int first : firsts)
        for (int k = 0; k < FIGHTER_PART_COUNT; ++k)
        {
            // Both fighters must hold FIGHTER_PART_COUNT object-layer records in a row, each of a
            // layer from 1 to FIGHTER_PART_COUNT.
            const LightwaveSceneLoader::Node& record = records[first + k];
            if (record.kind != LightwaveSceneLoader::NK_OBJECT_LAYER || record.layer < 1 ||
                record.layer > FIGHTER_PART_COUNT)
            {
                log->logf("TheFight::createScene() item %d (%s) is not a fighter body part of layer 1 to %d", first + k,
                          record.name.c_str(), int(FIGHTER_PART_COUNT));
                return false;
            }
        }
    // Both fighters' boxes are placed from the first fighter's centres, entry
    // by entry: the layers must come in the same order.
    for (int k = 0; k < FIGHTER_PART_COUNT; ++k)
    {
        int second = records[SECOND_FIGHTER_FIRST_ITEM + k].layer, first = records[FIRST_FIGHTER_FIRST_ITEM + k].layer;
        if (second != first)
        {
            log->logf("TheFight::createScene() the fighters' body part %d has layer %d for one fighter and %d for the "
                      "other",
                      k, first, second);
            return false;
        }
    }
    return true;
}

bool TheFight::createPostProcessing()
{
    return createPartPostProcessing(*this, 4, "TheFight::createScene()");
}

bool TheFight::readParameterFile()
{
    return readPartParameterFile(*this, "thefight.dat", "TheFight::createScene()");
}

// Under root, puts a program node holding the hall model (one material per textured surface, three
// flat-coloured bins, the hidden emitter bin) and, beside it, a sphere model for the floor balls.
// The program node is handed back so that the fighters can be placed next to it.
bool TheFight::createRoom(LightwaveSceneLoader& loader, Reference<Node>& root, Reference<Node>& roomProgram)
{
    Reference<Program> program = findPartProgram("deferred/geometry_dot3", OWNER);
    Reference<Mesh> mesh = findPartMesh("sibenik", SIBENIK_MINIMUM_BINS, OWNER);
    Reference<Mesh> sphere = findPartMesh("sphere", 1, OWNER);
    // All three lookups run before the check, so every missing resource gets its own log line.
    if (!program || !mesh || !sphere)
        return false;
    roomProgram = createProgramNode(program, false, EMISSION_AND_SHADOW_PASSES);
    NodeConnector::insertChild(root, roomProgram);
    VertexArrayObjectBuilder vaos;
    vaos.setProgram(program);
    // The hall model has only the emission bits and drops bit 1 of its program node's mask.
    Reference<Node> roomModel = createModelNode(vaos, mesh, EMISSION_PASSES);
    NodeConnector::insertChild(roomProgram, roomModel);

    for (int i = 0; i < SIBENIK_SURFACE_COUNT; ++i)
    {
        QV_ASSERT(sibenikIndexBinIndex[i] >= 0 && sibenikIndexBinIndex[i] < mesh->getIndexBinCount());
        std::string name = sibenikIndexBinName[i];
        // For example "walls" looks up "walls-diffuse", "walls-specular" and "walls-dot3".
        std::string diffuse = name + "-diffuse", specular = name + "-specular", bump = name + "-dot3";
        Reference<Node> material =
            createMaterialNode(program, {{"diffuse", diffuse.c_str()}, {"specular", specular.c_str()}, {"bump", bump.c_str()}});
        NodeConnector::insertChild(roomModel, material);
        NodeConnector::insertChild(material, createSubModelNode(mesh, sibenikIndexBinIndex[i]));
    }
    Reference<Node> gray = createMaterialNode(program, {{"diffuse", "gray"}, {"specular", "white"}, {"bump", "simple-dot3"}});
    NodeConnector::insertChildSibling(roomModel, gray, true);
    NodeConnector::insertChild(gray, createSubModelNode(mesh, 4));
    Reference<Node> white = createMaterialNode(program, {{"diffuse", "white"}, {"specular", "white"}, {"bump", "simple-dot3"}});
    NodeConnector::insertChildSibling(roomModel, white, true);
    NodeConnector::insertChild(white, createSubModelNode(mesh, 5));
    // Bins 4 and 5 keep the default mask, while the black bin 6 gets the emission bits only.
    Reference<Node> black = createMaterialNode(program, {{"diffuse", "black"}, {"specular", "white"}, {"bump", "simple-dot3"}},
                                           EMISSION_PASSES);
    NodeConnector::insertChildSibling(roomModel, black, true);
    NodeConnector::insertChild(black, createSubModelNode(mesh, 6));

    // The room emitter, drawn only by its own emission pass.
    m_emissionSchedule.push_back(std::make_pair(524.0f, false));
    // The push comes first, so the schedule holds one entry and the mask is 1 << 3 = 8, the value
    // updateParticleFlow tests before enabling this node. Its time, 524, is the switch to the
    // floor balls.
    m_emitter = createSubModelNode(mesh, 7, 1u << (m_emissionSchedule.size() + 2));
    m_emitter->getTransform().m_translation = Vector3<float>(0.0f, 0.25f, 0.0f);
    // Assigned, not or-ed, so translation is the only transform this node uses.
    m_emitter->getTransform().m_flags = TF_TRANSLATION;
    m_emitter->setEnabled(false);
    NodeConnector::insertChildSibling(black, m_emitter, true);

    // The floor balls.
    Reference<Node> ballModel = createModelNode(vaos, sphere, 2);
    NodeConnector::insertChildSibling(roomProgram, ballModel, true);
    Reference<Node> ballMaterial =
        createMaterialNode(program, {{"diffuse", "roads-diffuse"}, {"specular", "roads-diffuse"}, {"bump", "roads-dot3"}}, 2);
    ballMaterial->addController(new StartStopController(524.0f, 700.0f));
    NodeConnector::insertChild(ballModel, ballMaterial);
    const std::vector<LightwaveSceneLoader::Node>& records = loader.getNodes();
    m_floorBalls.clear();
    // Cleared and refilled in record order; updateParticleFlow reads these as sphere slots 0 to 5
    // and asserts there are six.
    for (int i = FIRST_FLOOR_BALL_ITEM; i < FIRST_FLOOR_BALL_ITEM + FLOOR_BALL_COUNT; ++i)
    {
        Reference<Node> ball = createSubModelNode(sphere, 0, 2);
        loader.setupNodeTransformControllers(ball, records[i], true);
        // Or-ed in, so the flags the transform controllers set stay in place.
        ball->getTransform().m_scale = Vector3<float>(0.5f, 0.5f, 0.5f);
        ball->getTransform().m_flags |= TF_SCALE;
        NodeConnector::insertChildSibling(ballMaterial, ball, true);
        m_floorBalls.push_back(ball);
    }
    return true;
}

// Sweeps the fire's shape into a mesh with one index bin per anchor and hangs a tube model beside
// the fighter model. Each tube gets its own schedule entry and emission bit, and its glow and
// damage are read from the given floats. Fails when the sweep yields no mesh or fewer bins than
// anchors.
bool TheFight::createTubes(Reference<Node>& fighterModel, const Reference<Program>& program, FighterFire& fire,
                           float* glow, float* damage)
{
    Reference<Mesh> mesh(fire.extrude->create(false, true, false));
    if (!mesh || mesh->getIndexBinCount() < int(fire.anchors.size()))
    {
        Logger::getInstance()->log("TheFight::createScene() unable to sweep the fire tubes");
        return false;
    }
    VertexArrayObjectBuilder vaos;
    vaos.setProgram(program);
    Reference<Node> tubeModel = createModelNode(vaos, mesh, EMISSION_AND_SHADOW_PASSES);
    NodeConnector::insertSibling(fighterModel, tubeModel, true);
    Reference<Node> material = createMaterialNode(program,
                                              {{"diffuse", "red"}, {"specular", "white"}, {"bump", "simple-dot3"},
                                               {"glow", "black"}, {"damage", "black"}},
                                              EMISSION_AND_SHADOW_PASSES);
    NodeConnector::insertChild(tubeModel, material);
    UniformsNodeBuilder uniforms;
    uniforms.setProgram(program);
    // createFighters passes the fighter's own glow and damage members, so a fighter's tubes share
    // its intensities.
    uniforms.mapUniform("glowIntensity", 1, glow);
    uniforms.mapUniform("damageIntensity", 1, damage);
    Reference<Node> uniformsNode(uniforms.getUniformsNode().get());
    uniformsNode->setPassMask(EMISSION_AND_SHADOW_PASSES);
    NodeConnector::insertChild(material, uniformsNode);
    for (size_t k = 0; k < fire.anchors.size(); ++k)
    {
        float s = fire.anchors[k].startTime;
        // A tube starts emitting 3.25 after it starts: an anchor starting at 440 falls due at
        // 443.25.
        m_emissionSchedule.push_back(std::make_pair(s + 3.25f, false));
        // Computed after the push: with the room emitter as entry 0, the first tube is entry 1 and
        // gets 1 << 4 = 16, the mask updateParticleFlow uses for it.
        unsigned bit = 1u << (m_emissionSchedule.size() + 2);
        // Bit 1 is added to the tube's own emission bit.
        Reference<Node> tube = createSubModelNode(mesh, int(k), bit | 2u);
        // The controller is given the anchor's start and a time 100 later.
        tube->addController(new StartStopController(s, s + 100.0f));
        NodeConnector::insertChildSibling(uniformsNode, tube, false);
    }
    return true;
}

// Builds the fighter program node beside the room's, one fighter model holding both fighters'
// materials, uniforms and body-part chains, and then each fighter's tubes. On success the box
// centres and both node lists hold FIGHTER_PART_COUNT entries each, and the schedule holds the
// tubes after the room emitter.
bool TheFight::createFighters(LightwaveSceneLoader& loader, Reference<Node>& roomProgram, Reference<Node>& fighterProgram)
{
    Reference<Program> program = findPartProgram("fighter/geometry_dot3", OWNER);
    Reference<Mesh> mesh = findPartMesh("fighter", FIGHTER_PART_COUNT, OWNER);
    if (!program || !mesh)
        return false;
    fighterProgram = createProgramNode(program, false, EMISSION_AND_SHADOW_PASSES);
    NodeConnector::insertSibling(roomProgram, fighterProgram, false);
    setupEnvironmentIntersectors(loader);

    VertexArrayObjectBuilder vaos;
    vaos.setProgram(program);
    Reference<Node> fighterModel = createModelNode(vaos, mesh, EMISSION_AND_SHADOW_PASSES);
    // The model's controller ends at 524, the time updateParticleFlow switches from the fighters
    // to the floor balls.
    fighterModel->addController(new StartStopController(438.0f, 524.0f));
    NodeConnector::insertChild(fighterProgram, fighterModel);

    // The first fighter.
    Reference<Node> material1 = createMaterialNode(program,
                                               {{"diffuse", "fighter-diffuse"}, {"specular", "fighter-specular"},
                                                {"bump", "fighter-dot3"}, {"glow", "fighter-glow"},
                                                {"damage", "fighter-damage"}},
                                               2);
    NodeConnector::insertChild(fighterModel, material1);
    UniformsNodeBuilder uniforms;
    uniforms.setProgram(program);
    uniforms.mapUniform("glowIntensity", 1, &m_fighter1Glow);
    uniforms.mapUniform("damageIntensity", 1, &m_fighter1Damage);
    Reference<Node> uniforms1(uniforms.getUniformsNode().get());
    uniforms1->setPassMask(2);
    NodeConnector::insertChild(material1, uniforms1);
    // The op fills the fighter's intersector and node lists while the chain loads; a refusal fails
    // the whole part.
    FighterIntersectorsOp firstOp(&m_fighter1Intersectors, &m_fighter1Nodes);
    if (!loader.loadMeshChain(uniforms1, mesh, FIRST_FIGHTER_FIRST_ITEM, FIRST_FIGHTER_FIRST_ITEM + FIGHTER_PART_COUNT,
                              true, 2, &firstOp) ||
        firstOp.hasRefused())
        return false;
    // Indices follow the first fighter's intersector order; updateParticleFlow reads indices 7, 9
    // and 11 and places each through both fighters' nodes.
    m_fighterBoxCentres.clear();
    for (const Reference<BoxIntersector>& box : m_fighter1Intersectors)
        m_fighterBoxCentres.push_back(box->getCentre());

    // The second fighter.
    Reference<Node> material2 = createMaterialNode(program,
                                               {{"diffuse", "fighter2-diffuse"}, {"specular", "fighter-specular"},
                                                {"bump", "fighter-dot3"}, {"glow", "fighter-glow"},
                                                {"damage", "fighter-damage"}},
                                               2);
    NodeConnector::insertChildSibling(fighterModel, material2, true);
    // Called before the second fighter's floats are mapped, so uniforms2 is built apart from
    // uniforms1.
    uniforms.createUniformsNode();
    uniforms.mapUniform("glowIntensity", 1, &m_fighter2Glow);
    uniforms.mapUniform("damageIntensity", 1, &m_fighter2Damage);
    Reference<Node> uniforms2(uniforms.getUniformsNode().get());
    uniforms2->setPassMask(2);
    NodeConnector::insertChild(material2, uniforms2);
    FighterIntersectorsOp secondOp(&m_fighter2Intersectors, &m_fighter2Nodes);
    if (!loader.loadMeshChain(uniforms2, mesh, SECOND_FIGHTER_FIRST_ITEM,
                              SECOND_FIGHTER_FIRST_ITEM + FIGHTER_PART_COUNT, true, 2, &secondOp) ||
        secondOp.hasRefused())
        return false;
    // Both node lists are checked against FIGHTER_PART_COUNT before the tubes are built.
    if (m_fighter1Nodes.size() != size_t(FIGHTER_PART_COUNT) || m_fighter2Nodes.size() != size_t(FIGHTER_PART_COUNT))
    {
        Logger::getInstance()->log("TheFight::createScene() each fighter needs twelve body parts");
        return false;
    }

    // The tubes.
    if (!setupFirstFighterFire() || !createTubes(fighterModel, program, m_fighter1Fire, &m_fighter1Glow, &m_fighter1Damage))
        return false;
    if (!setupSecondFighterFire() || !createTubes(fighterModel, program, m_fighter2Fire, &m_fighter2Glow, &m_fighter2Damage))
        return false;
    return true;
}

// Looks up the particle, update and geometry programs and puts the particle program node beside
// the fighter program node. It fills in the update and geometry uniforms that updateParticleFlow
// passes to the flow and creates the flow with PARTICLE_CAPACITY. The flow's draw model is hung
// below the material and point-size uniforms.
bool TheFight::createParticles(Reference<Node>& fighterProgram, Reference<Node>& particleProgram)
{
    Reference<Program> program = findPartProgram("xform/particle", OWNER);
    m_updateProgram = findPartProgram("xform/update", OWNER);
    m_geometryProgram = findPartProgram("xform/geometry", OWNER);
    if (!program || !m_updateProgram || !m_geometryProgram)
        return false;
    if (!ParticleFlow::canDrawWith(program))
    {
        Logger::getInstance()->log("TheFight::createScene() xform/particle cannot draw the particle buffers");
        return false;
    }
    // Point size on and pass mask 0.
    particleProgram = createProgramNode(program, true, 0);
    NodeConnector::insertSibling(fighterProgram, particleProgram, false);

    UniformsNodeBuilder uniforms;
    uniforms.setProgram(m_updateProgram);
    // These map members that updateParticleFlow rewrites on every frame before it runs the update
    // pass.
    uniforms.mapUniform("floorDamping", 1, &m_floorDamping);
    uniforms.mapUniform("attractForce", 1, &m_attractForce);
    uniforms.mapUniform("force", 1, &m_force);
    // Six elements, matching the six sphere slots written in updateParticleFlow.
    uniforms.mapUniform("spheres", 6, m_spheres);
    uniforms.mapUniform("deltaTime", 1, &m_deltaTime);
    uniforms.mapUniform("decayTime", 1, &m_decayTime);
    m_updateUniforms = uniforms.getUniformsNode();
    uniforms.setProgram(m_geometryProgram);
    uniforms.mapUniform("velocityScale", 1, &m_velocityScale);
    m_geometryUniforms = uniforms.getUniformsNode();

    Reference<Node> material =
        createMaterialNode(program, {{"diffuse", "sphere-diffuse"}, {"specular", "sphere-specular"}, {"bump", "sphere-dot3"}});
    NodeConnector::insertChild(particleProgram, material);
    // Half the backbuffer height, for example 1080 gives 540. Without a backbuffer, m_pointScale
    // keeps the value it already holds.
    Reference<Framebuffer>& backbuffer = FramebufferRegistry::get("backbuffer");
    if (backbuffer != nullptr)
        m_pointScale = 0.5f * float(backbuffer->getHeight());
    uniforms.setProgram(program);
    uniforms.mapUniform("pointScale", 1, &m_pointScale);
    Reference<Node> sizes(uniforms.getUniformsNode().get());
    NodeConnector::insertChild(material, sizes);
    m_particleFlow = new ParticleFlow();
    if (!m_particleFlow->initiate(PARTICLE_CAPACITY))
        return false;
    // The draw model holds its own reference to the flow and draws only while it has live
    // particles.
    NodeConnector::insertChild(sizes, Reference<Node>(new ParticleFlowModel(m_particleFlow)));
    return true;
}

// Adds a disabled program node for the decals next to the particle program node, with bit 0 as its
// mask. A failure here does not fail the scene: the node is inserted and stored before the lookups
// are checked, and if one fails it stays without a model.
void TheFight::createDecals(Reference<Node>& particleProgram)
{
    Reference<Program> program = findPartProgram("deferred/decals", OWNER);
    m_decalsNode = createProgramNode(program, false, 1);
    m_decalsNode->setEnabled(false);
    NodeConnector::insertSibling(particleProgram, m_decalsNode, false);
    Reference<Mesh> mesh = findPartMesh("sibenik", SIBENIK_MINIMUM_BINS, OWNER);
    if (!program || !mesh)
        return;
    VertexArrayObjectBuilder vaos;
    vaos.setProgram(program);
    Reference<Node> model = createModelNode(vaos, mesh, 1);
    NodeConnector::insertChild(m_decalsNode, model);
    Reference<Node> material = createMaterialNode(program, {{"decal", "dirt-decal-02"}}, 1);
    NodeConnector::insertChild(model, material);
    // Index bin 10 of the hall mesh carries the decal surface.
    NodeConnector::insertChild(material, createSubModelNode(mesh, 10, 1));
}

// Opens and checks the scene file, sets up post-processing and the parameter file, then builds the
// root. Under the root go the cameras, the lights, the room, the fighters, the particles and the
// decals, each step inserted next to the previous step's program node. The work-item chains are
// built after the scene, since they need the fires the fighters set up.
Reference<Scene> TheFight::createScene()
{
    LightwaveSceneLoader loader(140.0f);
    std::string scenePath = getScenePath("thefight.lwz");
    if (!loader.open(scenePath))
    {
        Logger::getInstance()->logf("TheFight::createScene() unable to open %s", scenePath.c_str());
        return Reference<Scene>();
    }
    // Records are checked before any node or resource is made.
    if (!checkSceneRecords(loader.getNodes()))
        return Reference<Scene>();
    if (!createPostProcessing() || !readParameterFile())
        return Reference<Scene>();

    Reference<Node> root(new Group());
    NodeTreeGuard rootGuard(root);
    // Every pass bit is set on the root.
    root->setPassMask(unsigned(-1));
    if (!loadPartCameras(*this, loader, root, m_cameras, scenePath, OWNER))
        return Reference<Scene>();

    Reference<Node> ambient(new AmbientLight(Vector3<float>(1.0f, 1.0f, 1.0f), 0.025f));
    NodeConnector::insertSibling(root, ambient, false);
    if (!loadPartLights(loader, root, m_shadowLights, m_shadowMaps))
        return Reference<Scene>();

    Reference<Node> roomProgram, fighterProgram, particleProgram;
    // The order matters: each step places its program node next to the one the previous step
    // returned, and the room's emitter must take schedule entry 0 before the tubes take theirs.
    if (!createRoom(loader, root, roomProgram) || !createFighters(loader, roomProgram, fighterProgram) ||
        !createParticles(fighterProgram, particleProgram))
        return Reference<Scene>();
    // The decals return nothing, so they cannot fail the scene.
    createDecals(particleProgram);

    Reference<Scene> scene(new Scene());
    // Called only once every failing step has been passed.
    rootGuard.keep();
    scene->setRoot(root);
    scene->cacheTransforms();

    FighterFire* fires[2] = {&m_fighter1Fire, &m_fighter2Fire};
    for (int i = 0; i < 2; ++i)
    {
        // Each fighter's chain runs its tentacle springs first and then the item that sweeps its
        // tubes.
        m_workItems[i] = new TentacleSystemWorkItem(fires[i]->springSystem, &fires[i]->anchors);
        m_workItems[i]->setNextInChain(new ShapeExtrudeWorkItem(fires[i]->extrude));
    }
    return scene;
}
