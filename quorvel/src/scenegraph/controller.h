#pragma once

#include "core/object.h"

#include <iosfwd>

class Node;

// Animates one value of a node (transform, enabled flag, light intensity, ...)
// each time the node is updated. One controller may drive several nodes.
class Controller : public Object
{
public:
    Controller();
    ~Controller() override;

    virtual void update(Node* node, float time) = 0;
    virtual bool readFromStream(std::istream& stream);
    virtual bool writeToStream(std::ostream& stream);
};
