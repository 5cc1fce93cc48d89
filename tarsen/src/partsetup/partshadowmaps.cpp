/*
 * Draws each paired light's shadow map with the part's spot or projective shadow routine at node
 * mask 2 and counts the maps drawn.
 */
#include "partsetup/partshadowmaps.h"

#include "deferredscene.h"

#include "core/assert.h"
#include "scenegraph/node.h"
#include "scenegraph/nodetype.h"

int drawPartShadowMaps(DeferredScene& part, Reference<Device>& device, std::vector<Reference<Node>>& lights,
                       std::vector<Reference<Framebuffer>>& maps, bool enabledOnly)
{
    int drawn = 0;
    // Walks both lists pairwise and stops at the shorter one, since light i draws into map i.
    for (size_t i = 0; i < lights.size() && i < maps.size(); ++i)
    {
        if (enabledOnly && !lights[i]->isEnabled())
            continue;
        NodeType type = lights[i]->getType();
        // Any other type that gets past the assertion reaches the continue below and is not
        // counted.
        QV_ASSERT(NT_SPOTLIGHT == type || NT_PROJECTIVELIGHT == type);
        if (type == NT_SPOTLIGHT)
            part.drawSpotLightShadowMap(device, maps[i], lights[i], 2);
        else if (type == NT_PROJECTIVELIGHT)
            part.drawProjectiveLightShadowMap(device, maps[i], lights[i], 2);
        else
            continue;
        ++drawn;
    }
    return drawn;
}
