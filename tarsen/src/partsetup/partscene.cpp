/*
 * Loads the cameras and lights of a part's LightWave scene below a root node; the cameras set the
 * part's starting view, and the lights pass through a ShadowCasterOp that fills the parallel
 * shadow light and map vectors.
 */
#include "partsetup/partscene.h"

#include "deferredscene.h"
#include "lightwavesceneloader.h"
#include "shadows/shadowcasterop.h"

#include "core/logger.h"
#include "scenegraph/camera.h"
#include "scenegraph/node.h"

bool loadPartCameras(DeferredScene& part, LightwaveSceneLoader& loader, Reference<Node>& root,
                     std::vector<Reference<Node>>& cameras, const std::string& scenePath, const char* owner)
{
    loader.loadCameras(root, cameras, 45.0f, 0.25f, 512.0f, nullptr);
    if (cameras.empty())
    {
        Logger::getInstance()->logf("%s %s holds no camera", owner, scenePath.c_str());
        return false;
    }
    part.setCamera(cameras[0]);
    if (Camera* camera = part.getCamera())
    {
        // Updating at time 0 gives the camera a view matrix before the first frame, and copying it
        // as the previous view makes previous and current views equal on that frame.
        camera->update(0.0f);
        part.setPreviousViewMatrix(camera->getViewMatrix());
    }
    return true;
}

bool loadPartLights(LightwaveSceneLoader& loader, Reference<Node>& root, std::vector<Reference<Node>>& shadowLights,
                    std::vector<Reference<Framebuffer>>& shadowMaps)
{
    ShadowCasterOp shadowCasters(&shadowLights, &shadowMaps);
    loader.loadLights(root, true, &shadowCasters, nullptr);
    // The lights are loaded either way; isComplete only reports whether every shadow-casting light
    // got its map.
    return shadowCasters.isComplete();
}
