#pragma once

#include "core/reference.h"
#include "scenegraph/node.h"

class Device;

// A node that draws something. The scene's draw walk loads the node's
// matrices into the current program before calling onDraw.
class Drawable : public Node
{
public:
    Drawable();
    ~Drawable() override;

    virtual void onDraw(Reference<Device>& device, float time) = 0;
};
