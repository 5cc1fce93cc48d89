#pragma once

#include "threadpool.h"

#include "core/reference.h"

class Scene;
class ShapeExtrude;

// The intro's per-frame work: the scene update, and the rewrite of a swept
// mesh's mapped vertex buffer. Neither makes an OpenGL call.
class IntroSceneWorkItem : public WorkItem
{
public:
    explicit IntroSceneWorkItem(const Reference<Scene>& scene);
    ~IntroSceneWorkItem() override;
    void run() override;

private:
    Reference<Scene> m_scene;
};

class IntroExtrudeWorkItem : public WorkItem
{
public:
    explicit IntroExtrudeWorkItem(const Reference<ShapeExtrude>& extrude);
    ~IntroExtrudeWorkItem() override;
    // Writes only while the buffer is mapped.
    void run() override;

private:
    Reference<ShapeExtrude> m_extrude;
};
