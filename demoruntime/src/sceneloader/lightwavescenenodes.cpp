// Scene-graph nodes made from the records of a LightWave scene: transforms
// and controllers, cameras, caller-made chains and their links.
#include "lightwavesceneloader.h"

#include "envelopecontrollers.h"

#include "core/assert.h"
#include "core/logger.h"
#include "scenegraph/camera.h"
#include "scenegraph/node.h"
#include "scenegraph/nodeutils.h"

namespace
{
// Indexed like Node::channels; the names only serve the missing-channel message of checkChannels.
const char* const CHANNEL_NAMES[LightwaveSceneLoader::MAX_CHANNELS] = {
    "position x", "position y", "position z", "heading", "pitch", "bank", "scale x", "scale y", "scale z"};
}

// All three conditions are tested, so each one that fails gets its own assertion. An empty range
// (last == first) fails.
bool LightwaveSceneLoader::checkRange(unsigned first, unsigned last, const char* function) const
{
    bool ok = true;
    if (!(last > first))
    {
        assertionFailed(__FILE__, function, __LINE__, "last > first", true);
        ok = false;
    }
    if (!(first < m_nodes.size()))
    {
        assertionFailed(__FILE__, function, __LINE__, "first < m_nodes.size()", true);
        ok = false;
    }
    if (!(last <= m_nodes.size()))
    {
        assertionFailed(__FILE__, function, __LINE__, "last <= m_nodes.size()", true);
        ok = false;
    }
    return ok;
}

// For example, with animate false only channels 0 to 5 must exist, and absent scale channels later
// count as 1. With animate true and animated[2] set, all 9 must exist. The first missing channel
// is logged and ends the check.
bool LightwaveSceneLoader::checkChannels(const Node& record, bool animate, const char* function) const
{
    // Position and rotation are always evaluated; scale only when it is animated.
    int needed = (animate && record.animated[2]) ? MAX_CHANNELS : 6;
    for (int i = 0; i < needed; ++i)
    {
        if (record.channels[i] == nullptr)
        {
            Logger::getInstance()->logError(__FILE__, function, __LINE__,
                                            "item " + record.name + " has no " + CHANNEL_NAMES[i] + " channel (" +
                                                std::to_string(i) + ")");
            return false;
        }
    }
    return true;
}

// Every record in the range that has a parent must name a parent id that resolves to a record
// inside [first, last), and its ancestor walk must end at a record without parent. Since every
// record of the range is tested, linkChain can rely on each parent being in the range.
bool LightwaveSceneLoader::checkChainParents(unsigned first, unsigned last, const char* function) const
{
    for (unsigned i = first; i < last; ++i)
    {
        const Node& record = m_nodes[i];
        if (record.parentId == -1)
            continue;
        int parentIndex = findParentIndex(record);
        if (parentIndex < 0)
        {
            Logger::getInstance()->logError(__FILE__, function, __LINE__,
                                            "item " + record.name + " names a parent id that is no item");
            return false;
        }
        if (static_cast<unsigned>(parentIndex) < first || static_cast<unsigned>(parentIndex) >= last)
        {
            Logger::getInstance()->logError(__FILE__, function, __LINE__,
                                            "the parent of item " + record.name + " (record " +
                                                std::to_string(parentIndex) + ") lies outside records " +
                                                std::to_string(first) + " to " + std::to_string(last - 1));
            return false;
        }
        // Walking up must reach a record without parent within the chain's length.
        int index = static_cast<int>(i);
        unsigned steps = 0;
        // A chain of n records reaches a root in at most n - 1 steps, so the walk is cut off after
        // n + 1. For example, with records 0 and 1 naming each other and n = 2, steps reaches 3
        // and the cycle is reported. An unresolved parent (index -1) also ends the walk.
        while (index >= 0 && m_nodes[index].parentId != -1 && steps <= last - first)
        {
            index = findParentIndex(m_nodes[index]);
            ++steps;
        }
        if (steps > last - first)
        {
            Logger::getInstance()->logError(__FILE__, function, __LINE__,
                                            "item " + record.name + " is its own ancestor");
            return false;
        }
    }
    return true;
}

// Requires channels 0 to 5 to be non-null, which the callers check first. Flags are rebuilt from
// zero, and a static part is flagged only when its time-0 value differs from identity. A null node
// asserts and returns true, and every other path also returns true.
bool LightwaveSceneLoader::setupNodeTransformControllers(Reference<::Node>& graphNode, const Node& record,
                                                         bool animate)
{
    QV_ASSERT(graphNode != 0);
    if (graphNode == nullptr)
        return true;
    Transform& transform = graphNode->getTransform();

    transform.m_flags = 0;
    transform.m_pivot = record.pivot;
    if (!isNearZero(transform.m_pivot))
        transform.m_flags |= TF_PIVOT;

    transform.m_translation.set(record.channels[0]->evaluate(0.0f), record.channels[1]->evaluate(0.0f),
                                record.channels[2]->evaluate(0.0f));
    if (!isNearZero(transform.m_translation))
        transform.m_flags |= TF_TRANSLATION;

    // Heading, pitch and bank are stored with their signs flipped.
    transform.m_rotation.set(-record.channels[3]->evaluate(0.0f), -record.channels[4]->evaluate(0.0f),
                             -record.channels[5]->evaluate(0.0f));
    if (!isNearZero(transform.m_rotation))
        transform.m_flags |= TF_ROTATION;

    // Scale channels may be absent when scale is not animated, as checkChannels allows, so each
    // missing one defaults to 1.
    float scale[3] = {1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        if (record.channels[6 + i] != nullptr)
            scale[i] = record.channels[6 + i]->evaluate(0.0f);
    }
    transform.m_scale.set(scale[0], scale[1], scale[2]);
    if (!isNearOne(transform.m_scale))
        transform.m_flags |= TF_SCALE;

    if (!animate)
        return true;

    // Position and rotation share one controller when both are keyed. For example, animated {true,
    // false, true} gives a PositionController and a ScaleController.
    if (record.animated[0])
    {
        if (record.animated[1])
        {
            // The translation and rotation flags are set whatever the time-0 values, so a keyed
            // part is applied even when it starts at zero.
            transform.m_flags |= TF_ANIMATED | TF_ROTATION | TF_TRANSLATION;
            graphNode->addController(new PositionRotationController(record.channels));
        }
        else
        {
            transform.m_flags |= TF_ANIMATED | TF_TRANSLATION;
            graphNode->addController(new PositionController(record.channels));
        }
    }
    else if (record.animated[1])
    {
        transform.m_flags |= TF_ANIMATED | TF_ROTATION;
        graphNode->addController(new RotationController(record.channels));
    }
    if (record.animated[2])
    {
        transform.m_flags |= TF_ANIMATED | TF_SCALE;
        graphNode->addController(new ScaleController(record.channels));
    }
    return true;
}

// All cameras' channels are checked before any camera is made, so a single bad camera means none
// is added. Cameras get fixed flags and a CameraController instead of
// setupNodeTransformControllers, and their parent ids are ignored.
bool LightwaveSceneLoader::loadCameras(Reference<::Node>& root, std::vector<Reference<::Node>>& cameras,
                                       float fieldOfView, float nearDistance, float farDistance, NodeOp* op)
{
    if (m_nodes.empty())
        return false;
    QV_ASSERT(root != 0);
    if (root == nullptr)
        return false;
    for (const Node& record : m_nodes)
    {
        if (record.kind == NK_CAMERA && !checkChannels(record, false, "LightwaveSceneLoader::loadCameras"))
            return false;
    }
    for (const Node& record : m_nodes)
    {
        if (record.kind != NK_CAMERA)
            continue;
        Reference<::Node> camera = new Camera(fieldOfView, nearDistance, farDistance);
        camera->getTransform().m_flags = TF_ANIMATED | TF_ROTATION | TF_TRANSLATION;
        camera->addController(new CameraController(record.channels));
        cameras.push_back(camera);
        if (op != nullptr)
            (*op)(camera, record);
        // Inserted only after op has seen it, as the NodeOp contract requires.
        NodeConnector::insertSibling(root, camera, true);
    }
    return true;
}

bool LightwaveSceneLoader::loadChain(Reference<::Node>& root, unsigned first, unsigned last, bool animate,
                                     unsigned passMask, NodeCreator* creator)
{
    if (m_nodes.empty())
        return false;
    const char* function = "LightwaveSceneLoader::loadChain";
    if (creator == nullptr)
    {
        assertionFailed(__FILE__, function, __LINE__, "creator != 0", true);
        return false;
    }
    if (root == nullptr)
    {
        assertionFailed(__FILE__, function, __LINE__, "root != 0", true);
        return false;
    }
    // The checks run first, and short-circuiting means nothing is created when they fail. No
    // NodeOp is passed, so no op sees these nodes.
    return checkChain(first, last, animate, function) &&
           createChain(root, first, last, animate, passMask, *creator, nullptr, function);
}

bool LightwaveSceneLoader::checkChain(unsigned first, unsigned last, bool animate, const char* function) const
{
    // The range check comes first so that the parent and channel checks only index existing
    // records.
    if (!checkRange(first, last, function) || !checkChainParents(first, last, function))
        return false;
    for (unsigned i = first; i < last; ++i)
    {
        if (!checkChannels(m_nodes[i], animate, function))
            return false;
    }
    return true;
}

// graphNodes[k] holds the node of record first + k. Linking waits until every node exists, so when
// creator returns null nothing has reached root and the nodes made so far are dropped with the
// vector.
bool LightwaveSceneLoader::createChain(Reference<::Node>& root, unsigned first, unsigned last, bool animate,
                                       unsigned passMask, NodeCreator& creator, NodeOp* op, const char* function)
{
    std::vector<Reference<::Node>> graphNodes;
    graphNodes.reserve(last - first);
    for (unsigned i = first; i < last; ++i)
    {
        const Node& record = m_nodes[i];
        Reference<::Node> node = creator.create(record);
        if (node == nullptr)
        {
            Logger::getInstance()->logError(__FILE__, function, __LINE__,
                                            "no node was made for item " + record.name);
            return false;
        }
        // Set before the transform and the op, so op already sees the pass mask.
        node->setPassMask(passMask);
        setupNodeTransformControllers(node, record, animate);
        if (op != nullptr)
            (*op)(node, record);
        graphNodes.push_back(node);
    }
    linkChain(root, graphNodes, first, last);
    return true;
}

// Records without parent go below root; each other record goes below its parent's node, found
// through the same first-relative index. Children are inserted in record order.
void LightwaveSceneLoader::linkChain(Reference<::Node>& root, std::vector<Reference<::Node>>& graphNodes,
                                     unsigned first, unsigned last)
{
    for (unsigned i = first; i < last; ++i)
    {
        const Node& record = m_nodes[i];
        if (record.parentId == -1)
        {
            NodeConnector::insertChildSibling(root, graphNodes[i - first], false);
            continue;
        }
        int parentIndex = findParentIndex(record);
        QV_ASSERT(parentIndex >= 0);
        // The callers have checked that every parent lies in [first, last).
        if (parentIndex < static_cast<int>(first) || parentIndex >= static_cast<int>(last))
            continue;
        NodeConnector::insertChildSibling(graphNodes[parentIndex - first], graphNodes[i - first], false);
    }
}
