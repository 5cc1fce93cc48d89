#pragma once

#include "app/applicationwin.h"

// Gives every hook a default, so that a program overrides only what it needs.
class ApplicationAdapter : public ApplicationWIN
{
public:
    ApplicationAdapter() = default;
    ~ApplicationAdapter() override = default;

    bool onPreInitiate() override { return true; }
    bool onInitiate() override { return true; }
    void onTerminate() override {}
    void onUpdate() override {}
    void onMouseMove(int, int) override {}
    void onMouseDown(int, int, int) override {}
    void onMouseUp(int, int, int) override {}
    void onKeyDown(int, int) override {}
    void onKeyUp(int, int) override {}
    void onActivate() override {}
    void onDeactivate() override {}
    void onResize(int, int) override {}
};
