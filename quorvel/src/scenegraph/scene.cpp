/*
 * Walks a scene's node tree in three ways. The update walk calls each node's update along the
 * sibling chain and then recurses into its children, so a parent's world matrix is ready before
 * the children use it. The draw walk pushes each state node's state onto the shared StateSet
 * before its children and pops it afterwards, and before each drawable draws it loads the matrices
 * the current program reads. The caching walk freezes the matrices of nodes that are not marked
 * animated.
 */
#include "scenegraph/scene.h"

#include "core/assert.h"
#include "core/logger.h"
#include "math/matrix3.h"
#include "rend/device.h"
#include "rend/program.h"
#include "scenegraph/drawable.h"
#include "scenegraph/state.h"

Scene::Scene() : m_time(0.f), m_nodeMask(0), m_nodeCount(0), m_localCachedCount(0), m_worldCachedCount(0)
{
    setIdentity(m_viewMatrix);
    setIdentity(m_modelViewMatrix);
}

Scene::~Scene()
{
    // The links are cut from the top down because parent links point back up the tree; clearing
    // m_root alone would leave the nodes holding one another.
    releaseNodeTree(m_root);
    m_root = nullptr;
    m_stateSet = nullptr;
}

void updateNodeTree(Node* node, float time)
{
    for (; node; node = node->getSibling().get())
    {
        node->update(time);
        // Children are visited after their node's own update, because Node::update builds the
        // world matrix from the parent's.
        updateNodeTree(node->getChild().get(), time);
    }
}

void Scene::update(float time)
{
    m_time = time;
    updateNodes(m_root.get());
}

void Scene::updateNodes(Node* node) { updateNodeTree(node, m_time); }

// One bit per matrix type: type 3 gives 0x8.
unsigned getMatrixMask(MatrixType type) { return 1u << type; }

unsigned getMatrixMask(MatrixType a, MatrixType b) { return getMatrixMask(a) | getMatrixMask(b); }

namespace
{
// Model-view, its inverse, the model-view-projection pair and the normal pair,
// each only when the program uses it.
void loadModelViewFamily(Device& device, const Matrix4<float>& modelView, unsigned mask)
{
    if (mask & getMatrixMask(MT_MODEL_VIEW_MATRIX))
        device.loadMatrix(MT_MODEL_VIEW_MATRIX, modelView, true);
    if (mask & getMatrixMask(MT_MODEL_VIEW_MATRIX_INVERSE))
        device.loadMatrix(MT_MODEL_VIEW_MATRIX_INVERSE, inverse(modelView), true);
    if (mask & getMatrixMask(MT_MODEL_VIEW_PROJECTION_MATRIX, MT_MODEL_VIEW_PROJECTION_MATRIX_INVERSE))
    {
        // Combines with whatever projection matrix is already on the device at draw time.
        const Matrix4<float> modelViewProjection = device.getMatrix(MT_PROJECTION_MATRIX) * modelView;
        device.loadMatrix(MT_MODEL_VIEW_PROJECTION_MATRIX, modelViewProjection, true);
        device.loadMatrix(MT_MODEL_VIEW_PROJECTION_MATRIX_INVERSE, inverse(modelViewProjection), true);
    }
    if (mask & getMatrixMask(MT_NORMAL_MATRIX, MT_NORMAL_MATRIX_INVERSE))
    {
        Matrix3<float> upperLeft;
        getMatrix3(upperLeft, modelView);
        // Inverse transpose of the upper-left 3x3, which keeps normals perpendicular to surfaces
        // under non-uniform scale.
        const Matrix3<float> normal = transpose(inverse(upperLeft));
        device.loadNormalMatrix(MT_NORMAL_MATRIX, normal, true);
        device.loadNormalMatrix(MT_NORMAL_MATRIX_INVERSE, inverse(normal), true);
    }
}
} // namespace

void loadModelViewMatrices(Reference<Device>& device, const Matrix4<float>& modelViewMatrix, unsigned mask)
{
    loadModelViewFamily(*device, modelViewMatrix, mask);
}

void Scene::draw(const Matrix4<float>& viewMatrix, const Reference<StateSet>& stateSet, unsigned nodeMask)
{
    Reference<Device>& device = stateSet->getDevice();
    // The view normal matrix is taken from the upper-left 3x3 of the inverse view, not of the view
    // itself.
    const Matrix4<float> viewInverse = inverse(viewMatrix);
    Matrix3<float> viewNormal;
    getMatrix3(viewNormal, viewInverse);
    device->setMatrix(MT_VIEW_MATRIX, viewMatrix);
    device->setMatrix(MT_VIEW_MATRIX_INVERSE, viewInverse);
    device->setNormalMatrix(MT_VIEW_NORMAL_MATRIX, viewNormal);

    m_nodeMask = nodeMask;
    m_viewMatrix = viewMatrix;
    m_stateSet = stateSet;
    // Mask 0 means no pass filtering; any other mask also prunes the subtrees of nodes that do not
    // match.
    if (nodeMask == 0)
        drawNodes(m_root.get());
    else
        drawMaskedNodes(m_root.get());
}

void Scene::drawNodes(Node* node)
{
    for (; node; node = node->getSibling().get())
    {
        if (!node->isEnabled())
            continue;
        drawNode(node, false);
    }
}

void Scene::drawMaskedNodes(Node* node)
{
    for (; node; node = node->getSibling().get())
    {
        if (!node->isEnabled() || !node->matchesPassMask(m_nodeMask))
            continue;
        drawNode(node, true);
    }
}

void Scene::drawNode(Node* node, bool masked)
{
    const NodeType type = node->getType();
    // The state is applied before the children are walked, so every drawable below sees it.
    if (type == NT_STATE)
    {
        static_cast<State*>(node)->pushState(m_stateSet.get());
    }
    else if (isDrawableType(type))
    {
        updateDrawMatrices(node);
        static_cast<Drawable*>(node)->onDraw(m_stateSet->getDevice(), m_time);
    }
    if (masked)
        drawMaskedNodes(node->getChild().get());
    else
        drawNodes(node->getChild().get());
    // Popping after the children confines the state to this subtree; later siblings see the state
    // as it was before.
    if (type == NT_STATE)
        static_cast<State*>(node)->popState(m_stateSet.get());
}

void Scene::updateDrawMatrices(Node* node)
{
    QV_ASSERT(node != 0);
    if (!node)
        return;
    Reference<Program>& program = m_stateSet->getProgram();
    // No program to draw with: nothing asks for matrices.
    if (!program)
        return;
    const unsigned mask = program->getStandardUniformMask();
    Device& device = *m_stateSet->getDevice();
    const Matrix4<float>& world = node->getTransform().m_worldMatrix;
    // The model-view matrix is view times world. It is rebuilt for each drawable and kept in
    // m_modelViewMatrix.
    m_modelViewMatrix = m_viewMatrix * world;
    loadModelViewFamily(device, m_modelViewMatrix, mask);
    if (mask & getMatrixMask(MT_WORLD_MATRIX))
        device.loadMatrix(MT_WORLD_MATRIX, world, true);
    if (mask & getMatrixMask(MT_WORLD_NORMAL_MATRIX))
    {
        Matrix3<float> worldNormal;
        getMatrix3(worldNormal, world);
        device.loadNormalMatrix(MT_WORLD_NORMAL_MATRIX, worldNormal, true);
    }
}

void Scene::cacheTransforms()
{
    m_nodeCount = 0;
    m_localCachedCount = 0;
    m_worldCachedCount = 0;
    cacheNodeTransforms(m_root.get());
    Logger::getInstance()->logf("Scene node count : %d ", m_nodeCount);
    Logger::getInstance()->logf("Cached node transforms - local:%d world:%d", m_localCachedCount, m_worldCachedCount);
}

void Scene::cacheNodeTransforms(Node* node)
{
    for (; node; node = node->getSibling().get())
    {
        ++m_nodeCount;
        Transform& transform = node->getTransform();
        // Animated nodes recompute their matrices on every update and are left uncached, but their
        // descendants are still visited.
        if ((transform.m_flags & TF_ANIMATED) == 0)
        {
            transform.updateLocalMatrix();
            transform.m_flags |= TF_LOCAL_CACHED;
            ++m_localCachedCount;

            // The world matrix may be frozen only when no ancestor can move.
            bool frozen = true;
            // Parents are cached before children, so the walk up is settled by the first ancestor
            // whose world matrix is frozen, since nothing above it can move it. An ancestor
            // without a cached local matrix is animated. Example: static root, animated child,
            // static grandchild; the grandchild gets only its local matrix cached.
            for (Node* ancestor = node->getParent().get(); ancestor; ancestor = ancestor->getParent().get())
            {
                const uint32_t flags = ancestor->getTransform().m_flags;
                if ((flags & TF_WORLD_CACHED) != 0)
                    break;
                if ((flags & TF_LOCAL_CACHED) == 0)
                {
                    frozen = false;
                    break;
                }
            }
            if (frozen)
            {
                Node* parent = node->getParent().get();
                transform.updateWorldMatrix(parent ? &parent->getTransform() : nullptr);
                transform.m_flags |= TF_WORLD_CACHED;
                ++m_worldCachedCount;
            }
        }
        cacheNodeTransforms(node->getChild().get());
    }
}

void releaseNodeTree(Reference<Node>& link)
{
    if (!link)
        return;
    // Children and siblings are released before this link is cleared, while the node is still held
    // by it.
    releaseNodeTree(link->getChild());
    releaseNodeTree(link->getSibling());
    link = nullptr;
}
