#pragma once

#include "core/reference.h"
#include "scenegraph/node.h"

// Splices nodes into and out of first-child/next-sibling trees. Stateless;
// every link change goes through the node setters, so each new target is
// retained and each old one released.
class NodeConnector
{
public:
    // Puts newSibling (with any chain already following it) after node. With
    // append, the chain goes to the end of node's siblings instead.
    static void insertSibling(const Reference<Node>& node, const Reference<Node>& newSibling, bool append);
    // Makes child the first child of node; node's previous children move below
    // child's deepest first child.
    static void insertChild(const Reference<Node>& node, const Reference<Node>& child);
    // Adds node to parent's children: at the end with append, else right after
    // the first child (or as the first child of a childless parent).
    static void insertChildSibling(const Reference<Node>& parent, const Reference<Node>& node, bool append);

    // Unlinks node's next sibling and returns it (null when there is none).
    static Reference<Node> removeSibling(const Reference<Node>& node);
    // Removes node's first child, lifting that child's first child into its
    // place; returns the removed node (null when there is none).
    static Reference<Node> removeChild(const Reference<Node>& node);
    // Unlinks node from its parent's child list (or its sibling chain for a
    // node without parent) and returns a neighbour: the previous sibling, the
    // parent's new first child, or for a parentless node its old next sibling.
    static Reference<Node> removeNode(const Reference<Node>& node);
    // Puts the unlinked newChild in child's place and makes child its only child.
    static bool relinkChildNode(const Reference<Node>& child, const Reference<Node>& newChild);
};
