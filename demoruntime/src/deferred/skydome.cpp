/*
 * Builds a three-node chain for drawing a sky: a program node over a sampler-set node over a model
 * of the registered sky mesh. The given cube map is bound to the program's "cubemap" sampler.
 */
#include "skydome.h"

#include "core/logger.h"
#include "rend/device.h"
#include "rend/mesh.h"
#include "rend/meshregistry.h"
#include "rend/program.h"
#include "rend/programregistry.h"
#include "rend/samplerset.h"
#include "rend/texture.h"
#include "scenegraph/node.h"
#include "scenegraph/simplemodel.h"
#include "scenegraph/statenodes.h"

Reference<Node> createSkyDomeNode(const Reference<Texture>& cubeMap)
{
    Reference<Program> program = ProgramRegistry::get("skydome");
    Reference<Mesh> mesh = MeshRegistry::get("skydome-1.rmsh");
    if (!program || !mesh)
    {
        // When both the program and the mesh are missing, only the program is named in the log.
        Logger::getInstance()->logf("createSkyDomeNode() unable to find %s", !program ? "shader: skydome"
                                                                                       : "mesh: skydome-1.rmsh");
        return Reference<Node>();
    }
    SamplerSetBuilder builder;
    builder.setProgram(program);
    builder.createSamplerSet();
    builder.mapSampler("cubemap", cubeMap);

    Reference<Node> programNode(new ProgramNode(program, false));
    Reference<Node> samplerNode(new SamplerSetNode(builder.getSamplerSet()));
    Reference<Node> model(new SimpleModel(mesh, true, -1));
    // Each link is set in both directions by hand: child on the upper node, parent on the lower
    // node.
    programNode->setChild(samplerNode);
    samplerNode->setParent(programNode);
    samplerNode->setChild(model);
    model->setParent(samplerNode);
    return programNode;
}
