#include "scenegraph/scene.h"

#include "core/logger.h"

Scene::Scene() : m_time(0.f), m_nodeMask(0), m_nodeCount(0), m_localCachedCount(0), m_worldCachedCount(0) {}

Scene::~Scene()
{
    releaseNodeTree(m_root);
    m_root = nullptr;
}

void updateNodeTree(Node* node, float time)
{
    for (; node; node = node->getSibling().get())
    {
        node->update(time);
        updateNodeTree(node->getChild().get(), time);
    }
}

void Scene::update(float time)
{
    m_time = time;
    updateNodes(m_root.get());
}

void Scene::updateNodes(Node* node) { updateNodeTree(node, m_time); }

void Scene::cacheTransforms()
{
    m_nodeCount = 0;
    m_localCachedCount = 0;
    m_worldCachedCount = 0;
    cacheNodeTransforms(m_root.get());
    Logger::getInstance()->logf("Scene node count : %d ", m_nodeCount);
    Logger::getInstance()->logf("Cached node transforms - local:%d world:%d", m_localCachedCount,
                                m_worldCachedCount);
}

void Scene::cacheNodeTransforms(Node* node)
{
    for (; node; node = node->getSibling().get())
    {
        ++m_nodeCount;
        Transform& transform = node->getTransform();
        if ((transform.m_flags & TF_ANIMATED) == 0)
        {
            transform.updateLocalMatrix();
            transform.m_flags |= TF_LOCAL_CACHED;
            ++m_localCachedCount;

            // The world matrix may be frozen only when no ancestor can move.
            bool frozen = true;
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
    releaseNodeTree(link->getChild());
    releaseNodeTree(link->getSibling());
    link = nullptr;
}
