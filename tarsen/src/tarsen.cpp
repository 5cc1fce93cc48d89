#include "tarsen.h"

#include "gradienttextures.h"
#include "intro/intro.h"
#include "overlay/overlay.h"
#include "partmanager.h"
#include "preparetofight/preparetofight.h"
#include "settingsdialog.h"
#include "tarsenproperties.h"
#include "thefight/thefight.h"
#include "thegun/thegun.h"
#include "thesentinel/thesentinel.h"
#include "theskies/theskies.h"
#include "threadpool.h"
#include "workerthreads.h"

#include "app/applicationproperties.h"
#include "core/processor.h"

#include <vector>

Tarsen::Tarsen()
{
}

Tarsen::~Tarsen()
{
}

bool Tarsen::onPreInitiate()
{
    ApplicationProperties props;
    setTarsenProperties(props);
    SettingsDialogResult result = showSettingsDialog(props);
    // The record goes to the shell whatever the answer; Cancel simply ends the run.
    setProperties(props);
    setAnisotropy(static_cast<float>(props.anisotropy));
    if (result == SETTINGS_CANCEL)
        setCancelled();
    return result == SETTINGS_RUN;
}

bool Tarsen::onInitiate()
{
    // The workers exist before any content or part that could hand them work.
    if (!startWorkerThreads(Processor::getCount()))
        return false;
    return DemoApplication::onInitiate();
}

void Tarsen::onTerminate()
{
    // Every worker is joined before the parts and the content are released.
    ThreadPool::terminate();
    DemoApplication::onTerminate();
}

bool Tarsen::onContentLoaded()
{
    if (!DemoApplication::onContentLoaded())
        return false;
    return createGradientTextures("data/");
}

bool Tarsen::createParts()
{
    PartManager::attachNamedPart("Intro", Reference<Part>(new Intro()), 0.0f, 132.0f);
    PartManager::attachNamedPart("PrepareToFight", Reference<Part>(new PrepareToFight()), 132.0f, 244.0f);
    PartManager::attachNamedPart("TheSkies", Reference<Part>(new TheSkies()), 244.0f, 292.0f);
    PartManager::attachNamedPart("TheSentinel", Reference<Part>(new TheSentinel()), 292.0f, 360.0f);
    PartManager::attachNamedPart("TheGun", Reference<Part>(new TheGun()), 360.0f, 438.0f);
    PartManager::attachNamedPart("TheFight", Reference<Part>(new TheFight()), 438.0f, 591.0f);

    // The title cards, drawn over the scene parts, so attached after them.
    std::vector<OverlayImage> overlayImages;
    overlayImages.push_back(OverlayImage("fuckings", 424.0f, 438.0f, 0.1f, 0.5f));
    overlayImages.push_back(OverlayImage("tarsen", 566.0f, 591.0f, 0.1f, 0.5f));
    PartManager::attachNamedPart("Overlay(overlayImages)", Reference<Part>(new Overlay(overlayImages)), 424.0f,
                                 591.0f);
    return true;
}
