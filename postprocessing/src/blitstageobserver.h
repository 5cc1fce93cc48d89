#pragma once

// Told where each stage of a chain's frame begins and ends (to time them).
// Stages follow each other, never nest: the ambient occlusion's "ssao
// downsample", "ssao levels" and "ssao full size", then "mlaa", "glow",
// "light streaks", "radial blur", "dof", "motion blur" and "blit".
class BlitStageObserver
{
public:
    virtual ~BlitStageObserver() {}
    virtual void onStageBegin(const char* stage) = 0;
    virtual void onStageEnd(const char* stage) = 0;
};
