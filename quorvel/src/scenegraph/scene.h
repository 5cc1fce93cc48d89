#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "scenegraph/node.h"

#include <cstdint>

// Owns the root of a node tree and walks it: the per-frame update, and the
// one-off caching of the matrices of nodes that never move.
// Updates take no locks and make no OpenGL calls, so they may run on a worker
// thread while the main thread waits.
class Scene : public Object
{
public:
    Scene();
    ~Scene() override;

    void setRoot(const Reference<Node>& root) { m_root = root; }
    Reference<Node> getRoot() const { return m_root; }

    // Updates every node, parents before children, disabled nodes too.
    void update(float time);

    // Freezes the matrices of every node not marked animated; run once after
    // the tree is complete. Logs the counts.
    void cacheTransforms();

    float getTime() const { return m_time; }
    int getNodeCount() const { return m_nodeCount; }
    int getLocalCachedCount() const { return m_localCachedCount; }
    int getWorldCachedCount() const { return m_worldCachedCount; }

protected:
    void updateNodes(Node* node);
    void cacheNodeTransforms(Node* node);

    Reference<Node> m_root;
    float m_time;
    uint32_t m_nodeMask;
    int m_nodeCount;
    int m_localCachedCount;
    int m_worldCachedCount;
};

// The update walk over the chain starting at node (its siblings and all
// their descendants), with the given time.
void updateNodeTree(Node* node, float time);

// Frees a tree by cutting its child and sibling links from the top down, then
// clearing link itself. Nodes still held elsewhere survive.
void releaseNodeTree(Reference<Node>& link);
