/*
 * Tests NodeConnector's link editing on trees of named Group nodes. The fixture creates nodes
 * lazily by name in m_nodes and reads a node's child chain back as a string of names, so each
 * expectation fits in one line, such as "ABC" for P's children. TearDown releases each stored
 * node's tree with releaseNodeTree and then requires liveObjectsMade to be zero. Every case
 * therefore also checks that its relinking leaves no objects alive.
 */
#include "scenegraph/group.h"
#include "scenegraph/nodeutils.h"
#include "scenegraph/scene.h"
#include "scenetestutil.h"

#include <map>

using scenetest::SceneGraphTest;

namespace
{
// Names nodes by letter and reads a tree back as text, so each case can state
// the expected links in one line.
class NodeConnectorTest : public SceneGraphTest
{
protected:
    void TearDown() override
    {
        // Parent and child links reference each other, so clearing the map alone would not free
        // the nodes; each tree is released first.
        for (auto& entry : m_nodes)
            releaseNodeTree(entry.second);
        m_nodes.clear();
        EXPECT_EQ(0, liveObjectsMade());
        SceneGraphTest::TearDown();
    }

    Reference<Node>& node(const std::string& name)
    {
        // The first lookup of a name inserts an empty reference, which triggers creation; later
        // lookups return the same node.
        Reference<Node>& n = m_nodes[name];
        if (!n)
        {
            n = new Group();
            n->setName(name);
        }
        return n;
    }

    // Names along a sibling chain, e.g. "ABC".
    static std::string chain(Node* first)
    {
        std::string s;
        // Follows sibling links only; it does not check that the nodes share a parent.
        for (Node* n = first; n; n = n->getSibling().get())
            s += n->getName();
        return s;
    }
    std::string children(const std::string& name) { return chain(node(name)->getChild().get()); }
    std::string parentOf(const std::string& name)
    {
        Node* p = node(name)->getParent().get();
        // "-" stands for a node with no parent.
        return p ? p->getName() : "-";
    }

    // P with children A, B, C in that order.
    void makeFamily()
    {
        // With append, each later child goes to the end of the chain, giving A, B, C.
        NodeConnector::insertChild(node("P"), node("A"));
        NodeConnector::insertChildSibling(node("P"), node("B"), true);
        NodeConnector::insertChildSibling(node("P"), node("C"), true);
    }

    std::map<std::string, Reference<Node>> m_nodes;
};
}

TEST_F(NodeConnectorTest, InsertChildSiblingAppendsOrPutsAfterTheFirstChild)
{
    // With no child yet, the node becomes P's first child and gets P as parent.
    NodeConnector::insertChildSibling(node("P"), node("A"), true);
    EXPECT_EQ("A", children("P"));
    EXPECT_EQ("P", parentOf("A"));
    NodeConnector::insertChildSibling(node("P"), node("B"), true);
    NodeConnector::insertChildSibling(node("P"), node("N"), true);
    EXPECT_EQ("ABN", children("P"));
    // Without append, M goes right after the first child, so ABN becomes AMBN.
    NodeConnector::insertChildSibling(node("P"), node("M"), false);
    EXPECT_EQ("AMBN", children("P"));
    EXPECT_EQ("P", parentOf("M"));
    EXPECT_EQ("P", parentOf("N"));
}

TEST_F(NodeConnectorTest, InsertSiblingWithoutAppendGoesRightAfterTheNode)
{
    makeFamily();
    // N is spliced between A and B and takes A's parent.
    NodeConnector::insertSibling(node("A"), node("N"), false);
    EXPECT_EQ("ANBC", children("P"));
    EXPECT_EQ("P", parentOf("N"));
}

TEST_F(NodeConnectorTest, InsertSiblingWithAppendOnALastNodeActsAsWithout)
{
    // A has no parent and no followers, so N is simply linked after it and gets no parent either.
    NodeConnector::insertSibling(node("A"), node("N"), true);
    EXPECT_EQ("AN", chain(node("A").get()));
    EXPECT_EQ("-", parentOf("N"));
}

TEST_F(NodeConnectorTest, InsertSiblingOfAChainGivesEveryMemberTheParent)
{
    makeFamily();
    node("X")->setSibling(node("Y"));
    node("Y")->setSibling(node("Z"));
    // The whole X, Y, Z chain is spliced after A and is followed by B and C. Each member of the
    // chain gets P as parent.
    NodeConnector::insertSibling(node("A"), node("X"), false);
    EXPECT_EQ("AXYZBC", children("P"));
    EXPECT_EQ("PPP", parentOf("X") + parentOf("Y") + parentOf("Z"));
}

TEST_F(NodeConnectorTest, InsertSiblingOfAChainWithAppendKeepsTheFollowersParents)
{
    makeFamily();
    node("X")->setSibling(node("Y"));
    // With append, X goes after the last child C, and Y follows through X's sibling link. Only X
    // gets parent P; Y keeps none.
    NodeConnector::insertSibling(node("A"), node("X"), true);
    EXPECT_EQ("ABCXY", children("P"));
    EXPECT_EQ("P", parentOf("X"));
    EXPECT_EQ("-", parentOf("Y"));
}

TEST_F(NodeConnectorTest, InsertChildMovesOldChildrenBelowTheDeepestFirstChild)
{
    makeFamily();
    // N { D { E } } is inserted as P's child. P's old children A, B, C are hung below E, the node
    // reached by following first-child links down from N.
    NodeConnector::insertChild(node("N"), node("D"));
    NodeConnector::insertChild(node("D"), node("E"));
    NodeConnector::insertChild(node("P"), node("N"));
    EXPECT_EQ("N", children("P"));
    EXPECT_EQ("P", parentOf("N"));
    EXPECT_EQ("ABC", children("E"));
    // Only A, the head of the moved chain, gets the new parent E.
    EXPECT_EQ("E", parentOf("A"));
    // The siblings come along through A's chain; their parent links stay.
    EXPECT_EQ("P", parentOf("B"));
}

TEST_F(NodeConnectorTest, RemoveNodeReturnsANeighbour)
{
    makeFamily();
    // Removing B returns its predecessor A and closes the gap.
    EXPECT_EQ(node("A"), NodeConnector::removeNode(node("B")));
    EXPECT_EQ("AC", children("P"));
    EXPECT_EQ("P", parentOf("B")); // the removed node keeps its parent link
    // The removed node's sibling link is cleared.
    EXPECT_FALSE(node("B")->getSibling().get());

    // Removing the first child A returns the new first child C.
    EXPECT_EQ(node("C"), NodeConnector::removeNode(node("A")));
    EXPECT_EQ("C", children("P"));

    // Removing the only child returns null and clears P's child link.
    EXPECT_FALSE(NodeConnector::removeNode(node("C")).get());
    EXPECT_FALSE(node("P")->getChild().get());
}

TEST_F(NodeConnectorTest, RemoveNodeWithoutParentCutsItsSiblingChain)
{
    node("A")->setSibling(node("B"));
    // With no parent, the node's old sibling is returned and the link to it is cut.
    EXPECT_EQ(node("B"), NodeConnector::removeNode(node("A")));
    EXPECT_FALSE(node("A")->getSibling().get());
}

TEST_F(NodeConnectorTest, RemoveNodeAcceptsTheParentsOwnChildLink)
{
    makeFamily();
    // The argument is the very link the operation rewrites.
    EXPECT_EQ(node("B"), NodeConnector::removeNode(node("P")->getChild()));
    EXPECT_EQ("BC", children("P"));
    EXPECT_FALSE(node("A")->getSibling().get());
}

TEST_F(NodeConnectorTest, RemoveNodeNotAmongItsParentsChildrenChangesNothing)
{
    makeFamily();
    // S names P as parent but is not in P's child chain, so the result is null and P's children
    // stay A, B, C.
    node("S")->setParent(node("P"));
    EXPECT_FALSE(NodeConnector::removeNode(node("S")).get());
    EXPECT_EQ("ABC", children("P"));
}

TEST_F(NodeConnectorTest, RemoveSiblingAndRemoveChild)
{
    makeFamily();
    // removeSibling unlinks the node after A and returns it. The unlinked node's parent is
    // cleared.
    EXPECT_EQ(node("B"), NodeConnector::removeSibling(node("A")));
    EXPECT_EQ("AC", children("P"));
    EXPECT_EQ("-", parentOf("B"));
    EXPECT_EQ("C", chain(node("B")->getSibling().get())); // keeps its own sibling link
    // C has no sibling, so the result is null.
    EXPECT_FALSE(NodeConnector::removeSibling(node("C")).get());

    NodeConnector::insertChild(node("A"), node("G"));
    // removeChild detaches A and returns it, and A's first child G takes its place. P's child
    // chain then reads G alone.
    EXPECT_EQ(node("A"), NodeConnector::removeChild(node("P")));
    EXPECT_EQ("G", children("P")); // A's first child is lifted into its place
    EXPECT_EQ("P", parentOf("G"));
    EXPECT_EQ("-", parentOf("A"));
    // C has no child, so the result is null.
    EXPECT_FALSE(NodeConnector::removeChild(node("C")).get());
}

TEST_F(NodeConnectorTest, RelinkChildNodePutsTheNewNodeInPlace)
{
    makeFamily();
    // N takes B's place in P's chain, and B becomes N's child.
    EXPECT_TRUE(NodeConnector::relinkChildNode(node("B"), node("N")));
    EXPECT_EQ("ANC", children("P"));
    EXPECT_EQ("B", children("N"));
    EXPECT_EQ("N", parentOf("B"));
    EXPECT_EQ("P", parentOf("N"));

    // The same works for the first child: M replaces A at the head.
    EXPECT_TRUE(NodeConnector::relinkChildNode(node("A"), node("M")));
    EXPECT_EQ("MNC", children("P"));
    EXPECT_EQ("A", children("M"));
}

TEST_F(NodeConnectorTest, RelinkChildNodeMissingFromItsParentReturnsFalse)
{
    makeFamily();
    node("S")->setParent(node("P"));
    // S is not in P's chain, so the call fails. N stays unlinked, and S keeps its parent link.
    EXPECT_FALSE(NodeConnector::relinkChildNode(node("S"), node("N")));
    EXPECT_EQ("ABC", children("P"));
    EXPECT_TRUE(!node("N")->getParent() && !node("N")->getChild());
    EXPECT_EQ("P", parentOf("S"));
}

TEST_F(NodeConnectorTest, RelinkChildNodeRefusesALinkedNewNode)
{
    makeFamily();
    // C already has a parent, so the call fails the "!newChild->getParent()" check and changes
    // nothing.
    EXPECT_FALSE(NodeConnector::relinkChildNode(node("B"), node("C")));
    EXPECT_TRUE(logContains("!newChild->getParent()"));
    EXPECT_EQ("ABC", children("P"));
}

TEST_F(NodeConnectorTest, NullArgumentsAreReportedAndChangeNothing)
{
    makeFamily();
    Reference<Node> none;
    // Each null argument is reported through a failed check that names it, and the tree stays A,
    // B, C.
    NodeConnector::insertSibling(none, node("N"), false);
    NodeConnector::insertChild(node("P"), none);
    NodeConnector::insertChildSibling(none, node("N"), true);
    EXPECT_FALSE(NodeConnector::removeSibling(none).get());
    EXPECT_FALSE(NodeConnector::removeChild(none).get());
    EXPECT_FALSE(NodeConnector::removeNode(none).get());
    EXPECT_FALSE(NodeConnector::relinkChildNode(none, node("N")));
    EXPECT_EQ("ABC", children("P"));
    EXPECT_TRUE(logContains("NodeConnector::insertSibling"));
    EXPECT_TRUE(logContains("node != 0"));
    EXPECT_TRUE(logContains("child != 0"));
    EXPECT_TRUE(logContains("parent != 0"));
}
