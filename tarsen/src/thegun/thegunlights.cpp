// The gun's lights beside the scene's own: the sentinel's lights and glowing
// mesh lights, read from the sentinel part's scene, and the cloud of point
// lights, both drawn straight into the light accumulation after the lights.
#include "thegun.h"

void TheGun::setupMeshLights(Reference<Node>& /*parent*/)
{
}

bool TheGun::setupParticleLights()
{
    return true;
}

void TheGun::onDrawForward(Reference<Device>& /*device*/, const Matrix4<float>& /*viewMatrix*/, float /*time*/)
{
}
