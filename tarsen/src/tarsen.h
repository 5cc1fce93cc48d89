#pragma once

#include "demoapplication.h"

// The production: the settings dialog before the window, the worker threads
// around the content, the colour gradients after it, and the timeline of parts.
class Tarsen : public DemoApplication
{
public:
    Tarsen();
    ~Tarsen() override;

    bool onPreInitiate() override;
    bool onInitiate() override;
    void onTerminate() override;
    bool onContentLoaded() override;
    bool createParts() override;
};
