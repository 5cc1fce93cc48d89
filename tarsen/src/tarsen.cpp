#include "tarsen.h"

#include "gradienttextures.h"
#include "intro/intro.h"
#include "preparetofight/preparetofight.h"
#include "thefight/thefight.h"
#include "partmanager.h"
#include "settingsdialog.h"
#include "tarsenproperties.h"
#include "threadpool.h"
#include "workerthreads.h"

#include "app/applicationproperties.h"
#include "core/processor.h"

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
    bool run = showSettingsDialog(props);
    // The record goes to the shell whatever the answer; Cancel simply ends the run.
    setProperties(props);
    setAnisotropy(static_cast<float>(props.anisotropy));
    return run;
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
    PartManager::attachNamedPart("TheFight", Reference<Part>(new TheFight()), 438.0f, 591.0f);
    return true;
}
