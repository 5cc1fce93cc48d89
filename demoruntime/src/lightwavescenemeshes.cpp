// The models of one mesh made from a range of LightWave scene records.
#include "lightwavesceneloader.h"

#include "core/assert.h"
#include "core/logger.h"
#include "rend/device.h"
#include "rend/mesh.h"
#include "rend/program.h"
#include "scenegraph/group.h"
#include "scenegraph/model.h"

// Checks every record in [first, last) before creating anything, then builds one graph node per
// record and passes them, in record order, to linkChain.
bool LightwaveSceneLoader::loadMeshChain(Reference<::Node>& root, Reference<Mesh>& mesh, unsigned first,
                                         unsigned last, bool animate, unsigned passMask, NodeOp* op)
{
    if (m_nodes.empty())
        return false;
    const char* function = "LightwaveSceneLoader::loadMeshChain";
    bool ok = true;
    if (root == nullptr)
    {
        // Failures are flagged instead of returned at once, so a null root and a null mesh are
        // both reported in one call.
        assertionFailed(__FILE__, function, __LINE__, "root != 0", true);
        ok = false;
    }
    if (mesh == nullptr)
    {
        assertionFailed(__FILE__, function, __LINE__, "mesh != 0", true);
        ok = false;
    }
    if (!ok || !checkRange(first, last, function) || !checkChainParents(first, last, function))
        return false;
    const int binCount = mesh->getIndexBinCount();
    for (unsigned i = first; i < last; ++i)
    {
        const Node& record = m_nodes[i];
        // Layers are 1-based: with 3 index bins, layers 1 to 3 pass, while layers 0 and 4 fail.
        if (record.kind == NK_OBJECT_LAYER && !(record.layer > 0 && record.layer < binCount + 1))
        {
            assertionFailed(__FILE__, function, __LINE__,
                            "lwsn.layer > 0 && lwsn.layer < (mesh->getIndexBinCount() + 1)", true);
            Logger::getInstance()->logError(__FILE__, function, __LINE__,
                                            "object layer " + record.name + " " + std::to_string(record.layer) +
                                                " is not one of the mesh's " + std::to_string(binCount) + " bins");
            return false;
        }
        if (!checkChannels(record, animate, function))
            return false;
    }

    // No graph node is created until every record has passed the checks above.
    std::vector<Reference<::Node>> graphNodes;
    graphNodes.reserve(last - first);
    const IndexBin* bins = mesh->getIndexBins();
    for (unsigned i = first; i < last; ++i)
    {
        const Node& record = m_nodes[i];
        Reference<::Node> node;
        if (record.kind == NK_OBJECT_LAYER)
            node = new SubModel(bins[record.layer - 1]);
        else
            node = new Group();
        node->setPassMask(passMask);
        if (record.dissolveEnvelope != nullptr)
            node->addController(new ObjectDissolveController(record.dissolveEnvelope));
        setupNodeTransformControllers(node, record, animate);
        // The caller's op runs last, after the pass mask and all controllers have been set on the
        // node.
        if (op != nullptr)
            (*op)(node, record);
        graphNodes.push_back(node);
    }
    linkChain(root, graphNodes, first, last);
    return true;
}
