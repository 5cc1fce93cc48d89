#include "scenegraph/node.h"

Node::Node(NodeType type) : m_type(type), m_enabled(true), m_passMask(0) {}

Node::~Node()
{
    m_controllers.clear();
    m_parent = nullptr;
    m_sibling = nullptr;
    m_child = nullptr;
}

bool Node::readFromStream(std::istream&) { return true; }

bool Node::writeToStream(std::ostream&) { return true; }

void Node::onPreUpdate(float) {}

void Node::onPostUpdate(float) {}

void Node::update(float time)
{
    onPreUpdate(time);
    // A controller may add controllers to its node, so the size is read anew
    // each step. No reference is taken: counts are not atomic, and scenes may be
    // updated on worker threads.
    for (size_t i = 0; i < m_controllers.size(); ++i)
        m_controllers[i]->update(this, time);
    m_transform.updateLocalMatrix();
    onPostUpdate(time);
    m_transform.updateWorldMatrix(m_parent != nullptr ? &m_parent->m_transform : nullptr);
}

bool Node::addController(const Reference<Controller>& controller)
{
    for (const Reference<Controller>& c : m_controllers)
    {
        if (c == controller)
            return false;
    }
    m_controllers.push_back(controller);
    return true;
}

bool Node::removeController(const Reference<Controller>& controller)
{
    for (auto it = m_controllers.begin(); it != m_controllers.end(); ++it)
    {
        if (*it == controller)
        {
            m_controllers.erase(it);
            return true;
        }
    }
    return false;
}
