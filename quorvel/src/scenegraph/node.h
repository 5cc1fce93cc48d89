#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "scenegraph/controller.h"
#include "scenegraph/nodetype.h"
#include "scenegraph/transform.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// Base of every scene object. Nodes form a first-child/next-sibling tree whose
// parent, sibling and child links are all strong; a tree is freed by the
// scene's recursive release, which cuts the links from the top.
class Node : public Object
{
public:
    explicit Node(NodeType type);
    ~Node() override;

    virtual bool readFromStream(std::istream& stream);
    virtual bool writeToStream(std::ostream& stream);
    virtual void onPreUpdate(float time);
    // Hooks, controllers, local matrix, post-update hook, world matrix. Does not
    // recurse: the scene walks parents before children.
    virtual void update(float time);
    virtual void onPostUpdate(float time);

    NodeType getType() const { return m_type; }
    Transform& getTransform() { return m_transform; }
    const Transform& getTransform() const { return m_transform; }

    Reference<Node>& getParent() { return m_parent; }
    Reference<Node>& getSibling() { return m_sibling; }
    Reference<Node>& getChild() { return m_child; }
    // Each sets one link only; back links are the caller's (or NodeConnector's) job.
    void setParent(const Reference<Node>& parent) { m_parent = parent; }
    void setSibling(const Reference<Node>& sibling) { m_sibling = sibling; }
    void setChild(const Reference<Node>& child) { m_child = child; }

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    void setPassMask(uint32_t mask) { m_passMask = mask; }
    uint32_t getPassMask() const { return m_passMask; }
    // True when the pass mask shares a set bit with mask.
    bool matchesPassMask(uint32_t mask) const { return (m_passMask & mask) != 0; }

    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }

    // False (and no change) when this very controller is already attached.
    bool addController(const Reference<Controller>& controller);
    bool removeController(const Reference<Controller>& controller);
    int getControllerCount() const { return static_cast<int>(m_controllers.size()); }
    const Reference<Controller>& getController(int index) const { return m_controllers[index]; }

protected:
    Transform m_transform;
    Reference<Node> m_parent;
    Reference<Node> m_sibling;
    Reference<Node> m_child;
    std::vector<Reference<Controller>> m_controllers;
    NodeType m_type;
    std::string m_name;
    bool m_enabled;
    uint32_t m_passMask;
};
