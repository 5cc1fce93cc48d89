#pragma once

#include "scenegraph/node.h"

// A node that only groups its children.
class Group : public Node
{
public:
    Group();
    ~Group() override;
};
