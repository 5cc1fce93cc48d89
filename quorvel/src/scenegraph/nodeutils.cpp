/*
 * Rewires first-child/next-sibling trees in which every node's parent link names its parent, later
 * siblings included. Each operation therefore updates the parent links of the nodes it moves,
 * along with the child and sibling links. Insertion takes a whole chain or subtree at once.
 * Removal detaches one node and returns either that node or a neighbour to continue from. Bad
 * input asserts first and then returns with no change.
 */
#include "scenegraph/nodeutils.h"

#include "core/assert.h"

// Every operation copies its arguments first: a caller may pass one of the
// very links the operation rewrites (for example parent->getChild()).

void NodeConnector::insertSibling(const Reference<Node>& nodeArg, const Reference<Node>& newSiblingArg,
                                  bool append)
{
    Reference<Node> node = nodeArg;
    Reference<Node> newSibling = newSiblingArg;
    QV_ASSERT(node != 0);
    QV_ASSERT(newSibling != 0);
    if (!node || !newSibling)
        return;

    Reference<Node> next = node->getSibling();
    const Reference<Node> parent = node->getParent();
    // Without append, or when node is last, the chain goes straight after node: A→B plus chain X→Y
    // gives A→X→Y→B.
    if (!append || !next)
    {
        node->setSibling(newSibling);
        newSibling->setParent(parent);
        // Every node of the inserted chain gets node's parent, and the chain's tail is pointed at
        // the old next sibling.
        if (newSibling->getSibling() != nullptr)
        {
            Node* last = newSibling.get();
            while (last->getSibling() != nullptr)
            {
                last = last->getSibling().get();
                last->setParent(parent);
            }
            last->setSibling(next);
        }
        else
        {
            newSibling->setSibling(next);
        }
    }
    else
    {
        // With append the walk goes to the last sibling: A→B plus X→Y gives A→B→X→Y.
        Node* last = next.get();
        while (last->getSibling() != nullptr)
            last = last->getSibling().get();
        last->setSibling(newSibling);
        newSibling->setParent(parent);
    }
}

void NodeConnector::insertChild(const Reference<Node>& nodeArg, const Reference<Node>& childArg)
{
    Reference<Node> node = nodeArg;
    Reference<Node> child = childArg;
    QV_ASSERT(node != 0);
    QV_ASSERT(child != 0);
    if (!node || !child)
        return;

    Reference<Node> old = node->getChild();
    node->setChild(child);
    child->setParent(node);
    // The old children keep their order and move below the end of child's first-child line: P with
    // child C, inserting X whose child is X1, gives P→X→X1→C, with C's parent now X1.
    if (old != nullptr)
    {
        Node* deepest = child.get();
        while (deepest->getChild() != nullptr)
            deepest = deepest->getChild().get();
        old->setParent(deepest);
        deepest->setChild(old);
    }
}

void NodeConnector::insertChildSibling(const Reference<Node>& parentArg, const Reference<Node>& nodeArg,
                                       bool append)
{
    Reference<Node> parent = parentArg;
    Reference<Node> node = nodeArg;
    QV_ASSERT(parent != 0);
    QV_ASSERT(node != 0);
    if (!parent || !node)
        return;

    // A childless parent takes node as its first child; otherwise node joins the first child's
    // sibling chain, right after it unless append is set.
    if (!parent->getChild())
        insertChild(parent, node);
    else
        insertSibling(parent->getChild(), node, append);
}

Reference<Node> NodeConnector::removeSibling(const Reference<Node>& nodeArg)
{
    Reference<Node> node = nodeArg;
    QV_ASSERT(node != 0);
    if (!node)
        return Reference<Node>();

    Reference<Node> removed = node->getSibling();
    if (!removed)
        return Reference<Node>();
    // node's sibling link skips over the removed node; the removed node keeps its own sibling and
    // child links.
    node->setSibling(removed->getSibling());
    removed->setParent(Reference<Node>());
    return removed;
}

Reference<Node> NodeConnector::removeChild(const Reference<Node>& nodeArg)
{
    Reference<Node> node = nodeArg;
    QV_ASSERT(node != 0);
    if (!node)
        return Reference<Node>();

    Reference<Node> removed = node->getChild();
    if (!removed)
        return Reference<Node>();
    node->setChild(removed->getChild());
    // The lifted grandchild is given node as parent, since its parent link still named the removed
    // child.
    if (node->getChild() != nullptr)
        node->getChild()->setParent(node);
    removed->setParent(Reference<Node>());
    return removed;
}

Reference<Node> NodeConnector::removeNode(const Reference<Node>& nodeArg)
{
    Reference<Node> node = nodeArg;
    QV_ASSERT(node != 0);
    if (!node)
        return Reference<Node>();

    Reference<Node> parent = node->getParent();
    // With no parent there is no child list to search, so only node's forward sibling link is cut.
    if (!parent)
    {
        Reference<Node> next = node->getSibling();
        node->setSibling(Reference<Node>());
        return next;
    }

    Reference<Node> previous;
    // Linear search of the parent's children; a node not found there stays linked and null is
    // returned.
    for (Reference<Node> current = parent->getChild(); current != nullptr; current = current->getSibling())
    {
        if (current == node)
        {
            // node was the first child, so the parent's child link moves on to node's next
            // sibling, which is returned and may be null. For children A, B, C, removing B instead
            // links A→C and returns A.
            if (!previous)
            {
                parent->setChild(node->getSibling());
                node->setSibling(Reference<Node>());
                return parent->getChild();
            }
            previous->setSibling(node->getSibling());
            node->setSibling(Reference<Node>());
            return previous;
        }
        previous = current;
    }
    return Reference<Node>();
}

bool NodeConnector::relinkChildNode(const Reference<Node>& childArg, const Reference<Node>& newChildArg)
{
    Reference<Node> child = childArg;
    Reference<Node> newChild = newChildArg;
    QV_ASSERT(child != 0);
    QV_ASSERT(newChild != 0);
    if (!child || !newChild)
        return false;
    QV_ASSERT(!newChild->getParent());
    QV_ASSERT(!newChild->getSibling());
    QV_ASSERT(!newChild->getChild());
    // Splicing a node that is still linked elsewhere would corrupt both trees.
    if (newChild->getParent() != nullptr || newChild->getSibling() != nullptr || newChild->getChild() != nullptr)
        return false;

    Reference<Node> parent = child->getParent();
    QV_ASSERT(parent != 0);
    if (!parent)
        return false;

    Reference<Node> previous;
    for (Reference<Node> current = parent->getChild(); current != nullptr; current = current->getSibling())
    {
        if (current == child)
        {
            // newChild takes child's position, so the chain keeps its order: children A, B, C with
            // B relinked to N give A, N, C, with B as N's only child.
            child->setParent(newChild);
            newChild->setSibling(child->getSibling());
            child->setSibling(Reference<Node>());
            if (!previous)
            {
                newChild->setParent(parent);
                newChild->setChild(child);
                parent->setChild(newChild);
            }
            else
            {
                previous->setSibling(newChild);
                newChild->setParent(parent);
                newChild->setChild(child);
            }
            return true;
        }
        previous = current;
    }
    return false;
}
