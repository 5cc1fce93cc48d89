// The models of one mesh made from a range of LightWave scene records.
#include "lightwavesceneloader.h"

#include "core/assert.h"
#include "core/logger.h"
#include "rend/device.h"
#include "rend/mesh.h"
#include "rend/program.h"
#include "scenegraph/group.h"
#include "scenegraph/model.h"

namespace
{
// Object layers draw their bin of the mesh; every other item becomes a group.
class MeshChainCreator : public LightwaveSceneLoader::NodeCreator
{
public:
    // Keeps the mesh's bin array without owning it; the mesh must outlive the creator, which
    // loadMeshChain only uses during its own call.
    explicit MeshChainCreator(const IndexBin* bins) : m_bins(bins) {}
    // Layers are counted from 1, so layer 1 draws bin 0 and layer 3 draws bin 2. Records of any
    // other kind become plain groups. Either kind gets an ObjectDissolveController when the record
    // has a dissolve envelope.
    Reference<Node> create(const LightwaveSceneLoader::Node& record) override
    {
        Reference<Node> node;
        if (record.kind == LightwaveSceneLoader::NK_OBJECT_LAYER)
            node = new SubModel(m_bins[record.layer - 1]);
        else
            node = new Group();
        if (record.dissolveEnvelope != nullptr)
            node->addController(new ObjectDissolveController(record.dissolveEnvelope));
        return node;
    }

private:
    const IndexBin* m_bins;
};
}

// Runs every check before any node is made: root and mesh, then the range, parents and channels,
// then the layer of each object layer. A failure therefore leaves root as it was.
bool LightwaveSceneLoader::loadMeshChain(Reference<::Node>& root, Reference<Mesh>& mesh, unsigned first,
                                         unsigned last, bool animate, unsigned passMask, NodeOp* op)
{
    if (m_nodes.empty())
        return false;
    const char* function = "LightwaveSceneLoader::loadMeshChain";
    bool ok = true;
    if (root == nullptr)
    {
        assertionFailed(__FILE__, function, __LINE__, "root != 0", true);
        ok = false;
    }
    if (mesh == nullptr)
    {
        assertionFailed(__FILE__, function, __LINE__, "mesh != 0", true);
        ok = false;
    }
    // Both null tests run before returning, so each missing argument gets its own assertion.
    if (!ok || !checkChain(first, last, animate, function))
        return false;
    const int binCount = mesh->getIndexBinCount();
    for (unsigned i = first; i < last; ++i)
    {
        const Node& record = m_nodes[i];
        // With a mesh of 3 bins, layers 1 to 3 pass and layers 0 or 4 fail. Only object layers are
        // tested, since the other kinds never read a bin.
        if (record.kind == NK_OBJECT_LAYER && !(record.layer > 0 && record.layer < binCount + 1))
        {
            assertionFailed(__FILE__, function, __LINE__,
                            "lwsn.layer > 0 && lwsn.layer < (mesh->getIndexBinCount() + 1)", true);
            Logger::getInstance()->logError(__FILE__, function, __LINE__,
                                            "object layer " + record.name + " " + std::to_string(record.layer) +
                                                " is not one of the mesh's " + std::to_string(binCount) + " bins");
            return false;
        }
    }

    MeshChainCreator creator(mesh->getIndexBins());
    return createChain(root, first, last, animate, passMask, creator, op, function);
}
