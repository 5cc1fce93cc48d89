/*
 * Creates a blit engine sized to the registered back buffer and installs it as the part's
 * post-processing chain.
 */
#include "partsetup/partpostprocessing.h"

#include "blitengine.h"
#include "part.h"

#include "core/logger.h"
#include "rend/framebuffer.h"
#include "rend/framebufferregistry.h"

#include <string>

bool createPartPostProcessing(Part& part, int blurPasses, const char* owner)
{
    Reference<Framebuffer>& backbuffer = FramebufferRegistry::get("backbuffer");
    if (!backbuffer)
    {
        Logger::getInstance()->log(std::string(owner) + " unable to find framebuffer: backbuffer");
        return false;
    }
    Reference<BlitEngine> blitEngine(new BlitEngine());
    // A failed initiate returns false without a log line here, and the part keeps whatever chain
    // it had because setBlitEngine is not reached.
    if (!blitEngine->initiate(true, true, false, backbuffer->getWidth(), backbuffer->getHeight(), "intro_gradient"))
        return false;
    blitEngine->setPasses(PPT_BLUR, blurPasses);
    blitEngine->setGamma(2.2f);
    part.setBlitEngine(blitEngine);
    return true;
}
