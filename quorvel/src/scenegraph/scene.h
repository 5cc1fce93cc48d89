#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "math/matrix4.h"
#include "rend/matrixtype.h"
#include "scenegraph/node.h"

#include <cstdint>

class Device;
class StateSet;

// Bit of a standard matrix in a program's standard-uniform mask.
unsigned getMatrixMask(MatrixType type);
unsigned getMatrixMask(MatrixType a, MatrixType b);

// Owns the root of a node tree and walks it: the per-frame update, the draw
// walk that scopes state nodes to their subtrees and draws the drawables with
// fresh matrices, and the one-off caching of the matrices of nodes that never
// move. Updates take no locks and make no OpenGL calls, so they may run on a
// worker thread while the main thread waits; drawing is main-thread work.
class Scene : public Object
{
public:
    Scene();
    ~Scene() override;

    void setRoot(const Reference<Node>& root) { m_root = root; }
    Reference<Node> getRoot() const { return m_root; }

    // Updates every node, parents before children, disabled nodes too.
    void update(float time);

    // Draws every enabled node (mask 0) or every enabled node whose pass mask
    // shares a bit with nodeMask, skipping the subtrees of the others. The
    // owner calls setDevice and reset on the state set first.
    virtual void draw(const Matrix4<float>& viewMatrix, const Reference<StateSet>& stateSet, unsigned nodeMask);
    // Loads the standard matrices of one drawable that the current program uses.
    void updateDrawMatrices(Node* node);

    // Freezes the matrices of every node not marked animated; run once after
    // the tree is complete. Logs the counts.
    void cacheTransforms();

    float getTime() const { return m_time; }
    int getNodeCount() const { return m_nodeCount; }
    int getLocalCachedCount() const { return m_localCachedCount; }
    int getWorldCachedCount() const { return m_worldCachedCount; }

protected:
    void updateNodes(Node* node);
    void drawNodes(Node* node);
    void drawMaskedNodes(Node* node);
    void drawNode(Node* node, bool masked);
    void cacheNodeTransforms(Node* node);

    Reference<Node> m_root;
    Matrix4<float> m_viewMatrix;
    Matrix4<float> m_modelViewMatrix;
    Reference<StateSet> m_stateSet;
    float m_time;
    uint32_t m_nodeMask;
    int m_nodeCount;
    int m_localCachedCount;
    int m_worldCachedCount;
};

// The update walk over the chain starting at node (its siblings and all
// their descendants), with the given time.
void updateNodeTree(Node* node, float time);

// Loads the model-view family of standard matrices that mask asks for, for
// draws outside the scene walk; the world matrices are not loaded.
void loadModelViewMatrices(Reference<Device>& device, const Matrix4<float>& modelViewMatrix, unsigned mask);

// Frees a tree by cutting its child and sibling links from the top down, then
// clearing link itself. Nodes still held elsewhere survive.
void releaseNodeTree(Reference<Node>& link);

// Releases a tree under construction when it goes out of scope, unless kept:
// a build that gives up half-way leaves no parent links keeping its nodes alive.
class NodeTreeGuard
{
public:
    explicit NodeTreeGuard(Reference<Node>& root) : m_root(root), m_kept(false) {}
    ~NodeTreeGuard()
    {
        if (!m_kept)
            releaseNodeTree(m_root);
    }
    NodeTreeGuard(const NodeTreeGuard&) = delete;
    NodeTreeGuard& operator=(const NodeTreeGuard&) = delete;

    // The tree has been handed over; it stays as it is.
    void keep() { m_kept = true; }

private:
    Reference<Node>& m_root;
    bool m_kept;
};
